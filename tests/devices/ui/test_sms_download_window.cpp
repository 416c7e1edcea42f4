/*
 * Tests the SMS download window at three levels: the number it writes for its caller, a full
 * download from a fake phone app, and the PhoneDataCommands::downloadSms() flow that opens it.
 * setResultVar() gives the window a pointer to the caller's int, which holds -1 until a download
 * is chosen and the chosen phone type's index afterwards. init() builds a new program folder and
 * data module for each test, and prompts are recorded so that their texts and order can be
 * compared.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "core/ui/Prompt.h"
#include "devices/TimingProfile.h"
#include "devices/ui/PhoneDataCommands.h"
#include "devices/ui/TFDownFlexSms.h"

#include "SchemaFixture.h"
#include "SerialPeers.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QtTest>

// "下载短信息": the window over the downloads, its answer to the launcher, and the launcher's flow.
class TestSmsDownloadWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TimingProfile::setScale(0.05);
        // The peers folder goes in front of the old PATH, so programs started by name are found
        // there before any installed ones.
        qputenv("PATH", QByteArray(TAVOLI_PEERS_DIR) + ":" + qgetenv("PATH"));
    }
    void init()
    {
        Prompt::setRecording(true);
        Prompt::clearHistory();
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        qputenv("FAKE_ADB_LOG", m_folder->file(QStringLiteral("adb.log")).toUtf8());
    }
    void cleanup()
    {
        // The order matters: windows go before the peer and the database they may use, and the
        // folder goes last because it holds the logs and the data module was started on it.
        deleteTopLevelWindows();
        m_app.reset();
        Database::closeAll();
        m_folder.reset();
    }

    void answersTheLauncher_data();
    void answersTheLauncher();
    void downloadsFromTheUsbAppBehindTheProgress();
    void launcherRunsTheAtDownloadOnlyForTheGenericPhone_data();
    void launcherRunsTheAtDownloadOnlyForTheGenericPhone();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<SerialPeer> m_app;
};

void TestSmsDownloadWindow::answersTheLauncher_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("closed") << "btnClose" << -1;
    QTest::newRow("generic phone") << "btnDownSms" << 0;
}

void TestSmsDownloadWindow::answersTheLauncher()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    TFDownFlexSms window;
    // Starts at 7, a value no row expects, so the -1 checked next must have been written by
    // setResultVar() itself.
    int answer = 7;
    window.setResultVar(&answer);
    QCOMPARE(answer, -1);
    QCOMPARE(window.windowTitle(), QStringLiteral("下载短信息"));
    const QList<QRadioButton *> items = child<QGroupBox>(&window, "RG_SelectMobile")->findChildren<QRadioButton *>();
    QStringList names;
    for (const QRadioButton *item : items)
        names << item->text();
    QCOMPARE(names, (QStringList{QStringLiteral("常规"), QStringLiteral("NOKIA"), QStringLiteral("Windows Mobile"),
                                 QStringLiteral("安卓(2.0以上)"), QStringLiteral("安卓(Wifi连接)")}));
    // The first item is ticked on opening, which is why pressing download without choosing gives
    // 0.
    QVERIFY(items.at(0)->isChecked());
    // A named variable keeps the bytes alive while the driver is in use; name.constData() points
    // into it.
    const QByteArray name = button.toLatin1();
    WindowDriver<TFDownFlexSms> user(pressing(name.constData()));
    const int closedWith = window.exec();
    // The dialog code and the answer have to agree: Accepted goes with 0, and closing goes with
    // -1.
    QCOMPARE(closedWith == QDialog::Accepted, result == 0);
    QCOMPARE(answer, result);
    QCOMPARE(Prompt::history().size(), 0);
}

void TestSmsDownloadWindow::downloadsFromTheUsbAppBehindTheProgress()
{
    QFile apk(m_folder->file(QStringLiteral("TGetMySms.apk")));
    QVERIFY(apk.open(QIODevice::WriteOnly));
    apk.write("PK fake");
    apk.close();
    // Builds one record as the app sends it, with the message text as Base64 of its UTF-8 bytes
    // and the number and time in plain form.
    const auto record = [](const QString &number, const QString &text, const QString &time) {
        return QStringLiteral("<mobileno>") + number + QStringLiteral("</mobileno><smsinfo>")
            + QString::fromLatin1(text.toUtf8().toBase64()) + QStringLiteral("</smsinfo><smstime>") + time + QStringLiteral("</smstime>");
    };
    // The smsinfo tag is never closed and there is no time, so this line can't be read as a
    // record.
    const QString broken = QStringLiteral("<mobileno>10086</mobileno><smsinfo>AB");
    // The broken line sits between two good ones, so the count of 2 new messages also proves that
    // the download carries on after it.
    m_folder->write(QStringLiteral("records.txt"),
                    (record(QStringLiteral("+8613912345678"), QStringLiteral("到店取货"), QStringLiteral("2024-03-05 09:00:00")) + QLatin1Char('\n')
                     + broken + QLatin1Char('\n')
                     + record(QStringLiteral("10086"), QStringLiteral("余额"), QStringLiteral("2024-03-05 09:01:00")) + QLatin1Char('\n'))
                        .toUtf8());
    m_app = std::make_unique<SerialPeer>(QStringLiteral("fake_android_app.py"), QStringLiteral("127.0.0.1"),
                                         QStringList{QStringLiteral("--records"), m_folder->file(QStringLiteral("records.txt"))},
                                         m_folder->file(QStringLiteral("app.log")));
    // The app has to be ready before the window opens, since the download starts as soon as the
    // button is pressed.
    QTRY_VERIFY_WITH_TIMEOUT(m_app->ready(), Patience::ms(20000));

    TFDownFlexSms window;
    int answer = 0;
    window.setResultVar(&answer);
    // Index 3 is the Android 2.0 and later entry in the list checked by answersTheLauncher(), and
    // the same number comes back as the answer.
    window.setItemIndex(3);
    WindowDriver<TFDownFlexSms> user(pressing("btnDownSms"));
    QCOMPARE(window.exec(), int(QDialog::Accepted));
    QCOMPARE(answer, 3);
    // The line that is no record is shown from the task's thread, then the report.
    const QList<Prompt::Shown> shown = Prompt::history();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).text, broken);
    QCOMPARE(shown.at(1).kind, Prompt::Information);
    QCOMPARE(shown.at(1).text, QStringLiteral("下载完成，新短信：2，重复短信：0"));
    // The sender went in as +8613912345678 and is looked up without +86, so the prefix must be
    // gone from the stored row.
    QCOMPARE(Sql::scalar(Database::connection(), QStringLiteral("SELECT count(*) FROM Receive_sms WHERE MobileNo = '13912345678'")).toInt(), 1);
    // The phone app is also removed again through adb, which the log in this test's folder shows.
    QVERIFY(m_folder->read(QStringLiteral("adb.log")).contains("\"uninstall\", \"ttt.tgetsms\""));
}

void TestSmsDownloadWindow::launcherRunsTheAtDownloadOnlyForTheGenericPhone_data()
{
    QTest::addColumn<QString>("button");
    // The prompts expected in order; an empty list means that closing the window ends the flow
    // without a question.
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("closed") << "btnClose" << QStringList();
    QTest::newRow("generic phone") << "btnDownSms" << QStringList{QStringLiteral("下载完成后删除手机和SIM卡上的短信吗？")};
}

void TestSmsDownloadWindow::launcherRunsTheAtDownloadOnlyForTheGenericPhone()
{
    QFETCH(QString, button);
    QFETCH(QStringList, asked);
    const QByteArray name = button.toLatin1();
    WindowDriver<TFDownFlexSms> user(pressing(name.constData()));
    // Set before the launcher runs, because the question comes up inside downloadSms(). Cancel
    // ends the flow there, so the question is the one prompt in the history.
    Prompt::setNextAnswer(Prompt::Cancel);
    QWidget main;
    PhoneDataCommands::downloadSms(&main);
    QCOMPARE(user.seen(), 1);
    QStringList texts;
    for (const Prompt::Shown &shown : Prompt::history())
        texts << shown.text;
    QCOMPARE(texts, asked);
}

QTEST_MAIN(TestSmsDownloadWindow)
#include "test_sms_download_window.moc"
