/*
 * Checks that a fixed time governs both Clock::now() and Clock::today() until it is reset, and
 * that AppPaths and getApplicationPath() follow a TempProgramFolder for as long as it lives.
 */
#include "common/AppPaths.h"
#include "common/Clock.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QtTest>

class TestClockPaths : public QObject
{
    Q_OBJECT
private slots:
    void clockCanBeFixedAndReleased()
    {
        const QDateTime fixed(QDate(2024, 2, 29), QTime(23, 59, 58));
        Clock::setFixed(fixed);
        QCOMPARE(Clock::now(), fixed);
        QCOMPARE(Clock::today(), QDate(2024, 2, 29));
        // Released here, since a fixed time would otherwise stay in force after this test.
        Clock::reset();
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }

    void programFolderFollowsTavoliHome()
    {
        {
            // The inner scope destroys the folder before the last check, which expects the
            // executable's own directory again.
            TempProgramFolder folder;
            QCOMPARE(AppPaths::programFolder(), QDir(folder.path()).absolutePath());
            QCOMPARE(getApplicationPath(), QDir(folder.path()).absolutePath() + QLatin1Char('/'));
            QCOMPARE(AppPaths::file(QStringLiteral("nodeid.ini")), folder.file(QStringLiteral("nodeid.ini")));
        }
        QCOMPARE(AppPaths::programFolder(), QCoreApplication::applicationDirPath());
    }
};

QTEST_GUILESS_MAIN(TestClockPaths)
#include "test_clock_paths.moc"
