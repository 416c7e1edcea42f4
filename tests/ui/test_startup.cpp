/*
 * Exercises program start-up in a temporary program folder: starts that must fail, a second copy,
 * the stored settings and the default sort order. Failed starts are judged by the result of
 * start(), the absent main window and the messages that Prompt recorded. Because that history and
 * the DM_ADOConn() object outlive a single test, init() clears both beforehand, and cleanup()
 * closes the databases afterwards.
 */
#include "common/AppPaths.h"
#include "core/AppIdentity.h"
#include "core/Database.h"
#include "core/SingleInstance.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/MainBlock.h"
#include "core/ui/Prompt.h"

#include "TestSupport.h"

#include <QApplication>
#include <QSettings>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Prompt::setRecording(true);
        Prompt::clearHistory();
        DM_ADOConn().reset();
    }
    void cleanup()
    {
        Database::closeAll();
    }

    void withoutDatabaseOrTemplateTheProgramEnds()
    {
        TempProgramFolder folder;
        MainBlock block;
        QVERIFY(!block.start());
        QVERIFY(block.exitCode() != 0);
        QVERIFY(!block.mainWindow());
        const auto shown = Prompt::history();
        QCOMPARE(shown.size(), 2);
        // The order counts: first the missing template is reported, then the database that could
        // not be created from it.
        QCOMPARE(shown[0].text, QStringLiteral("不存在原表文件"));
        QCOMPARE(shown[1].text, QStringLiteral("建立数据库文件出错。"));
        QCOMPARE(shown[1].kind, Prompt::Error);
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("RovirUVU.mdb"))));
    }

    void aBrokenDatabaseFileEndsTheProgramWithTheError()
    {
        TempProgramFolder folder;
        // The file exists but holds 8192 equal bytes, so the start fails on connecting and not on
        // a missing file.
        folder.write(QStringLiteral("RovirUVU.mdb"), QByteArray(8192, '\x7f'));
        MainBlock block;
        QVERIFY(!block.start());
        QCOMPARE(Prompt::history().size(), 1);
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("连接数据库出错。")));
        // The message must be longer than its fixed opening, which proves that some error detail
        // follows it.
        QVERIFY(Prompt::lastText().size() > QStringLiteral("连接数据库出错。").size());
        QVERIFY(!block.mainWindow());
    }

    void aSecondCopyEndsAndLeavesTheFirstAlone()
    {
        TempProgramFolder folder;
        // The test itself holds the lock in place of a first running copy; tryLock(0) does not
        // wait for it.
        QLockFile first(SingleInstance::lockPath());
        QVERIFY(first.tryLock(0));
        {
            // The inner scope destroys the second copy before the lock is checked, so its
            // destructor is covered too.
            MainBlock second;
            QVERIFY(!second.start());
            // Unlike a start without a database, this one ends with exit code 0.
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(Prompt::lastText(), QStringLiteral("系统 已经启动！\r\r系统 已经运行！"));
        }
        QVERIFY(first.isLocked());
        QVERIFY(QFile::exists(SingleInstance::lockPath()));
    }

    void registryHoldsTheCurrentValues()
    {
        TempProgramFolder folder;
        {
            const auto registry = openRegistry();
            registry->setValue(QStringLiteral("ver"), QStringLiteral("3.0.1"));
            // The old 3.9 is higher than the 3.1 expected below, so the update has to overwrite it
            // whichever is greater.
            registry->setValue(QStringLiteral("dbver"), QStringLiteral("3.9"));
        }
        updateRegistry();
        const auto registry = openRegistry();
        QCOMPARE(registry->value(QStringLiteral("ver")).toString(), QStringLiteral("3.4.3"));
        QCOMPARE(registry->value(QStringLiteral("dbver")).toString(), QStringLiteral("3.1"));
        QCOMPARE(registry->value(QStringLiteral("path")).toString(), getApplicationPath());
        QVERIFY(registry->fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    }

    void defaultSortCache()
    {
        TempProgramFolder folder;
        // With no defaultsort.ini in the folder yet, the field stays empty and the type is 0.
        DM_ADOConn().loadDefaultSort();
        QVERIFY(DM_ADOConn().getSortField1().isEmpty());
        QCOMPARE(DM_ADOConn().getSortType1(), 0);
        folder.write(QStringLiteral("defaultsort.ini"),
                     "[SORT1]\r\nFIELDNAME=customName\r\nSORTTYPE=1\r\nFIELDHZ=客户名称\r\n"
                     "[SORT2]\r\nFIELDNAME=alarmDate\r\n");
        // Loading again must pick up the new file. SORT2 has no SORTTYPE line, so its type comes
        // out as 0.
        DM_ADOConn().loadDefaultSort();
        QCOMPARE(DM_ADOConn().getSortField1(), QStringLiteral("customName"));
        QCOMPARE(DM_ADOConn().getSortType1(), 1);
        QCOMPARE(DM_ADOConn().getSortField2(), QStringLiteral("alarmDate"));
        QCOMPARE(DM_ADOConn().getSortType2(), 0);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
