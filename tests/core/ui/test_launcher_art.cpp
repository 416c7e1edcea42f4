/*
 * Checks the pictures the launcher and the styles hand out by rendering them and comparing pixels.
 * Launcher captions are turned into icons and must all look different; style icons taken through
 * LazyIconStyle must look like those of the style it wraps, and a lazy icon must not be made
 * before it is asked for.
 */
#include "core/Launcher.h"
#include "core/ui/LauncherArt.h"
#include "core/ui/LazyIcon.h"

#include <QImage>
#include <QStyleFactory>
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
                const QImage image = icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
                QCOMPARE(image.size(), QSize(48, 48));
                // QByteArray copies the pixels, so the key outlives the image. At 4 bytes a pixel,
                // 48×48 gives 9216 bytes without padding at the line ends, and equal bytes mean
                // equal pictures.
                const QByteArray bytes(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
                QVERIFY2(!owners.contains(bytes), qPrintable(caption + QStringLiteral(" looks like ") + owners.value(bytes)));
                owners.insert(bytes, caption);
            }
        }
        // Without a fixed total, lists that came back empty would pass. The number has to follow
        // when launcher entries are added or removed.
        QCOMPARE(entries, 42);
    }

    // The menu bar's overflow arrow is read from the style only when it is painted, and then
    // looks as the style draws it.
    void styleArrowsAreMadeWhenPainted()
    {
        QStyle *base = QStyleFactory::create(QStringLiteral("Fusion"));
        const QImage expected = base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage();
        LazyIconStyle style(base);
        int made = 0;
        const QIcon lazy = LazyIcon::make([&] { ++made; return QIcon(); });
        QCOMPARE(made, 0);
        // Asking isNull() is what runs the maker, as the count going from 0 to 1 shows.
        QVERIFY(lazy.isNull());
        QCOMPARE(made, 1);

        const QIcon arrow = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        QCOMPARE(arrow.pixmap(16, 16).toImage(), expected);
        // Other pictures come from the style as they are.
        QCOMPARE(style.standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16).toImage(),
                 base->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16).toImage());
    }
};

QTEST_MAIN(TestLauncherArt)
#include "test_launcher_art.moc"
