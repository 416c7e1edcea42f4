/*
 * Runs its own executable as a child process, because a crash point that fires ends the process it
 * is in and would take the test run with it. A data row decides what the crash variable holds, if
 * anything, and which point the child reaches. The parent starts the child, waits for it and reads
 * the verdict from its exit status.
 */
#include "common/CrashPoint.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <cstdlib>

// The child passes the point named in CRASH_POINT_CHILD to CrashPoint::hit and exits 0 when
// it comes back, so the parent sees whether the point killed it.
class TestCrashPoint : public QObject
{
    Q_OBJECT
private slots:
    void killsOnlyAtTheNamedPoint_data()
    {
        QTest::addColumn<QString>("armedWith");
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("killed");
        QTest::newRow("unset") << QString() << u"sale.afterLines"_qs << false;
        QTest::newRow("named") << u"sale.afterLines"_qs << u"sale.afterLines"_qs << true;
        QTest::newRow("another point") << u"sale.beforeCommit"_qs << u"sale.afterLines"_qs << false;
        // Names have to match whole: sale does not arm sale.afterLines.
        QTest::newRow("prefix only") << u"sale"_qs << u"sale.afterLines"_qs << false;
        QTest::newRow("in a list") << u"a.b, sale.beforeCommit"_qs << u"sale.beforeCommit"_qs << true;
    }
    void killsOnlyAtTheNamedPoint()
    {
        QFETCH(QString, armedWith);
        QFETCH(QString, point);
        QFETCH(bool, killed);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A value inherited from the surrounding environment would arm the unset row, so it is
        // removed first.
        env.remove(QString::fromLatin1(CrashPoint::environmentName));
        // A null string leaves the variable out altogether; an empty one would still be set.
        if (!armedWith.isNull())
            env.insert(QString::fromLatin1(CrashPoint::environmentName), armedWith);
        env.insert(u"CRASH_POINT_CHILD"_qs, point);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(Patience::ms(30000)));
        if (killed) {
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        } else {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        }
    }
};

int main(int argc, char **argv)
{
    // This has to come before the test object: a child that ran the tests would start children of
    // its own.
    if (const char *point = std::getenv("CRASH_POINT_CHILD")) {
        CrashPoint::hit(QString::fromUtf8(point));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestCrashPoint test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash_point.moc"
