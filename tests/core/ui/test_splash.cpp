#include "core/ui/TFLogo.h"

#include "common/AppPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The splash keeps its drawn picture between starts, and the build leaves one beside the
// program; what it shows must not depend on whether a kept picture was there, whole, or damaged.
class TestSplash : public QObject
{
    Q_OBJECT
private:
    static QImage shown()
    {
        TFLogo logo;
        return logo.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // Antialiased text drawn twice in one process can differ by a few levels at its edges.
    static int largestDifference(const QImage &a, const QImage &b)
    {
        if (a.size() != b.size())
            return 256;
        int largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        }
        return largest;
    }

    QTemporaryDir m_noPicture; // a program folder without the build's picture

private slots:
    void init()
    {
        AppPaths::setHelperFolder(m_noPicture.path());
        QFile::remove(TFLogo::cacheFile(1.0));
    }
    void cleanup()
    {
        AppPaths::setHelperFolder(QStringLiteral(TAVOLI_PROGRAM_DIR));
    }

    void keptPictureShowsTheSame()
    {
        const QString file = TFLogo::cacheFile(1.0);
        QFile::remove(file);
        const QImage drawn = shown();
        QVERIFY(QFile::exists(file));
        const qint64 whole = QFileInfo(file).size();
        QCOMPARE(shown(), drawn);

        // A cut-off or foreign file is drawn again and replaced.
        for (const QByteArray &damage : {QByteArray("TVSPLSH1\x01"), QByteArray(64, 'x')}) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(damage);
            out.close();
            QVERIFY(largestDifference(shown(), drawn) <= 8);
            QCOMPARE(QFileInfo(file).size(), whole);
        }
    }

    void theBuildsPictureServesTheFirstStart()
    {
        const QImage drawn = shown();
        QFile::remove(TFLogo::cacheFile(1.0));

        AppPaths::setHelperFolder(QStringLiteral(TAVOLI_PROGRAM_DIR));
        QVERIFY(QFile::exists(TFLogo::shippedFile(1.0)));
        QVERIFY(largestDifference(shown(), drawn) <= 8);
        // Read, not drawn again: nothing went into the user's cache.
        QVERIFY(!QFile::exists(TFLogo::cacheFile(1.0)));
    }
};

QTEST_MAIN(TestSplash)
#include "test_splash.moc"
