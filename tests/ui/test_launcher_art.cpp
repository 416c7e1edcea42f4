/*
 * Renders the icon of each designed launcher entry and fails when two entries come out with
 * identical pixels, naming both captions. Adding or removing an entry also means changing the
 * expected total at the end.
 */
#include "core/Launcher.h"
#include "core/ui/LauncherArt.h"

#include <QImage>
#include <QtTest>

class TestLauncherArt : public QObject
{
    Q_OBJECT

private slots:
    void everyLauncherEntryHasItsOwnPicture()
    {
        QHash<QByteArray, QString> owners; // rendered picture -> the entry it belongs to
        int entries = 0;
        for (int n = 1; n <= Launcher::listCount; ++n) {
            for (const QString &caption : Launcher::designedItems(Launcher::List(n))) {
                ++entries;
                const QIcon icon = LauncherArt::itemIcon(caption);
                QVERIFY2(!icon.isNull(), qPrintable(caption));
                // One size and one pixel format make the raw bytes comparable: 48 x 48 pixels at 4
                // bytes each give a 9216-byte key.
                const QImage image = icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
                QCOMPARE(image.size(), QSize(48, 48));
                const QByteArray bytes(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
                QVERIFY2(!owners.contains(bytes), qPrintable(caption + QStringLiteral(" looks like ") + owners.value(bytes)));
                owners.insert(bytes, caption);
            }
        }
        QCOMPARE(entries, 40);
    }
};

QTEST_MAIN(TestLauncherArt)
#include "test_launcher_art.moc"
