#include "common/Gbk.h"
#include "common/PhoneBookPacket.h"
#include "common/PhoneText.h"
#include "core/AppIdentity.h"
#include "core/Database.h"
#include "devices/DeviceHub.h"
#include "devices/PhoneBookDownload.h"
#include "devices/PhoneBookUpload.h"
#include "devices/PhoneExchange.h"
#include "devices/SimulatedPhoneSuite.h"
#include "devices/TimingProfile.h"

#include "AdbLog.h"
#include "DevicePace.h"
#include "PhoneExchangeFolder.h"
#include "SchemaFixture.h"
#include "SerialPeers.h"
#include "TestSupport.h"
#include "WifiHub.h"
#include "WifiPhonePeer.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

#include <memory>

using Bridge = PhoneSuiteBridge;
using Row = PhoneBookPacket::Row;
using Rows = QList<Row>;
using Entries = QList<Bridge::ContactEntry>;

// Lets a ContactRecord be a column of a QtTest data table, which stores its cells by meta type and
// hands them back through QFETCH.
Q_DECLARE_METATYPE(Bridge::ContactRecord)

namespace {

// Birthday and address entries come through here with an empty text and then fill their own
// fields, so the code and group are worked out in one place.
Bridge::ContactEntry text(int code, const QString &value)
{
    Bridge::ContactEntry entry;
    entry.code = code;
    // Tested from the highest bound down, so the first that fits wins: 512 and up is Notes, 256 to
    // 511 Places, 32 to 255 Numbers, the rest Names. Code 99 therefore lands in Numbers and code 1
    // in Names.
    entry.group = code >= 512 ? Bridge::Notes : code >= 256 ? Bridge::Places : code >= 32 ? Bridge::Numbers : Bridge::Names;
    entry.text = value;
    return entry;
}

// The day travels as the bytes of a PhoneTimeRecord, not as text. Only year, month and day are set
// here; the other parts of the record keep their defaults.
Bridge::ContactEntry birthday(const QDate &day)
{
    PhoneTimeRecord date;
    date.year = day.year();
    date.month = day.month();
    date.day = day.day();
    Bridge::ContactEntry entry = text(Bridge::Birthday, {});
    entry.date = date.toBytes();
    return entry;
}

// Three strings share one entry. A part that is left empty still counts: the download is expected
// to write an empty element for it.
Bridge::ContactEntry address(const QString &street, const QString &city, const QString &state)
{
    Bridge::ContactEntry entry = text(Bridge::Address, {});
    entry.street = street;
    entry.city = city;
    entry.state = state;
    return entry;
}

// Entries keep the order given, so a row can list them in an unusual order and show that the
// written elements do not simply follow it.
Bridge::ContactRecord contact(const Entries &entries)
{
    return Bridge::ContactRecord{entries};
}

// A packet row from field values by name.
Row customer(std::initializer_list<std::pair<QAnyStringView, QAnyStringView>> fields)
{
    // Going by name keeps the rows free of column positions. QAnyStringView as the argument type
    // lets plain literals and QString values stand side by side in one list.
    PhoneBookPacket::NamedRow named;
    for (const auto &[name, value] : fields)
        named.insert(name.toString(), value.toString());
    return PhoneBookPacket::rowFromNamed(named);
}

// Pairs of a bridge call's key and the number it shall give, ready for script(). Keys ending in
// "Out" stand beside the plain ones and are scripted apart from them: connect 5 with connectOut 7
// are two separate values.
QVariantMap faults(std::initializer_list<std::pair<const char *, int>> calls)
{
    QVariantMap out;
    for (const auto &[call, status] : calls)
        out.insert(QString::fromLatin1(call), status);
    return out;
}

// Builds the argument lists that recorded adb calls are compared with, one item per argument.
QStringList words(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromLatin1(item);
    return out;
}

// Undoes the file's GBK coding and its CRLF line ends, so that expectations can be written as
// plain lines.
QStringList fileLines(const QByteArray &bytes)
{
    QStringList lines = Gbk::decode(bytes).split(QStringLiteral("\r\n"));
    // The CRLF after the last line leaves one empty piece behind: "a\r\nb\r\n" splits into "a",
    // "b" and "". Only that one is dropped, so a further blank line at the end would still show up
    // in a comparison.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The peers' logs are UTF-8; the log readers hand them over byte by byte.
QStringList utf8(const QStringList &lines)
{
    QStringList out;
    // toLatin1() turns each character back into the byte it was made from, and the bytes are then
    // decoded together. The character 四 arrives as three characters for E5 9B 9B and leaves as
    // one. This holds only while the lines contain no character above U+00FF.
    for (const QString &line : lines)
        out << QString::fromUtf8(line.toLatin1());
    return out;
}

// Heads both the books the tests make and the files they expect, so input and output name the same
// encoding.
const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>");

// tdownpb.xml as an app's lines make it: each record's elements on one line.
QByteArray appBook(const QStringList &records)
{
    // Records go in as they are, without escaping, so a test can put stray markup into the file.
    // An empty list gives a root element with no record in it, which the empty-book rows rely on.
    QString text = declaration + QStringLiteral("\r\n<downloadpb>\r\n");
    for (const QString &record : records)
        text += QStringLiteral("\t<pbrec>\r\n") + record + QStringLiteral("\r\n\t</pbrec>\r\n");
    return Gbk::encode(text + QStringLiteral("</downloadpb>\r\n"));
}

} // namespace

// A smartphone's phone book in and customers out: the exchange file from the simulated bridge,
// the agents, the USB app and the Wi-Fi phone, its data packet, the duplicate check and each
// transport of the upload.
class TestPhoneBookExchange : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this once before the first test. init() and cleanup() run around every test and,
    // for one with a data table, around each of its rows, so no row sees the files or peers of
    // another.
    void initTestCase();
    void init();
    void cleanup();

    // QtTest pairs a slot with its table by the _data suffix: the table is filled first, then the
    // test runs once per row. Renaming one of a pair without the other breaks the link, and QFETCH
    // then finds no data.
    void contactToPbrec_data();
    void contactToPbrec();
    void bridgeWritesTheExchangeFile();
    void bridgeCancelKeepsWhatWasRead();
    void bridgeFailures_data();
    void bridgeFailures();
    void agentsLeaveTheirBook_data();
    void agentsLeaveTheirBook();
    void usbAppBook();
    void usbAppMissingIsNamed();
    void oneBadNameKeepsTheBook_data();
    void oneBadNameKeepsTheBook();
    void blankRecordsAreNoContacts_data();
    void blankRecordsAreNoContacts();
    void wifiPhoneBook();
    void wifiPhoneRefuses();
    void convert_data();
    void convert();

    void removePhoneDuplicates_data();
    void removePhoneDuplicates();
    void unusablePhoneBookAsksForAll_data();
    void unusablePhoneBookAsksForAll();
    void whatTheAppsAndAgentGet_data();
    void whatTheAppsAndAgentGet();
    void bridgeUploadReachesThePhone();
    void bridgeUploadStops_data();
    void bridgeUploadStops();
    void bridgeWriteErrorsInHex();
    void agentUpload();
    void usbUploadReadsThenStores();
    void wifiUploadReadsThenStores();

private:
    // Called before a test lets the bridge or an agent reach the phone; without it the runs would
    // not be tied to this test's folder.
    void usePhoneFolder() { useSimulatedPhone(m_phone); }
    void script(const QVariantMap &values);
    void setPhoneBook(const QList<Bridge::ContactRecord> &contacts);
    QString bridgeLog() const;
    void startApp(const QStringList &records);
    // The simulated Wi-Fi phone on 127.0.0.2 and a hub that finds it.
    std::unique_ptr<PhoneExchange::WifiPhones> startWifiPhone(const QStringList &arguments);
    void installAgent(const QString &name);
    // A phone with a storage card, the agent in the program folder and the book it hands over.
    void placeAgentBook(const QString &agent, const QString &book, const QByteArray &content);
    // A download by path ("usb", "wifi", "agent", "bridge") of the app lines or, for the bridge,
    // the contacts.
    PhoneBookDownload::PathRun download(const QString &path, const QStringList &records, const QList<Bridge::ContactRecord> &contacts);
    // The leading :: is needed: inside the class the member hides the free function of the same
    // name, and a call with an argument would not compile.
    QList<QStringList> adbCalls() const { return ::adbCalls(m_folder->file(QStringLiteral("adb.log"))); }
    QString tdownpb() const { return m_folder->file(PhoneBookDownload::exchangeFileName()); }

    // The temporary program folder, holding the exchange file, the packet, the apps and agents,
    // and the logs. It is made in init() and handed back in cleanup().
    std::unique_ptr<TempProgramFolder> m_folder;
    // Path of the folder that plays the phone, set by startPhoneExchangeFolder(). The bridge's log
    // and the agents' books lie directly in it.
    QString m_phone;
    // The app on the USB phone; null unless the test called startApp().
    std::unique_ptr<SerialPeer> m_app;
    // The phone on the wireless network; null unless the test called startWifiPhone(). Tests take
    // a reference to it only after that call.
    std::unique_ptr<WifiPhonePeer> m_wifiPhone;
    // Kept here and not in startWifiPhone(), because that returns an object made from the hub's
    // wifi() part, which the test goes on using.
    std::unique_ptr<DeviceHub> m_hub;
    // Handed to the hub when it starts. As a member declared after the hub it would be destroyed
    // first; cleanup() resets the hub while these settings still exist.
    DeviceSettings m_settings;
};

void TestPhoneBookExchange::initTestCase()
{
    // Put in front of the old value, so a program looked up by name is taken from the peers'
    // folder before an installed one of the same name. The colon is the separator of Unix-like
    // systems.
    qputenv("PATH", QByteArray(TAVOLI_PEERS_DIR) + ":" + qgetenv("PATH"));
}

void TestPhoneBookExchange::init()
{
    // Set anew for each test, because startApp() and startWifiPhone() choose slower paces of 0.05
    // and 0.2 that would otherwise carry over into the next one.
    setDevicePace(0.01);
    m_folder = startPhoneExchangeFolder(m_phone);
    // A failure here makes QtTest skip the test itself, so the tests can use m_folder without
    // checking it.
    QVERIFY(m_folder);
}

void TestPhoneBookExchange::cleanup()
{
    // Taken down from the user to the used: the hub before the phone it talks to, and both peers
    // before the folder their record files and logs lie in. Resetting a pointer that was not set
    // does nothing, so tests without peers need no special case.
    m_hub.reset();
    m_wifiPhone.reset();
    m_app.reset();
    stopPhoneExchangeFolder(m_folder);
}

void TestPhoneBookExchange::script(const QVariantMap &values)
{
    // Has to run before the bridge call it shall influence. An empty map asks for no fault, which
    // the upload rows use for their undisturbed runs.
    scriptPhone(m_phone, QStringLiteral("bridge"), values);
}

void TestPhoneBookExchange::setPhoneBook(const QList<Bridge::ContactRecord> &contacts)
{
    // The contacts keep their order in the array, and the tests rely on it: they find records in
    // the exchange file and in the packet by position.
    QJsonArray book;
    for (const Bridge::ContactRecord &record : contacts)
        book.append(SimulatedPhoneSuite::contactToJson(record));
    SimulatedPhoneSuite::setPhoneBook(m_phone, book);
}

QString TestPhoneBookExchange::bridgeLog() const
{
    QFile log(m_phone + QStringLiteral("/bridge.log"));
    // A log that cannot be opened reads as empty. A check that a call is absent therefore also
    // passes when nothing was logged at all, so pair it with one that expects a line.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// The download -------------------------------------------------------------------------------------

void TestPhoneBookExchange::contactToPbrec_data()
{
    QTest::addColumn<Bridge::ContactRecord>("record");
    QTest::addColumn<QStringList>("elements"); // between <pbrec> and </pbrec>
    // Family and given name are joined without a space between them.
    QTest::newRow("family and given name") << contact({text(Bridge::FamilyName, QStringLiteral("张")), text(Bridge::GivenName, QStringLiteral("三"))})
                                           << QStringList{QStringLiteral("\t\t<customname>张三</customname>")};
    // The same contact with its entries swapped gives the same name: the family name leads
    // whatever the order in the record.
    QTest::newRow("given name first in the record") << contact({text(Bridge::GivenName, QStringLiteral("三")), text(Bridge::FamilyName, QStringLiteral("张"))})
                                                    << QStringList{QStringLiteral("\t\t<customname>张三</customname>")};
    // The name element is written even when the contact has no name entry, empty and ahead of the
    // number.
    QTest::newRow("no name entries") << contact({text(Bridge::Mobile, QStringLiteral("13912345678"))})
                                     << QStringList{QStringLiteral("\t\t<customname></customname>"),
                                                    QStringLiteral("\t\t<mobileno>13912345678</mobileno>")};
    QTest::newRow("ampersand") << contact({text(Bridge::FamilyName, QStringLiteral("A&B"))})
                               << QStringList{QStringLiteral("\t\t<customname>A&amp;B</customname>")};
    // Nickname, birthday, company and position come before the name, although the family name is
    // the first entry. The birthday has no leading zeros, so 6 May 1980 reads 1980-5-6, and angle
    // brackets in a text become entities.
    QTest::newRow("names before the name") << contact({text(Bridge::FamilyName, QStringLiteral("李")), text(Bridge::Nickname, QStringLiteral("小李")),
                                                       birthday(QDate(1980, 5, 6)), text(Bridge::Company, QStringLiteral("<某>")),
                                                       text(Bridge::Position, QStringLiteral("经理"))})
                                           << QStringList{QStringLiteral("\t\t<nickname>小李</nickname>"), QStringLiteral("\t\t<birthday>1980-5-6</birthday>"),
                                                          QStringLiteral("\t\t<companyname>&lt;某&gt;</companyname>"),
                                                          QStringLiteral("\t\t<position>经理</position>"), QStringLiteral("\t\t<customname>李</customname>")};
    // The note is the first entry and the last element, and the numbers move ahead of web, address
    // and mail. Two common numbers give two elements of the same name, and the address gives
    // street, city and state even though its city is empty.
    QTest::newRow("numbers, address, mail, web, notes")
        << contact({text(Bridge::Note, QStringLiteral("老客户")), text(Bridge::Web, QStringLiteral("w.cn")), address(QStringLiteral("文一路"), QString(), QStringLiteral("浙江")),
                    text(Bridge::Email, QStringLiteral("a@b.cn")), text(Bridge::WorkTel, QStringLiteral("057155551234")),
                    text(Bridge::CommonTel, QStringLiteral("1")), text(Bridge::CommonTel, QStringLiteral("2")),
                    text(Bridge::Fax, QStringLiteral("3")), text(Bridge::HomeTel, QStringLiteral("4"))})
        << QStringList{QStringLiteral("\t\t<customname></customname>"), QStringLiteral("\t\t<worktel>057155551234</worktel>"),
                       QStringLiteral("\t\t<nomaltel>1</nomaltel>"), QStringLiteral("\t\t<nomaltel>2</nomaltel>"),
                       QStringLiteral("\t\t<customfax>3</customfax>"), QStringLiteral("\t\t<hometel>4</hometel>"),
                       QStringLiteral("\t\t<web>w.cn</web>"), QStringLiteral("\t\t<street>文一路</street>"), QStringLiteral("\t\t<city></city>"),
                       QStringLiteral("\t\t<state>浙江</state>"), QStringLiteral("\t\t<email>a@b.cn</email>"),
                       QStringLiteral("\t\t<notes>老客户</notes>")};
    // Codes 1 and 99 get the groups Names and Numbers from text(), yet neither yields an element:
    // belonging to a group is not enough, the code itself must be one the download knows.
    QTest::newRow("other codes skipped") << contact({text(1, QStringLiteral("x")), text(99, QStringLiteral("y"))})
                                         << QStringList{QStringLiteral("\t\t<customname></customname>")};
}

void TestPhoneBookExchange::contactToPbrec()
{
    QFETCH(Bridge::ContactRecord, record);
    QFETCH(QStringList, elements);
    // The table holds only the inner lines; the record's opening and closing tags are the same for
    // each row and are added here.
    QCOMPARE(PhoneBookDownload::contactToPbrec(record),
             QStringList{QStringLiteral("\t<pbrec>")} + elements + QStringList{QStringLiteral("\t</pbrec>")});
}

void TestPhoneBookExchange::bridgeWritesTheExchangeFile()
{
    usePhoneFolder();
    // The second contact has a number but no name, so the file and the packet are both checked for
    // a contact with an empty name.
    setPhoneBook({contact({text(Bridge::FamilyName, QStringLiteral("张")), text(Bridge::GivenName, QStringLiteral("三")),
                           text(Bridge::Company, QStringLiteral("A&B")), text(Bridge::Mobile, QStringLiteral("13912345678"))}),
                  contact({text(Bridge::CommonTel, QStringLiteral("057188881234"))})});
    SilentProgress progress;
    const PhoneBookDownload::PathRun run = PhoneBookDownload::runBridge(&progress);
    QCOMPARE(run.warnings, QStringList());
    QVERIFY(run.read);
    // One step per contact: two contacts, two steps. bridgeCancelKeepsWhatWasRead() builds on this
    // count to stop at a chosen contact.
    QCOMPARE(progress.steps(), 2);
    QCOMPARE(fileLines(m_folder->read(PhoneBookDownload::exchangeFileName())),
             (QStringList{declaration, QStringLiteral("<downloadpb>"), QStringLiteral("\t<pbrec>"),
                          QStringLiteral("\t\t<companyname>A&amp;B</companyname>"), QStringLiteral("\t\t<customname>张三</customname>"),
                          QStringLiteral("\t\t<mobileno>13912345678</mobileno>"), QStringLiteral("\t</pbrec>"), QStringLiteral("\t<pbrec>"),
                          QStringLiteral("\t\t<customname></customname>"), QStringLiteral("\t\t<nomaltel>057188881234</nomaltel>"),
                          QStringLiteral("\t</pbrec>"), QStringLiteral("</downloadpb>")}));
    // The simulated bridge logs one call per line with the status it returned, in the order of the
    // calls.
    QStringList calls = bridgeLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Only the two ends of the log are pinned down: connecting comes first, and the reading is
    // ended before the phone book is closed and the link dropped. The calls in between may change
    // without breaking this test.
    QCOMPARE(calls.first(), QStringLiteral("TV_Connect -> 0"));
    QCOMPARE(calls.mid(calls.size() - 3), (QStringList{QStringLiteral("EndDoPb -> 0"), QStringLiteral("TV_DAClosePB 0 -> 0"),
                                                       QStringLiteral("TV_DisConnect -> 0")}));

    // The import window's packet: the ampersand escaped on disk, read back plain.
    QString problem;
    // Reads the exchange file that the run has just left in the program folder and writes the
    // packet beside it, so it must follow a download. On failure the reason is in problem, which
    // the message prints.
    QVERIFY2(PhoneBookDownload::convertPhoneBookFile(problem), qPrintable(problem));
    QVERIFY(m_folder->read(PhoneBookDownload::packetFileName()).contains("companyname=\"A&amp;B\""));
    const std::optional<Rows> rows = PhoneBookPacket::load(m_folder->file(PhoneBookDownload::packetFileName()));
    QVERIFY(rows);
    QCOMPARE(rows->size(), 2);
    QCOMPARE(rows->at(0).at(PhoneBookPacket::CompanyName), QStringLiteral("A&B"));
    QCOMPARE(rows->at(0).at(PhoneBookPacket::CustomName), QStringLiteral("张三"));
    // The empty name does not cost the contact its row, because it still has a number. A null and
    // an empty QString compare equal here.
    QCOMPARE(rows->at(1).at(PhoneBookPacket::CustomName), QString());
    QCOMPARE(rows->at(1).at(PhoneBookPacket::NomalTel), QStringLiteral("057188881234"));
}

void TestPhoneBookExchange::bridgeCancelKeepsWhatWasRead()
{
    usePhoneFolder();
    QList<Bridge::ContactRecord> book;
    // The counter is padded to two digits so that each number has eleven: contact 7 gets
    // 13900000007 and contact 12 gets 13900000012.
    for (int i = 0; i < 20; ++i)
        book << contact({text(Bridge::Mobile, QStringLiteral("139000000%1").arg(i, 2, 10, QLatin1Char('0')))});
    setPhoneBook(book);
    // The progress cancels at its fifth step, so five of the twenty contacts are read before the
    // run stops.
    SilentProgress progress(5);
    const PhoneBookDownload::PathRun run = PhoneBookDownload::runBridge(&progress);
    // A cancelled run counts as read. Its file must also be properly finished, or the conversion
    // below could not take five rows from it, and the link must be closed as after a full run.
    QVERIFY(run.read);
    // Counts opening tags only; a closing tag has a slash after the bracket and does not match.
    QCOMPARE(m_folder->read(PhoneBookDownload::exchangeFileName()).count("<pbrec>"), 5);
    QString problem;
    QVERIFY(PhoneBookDownload::convertPhoneBookFile(problem));
    QCOMPARE(PhoneBookPacket::load(m_folder->file(PhoneBookDownload::packetFileName()))->size(), 5);
    QVERIFY(bridgeLog().contains(QStringLiteral("TV_DisConnect")));
}

void TestPhoneBookExchange::bridgeFailures_data()
{
    QTest::addColumn<QVariantMap>("faults");
    QTest::addColumn<QStringList>("warnings");
    // Whether the log shows both the phone book being closed and the link being dropped. It is
    // false only for the row where connecting fails, as there is nothing to close then.
    QTest::addColumn<bool>("closed");
    // The number in front of the underscore comes from connectOut, not from the status 5 that
    // connect returns. The upload's "no link" row scripts connect alone and shows 0 there.
    QTest::newRow("no link") << faults({{"connect", 5}, {"connectOut", 7}})
                             << QStringList{QStringLiteral("初始化错误，请确认该电脑已经安装了pc套件并可与nokia正常通讯。\r\n\r\nErrorCode:7_893")} << false;
    // Here the call itself succeeds and only its out value is wrong, giving 3_888. In the next row
    // the call returns 5 and the text and code differ, so the two cases are told apart by the
    // status.
    QTest::newRow("no phone on the cable") << faults({{"getIdOut", 3}})
                                           << QStringList{QStringLiteral("请确认手机已通过数据线或者蓝牙正常连接了电脑。\r\n\r\nErrorCode:3_888")} << true;
    QTest::newRow("suite not ready") << faults({{"getId", 5}})
                                     << QStringList{QStringLiteral("请确认是否正确安装了PC套件？\r\n\r\nErrorCode:0_893")} << true;
    // In these rows the first number names the step that failed and the second is the call's
    // status plus 888: status 1 gives 889, 2 gives 890, 3 gives 891, 4 gives 892 and 6 gives 894.
    QTest::newRow("801 id list") << faults({{"idList", 1}}) << QStringList{QStringLiteral("ErrorCode:801_889")} << true;
    QTest::newRow("802 begin") << faults({{"begin", 2}}) << QStringList{QStringLiteral("ErrorCode:802_890")} << true;
    QTest::newRow("803 free") << faults({{"free", 3}}) << QStringList{QStringLiteral("ErrorCode:803_891")} << true;
    QTest::newRow("804 item") << faults({{"getItem", 4}}) << QStringList{QStringLiteral("ErrorCode:804_892")} << true;
    QTest::newRow("805 end") << faults({{"end", 6}}) << QStringList{QStringLiteral("\r\nErrorCode:805_894")} << true;
    // Status 7 plus 888 is 895 and 8 plus 888 is 896. Each failure adds its own warning, and a
    // failed close does not keep the disconnect from being tried.
    QTest::newRow("close and disconnect fail") << faults({{"close", 7}, {"disconnect", 8}})
                                               << QStringList{QStringLiteral("Close Error:895"), QStringLiteral("DisConnect Error:896")} << true;
}

void TestPhoneBookExchange::bridgeFailures()
{
    QFETCH(QVariantMap, faults);
    QFETCH(QStringList, warnings);
    QFETCH(bool, closed);
    usePhoneFolder();
    setPhoneBook({contact({text(Bridge::Mobile, QStringLiteral("13912345678"))})});
    // From QFETCH on, the name faults means this row's map and hides the helper function. The
    // script has to be in place before the run starts.
    script(faults);
    // The run also has to work without a progress to report to.
    const PhoneBookDownload::PathRun run = PhoneBookDownload::runBridge(nullptr);
    QCOMPARE(run.warnings, warnings);
    // Only a failed close or disconnect leaves the book read.
    QCOMPARE(run.read, faults.contains(QStringLiteral("close")));
    // The searched text stops before the status, so a close that was tried and failed counts as
    // well as one that succeeded.
    QCOMPARE(bridgeLog().contains(QStringLiteral("TV_DAClosePB 0")), closed);
    QCOMPARE(bridgeLog().contains(QStringLiteral("TV_DisConnect")), closed);
}

void TestPhoneBookExchange::installAgent(const QString &name)
{
    // One script serves for each agent; only the file name it is stored under differs.
    QFile peer(QStringLiteral(TAVOLI_PEERS_DIR "/fake_tagent.py"));
    // A failing check in a helper returns from the helper alone. The test is recorded as failed
    // but goes on with its next line.
    QVERIFY(peer.open(QIODevice::ReadOnly));
    m_folder->write(name, peer.readAll());
}

void TestPhoneBookExchange::placeAgentBook(const QString &agent, const QString &book, const QByteArray &content)
{
    usePhoneFolder();
    // The folder that makes the phone one with a storage card; it has to exist before the run.
    QVERIFY(QDir(m_phone).mkpath(QStringLiteral("存储卡")));
    installAgent(agent);
    // The book lies at the top of the phone's folder. The file object goes out of scope when this
    // helper returns, which closes the file and puts its bytes on disk before an agent looks for
    // it.
    QFile onPhone(m_phone + QLatin1Char('/') + book);
    QVERIFY(onPhone.open(QIODevice::WriteOnly));
    onPhone.write(content);
}

void TestPhoneBookExchange::agentsLeaveTheirBook_data()
{
    // The flag chooses between two agents, and each leaves its book under a name of its own, so a
    // mix-up of the two would leave the run without a file.
    QTest::addColumn<bool>("simOnly");
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("book");
    QTest::newRow("phone") << false << "TAgentPB.exe" << "phonebook.xml";
    QTest::newRow("SIM card") << true << "TAgentSIB.exe" << "simbook.xml";
}

void TestPhoneBookExchange::agentsLeaveTheirBook()
{
    QFETCH(bool, simOnly);
    QFETCH(QString, agent);
    QFETCH(QString, book);
    const QByteArray written = appBook({QStringLiteral("<customname>王五</customname><worktel>057155551234</worktel>")});
    placeAgentBook(agent, book, written);
    PhoneExchange exchange(nullptr);
    const PhoneBookDownload::PathRun run = PhoneBookDownload::runWindowsMobile(exchange, simOnly);
    QCOMPARE(run.warnings, QStringList());
    QVERIFY(run.read);
    // The book is taken over byte for byte. Because nothing checks the agent's records at this
    // point, faulty ones are only dealt with in the conversion.
    QCOMPARE(m_folder->read(PhoneBookDownload::exchangeFileName()), written);
    // The agent was placed in the program folder only, so finding it on the phone shows that the
    // run copied it there.
    QVERIFY(QFile::exists(m_phone + QLatin1Char('/') + agent));
}

void TestPhoneBookExchange::startApp(const QStringList &records)
{
    setDevicePace(0.05);
    // The download uses the first and the upload the second, so one start serves both. The content
    // is a dummy; what the run needs is that the files are there, as usbAppMissingIsNamed() shows.
    for (const QString &apk : {QStringLiteral("TGetc.apk"), QStringLiteral("TSetPB.apk")})
        m_folder->write(apk, "PK fake");
    // One record per line in UTF-8, so a record must not contain a line feed itself.
    m_folder->write(QStringLiteral("records.txt"), records.join(QLatin1Char('\n')).toUtf8() + "\n");
    m_app = std::make_unique<SerialPeer>(QStringLiteral("fake_android_app.py"), QStringLiteral("127.0.0.1"),
                                         QStringList{QStringLiteral("--records"), m_folder->file(QStringLiteral("records.txt"))},
                                         m_folder->file(QStringLiteral("app.log")));
    // The wait also ends when the peer has stopped running, so a peer that cannot start fails the
    // next check at once and does not use up the whole time.
    QTRY_VERIFY_WITH_TIMEOUT(m_app->ready() || !m_app->running(), Patience::ms(20000));
    QVERIFY(m_app->ready());
}

void TestPhoneBookExchange::usbAppBook()
{
    // The second record holds an entity and a percent sign. Both must reach the file as they were
    // sent, and only the conversion turns the entity into a plain ampersand.
    const QStringList records{QStringLiteral("<customname>张三</customname><mobileno>13912345678</mobileno>"),
                              QStringLiteral("<customname>A&amp;B 100%</customname><worktel>057155551234</worktel>")};
    startApp(records);
    PhoneExchange exchange(nullptr);
    const PhoneBookDownload::PathRun run = PhoneBookDownload::runUsb(exchange);
    QCOMPARE(run.warnings, QStringList());
    QVERIFY(run.read);
    // The app's lines stand in the file without the two tabs the bridge's elements have: each is
    // written as received, between the record's tags.
    QCOMPARE(fileLines(m_folder->read(PhoneBookDownload::exchangeFileName())),
             (QStringList{declaration, QStringLiteral("<downloadpb>"), QStringLiteral("\t<pbrec>"), records.at(0), QStringLiteral("\t</pbrec>"),
                          QStringLiteral("\t<pbrec>"), records.at(1), QStringLiteral("\t</pbrec>"), QStringLiteral("</downloadpb>")}));
    const QList<QStringList> calls = adbCalls();
    // Six calls in a fixed order. The last four are checked: the package file is handed over, its
    // activity started, port 2000 of the computer forwarded to 2002 on the phone, and the app
    // removed again.
    QCOMPARE(calls.size(), 6);
    QVERIFY(calls.at(2).last().endsWith(QStringLiteral("TGetc.apk")));
    QCOMPARE(calls.at(3), words({"shell", "am", "start", "-n", "ttt.getc/.TGetcAct"}));
    QCOMPARE(calls.at(4), words({"forward", "tcp:2000", "tcp:2002"}));
    QCOMPARE(calls.at(5), words({"uninstall", "ttt.getc"}));
    QString problem;
    QVERIFY(PhoneBookDownload::convertPhoneBookFile(problem));
    const Rows rows = *PhoneBookPacket::load(m_folder->file(PhoneBookDownload::packetFileName()));
    QCOMPARE(rows.at(1).at(PhoneBookPacket::CustomName), QStringLiteral("A&B 100%"));
    QCOMPARE(rows.at(1).at(PhoneBookPacket::WorkTel), QStringLiteral("057155551234"));
}

// The apps are not shipped: one that is not in the program folder is named, and adb is never asked.
void TestPhoneBookExchange::usbAppMissingIsNamed()
{
    // startApp() is not called, so the fresh program folder holds no package at all.
    PhoneExchange exchange(nullptr);
    const PhoneBookDownload::PathRun run = PhoneBookDownload::runUsb(exchange);
    QVERIFY(!run.read);
    // The text carries the full path, so the user can see where the package was expected.
    QCOMPARE(run.warnings, QStringList{QStringLiteral("初始化出错：") + AdbBridge::missingAppText(m_folder->file(QStringLiteral("TGetc.apk")))});
    QCOMPARE(adbCalls(), QList<QStringList>());
}

void TestPhoneBookExchange::oneBadNameKeepsTheBook_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("names"); // of the twenty contacts, in the phone's order
    QTest::addColumn<QStringList>("filed"); // their names as the import window gets them
    QTest::addColumn<QString>("named");     // how the one set aside is told of, when one is
    QTest::addColumn<int>("lost");          // which one that is, else -1

    QStringList plain;
    // Counted from 1, so the name at index 6 is 客户7; the replacements below go by index.
    for (int i = 1; i <= 20; ++i)
        plain << QStringLiteral("客户%1").arg(i);
    // The seventh's name holding a vertical tab and a NUL.
    QStringList controls = plain;
    controls[6] = QStringLiteral("王") + QChar(0x0B) + QStringLiteral("五") + QChar(0);
    QStringList controlsFiled = plain;
    // Both control characters vanish and the characters around them close up. The contact stays
    // and nothing is reported, as the empty text and the -1 in the rows say.
    controlsFiled[6] = QStringLiteral("王五");
    QTest::newRow("control characters, USB app") << "usb" << controls << controlsFiled << QString() << -1;
    QTest::newRow("control characters, bridge") << "bridge" << controls << controlsFiled << QString() << -1;

    // A name holding "&", "<", a tag or a comment is kept as typed; one that closes itself and
    // opens the record's other fields cannot be told from them, so that record is set aside and
    // named, and every other contact keeps its own number.
    QStringList markup = plain;
    markup[2] = QStringLiteral("AT&T 营业厅");
    markup[4] = QStringLiteral("<b>Wang</b> Fang");
    markup[7] = QStringLiteral("1<2 小店");
    markup[9] = QStringLiteral("Wang<!-- VIP -->Fang");
    markup[11] = QStringLiteral("<VIP>王五");
    // Put into a record, this gives two names and two numbers, with 110 ahead of the contact's own
    // 13900000016.
    markup[15] = QStringLiteral("x</customname><mobileno>110</mobileno><customname>y");
    QStringList markupFiled = markup;
    markupFiled.removeAt(15);
    // The record is counted from 1, so index 15 is the sixteenth. The quotation stops after the
    // first 60 characters of the record, which is in the middle of the second opening tag, and an
    // ellipsis follows.
    const QString sixteenth = QStringLiteral("以下记录格式有误，没有读入：\r\n第16条：<customname>x</customname><mobileno>110</mobileno><customnam……");
    QTest::newRow("markup, USB app") << "usb" << markup << markupFiled << sixteenth << 15;
    QTest::newRow("markup, Wi-Fi phone") << "wifi" << markup << markupFiled << sixteenth << 15;
    QTest::newRow("markup, Windows Mobile agent") << "agent" << markup << markupFiled << sixteenth << 15;
    // The bridge's texts are escaped as they are written.
    QTest::newRow("markup, bridge") << "bridge" << markup << markup << QString() << -1;
}

void TestPhoneBookExchange::oneBadNameKeepsTheBook()
{
    QFETCH(QString, path);
    QFETCH(QStringList, names);
    QFETCH(QStringList, filed);
    QFETCH(QString, named);
    QFETCH(int, lost);
    // Index 0 gives 13900000001 and index 15 gives 13900000016, so a number tells which contact it
    // belongs to.
    const auto numberOf = [](qsizetype i) { return QStringLiteral("139000000%1").arg(i + 1, 2, 10, QLatin1Char('0')); };
    QStringList records;
    // The names go in unescaped, as the apps and agents hand them over. Both values are given in
    // one arg() call, so a percent sign with a digit in a name could not be mistaken for a place
    // marker.
    for (qsizetype i = 0; i < names.size(); ++i)
        records << QStringLiteral("<customname>%1</customname><mobileno>%2</mobileno>").arg(names.at(i), numberOf(i));

    QList<Bridge::ContactRecord> contacts;
    // The whole name goes in as the family name, so it comes back unsplit and can be compared with
    // the same list as on the other paths.
    for (qsizetype i = 0; i < names.size(); ++i)
        contacts << contact({text(Bridge::FamilyName, names.at(i)), text(Bridge::Mobile, numberOf(i))});
    const PhoneBookDownload::PathRun run = download(path, records, contacts);
    QVERIFY(run.read);
    QString problem, setAside;
    QVERIFY2(PhoneBookDownload::convertPhoneBookFile(problem, &setAside), qPrintable(problem));
    // Named where the records arrive, so the file holds only good ones; a file the phone's agent
    // wrote itself is mended where it is read.
    const QStringList told = run.warnings + (setAside.isEmpty() ? QStringList() : QStringList{setAside});
    if (named.isEmpty()) {
        QCOMPARE(told, QStringList());
    } else {
        QCOMPARE(told.size(), 1);
        // For the agent's book the conversion tells of the record; for the app and the wireless
        // phone the run has already done so and the conversion has nothing left to report.
        QCOMPARE(setAside.isEmpty(), path != QLatin1String("agent"));
        QCOMPARE(told.at(0), named);
    }
    const std::optional<Rows> rows = PhoneBookPacket::load(m_folder->file(PhoneBookDownload::packetFileName()));
    QVERIFY(rows);
    QStringList got, numbers, theirNumbers;
    for (const Row &row : *rows) {
        got << row.at(PhoneBookPacket::CustomName);
        numbers << row.at(PhoneBookPacket::MobileNo);
    }
    QCOMPARE(got, filed);
    // Each with the number it had on the phone.
    for (qsizetype i = 0; i < names.size(); ++i) {
        // With lost at -1 no index matches and the full list is expected; with 15 the number
        // 13900000016 is left out.
        if (i != lost)
            theirNumbers << numberOf(i);
    }
    // Comparing the numbers as well catches what the names alone would not: a number moved to a
    // neighbour, or the 110 from the markup taken for a real one.
    QCOMPARE(numbers, theirNumbers);
}

// A record of nothing but blanks or fields no phone book has is no contact: whichever way the
// book came, the import window gets the contacts beside it and nothing for it.
void TestPhoneBookExchange::blankRecordsAreNoContacts_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path : {"usb", "wifi", "agent", "bridge"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestPhoneBookExchange::blankRecordsAreNoContacts()
{
    QFETCH(QString, path);
    // Three blank records lie between two real ones: an empty name, an element that is not a phone
    // book field, and a name and number made only of an ideographic space and a plain one.
    const QStringList records{QStringLiteral("<customname>张三</customname><mobileno>13900000001</mobileno>"),
                              QStringLiteral("<customname></customname>"), QStringLiteral("<foo>x</foo>"),
                              QStringLiteral("<customname>\u3000</customname><mobileno> </mobileno>"),
                              QStringLiteral("<mobileno>13900000002</mobileno>")};
    // The bridge writes a name for every contact, an empty one for a contact without.
    const QList<Bridge::ContactRecord> contacts{
        contact({text(Bridge::FamilyName, QStringLiteral("张")), text(Bridge::GivenName, QStringLiteral("三")),
                 text(Bridge::Mobile, QStringLiteral("13900000001"))}),
        contact({}), contact({text(99, QStringLiteral("x"))}),
        contact({text(Bridge::FamilyName, QStringLiteral("\u3000")), text(Bridge::Mobile, QStringLiteral(" "))}),
        contact({text(Bridge::Mobile, QStringLiteral("13900000002"))})};
    const PhoneBookDownload::PathRun run = download(path, records, contacts);
    QVERIFY(run.read);
    // Blank records go without a word: no warning from the run and nothing set aside below, unlike
    // the malformed record in oneBadNameKeepsTheBook().
    QCOMPARE(run.warnings, QStringList());
    QString problem, setAside;
    QVERIFY2(PhoneBookDownload::convertPhoneBookFile(problem, &setAside), qPrintable(problem));
    QCOMPARE(setAside, QString());
    const std::optional<Rows> rows = PhoneBookPacket::load(m_folder->file(PhoneBookDownload::packetFileName()));
    QVERIFY(rows);
    // Whole rows are compared, so the other columns must be empty too, and the second row shows
    // that a number without a name is enough to count as a contact.
    QCOMPARE(*rows, (Rows{customer({{"customname", QStringLiteral("张三")}, {"mobileno", "13900000001"}}),
                          customer({{"mobileno", "13900000002"}})}));
}

PhoneBookDownload::PathRun TestPhoneBookExchange::download(const QString &path, const QStringList &records,
                                                           const QList<Bridge::ContactRecord> &contacts)
{
    // Each branch sets up its peer and runs at once, as the peers take their records when they
    // start. A test may call this only once the folder of init() exists.
    if (path == QLatin1String("usb")) {
        startApp(records);
        PhoneExchange exchange(nullptr);
        return PhoneBookDownload::runUsb(exchange);
    }
    if (path == QLatin1String("wifi")) {
        // Written before the phone is started, because its path is one of the start arguments.
        m_folder->write(QStringLiteral("records.txt"), records.join(QLatin1Char('\n')).toUtf8() + "\n");
        const auto phones = startWifiPhone({QStringLiteral("--records"), m_folder->file(QStringLiteral("records.txt"))});
        PhoneExchange exchange(nullptr);
        return PhoneBookDownload::runWifi(exchange, *phones);
    }
    if (path == QLatin1String("agent")) {
        // appBook() does not escape, so stray markup in a record reaches the agent's book
        // unchanged.
        placeAgentBook(QStringLiteral("TAgentPB.exe"), QStringLiteral("phonebook.xml"), appBook(records));
        PhoneExchange exchange(nullptr);
        return PhoneBookDownload::runWindowsMobile(exchange, false);
    }
    // Reached for "bridge" and for any other name not handled above. Only contacts is used here;
    // the record lines are ignored.
    usePhoneFolder();
    setPhoneBook(contacts);
    SilentProgress progress;
    return PhoneBookDownload::runBridge(&progress);
}

std::unique_ptr<PhoneExchange::WifiPhones> TestPhoneBookExchange::startWifiPhone(const QStringList &arguments)
{
    // The same "1234" goes to the phone and to the hub below, and the address is the one the hub
    // is told to look at.
    m_wifiPhone = std::make_unique<WifiPhonePeer>(m_folder->path(), QStringLiteral("127.0.0.2"), QStringLiteral("MI"),
                                                  QStringLiteral("1234"), arguments);
    // On failure these macros return without a value, which does not compile in a function that
    // returns a pointer, hence the lambdas. A failure leaves only the lambda: the test is marked
    // as failed, yet the lines below still run.
    [this] { QTRY_VERIFY_WITH_TIMEOUT(m_wifiPhone->ready() || !m_wifiPhone->running(), Patience::ms(20000)); }();
    [this] { QVERIFY(m_wifiPhone->ready()); }();
    // Set before the hub starts, and slower than init() chose; the next init() sets it back.
    setDevicePace(0.2);
    m_hub = startWifiHub(m_settings, QStringLiteral("1234"), {QStringLiteral("127.0.0.2")});
    return PhoneExchange::wifiPhones(m_hub->wifi());
}

void TestPhoneBookExchange::wifiPhoneBook()
{
    const QStringList records{QStringLiteral("<customname>无线</customname><mobileno>13912345678</mobileno>")};
    m_folder->write(QStringLiteral("records.txt"), records.first().toUtf8() + "\n");
    const auto phones = startWifiPhone({QStringLiteral("--records"), m_folder->file(QStringLiteral("records.txt"))});
    // Bound only now, since startWifiPhone() is what creates the peer.
    const WifiPhonePeer &phone = *m_wifiPhone;
    PhoneExchange exchange(nullptr);
    const PhoneBookDownload::PathRun run = PhoneBookDownload::runWifi(exchange, *phones);
    QCOMPARE(run.warnings, QStringList());
    QVERIFY(run.read);
    // The request goes out over UDP first and the records are then fetched over TCP with the same
    // number, 6. The TCP log must hold that one line and nothing more, so a repeated request would
    // fail the test.
    QVERIFY(!phone.logged(QStringLiteral("udp <SCMD=6/>")).isEmpty());
    QCOMPARE(phone.logged(QStringLiteral("tcp ")), QStringList{QStringLiteral("tcp <TSCMD=6/>")});
    QCOMPARE(fileLines(m_folder->read(PhoneBookDownload::exchangeFileName())),
             (QStringList{declaration, QStringLiteral("<downloadpb>"), QStringLiteral("\t<pbrec>"), records.at(0), QStringLiteral("\t</pbrec>"),
                          QStringLiteral("</downloadpb>")}));
}

void TestPhoneBookExchange::wifiPhoneRefuses()
{
    // Makes the phone turn down the command numbered 6, the one the download sends.
    const auto phones = startWifiPhone({QStringLiteral("--refuse"), QStringLiteral("6")});
    const WifiPhonePeer &phone = *m_wifiPhone;
    PhoneExchange exchange(nullptr);
    const PhoneBookDownload::PathRun run = PhoneBookDownload::runWifi(exchange, *phones);
    QVERIFY(!run.read);
    QCOMPARE(run.warnings, QStringList{QStringLiteral("手机端拒绝了下载联系人。")});
    // The refusal ends the run at the UDP stage: no TCP request may follow it.
    QVERIFY(phone.logged(QStringLiteral("tcp ")).isEmpty());
}

void TestPhoneBookExchange::convert_data()
{
    QTest::addColumn<QByteArray>("content");
    // Empty means the conversion shall succeed. A text ending in an asterisk is only the beginning
    // of the expected message, for the case where the parser words the rest.
    QTest::addColumn<QString>("problem");
    QTest::addColumn<Rows>("rows");
    QTest::newRow("another document") << Gbk::encode(declaration + QStringLiteral("\r\n<downloadsms>\r\n<smsrec/>\r\n</downloadsms>\r\n"))
                                      << "数据格式有误！" << Rows();
    QTest::newRow("empty root") << appBook({}) << "没有数据！" << Rows();
    QTest::newRow("not XML") << QByteArray("<downloadpb>\r\n<pbrec>") << "Fail:*" << Rows();
    // An element the packet has no column for is dropped without spoiling its record, and columns
    // without an element compare as empty.
    QTest::newRow("missing elements read empty, others skipped")
        << appBook({QStringLiteral("<customname>赵六</customname><unknown>x</unknown>")}) << QString()
        << Rows{customer({{QStringLiteral("customname"), QStringLiteral("赵六")}})};
    // 营业 in GBK is D3AA D2B5, valid UTF-8 as well: the declaration decides.
    QTest::newRow("GBK that is valid UTF-8") << appBook({QStringLiteral("<customname>营业</customname>")}) << QString()
                                             << Rows{customer({{QStringLiteral("customname"), QStringLiteral("营业")}})};
    // The counterpart of the GBK row: these bytes are UTF-8 and say so, and the name must come out
    // right as well.
    QTest::newRow("declared UTF-8")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><downloadpb><pbrec><customname>营业厅</customname></pbrec></downloadpb>").toUtf8()
        << QString() << Rows{customer({{QStringLiteral("customname"), QStringLiteral("营业厅")}})};
    // An agent stopped while writing, after a name holding the file's end tag: the records
    // before the cut still count.
    QTest::newRow("cut short after an end tag in a name")
        << Gbk::encode(declaration + QStringLiteral("\r\n<downloadpb>\r\n\t<pbrec><customname>甲</downloadpb></customname></pbrec>\r\n"
                                                    "\t<pbrec><customname>乙</customname></pbrec>\r\n\t<pbrec><customname>丙</cus"))
        << QString()
        << Rows{customer({{QStringLiteral("customname"), QStringLiteral("甲</downloadpb>")}}),
                customer({{QStringLiteral("customname"), QStringLiteral("乙")}})};
    // An element beside the records that is not a record itself is passed over and gives no row of
    // its own.
    QTest::newRow("other records skipped")
        << Gbk::encode(declaration + QStringLiteral("\r\n<downloadpb>\r\n<note>x</note>\r\n<pbrec><email>a@b.cn</email></pbrec>\r\n</downloadpb>\r\n"))
        << QString() << Rows{customer({{QStringLiteral("email"), QStringLiteral("a@b.cn")}})};
}

void TestPhoneBookExchange::convert()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QFETCH(Rows, rows);
    m_folder->write(PhoneBookDownload::exchangeFileName(), content);
    // Stands for the packet of an earlier run, so the end of the test can tell whether the file
    // was replaced or left alone.
    m_folder->write(PhoneBookDownload::packetFileName(), "earlier");
    QString said;
    QCOMPARE(PhoneBookDownload::convertPhoneBookFile(said), problem.isEmpty());
    // For "Fail:*" the message must begin with "Fail:" and be longer than the six characters of
    // the pattern, so a bare prefix without a reason does not pass.
    if (problem.endsWith(QLatin1Char('*')))
        QVERIFY2(said.startsWith(problem.chopped(1)) && said.size() > problem.size(), qPrintable(said));
    else
        QCOMPARE(said, problem);
    if (problem.isEmpty())
        QCOMPARE(*PhoneBookPacket::load(m_folder->file(PhoneBookDownload::packetFileName())), rows);
    else
        QCOMPARE(m_folder->read(PhoneBookDownload::packetFileName()), QByteArray("earlier"));
}

// The upload ---------------------------------------------------------------------------------------

void TestPhoneBookExchange::removePhoneDuplicates_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("phone"); // records of tdownpb.xml
    QTest::addColumn<QStringList>("kept");  // names of the rows left
    const QStringList names{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("赵六")};
    // A mobile number alone makes a row a duplicate: the phone knows it under another name, and 李四
    // is removed all the same.
    QTest::newRow("mobile the phone holds") << 0 << QStringList{QStringLiteral("<customname>别名</customname><mobileno>13900000002</mobileno>")}
                                            << QStringList{names.at(0), names.at(2), names.at(3)};
    // Without a mobile in common, the name and the number of the chosen kind must both agree.
    // Modes 0 and 1 look at the common phone, as this row and the next show.
    QTest::newRow("name and common phone, mode 0") << 0 << QStringList{QStringLiteral("<customname>王五</customname><nomaltel>0571-3</nomaltel>")}
                                                   << QStringList{names.at(0), names.at(1), names.at(3)};
    QTest::newRow("name and common phone, mode 1") << 1 << QStringList{QStringLiteral("<customname>王五</customname><nomaltel>0571-3</nomaltel>")}
                                                   << QStringList{names.at(0), names.at(1), names.at(3)};
    // The same phone record as above, yet in mode 2 it removes nothing, because that mode compares
    // another column.
    QTest::newRow("common phone does not count in mode 2") << 2 << QStringList{QStringLiteral("<customname>王五</customname><nomaltel>0571-3</nomaltel>")}
                                                           << names;
    // Mode 3 compares the work phone. The row also has a mobile, but the phone's record has none,
    // so the match rests on name and work phone.
    QTest::newRow("name and work phone, mode 3") << 3 << QStringList{QStringLiteral("<customname>赵六</customname><worktel>0571-W</worktel>")}
                                                 << QStringList{names.at(0), names.at(1), names.at(2)};
    // The row has a number and the phone's record none, so an equal name is not enough.
    QTest::newRow("the name alone") << 0 << QStringList{QStringLiteral("<customname>王五</customname>")} << names;
    // The other way round: the phone's record has a common number that the row lacks, and the row
    // stays.
    QTest::newRow("a row without the phone") << 0 << QStringList{QStringLiteral("<customname>张三</customname><nomaltel>0571-1</nomaltel>")}
                                             << names;
    // The phone's record has no name, and mode 2 is set; the mobile number still removes 赵六.
    QTest::newRow("two rows one mobile") << 2 << QStringList{QStringLiteral("<mobileno>13900000004</mobileno>")}
                                         << QStringList{names.at(0), names.at(1), names.at(2)};
}

void TestPhoneBookExchange::removePhoneDuplicates()
{
    QFETCH(int, mode);
    QFETCH(QStringList, phone);
    QFETCH(QStringList, kept);
    m_folder->write(PhoneBookDownload::exchangeFileName(), appBook(phone));
    // The check removes rows from this list in place, so what is left afterwards is what an upload
    // would send.
    Rows rows{customer({{"customname", QStringLiteral("张三")}, {"mobileno", "13900000001"}}),
              customer({{"customname", QStringLiteral("李四")}, {"mobileno", "13900000002"}, {"nomaltel", "0571-2"}}),
              customer({{"customname", QStringLiteral("王五")}, {"nomaltel", "0571-3"}}),
              customer({{"customname", QStringLiteral("赵六")}, {"worktel", "0571-W"}, {"mobileno", "13900000004"}})};
    const PhoneBookUpload::Check check = PhoneBookUpload::removePhoneDuplicates(rows, PhoneBookUpload::duplicateKey(mode), nullptr);
    QVERIFY(check.ran);
    QStringList left;
    for (const Row &r : std::as_const(rows))
        left << r.at(PhoneBookPacket::CustomName);
    QCOMPARE(left, kept);
    QCOMPARE(check.removed, 4 - int(kept.size()));
    // The question counts both sides: with one of the four rows removed it names 1 as already on
    // the phone and 3 to be sent.
    QCOMPARE(PhoneBookUpload::question(check, int(rows.size())),
             QStringLiteral("列表中的客户在手机中已存在%1条。\r\n\r\n不重复的条数：%2\r\n\r\n确定要将这些不重复的客户资料上传到手机通讯薄里吗？")
                 .arg(check.removed)
                 .arg(rows.size()));
}

void TestPhoneBookExchange::unusablePhoneBookAsksForAll_data()
{
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QString>("problem");
    // A book without records is treated as one that cannot be checked, not as a phone that holds
    // no duplicates; each case has its own text.
    QTest::newRow("empty phone book") << appBook({}) << "手机通讯录没有数据，无法检查重复记录！";
    QTest::newRow("another document") << Gbk::encode(declaration + QStringLiteral("<downloadsms><smsrec/></downloadsms>"))
                                      << "手机通讯录数据格式有误，无法检查重复记录！";
}

void TestPhoneBookExchange::unusablePhoneBookAsksForAll()
{
    QFETCH(QByteArray, book);
    QFETCH(QString, problem);
    m_folder->write(PhoneBookDownload::exchangeFileName(), book);
    Rows rows{customer({{"customname", QStringLiteral("张三")}}), customer({{"customname", QStringLiteral("李四")}})};
    // The second argument is a packet column and is given directly here; removePhoneDuplicates()
    // gets it from a mode through duplicateKey().
    const PhoneBookUpload::Check check = PhoneBookUpload::removePhoneDuplicates(rows, PhoneBookPacket::NomalTel, nullptr);
    QVERIFY(!check.ran);
    QCOMPARE(check.problem, problem);
    // A check that did not run must leave the list untouched, so the question offers the whole of
    // it, here 2 rows. The question's text is the same for both problems; the reason itself is in
    // check.problem.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(PhoneBookUpload::question(check, 2),
             QStringLiteral("检查手机中的重复记录出错。\r\n\r\n\r\n\r\n确定要将这2条客户记录上传到手机通讯薄里吗？"));
}

void TestPhoneBookExchange::whatTheAppsAndAgentGet_data()
{
    QTest::addColumn<Row>("customer");
    // The record as the Android apps receive it, on one line. The column after it is the agent's
    // file for the same customer; the two differ in element names and in the fields they carry.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("tupwin"); // between <pbrec> and </pbrec>
    // A single character goes out as the last name, with no first name element at all.
    QTest::newRow("one-character name") << customer({{"customname", QStringLiteral("王")}, {"mobileno", "13900000001"}})
                                        << QStringLiteral("<lastname>王</lastname><mobileno>13900000001</mobileno>")
                                        << QStringList{QStringLiteral("\t\t<lastname>王</lastname>"), QStringLiteral("\t\t<mobileno>13900000001</mobileno>"),
                                                       QStringLiteral("\t\t<fileas>王</fileas>")};
    // The first character is the last name and the rest the first name, so 张三丰 becomes 张 and 三丰.
    // The notes are called note on the line and notes in the file, and the city follows the name
    // in brackets in fileas.
    QTest::newRow("notes without web") << customer({{"customname", QStringLiteral("张三丰")}, {"notes", QStringLiteral("a<b")}, {"city", QStringLiteral("杭州")}})
                                       << QStringLiteral("<firstname>三丰</firstname><lastname>张</lastname><city>杭州</city><note>a&lt;b</note>")
                                       << QStringList{QStringLiteral("\t\t<firstname>三丰</firstname>"), QStringLiteral("\t\t<lastname>张</lastname>"),
                                                      QStringLiteral("\t\t<city>杭州</city>"), QStringLiteral("\t\t<notes>a&lt;b</notes>"),
                                                      QStringLiteral("\t\t<fileas>张三丰(杭州)</fileas>")};
    // With both a company and a city present, fileas takes the company. The birthday appears only
    // in the file and the web address only on the line.
    QTest::newRow("web without notes") << customer({{"customname", QStringLiteral("李四")}, {"web", "w.cn"}, {"companyname", QStringLiteral("A&B")},
                                               {"city", QStringLiteral("杭州")}, {"birthday", "1980-5-6"}})
                                       << QStringLiteral("<companyname>A&amp;B</companyname><firstname>四</firstname><lastname>李</lastname>"
                                                         "<city>杭州</city><web>w.cn</web>")
                                       << QStringList{QStringLiteral("\t\t<birthday>1980-5-6</birthday>"), QStringLiteral("\t\t<companyname>A&amp;B</companyname>"),
                                                      QStringLiteral("\t\t<firstname>四</firstname>"), QStringLiteral("\t\t<lastname>李</lastname>"),
                                                      QStringLiteral("\t\t<city>杭州</city>"), QStringLiteral("\t\t<fileas>李四(A&amp;B)</fileas>")};
}

void TestPhoneBookExchange::whatTheAppsAndAgentGet()
{
    QFETCH(Row, customer);
    QFETCH(QString, line);
    QFETCH(QStringList, tupwin);
    // Within this test customer is the fetched row and hides the helper function of that name.
    QCOMPARE(PhoneBookUpload::contactLine(customer), line);
    const QStringList file = QStringList{declaration, QStringLiteral("<downloadpb>"), QStringLiteral("\t<pbrec>")} + tupwin
        + QStringList{QStringLiteral("\t</pbrec>"), QStringLiteral("</downloadpb>")};
    QCOMPARE(PhoneBookUpload::tupwinLines({customer}), file);
}

void TestPhoneBookExchange::bridgeUploadReachesThePhone()
{
    usePhoneFolder();
    // The birthday carries a time of day, which must be gone when the contact is read back below.
    // The second row has a one-character name, for the check on family names.
    const Rows rows{customer({{"customname", QStringLiteral("张三丰")}, {"birthday", "1980-5-6 0:00:00"}, {"mobileno", "13900000001"},
                         {"city", QStringLiteral("杭州")}, {"notes", QStringLiteral("老客户")}}),
                    customer({{"customname", QStringLiteral("王")}, {"worktel", "0571-W"}})};
    SilentProgress progress;
    // The bridge is a temporary that lives until the end of this statement, so it is gone before
    // the download below makes its own connection.
    const PhoneBookUpload::Outcome outcome = PhoneBookUpload::uploadThroughBridge(*PhoneSuiteBridge::create(), rows, &progress);
    QCOMPARE(outcome.boxes.size(), 1);
    QCOMPARE(outcome.boxes.at(0).text, QStringLiteral("共 2 条记录，已全部成功上传。"));
    QVERIFY(outcome.recorded);
    QVERIFY(m_folder->read(QStringLiteral("lastup.ini")).contains("LASTDAY="));

    // Read back as the download reads a phone.
    PhoneBookDownload::runBridge(nullptr);
    // Reading back checks the written entries by an independent way. The city alone became a whole
    // address entry, so street and state come back as empty elements; the second contact had no
    // address and gets none of the three.
    QCOMPARE(fileLines(m_folder->read(PhoneBookDownload::exchangeFileName())),
             (QStringList{declaration, QStringLiteral("<downloadpb>"), QStringLiteral("\t<pbrec>"), QStringLiteral("\t\t<birthday>1980-5-6</birthday>"),
                          QStringLiteral("\t\t<customname>张三丰</customname>"), QStringLiteral("\t\t<mobileno>13900000001</mobileno>"),
                          QStringLiteral("\t\t<street></street>"), QStringLiteral("\t\t<city>杭州</city>"), QStringLiteral("\t\t<state></state>"),
                          QStringLiteral("\t\t<notes>老客户</notes>"), QStringLiteral("\t</pbrec>"), QStringLiteral("\t<pbrec>"),
                          QStringLiteral("\t\t<customname>王</customname>"), QStringLiteral("\t\t<worktel>0571-W</worktel>"),
                          QStringLiteral("\t</pbrec>"), QStringLiteral("</downloadpb>")}));
    // The one-character name went as a family name alone.
    const QJsonArray entries = SimulatedPhoneSuite::phoneBook(m_phone).at(1)[QStringLiteral("entries")].toArray();
    QCOMPARE(entries.at(0)[QStringLiteral("code")].toInt(), int(Bridge::FamilyName));
    QCOMPARE(entries.at(1)[QStringLiteral("code")].toInt(), int(Bridge::WorkTel));
}

void TestPhoneBookExchange::bridgeUploadStops_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QVariantMap>("faults");
    // The progress step at which the user cancels; -1 lets the upload run to its end.
    QTest::addColumn<int>("cancelAt");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<int>("stored");
    // Writing fails from the fifth row on: rows 1 to 4 are stored, row 5 is the one failure, and 6
    // to 8 are not tried, so the box says 4 and 1 although eight rows were given.
    QTest::newRow("failure at row 5") << 8 << faults({{"write", 1}, {"writeFrom", 5}}) << -1
                                      << QStringList{QStringLiteral("通讯产生错误而中断，请重新启动电脑和手机。"),
                                                     QStringLiteral("成功上传的记录数：4，失败的记录数：1")}
                                      << false << 4;
    // A cancelled upload is still recorded, while the failure in the row above is not.
    QTest::newRow("cancel after 3") << 8 << QVariantMap() << 3 << QStringList{QStringLiteral("上传的记录数： 3")} << true << 3;
    // An empty list is a success with a count of 0 and is recorded too.
    QTest::newRow("list emptied by the check") << 0 << QVariantMap() << -1 << QStringList{QStringLiteral("共 0 条记录，已全部成功上传。")}
                                               << true << 0;
    // With no out value scripted, the number before the underscore is 0; 893 is the status 5 plus
    // 888.
    QTest::newRow("no link") << 2 << faults({{"connect", 5}})
                             << -1 << QStringList{QStringLiteral("初始化错误，请确认该电脑已经安装了pc套件并可与nokia正常通讯。\r\n\r\nErrorCode:0_893")}
                             << false << 0;
    QTest::newRow("802 begin") << 2 << faults({{"begin", 2}}) << -1 << QStringList{QStringLiteral("ErrorCode:802_890")} << false << 0;
}

void TestPhoneBookExchange::bridgeUploadStops()
{
    QFETCH(int, rowCount);
    QFETCH(QVariantMap, faults);
    QFETCH(int, cancelAt);
    QFETCH(QStringList, boxes);
    QFETCH(bool, recorded);
    QFETCH(int, stored);
    usePhoneFolder();
    script(faults);
    Rows rows;
    for (int i = 1; i <= rowCount; ++i)
        rows << customer({{"customname", QStringLiteral("客户%1").arg(i)}, {"mobileno", QStringLiteral("1390000000%1").arg(i)}});
    SilentProgress progress(cancelAt);
    const PhoneBookUpload::Outcome outcome = PhoneBookUpload::uploadThroughBridge(*PhoneSuiteBridge::create(), rows, &progress);
    QStringList texts;
    for (const PhoneBookUpload::Box &box : outcome.boxes)
        texts << box.text;
    QCOMPARE(texts, boxes);
    QCOMPARE(outcome.recorded, recorded);
    // The file with the last upload's day appears exactly when the outcome says it was recorded,
    // so the two cannot drift apart.
    QCOMPARE(QFile::exists(m_folder->file(QStringLiteral("lastup.ini"))), recorded);
    QCOMPARE(int(SimulatedPhoneSuite::phoneBook(m_phone).size()), stored);
    // Only the failed write leaves an error file to be shown. A missing link or a failed start of
    // the transfer is told in the box alone, and openFile stays empty.
    if (faults.contains(QStringLiteral("writeFrom"))) {
        QCOMPARE(outcome.openFile, m_folder->file(QStringLiteral("uperror.txt")));
        // The code is the status plus 888 in hexadecimal with four digits: 1 + 888 = 889, which is
        // 0379. The line names the fifth customer, the one that failed.
        QCOMPARE(Gbk::decode(m_folder->read(QStringLiteral("uperror.txt"))),
                 QStringLiteral("\r\n客户5,13900000005,写号码薄出错！0379\r\n"));
    } else {
        QVERIFY(outcome.openFile.isEmpty());
    }
    // Checked where the transfer could not begin and where nothing was scripted to fail: the link
    // must be dropped in both cases.
    if (faults.contains(QStringLiteral("begin")) || faults.isEmpty())
        QVERIFY(bridgeLog().contains(QStringLiteral("TV_DisConnect")));
}

void TestPhoneBookExchange::bridgeWriteErrorsInHex()
{
    usePhoneFolder();
    script(faults({{"commit", 0x7FFF}}));
    const std::unique_ptr<PhoneSuiteBridge> bridge = PhoneSuiteBridge::create();
    PhoneSuiteBridge::Handle handle = 0;
    // Opens the transfer and fills in the handle that writing a contact needs; this test goes
    // below uploadThroughBridge() and has to take that step itself.
    QCOMPARE(bridge->beginDoPb(handle, 0), 0);
    QString error;
    // The fault is set on the commit, so the entries can be written and the contact fails only at
    // its last step.
    QVERIFY(!PhoneBookUpload::writeBridgeContact(*bridge, handle, customer({{"customname", QStringLiteral("张三")}}), error));
    // 0x7FFF + 888 = 0x8377
    QCOMPARE(error, QStringLiteral("提交出错！8377"));
}

void TestPhoneBookExchange::agentUpload()
{
    usePhoneFolder();
    QVERIFY(QDir(m_phone).mkpath(QStringLiteral("存储卡")));
    // Two agents are needed, one that hands over the phone's book and one that takes the upload.
    installAgent(QStringLiteral("TAgentPB.exe"));
    installAgent(QStringLiteral("TAgentUpPB.exe"));
    QFile book(m_phone + QStringLiteral("/phonebook.xml"));
    QVERIFY(book.open(QIODevice::WriteOnly));
    book.write(appBook({QStringLiteral("<customname>张三</customname><mobileno>13900000001</mobileno>")}));
    // Closed by hand, because the file object lives on to the end of the test and its bytes must
    // be on disk before the agent reads them.
    book.close();
    Rows rows{customer({{"customname", QStringLiteral("张三")}, {"mobileno", "13900000001"}}),
              customer({{"customname", QStringLiteral("李四")}, {"mobileno", "13900000002"}})};
    PhoneExchange exchange(nullptr);
    QList<PhoneBookUpload::Box> boxes;
    // Has to come before the duplicate check, which reads the exchange file this leaves behind.
    // There are no wireless phones and no progress on this path, hence the null arguments.
    QVERIFY(PhoneBookUpload::readPhoneBook(PhoneBookUpload::WindowsMobile, exchange, nullptr, nullptr, boxes));
    QCOMPARE(boxes.size(), 0);
    // Drops 张三 from the list, so only 李四 is left for the upload.
    QCOMPARE(PhoneBookUpload::removePhoneDuplicates(rows, PhoneBookUpload::duplicateKey(1), nullptr).removed, 1);
    const PhoneBookUpload::Outcome outcome = PhoneBookUpload::uploadByAgent(exchange, rows);
    QCOMPARE(outcome.boxes.size(), 1);
    QCOMPARE(outcome.boxes.at(0).text, QStringLiteral("上传完成"));
    QVERIFY(outcome.recorded);
    QFile sent(m_phone + QStringLiteral("/tupwin.xml"));
    QVERIFY(sent.open(QIODevice::ReadOnly));
    // Compared with the lines for the shortened list, so a removed customer that was sent after
    // all would show.
    QCOMPARE(fileLines(sent.readAll()), PhoneBookUpload::tupwinLines(rows));
}

void TestPhoneBookExchange::usbUploadReadsThenStores()
{
    startApp({QStringLiteral("<customname>张三</customname><mobileno>13900000001</mobileno>"),
              QStringLiteral("<customname>王五</customname><worktel>0571-W</worktel>")});
    // The first row matches the phone by its mobile, the second by name and work phone, and the
    // third is new.
    Rows rows{customer({{"customname", QStringLiteral("张三")}, {"mobileno", "13900000001"}}),
              customer({{"customname", QStringLiteral("王五")}, {"worktel", "0571-W"}}),
              customer({{"customname", QStringLiteral("李四")}, {"notes", QStringLiteral("常来")}})};
    PhoneExchange exchange(nullptr);
    QList<PhoneBookUpload::Box> boxes;
    QVERIFY(PhoneBookUpload::readPhoneBook(PhoneBookUpload::AndroidUsb, exchange, nullptr, nullptr, boxes));
    // Two go: mode 2 counts a work phone together with the name, as it does not a common phone.
    QCOMPARE(PhoneBookUpload::removePhoneDuplicates(rows, PhoneBookUpload::duplicateKey(2), nullptr).removed, 2);
    const PhoneBookUpload::Outcome outcome = PhoneBookUpload::uploadOverUsb(exchange, rows);
    QCOMPARE(outcome.boxes.size(), 1);
    QCOMPARE(outcome.boxes.at(0).text, QStringLiteral("上传完成。"));
    QVERIFY(outcome.boxes.at(0).information);
    QVERIFY(outcome.recorded);
    const QStringList stored{QStringLiteral("store <firstname>四</firstname><lastname>李</lastname><note>常来</note>")};
    // The app writes its log in a process of its own, so the line may come after the upload
    // returns; hence the wait. The whole list is compared, so a second stored contact would fail.
    QTRY_COMPARE_WITH_TIMEOUT(utf8(m_app->log().filter(QStringLiteral("store "))), stored, Patience::ms(5000));
    QVERIFY(m_app->log().contains(QStringLiteral("quit")));
    const QList<QStringList> calls = adbCalls();
    // Only the last three calls belong to this check, as the earlier download added its own. The
    // storing app is a different one and is forwarded to port 2004, where the reading app used
    // 2002.
    QCOMPARE(calls.at(calls.size() - 3), words({"shell", "am", "start", "-n", "ttt.tmyandroid.setpb/.TSetPBAct"}));
    QCOMPARE(calls.at(calls.size() - 2), words({"forward", "tcp:2000", "tcp:2004"}));
    QCOMPARE(calls.last(), words({"uninstall", "ttt.tmyandroid.setpb"}));
}

void TestPhoneBookExchange::wifiUploadReadsThenStores()
{
    // The phone holds one of the two customers below, so one is removed by its mobile number and
    // one is sent.
    m_folder->write(QStringLiteral("records.txt"), "<customname>张三</customname><mobileno>13900000001</mobileno>\n");
    const auto phones = startWifiPhone({QStringLiteral("--records"), m_folder->file(QStringLiteral("records.txt"))});
    const WifiPhonePeer &phone = *m_wifiPhone;
    Rows rows{customer({{"customname", QStringLiteral("张三")}, {"mobileno", "13900000001"}}),
              customer({{"customname", QStringLiteral("李四")}, {"mobileno", "13900000002"}, {"web", "w.cn"}})};
    PhoneExchange exchange(nullptr);
    QList<PhoneBookUpload::Box> boxes;
    QVERIFY(PhoneBookUpload::readPhoneBook(PhoneBookUpload::AndroidWifi, exchange, phones.get(), nullptr, boxes));
    QCOMPARE(PhoneBookUpload::removePhoneDuplicates(rows, PhoneBookUpload::duplicateKey(3), nullptr).removed, 1);
    // The address comes from the same object that found the phone for the reading, so both halves
    // talk to the same one.
    const PhoneBookUpload::Outcome outcome = PhoneBookUpload::uploadOverWifi(exchange, phones->readyPhoneIp(), rows);
    QCOMPARE(outcome.boxes.size(), 1);
    QCOMPARE(outcome.boxes.at(0).text, QStringLiteral("上传完成。"));
    // The quit is waited for first, so that the log is complete before the exact comparisons
    // below.
    QTRY_VERIFY_WITH_TIMEOUT(phone.log().contains(QStringLiteral("quit")), Patience::ms(5000));
    // One request to read, numbered 6, and one to store, numbered 7, in that order and without
    // repeats.
    QCOMPARE(phone.logged(QStringLiteral("tcp ")), (QStringList{QStringLiteral("tcp <TSCMD=6/>"), QStringLiteral("tcp <TSCMD=7/>")}));
    QCOMPARE(utf8(phone.logged(QStringLiteral("store "))),
             QStringList{QStringLiteral("store <firstname>四</firstname><lastname>李</lastname><mobileno>13900000002</mobileno><web>w.cn</web>")});
}

// The test class is declared in a .cpp, so the generated moc code has to be included after it;
// without that the class's meta-object would be missing at link time.
QTEST_MAIN(TestPhoneBookExchange)
#include "test_phone_book_exchange.moc"
