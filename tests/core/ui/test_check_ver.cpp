/*
 * Runs the update window against a local HTTP server and compares the lines in its memo, the
 * message boxes and the files it leaves in the fixture's folder. Every test gets a fresh folder
 * and server, and the stored updateUrl points at that server, so its request count shows whether
 * the window went to the network. Answers to questions are queued in Prompt beforehand, because
 * the check begins without a click once the window is shown. The last two tests turn to the main
 * window's reminder, with the clock fixed and the date of the last check held as text in s_DBInfo.
 */
#include "common/Clock.h"
#include "core/AppIdentity.h"
#include "core/Database.h"
#include "core/MainWindowTexts.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/VersionCheck.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFCheckVer.h"
#include "core/ui/TFMainFrm.h"

#include "LocalHttpServer.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

class TestCheckVer : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_folder;
    std::unique_ptr<LocalHttpServer> m_server;

    // Splitting an empty text still gives one empty string, so first() and last() are valid before
    // the window has written a line.
    QStringList memo(TFCheckVer &window)
    {
        return window.findChild<QPlainTextEdit *>(QStringLiteral("UpdtMessage"))->toPlainText().split(QLatin1Char('\n'));
    }

private slots:
    void initTestCase()
    {
        // The probe is shared by all windows, so the tests run on a machine without a connection
        // until noNetwork swaps it for a while.
        VersionCheck::setNetworkProbe([] { return true; });
    }
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        m_server = std::make_unique<LocalHttpServer>();
        // Written for every test, since each new server has to be running before its address can
        // be stored.
        openRegistry()->setValue(QStringLiteral("updateUrl"), m_server->url(QStringLiteral("/tavoli/")));
    }
    void cleanup()
    {
        m_server.reset();
        m_folder.reset();
    }

    void check_data()
    {
        QTest::addColumn<QByteArray>("verIni");  // empty: 404
        QTest::addColumn<QString>("updater");    // "": no update folder; "none": folder without updater
        // The Prompt answer to queue, or -1 for a row that queues none.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");    // the last message box, "" for none
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<bool>("ends");
        const QByteArray newer("[VersionInfo]\r\nVersionNo=3.5.0\r\n");
        // The script writes started.txt to its working directory. The test looks for it under
        // update, so the row also shows that the updater is run from that folder.
        const QString script = QStringLiteral("#!/bin/sh\necho started > started.txt\n");
        // The blank after the equals sign must not make the version count as a different one.
        QTest::newRow("same version") << QByteArray("[VersionInfo]\r\nVersionNo= 3.4.3\r\n") << QStringLiteral("none") << -1
                                      << QString() << QStringLiteral("服务器上的程序没有更新的版本") << false;
        // Version 0 gets a memo line of its own and no message box.
        QTest::newRow("server updating") << QByteArray("[VersionInfo]\r\nVersionNo=0\r\n") << QStringLiteral("none") << -1
                                         << QString() << QStringLiteral("服务器正在更新最新的版本，请稍候再升级") << false;
        QTest::newRow("no ver.ini") << QByteArray() << QStringLiteral("none") << -1
                                    << QStringLiteral("文件不存在或者没有正常连接到网络！") << QStringLiteral("目前本机程序版本：3.4.3") << false;
        // The file arrives but names no version, which is reported with another text than a
        // missing file.
        QTest::newRow("empty version") << QByteArray("[VersionInfo]\r\nVersionNo=\r\n") << QStringLiteral("none") << -1
                                       << QStringLiteral("升级文件不存在！") << QStringLiteral("目前本机程序版本：3.4.3") << false;
        QTest::newRow("no update folder") << newer << QString() << -1
                                          << QStringLiteral("不存在目录update") << QStringLiteral("目前本机程序版本：3.4.3") << false;
        QTest::newRow("declined") << newer << QStringLiteral("none") << int(Prompt::No)
                                  << QStringLiteral("服务器有最新版本程序，下载并安装吗？") << QStringLiteral("您放弃了下载最新版本") << false;
        // The memo already tells of the download when the missing updater is noticed, so the last
        // box is the error and no longer the question.
        QTest::newRow("no updater") << newer << QStringLiteral("none") << int(Prompt::Yes)
                                    << QStringLiteral("缺少升级组件，请到网站下载完全版！") << QStringLiteral("开始下载升级包......") << false;
        QTest::newRow("updater not runnable") << newer << QStringLiteral("not executable") << int(Prompt::Yes)
                                              << QStringLiteral("缺少升级组件，请到网站下载完全版！") << QStringLiteral("开始下载升级包......") << false;
        // A started updater brings no further box, so the question stays the last one.
        QTest::newRow("updater starts") << newer << script << int(Prompt::Yes)
                                        << QStringLiteral("服务器有最新版本程序，下载并安装吗？") << QStringLiteral("开始下载升级包......") << true;
    }
    void check()
    {
        QFETCH(QByteArray, verIni);
        QFETCH(QString, updater);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(QString, lastLine);
        QFETCH(bool, ends);
        if (!verIni.isEmpty())
            m_server->serve("/tavoli/ver.ini", verIni);
        if (!updater.isEmpty()) {
            QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("update")));
            if (updater != QLatin1String("none")) {
                m_folder->write(QStringLiteral("update/newupdate.exe"), updater.toUtf8());
                // Only a text that begins with #! gets the execute bit. "not executable" thus
                // becomes a file that is there but cannot be started, and the window must report
                // it like a missing one.
                if (updater.startsWith(QLatin1String("#!")))
                    QFile::setPermissions(m_folder->file(QStringLiteral("update/newupdate.exe")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        }
        if (answer >= 0)
            Prompt::setNextAnswer(Prompt::Answer(answer));

        TFCheckVer window;
        // Attached before show(), so that no programEnding can be missed.
        QSignalSpy ending(&window, &TFCheckVer::programEnding);
        QCOMPARE(window.windowTitle(), QStringLiteral("下载升级包"));
        QCOMPARE(memo(window).first(), QStringLiteral("您可以通过以下任意方式升级："));
        window.show();
        QTRY_VERIFY(m_server->requests() == 1);
        // The reply comes through the event loop, so the texts are polled until they match or the
        // time is up.
        QTRY_COMPARE(memo(window).last(), lastLine);
        // A row without a box compares as the empty string, and lastText() is asked only when
        // there is a history.
        QTRY_COMPARE(Prompt::history().isEmpty() ? QString() : Prompt::lastText(), message);
        // An answer left in the queue would mean that the expected question never came.
        QCOMPARE(Prompt::pendingAnswers(), 0);
        QCOMPARE(ending.count(), ends ? 1 : 0);
        if (ends) {
            // The script runs as a process of its own and may write its file after the window has
            // finished.
            QTRY_VERIFY(QFile::exists(m_folder->file(QStringLiteral("update/started.txt"))));
            // The updater finds the download address in this file, and it must be the stored
            // updateUrl unchanged.
            const QSettings config(m_folder->file(QStringLiteral("update/updateconfig.ini")), QSettings::IniFormat);
            QCOMPARE(config.value(QStringLiteral("UPDATE/HttpPath")).toString(), m_server->url(QStringLiteral("/tavoli/")));
        }
        // No row may leave localver.ini behind, whatever the outcome.
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("localver.ini"))));
    }

    void stopShowsNoError()
    {
        // The check has to be still waiting for its reply when the stop button is clicked.
        m_server->stall("/tavoli/ver.ini");
        TFCheckVer window;
        window.show();
        QTRY_COMPARE(m_server->requests(), 1);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnStop")), Qt::LeftButton);
        QTRY_COMPARE(memo(window).last(), QStringLiteral("下载中止"));
        // Stopping is the user's own choice, so the broken request must not be shown as an error.
        QVERIFY(Prompt::history().isEmpty());
        // A new check can start after a result.
        m_server->serve("/tavoli/ver.ini", "[VersionInfo]\r\nVersionNo=3.4.3\r\n");
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnBegin")), Qt::LeftButton);
        QTRY_COMPARE(memo(window).last(), QStringLiteral("服务器上的程序没有更新的版本"));
    }

    void noNetwork()
    {
        VersionCheck::setNetworkProbe([] { return false; });
        TFCheckVer window;
        window.show();
        QTRY_COMPARE(Prompt::lastText(), QStringLiteral("本机没有连接网络，请排除故障后重新启动！"));
        // Put back before the comparisons: a failing QCOMPARE returns at once and would leave the
        // following tests without a network.
        VersionCheck::setNetworkProbe([] { return true; });
        QCOMPARE(Prompt::history().last().kind, Prompt::Error);
        QCOMPARE(m_server->requests(), 0);
    }

    // The main window asks at its creation once 100 days have passed, and stores today either way.
    void reminderFromTheMainWindow_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("asked");
        // The rows lie on both sides of the limit: counted back from 2024-5-2, 99 days give
        // 2024-1-24 and 100 days give 2024-1-23.
        QTest::newRow("99 days") << 99 << false;
        QTest::newRow("100 days") << 100 << true;
    }

    void reminderFromTheMainWindow()
    {
        QFETCH(int, daysAgo);
        QFETCH(bool, asked);
        const QDate today(2024, 5, 2);
        Clock::setFixed(QDateTime(today, QTime(9, 30)));
        DM_ADOConn().reset();
        QVERIFY(startDataModule(*m_folder));
        // The same string serves three times: stored as the last check, expected inside the
        // question, and expected unchanged below the limit.
        const QString last = MainWindowTexts::shortDate(today.addDays(-daysAgo));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField1 = ?"), {last}));
        Prompt::setNextAnswer(Prompt::No);

        TFMainFrm window;
        if (asked) {
            QTRY_COMPARE(Prompt::history().size(), 1);
            QCOMPARE(Prompt::lastText(), QStringLiteral("您上次检查新版本的时间为：%1\n距今天已有 100 天\n现在检查新版本？").arg(last));
            QCOMPARE(Prompt::history().last().caption, QStringLiteral("检查新版本提示"));
            QCOMPARE(Sql::scalar(QStringLiteral("SELECT UserDefField1 FROM s_DBInfo")).toString(), QStringLiteral("2024-5-2"));
        } else {
            // A reminder would come through the event loop, so the loop gets a turn before the
            // test concludes that none came.
            QTest::qWait(0);
            QCoreApplication::processEvents();
            QVERIFY(Prompt::history().isEmpty());
            // Below the limit the old date stays, so the days keep adding up towards 100.
            QCOMPARE(Sql::scalar(QStringLiteral("SELECT UserDefField1 FROM s_DBInfo")).toString(), last);
            Prompt::clearHistory();
        }
    }

    // A first start stores its date once the main window is shown after the login, not
    // while the login is awaited.
    void firstStartStoresTheDateWhenShown()
    {
        Clock::setFixed(QDateTime(QDate(2024, 5, 2), QTime(9, 30)));
        DM_ADOConn().reset();
        QVERIFY(startDataModule(*m_folder));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField1 = NULL")));
        // Reads the field anew at each call, which lets QTRY_COMPARE poll the database.
        const auto stored = [] { return Sql::scalar(QStringLiteral("SELECT UserDefField1 FROM s_DBInfo")); };

        TFMainFrm window;
        // Runs the events while the window exists but is hidden, the state in which the login is
        // awaited.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(stored().isNull());
        window.show();
        QTRY_COMPARE(stored().toString(), QStringLiteral("2024-5-2"));
        QVERIFY(Prompt::history().isEmpty());
    }
};

QTEST_MAIN(TestCheckVer)
#include "test_check_ver.moc"
