/*
 * Runs the phone-book download window TFDownFlexPB and the upload window TFuploadNokiaPB against a
 * simulated phone kept in a folder. Tests fill the phone with setPhoneBook, script its faults and
 * write the upload list before the windows that read them are used. Because the dialogs block, a
 * WindowDriver is set up beforehand to press the buttons. Prompts and opened files are recorded
 * rather than shown, so a test compares the whole conversation afterwards, along with the files
 * left behind.
 */
#include "common/Gbk.h"
#include "common/PhoneBookPacket.h"
#include "core/AppIdentity.h"
#include "core/Database.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "core/ui/TfrmShowProgress.h"
#include "customers/ui/CustomerOpeners.h"
#include "devices/PhoneBookDownload.h"
#include "devices/PhoneBookUpload.h"
#include "devices/SimulatedPhoneSuite.h"
#include "devices/TimingProfile.h"
#include "devices/ui/DeviceCommands.h"
#include "devices/ui/PhoneDataCommands.h"
#include "devices/ui/TFDownFlexPB.h"
#include "devices/ui/TFDownPBDLG.h"
#include "devices/ui/TFuploadNokiaPB.h"

#include "PhoneExchangeFolder.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using Bridge = PhoneSuiteBridge;
using Row = PhoneBookPacket::Row;

namespace {

// A contact with the two entries these tests need, a family name and a mobile number; the
// simulated suite stores it as JSON.
Bridge::ContactRecord mobileContact(const QString &name, const QString &mobile)
{
    Bridge::ContactEntry family;
    family.group = Bridge::Names;
    family.code = Bridge::FamilyName;
    family.text = name;
    Bridge::ContactEntry number;
    number.group = Bridge::Numbers;
    number.code = Bridge::Mobile;
    number.text = mobile;
    return Bridge::ContactRecord{{family, number}};
}

// A row for the upload list, filled by field name so that it does not depend on the column order
// of the packet.
Row customer(const QString &name, const QString &mobile)
{
    return PhoneBookPacket::rowFromNamed({{QStringLiteral("customname"), name}, {QStringLiteral("mobileno"), mobile}});
}

// The prompts in the order they appeared. Comparing the whole list also catches a message too
// many.
QStringList shownTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

// Hidden columns are left out, so the result is what the user sees in each upload mode.
QStringList headerTitles(const QTableView *grid)
{
    QStringList out;
    for (int i = 0; i < grid->model()->columnCount(); ++i) {
        if (!grid->isColumnHidden(i))
            out << grid->model()->headerData(i, Qt::Horizontal).toString();
    }
    return out;
}

// The title of every progress dialog as it is shown.
class ShownProgress : public QObject
{
public:
    // A filter on the application object sees the events of all widgets, including dialogs that
    // are created later. It lasts as long as this object.
    ShownProgress() { qApp->installEventFilter(this); }
    ~ShownProgress() override { qApp->removeEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The title is read at the moment of showing, so a dialog shown again with another title
        // is listed again.
        if (auto *dialog = qobject_cast<TfrmShowProgress *>(watched); dialog && event->type() == QEvent::Show)
            titles << dialog->findChild<QLabel *>(QStringLiteral("STtitle"))->text();
        // Returning false passes the event on, so watching does not change the behaviour of the
        // windows.
        return false;
    }
};

} // namespace

// "下载手机通讯录" and "将客户资料上传到手机": the windows over the simulated phones, the hand-over
// to the import window and the launcher's phone-book flow.
class TestPhoneBookExchangeWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TimingProfile::setScale(0.01);
        // Put in front of the existing path, so the peer scripts are found before installed
        // programs of the same name.
        qputenv("PATH", QByteArray(TAVOLI_PEERS_DIR) + ":" + qgetenv("PATH"));
    }
    void init()
    {
        Prompt::setRecording(true);
        Prompt::clearHistory();
        ShellOpen::setRecording(true);
        ShellOpen::clear();
        // Sets up the program folder and fills in m_phone, which the next step needs; the phone
        // can therefore be selected only after this.
        m_folder = startPhoneExchangeFolder(m_phone);
        QVERIFY(m_folder);
        useSimulatedPhone(m_phone);
    }
    void cleanup()
    {
        // Windows go first, while the folder they read from and write to still exists.
        deleteTopLevelWindows();
        // The tests store lambdas here that refer to their own local variables. Clearing the
        // opener keeps a later call from reaching variables that are gone.
        CustomerOpeners::instance().importPhoneBook = nullptr;
        stopPhoneExchangeFolder(m_folder);
    }

    void downloadAnswersTheLauncher_data();
    void downloadAnswersTheLauncher();
    void bridgeDownloadOpensTheImport();
    void failedDownloadOpensNothing_data();
    void failedDownloadOpensNothing();
    void launcherAsksTheMemoryOnlyForTheGenericPhone_data();
    void launcherAsksTheMemoryOnlyForTheGenericPhone();

    void uploadListAndModes_data();
    void uploadListAndModes();
    void bridgeUploadDropsWhatThePhoneHolds();
    void bridgeFailureOpensTheErrorList();
    void emptiedListIsNotUploadedByAgent();
    void openerGivesModeAndCaption();

private:
    // Turns the contacts into JSON and sets them as the phone's whole book.
    void setPhoneBook(const QList<Bridge::ContactRecord> &contacts)
    {
        QJsonArray book;
        for (const Bridge::ContactRecord &record : contacts)
            book.append(SimulatedPhoneSuite::contactToJson(record));
        SimulatedPhoneSuite::setPhoneBook(m_phone, book);
    }
    void script(const QString &key, const QVariant &value) { scriptPhone(m_phone, QStringLiteral("bridge"), {{key, value}}); }
    // The download window run for the suite phone; what it answered its opener (-2: not OK).
    static int downloadFromSuitePhone()
    {
        TFDownFlexPB window;
        // A starting value apart from both outcomes: -2 tells a dialog that was not accepted from
        // an answer of its own.
        int answer = -1;
        window.setResultVar(&answer);
        window.setItemIndex(1);
        // The driver must exist before exec(), which does not return until the button has been
        // pressed.
        WindowDriver<TFDownFlexPB> user(pressing("btnBeginDown"));
        return window.exec() == QDialog::Accepted ? answer : -2;
    }
    // Writes the list the upload window loads when it is built, so it has to be called before the
    // window is constructed.
    void writeList(const QList<Row> &rows)
    {
        QVERIFY(PhoneBookPacket::save(m_folder->file(PhoneBookUpload::listFileName()), rows));
    }

    std::unique_ptr<TempProgramFolder> m_folder;
    QString m_phone;
};

// The download window ------------------------------------------------------------------------------

void TestPhoneBookExchangeWindows::downloadAnswersTheLauncher_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("closed") << "btnClose" << -1;
    QTest::newRow("generic phone") << "btnBeginDown" << 0;
}

void TestPhoneBookExchangeWindows::downloadAnswersTheLauncher()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    TFDownFlexPB window;
    // Starts at 7 to show that setResultVar itself sets the answer to -1, before the dialog runs.
    int answer = 7;
    window.setResultVar(&answer);
    QCOMPARE(answer, -1);
    QCOMPARE(window.windowTitle(), QStringLiteral("下载手机通讯录"));
    // findChildren returns the buttons in the order they were added, so this compares their order
    // as well as their names.
    const QList<QRadioButton *> items = child<QGroupBox>(&window, "RG_Select")->findChildren<QRadioButton *>();
    QStringList names;
    for (const QRadioButton *item : items)
        names << item->text();
    QCOMPARE(names, (QStringList{QStringLiteral("常规"), QStringLiteral("NOKIA"), QStringLiteral("Windows Mobile"),
                                 QStringLiteral("Windows Mobile(仅SIM卡)"), QStringLiteral("安卓(2.0以上)"), QStringLiteral("安卓(Wifi连接)")}));
    QVERIFY(items.at(0)->isChecked());
    bool imported = false;
    CustomerOpeners::instance().importPhoneBook = [&imported](QWidget *, int) { imported = true; };
    // A named copy, so that the characters behind constData() last until exec() has returned.
    const QByteArray name = button.toLatin1();
    WindowDriver<TFDownFlexPB> user(pressing(name.constData()));
    QCOMPARE(window.exec() == QDialog::Accepted, result == 0);
    QCOMPARE(answer, result);
    // For the generic phone the window does no downloading of its own: it answers 0 and leaves the
    // rest to its opener, with no prompt and no import.
    QCOMPARE(Prompt::history().size(), 0);
    QVERIFY(!imported);
}

void TestPhoneBookExchangeWindows::bridgeDownloadOpensTheImport()
{
    setPhoneBook({mobileContact(QStringLiteral("A&B"), QStringLiteral("13900000001")), mobileContact(QStringLiteral("张"), QStringLiteral("13900000002"))});
    bool ownerIsTheDownload = false;
    int kind = -1;
    bool ownerShown = false;
    QList<Row> shown;
    // Looks at the state at the moment of the hand-over: the download window must still be visible
    // and the packet file already written.
    CustomerOpeners::instance().importPhoneBook = [&](QWidget *window, int phoneKind) {
        ownerIsTheDownload = qobject_cast<TFDownFlexPB *>(window) != nullptr;
        kind = phoneKind;
        ownerShown = window->isVisible();
        shown = PhoneBookPacket::load(m_folder->file(PhoneBookDownload::packetFileName())).value_or(QList<Row>());
    };
    QCOMPARE(downloadFromSuitePhone(), 1);
    QCOMPARE(shownTexts(), QStringList());
    QVERIFY(ownerIsTheDownload);
    QCOMPARE(kind, 1);
    QVERIFY(ownerShown);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).at(PhoneBookPacket::CustomName), QStringLiteral("A&B"));
    // The loaded row gives back A&B, while the raw file must hold the escaped form, or the
    // ampersand would break the XML.
    QVERIFY(m_folder->read(PhoneBookDownload::packetFileName()).contains("customname=\"A&amp;B\""));
}

void TestPhoneBookExchangeWindows::failedDownloadOpensNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no phone on the cable") << "getIdOut"
                                           << QStringList{QStringLiteral("请确认手机已通过数据线或者蓝牙正常连接了电脑。\r\n\r\nErrorCode:1_888")};
    QTest::newRow("empty phone book") << "" << QStringList{QStringLiteral("没有数据！")};
}

void TestPhoneBookExchangeWindows::failedDownloadOpensNothing()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, shown);
    // A row with a fault gets a contact first, so that the fault and not an empty book is what
    // stops the download.
    if (!fault.isEmpty()) {
        setPhoneBook({mobileContact(QStringLiteral("张"), QStringLiteral("13900000002"))});
        script(fault, 1);
    }
    bool imported = false;
    CustomerOpeners::instance().importPhoneBook = [&imported](QWidget *, int) { imported = true; };
    // The answer is still 1 after a failure: it says which way was chosen, not whether contacts
    // arrived.
    QCOMPARE(downloadFromSuitePhone(), 1);
    QCOMPARE(shownTexts(), shown);
    QVERIFY(!imported);
}

void TestPhoneBookExchangeWindows::launcherAsksTheMemoryOnlyForTheGenericPhone_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("asked");
    QTest::newRow("closed") << 0 << "btnClose" << 0;
    QTest::newRow("generic phone") << 0 << "btnBeginDown" << 1;
    QTest::newRow("suite phone") << 1 << "btnBeginDown" << 0;
}

void TestPhoneBookExchangeWindows::launcherAsksTheMemoryOnlyForTheGenericPhone()
{
    QFETCH(int, index);
    QFETCH(QString, button);
    QFETCH(int, asked);
    setPhoneBook({mobileContact(QStringLiteral("张"), QStringLiteral("13900000002"))});
    CustomerOpeners::instance().importPhoneBook = [](QWidget *, int) {};
    const QByteArray name = button.toLatin1();
    // The handler chooses the phone and then presses the button while openPhoneBook is blocked in
    // the dialog.
    WindowDriver<TFDownFlexPB> user([index, name](QWidget *window) {
        static_cast<TFDownFlexPB *>(window)->setItemIndex(index);
        clickButton(window, name.constData());
    });
    // Closes the question about the memory if it comes up, and counts it. Without this driver that
    // dialog would wait for a user.
    WindowDriver<TFDownPBDLG> memory(pressing("CancelBtn"));
    QWidget main;
    PhoneDataCommands::openPhoneBook(&main);
    QCOMPARE(user.seen(), 1);
    QCOMPARE(memory.seen(), asked);
}

// The upload window --------------------------------------------------------------------------------

void TestPhoneBookExchangeWindows::uploadListAndModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("titles");
    // Sixteen titles in grid order; the other modes are derived from them by index, so a change
    // here shifts the numbers used below.
    const QStringList designed{QStringLiteral("姓名"), QStringLiteral("职务"), QStringLiteral("单位名称"), QStringLiteral("手机号码"),
                               QStringLiteral("常用电话"), QStringLiteral("省份"), QStringLiteral("城市"), QStringLiteral("地址"),
                               QStringLiteral("公司电话"), QStringLiteral("家庭电话"), QStringLiteral("常用传真"), QStringLiteral("特别关注与登记日期"),
                               QStringLiteral("昵称"), QStringLiteral("生日"), QStringLiteral("电子邮件"), QStringLiteral("网址")};
    QTest::newRow("suite bridge") << 0 << designed;
    QStringList windowsMobile = designed;
    windowsMobile[4] = QStringLiteral("工作电话");
    windowsMobile[9] = QStringLiteral("公司电话2");
    windowsMobile[10] = QStringLiteral("工作传真");
    // Drops the last title, 网址, which leaves fifteen columns.
    windowsMobile.removeLast();
    QTest::newRow("Windows Mobile") << 1 << windowsMobile;
    QStringList android = designed;
    android[10] = QStringLiteral("工作传真");
    // The higher index goes first: removing 13 (生日) leaves 4 (常用电话) in its place. The other way
    // round 生日 would have moved to 12. Fourteen columns remain.
    android.removeAt(13);
    android.removeAt(4);
    QTest::newRow("Android on USB") << 2 << android;
    QTest::newRow("Android on Wi-Fi") << 3 << android;
}

void TestPhoneBookExchangeWindows::uploadListAndModes()
{
    QFETCH(int, mode);
    QFETCH(QStringList, titles);
    writeList({customer(QStringLiteral("张三"), QStringLiteral("13900000001")), customer(QStringLiteral("A&B"), QString())});
    m_folder->write(QStringLiteral("lastup.ini"), "[UPSETUP]\r\nLASTDAY=2024-3-5\r\n");
    TFuploadNokiaPB window;
    // Mode 0 is not set, so that row also checks the mode the window starts in.
    if (mode > 0)
        window.setUploadMode(mode);
    QCOMPARE(window.windowTitle(), QStringLiteral("将客户资料上传到手机"));
    QCOMPARE(window.uploadMode(), mode);
    QCOMPARE(headerTitles(window.DBGridEh1), titles);
    QCOMPARE(window.lblCount->text(), QStringLiteral("记录数：2"));
    QCOMPARE(window.lblLastDay->text(), QStringLiteral("上次上传时间：2024-3-5"));
    QCOMPARE(window.DBGridEh1->model()->index(1, 0).data().toString(), QStringLiteral("A&B"));
}

void TestPhoneBookExchangeWindows::bridgeUploadDropsWhatThePhoneHolds()
{
    // The phone's 李 and the list's 李四 differ in name but share 13900000002, so the match is made
    // on the number. Two of three rows are left to upload, and the phone ends with 1 + 2 = 3
    // contacts.
    setPhoneBook({mobileContact(QStringLiteral("李"), QStringLiteral("13900000002"))});
    writeList({customer(QStringLiteral("张三"), QStringLiteral("13900000001")), customer(QStringLiteral("李四"), QStringLiteral("13900000002")),
               customer(QStringLiteral("王"), QStringLiteral("13900000003"))});
    // Without a file from an earlier upload the label must be empty; after the upload it carries a
    // date.
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("lastup.ini"))));
    TFuploadNokiaPB window;
    QVERIFY(window.lblLastDay->text().isEmpty());
    window.show();
    // The answer to the coming question is given in advance, since the click runs the whole
    // exchange before it returns.
    Prompt::setNextAnswer(Prompt::Yes);
    ShownProgress progress;
    clickButton(&window, "btnImport");
    // Reading, the duplicate check and the upload each behind the progress dialog.
    QCOMPARE(progress.titles, (QStringList{window.windowTitle(), PhoneBookUpload::duplicateCheckTitle(), window.windowTitle()}));
    QCOMPARE(shownTexts(), (QStringList{QStringLiteral("列表中的客户在手机中已存在1条。\r\n\r\n不重复的条数：2\r\n\r\n确定要将这些不重复的客户资料上传到手机通讯薄里吗？"),
                                        QStringLiteral("共 2 条记录，已全部成功上传。")}));
    QCOMPARE(window.lblCount->text(), QStringLiteral("记录数：2"));
    QCOMPARE(window.DBGridEh1->model()->rowCount(), 2);
    // With the second row dropped, 王 moves up from index 2 to index 1.
    QCOMPARE(window.DBGridEh1->model()->index(1, 0).data().toString(), QStringLiteral("王"));
    QCOMPARE(window.result(), int(QDialog::Accepted));
    // The date is that of the run, so just the words in front of it are compared.
    QVERIFY(window.lblLastDay->text().startsWith(QStringLiteral("上次上传时间：")));
    QCOMPARE(SimulatedPhoneSuite::phoneBook(m_phone).size(), 3);
    // The list file keeps the rows the check dropped.
    QCOMPARE(PhoneBookPacket::load(m_folder->file(PhoneBookUpload::listFileName()))->size(), 3);
}

void TestPhoneBookExchangeWindows::bridgeFailureOpensTheErrorList()
{
    QList<Row> rows;
    for (int i = 1; i <= 6; ++i)
        rows << customer(QStringLiteral("客户%1").arg(i), QStringLiteral("1390000000%1").arg(i));
    writeList(rows);
    script(QStringLiteral("write"), 1);
    // Writing fails from the fifth contact on. Four are stored, the fifth counts as failed and the
    // run stops, so the sixth appears in neither number: 4 + 1, not 6.
    script(QStringLiteral("writeFrom"), 5);
    TFuploadNokiaPB window;
    window.show();
    Prompt::setNextAnswer(Prompt::Yes);
    clickButton(&window, "btnImport");
    const QStringList texts = shownTexts();
    QCOMPARE(texts.size(), 4);
    // The phone is empty, so the duplicate check cannot be made. The window reports this and then
    // asks whether all six rows should go up unchecked.
    QCOMPARE(texts.at(0), QStringLiteral("手机通讯录没有数据，无法检查重复记录！"));
    QCOMPARE(texts.at(1), QStringLiteral("检查手机中的重复记录出错。\r\n\r\n\r\n\r\n确定要将这6条客户记录上传到手机通讯薄里吗？"));
    QCOMPARE(texts.mid(2, 2), (QStringList{QStringLiteral("通讯产生错误而中断，请重新启动电脑和手机。"),
                                           QStringLiteral("成功上传的记录数：4，失败的记录数：1")}));
    QCOMPARE(ShellOpen::opened(), QList<QUrl>{QUrl::fromLocalFile(m_folder->file(QStringLiteral("uperror.txt")))});
    // The list names the contact that failed with its number and the error, and is decoded from
    // GBK before the comparison.
    QVERIFY(Gbk::decode(m_folder->read(QStringLiteral("uperror.txt"))).contains(QStringLiteral("客户5,13900000005,写号码薄出错！0379")));
    // A broken upload must not be remembered as the last one.
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("lastup.ini"))));
}

void TestPhoneBookExchangeWindows::emptiedListIsNotUploadedByAgent()
{
    QVERIFY(QDir(m_phone).mkpath(QStringLiteral("存储卡")));
    // The same script is copied under both agent names, so whichever of them the window starts,
    // the script answers.
    for (const QString &agent : {QStringLiteral("TAgentPB.exe"), QStringLiteral("TAgentUpPB.exe")}) {
        QFile peer(QStringLiteral(TAVOLI_PEERS_DIR "/fake_tagent.py"));
        QVERIFY(peer.open(QIODevice::ReadOnly));
        m_folder->write(agent, peer.readAll());
    }
    QFile book(m_phone + QStringLiteral("/phonebook.xml"));
    QVERIFY(book.open(QIODevice::WriteOnly));
    // Encoded as GBK to agree with the encoding named in the XML header; otherwise the name would
    // not be read back correctly.
    book.write(Gbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<downloadpb>\r\n\t<pbrec>\r\n"
                                          "<customname>张三</customname><mobileno>13900000001</mobileno>\r\n\t</pbrec>\r\n</downloadpb>\r\n")));
    // Closing writes the buffered text out before the window has the phone read.
    book.close();
    writeList({customer(QStringLiteral("张三"), QStringLiteral("13900000001"))});
    TFuploadNokiaPB window;
    window.setUploadMode(1);
    window.show();
    Prompt::setNextAnswer(Prompt::Yes);
    clickButton(&window, "btnImport");
    // The one listed customer is already on the phone, so 1 - 1 leaves 0. Even after a yes to the
    // question the upload ends with a message.
    QCOMPARE(shownTexts(), (QStringList{QStringLiteral("列表中的客户在手机中已存在1条。\r\n\r\n不重复的条数：0\r\n\r\n确定要将这些不重复的客户资料上传到手机通讯薄里吗？"),
                                        QStringLiteral("有效记录数为0，请核对！")}));
    QCOMPARE(window.lblCount->text(), QStringLiteral("记录数：0"));
    // Neither an upload file on the phone nor a last-upload date may exist, which shows the run
    // ended before anything was sent.
    QVERIFY(!QFile::exists(m_phone + QStringLiteral("/tupwin.xml")));
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("lastup.ini"))));
}

void TestPhoneBookExchangeWindows::openerGivesModeAndCaption()
{
    // Fills in the uploadPhoneBook opener that is called below, so it must come first.
    DeviceCommands::registerCommands();
    writeList({customer(QStringLiteral("张三"), QStringLiteral("13900000001"))});
    int mode = -1;
    QString caption;
    // Mode and caption are read while the window is open; pressing btnClose then lets the blocked
    // opener call return.
    WindowDriver<TFuploadNokiaPB> user([&](QWidget *window) {
        mode = static_cast<TFuploadNokiaPB *>(window)->uploadMode();
        caption = window->windowTitle();
        clickButton(window, "btnClose");
    });
    CustomerOpeners::instance().uploadPhoneBook(nullptr, 2, QStringLiteral("上传到安卓手机"));
    QCOMPARE(user.seen(), 1);
    QCOMPARE(mode, 2);
    QCOMPARE(caption, QStringLiteral("上传到安卓手机"));
}

QTEST_MAIN(TestPhoneBookExchangeWindows)
#include "test_phone_book_exchange_windows.moc"
