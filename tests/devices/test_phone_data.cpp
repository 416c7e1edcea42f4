/*
 * Drives the SMS inbox, phone book and hub code against a scripted modem on a pseudo-terminal,
 * then checks the database rows, the log and the exact AT commands the modem heard. The first
 * group of tests calls the text rules directly with fixed input. The later ones write a JSON
 * description of the phone's memory, start the modem with it, open a session or a hub on the port,
 * and compare what was stored with what was sent. The order matters: the modem must be running
 * before the port is used, and the port is opened before the character set is switched. Database,
 * folder, port and log are set up afresh for each test row.
 */
#include "common/Clock.h"
#include "devices/ComPortMap.h"
#include "devices/DeviceHub.h"
#include "devices/GsmModemTransport.h"
#include "devices/PhoneBook.h"
#include "devices/PhoneDataSession.h"
#include "devices/PhoneInbox.h"
#include "devices/PhonePort.h"
#include "devices/SenderCycle.h"
#include "devices/TimingProfile.h"

#include "DevicePace.h"
#include "InboxRows.h"
#include "ModemRun.h"
#include "SchemaFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Row = QStringList;
using Rows = QList<QStringList>;

// Describes one stored message for the modem script. The time is in the phone's own form, so
// 24/01/02,03:04:05+32 carries a zone of 32 quarter hours, and the tests expect the clock part to
// be stored unshifted as 2024-01-02 03:04:05.
QJsonObject message(int index, const QString &number, const QString &time, const QString &text)
{
    return {{QStringLiteral("index"), index}, {QStringLiteral("number"), number}, {QStringLiteral("name"), QString()},
            {QStringLiteral("time"), time}, {QStringLiteral("text"), text}};
}

// One part of a long message.
QJsonObject part(int index, const QString &time, const QString &text, int reference, int part, int total, bool wide = false)
{
    // The sender is fixed because the parts of one message share it; a row that needs another
    // sender overwrites the field afterwards. The wide flag marks a 16-bit reference, used with
    // references that don't fit in a byte.
    QJsonObject out = message(index, QStringLiteral("+8613800138000"), time, text);
    out.insert(QStringLiteral("reference"), reference);
    out.insert(QStringLiteral("part"), part);
    out.insert(QStringLiteral("total"), total);
    out.insert(QStringLiteral("wide"), wide);
    out.insert(QStringLiteral("coding"), QStringLiteral("Unicode"));
    return out;
}

// Stands in for the user interface of a hub. Warnings and questions are collected in order so a
// test can compare the exact texts, and askText answers as if the user had cancelled.
class Warnings : public DeviceHubHost
{
public:
    void warn(const QString &text) override { warnings << text; }
    bool askYesNo(const QString &text) override
    {
        questions << text;
        return yes;
    }
    std::optional<QString> askText(const QString &, const QString &) override { return std::nullopt; }
    void busyCursor(bool) override {}
    QStringList warnings, questions;
    // The answer given to each question. It starts as no, so a test that wants messages deleted
    // through the hub has to set it first.
    bool yes = false;
};

} // namespace

// Qt Test calls each private slot as a test and feeds it from the slot with the same name plus
// _data. init and cleanup run around every data row, not once per function, so rows can't see each
// other's messages, triggers or phone book.
class TestPhoneData : public QObject
{
    Q_OBJECT
private slots:
    // Runs once ahead of the first init, so the pace is already in force when the first port or
    // modem is opened, and it stays in force for all tests.
    void initTestCase() { setDevicePace(0.1); }
    void init();
    void cleanup();

    void twoDigitYears_data();
    void twoDigitYears();
    void pduSender_data();
    void pduSender();
    void smsCarriers_data();
    void smsCarriers();
    void countOccurrences();
    void textListingEndsOnlyBetweenMessages_data();
    void textListingEndsOnlyBetweenMessages();
    void textListingWithoutBlankLines();
    void pbCarriers_data();
    void pbCarriers();

    void textModeDownload_data();
    void textModeDownload();
    void ucs2TextMode();
    void pduModeDownload_data();
    void pduModeDownload();
    void failedInsertStaysOnThePhone_data();
    void failedInsertStaysOnThePhone();
    void noModeReadsNothing();
    void longMessagesJoined_data();
    void longMessagesJoined();
    void partJoinedAcrossDownloads();
    void textListingTraps_data();
    void textListingTraps();
    void forgedListingNeverSteersThePhone_data();
    void forgedListingNeverSteersThePhone();

    void readPhoneBook_data();
    void readPhoneBook();
    void failedRefillKeepsTheOldBook();
    void writeNum_data();
    void writeNum();
    void phoneBookRoundTrip_data();
    void phoneBookRoundTrip();
    void phoneBookEntries_data();
    void phoneBookEntries();

    void downloadDuringRunIsRefused();
    void recieveSmsSummary();

private:
    void startModem(const QStringList &arguments);
    // Returns the full path of the written file, ready to pass to the modem as an argument.
    QString writeJson(const QString &name, const QJsonObject &content);
    std::unique_ptr<PhoneDataSession> session(bool ucs2 = false, bool utf8First = false);
    void addCustomer(const QString &number, const QString &name, const QString &company, const QString &carrier);
    Rows inbox() const;
    Rows book() const;
    QStringList commands(const QString &prefix) const;

    // The members are declared in the order they are built, folder first and port last. cleanup
    // takes them down in the reverse order, explicitly, because the test object itself lives on
    // through all the tests.
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<PtyPair> m_com3;
    std::unique_ptr<SerialPeer> m_modem;
    // Stays null until session() first needs it, then serves every session of the same test. The
    // hub tests never call session(), so there the hub alone opens the line through its COM3
    // setting.
    std::unique_ptr<PhonePort> m_port;
    // Collects the lines a session logs, for tests that check how a failure is reported. A hub's
    // lines don't arrive here; they are watched through its logLine signal.
    QStringList m_log;
};

// A failed check in here makes Qt Test skip the test body, so the tests may rely on an open
// database and a ready terminal pair without checking again.
void TestPhoneData::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    QVERIFY(startDataModule(*m_folder));
    m_com3 = std::make_unique<PtyPair>(m_folder->path(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(m_com3->ready(), Patience::ms(5000));
    // Lets a hub configured for COM3 reach the terminal pair. The device path is taken only after
    // the pair reports ready. session() doesn't need the mapping, since it opens the same path
    // directly.
    ComPortMap::setDevicePath(3, m_com3->path());
    m_log.clear();
}

void TestPhoneData::cleanup()
{
    // The port is closed while its terminal still exists, and the modem goes before the pair it is
    // attached to. The database connections are closed before the folder they were started with is
    // dropped.
    m_port.reset();
    m_modem.reset();
    m_com3.reset();
    Database::closeAll();
    m_folder.reset();
}

void TestPhoneData::startModem(const QStringList &arguments)
{
    // The log lies in the test's folder and is what commands() reads back. Assigning here builds
    // the new peer before an old one is destroyed, so a test that swaps modems must reset m_modem
    // first. A wait that times out marks the test as failed but returns only from this helper.
    m_modem = std::make_unique<SerialPeer>(QStringLiteral("fake_modem.py"), m_com3->peerPath(), arguments,
                                           m_folder->file(QStringLiteral("modem.log")));
    QTRY_VERIFY_WITH_TIMEOUT(m_modem->ready(), Patience::ms(5000));
}

QString TestPhoneData::writeJson(const QString &name, const QJsonObject &content)
{
    m_folder->write(name, QJsonDocument(content).toJson());
    return m_folder->file(name);
}

std::unique_ptr<PhoneDataSession> TestPhoneData::session(bool ucs2, bool utf8First)
{
    // The port is opened once and then reused, so a second session in the same test talks over the
    // same line even when the modem behind it has been replaced. Null is returned when the port
    // can't be opened.
    if (!m_port) {
        m_port = std::make_unique<PhonePort>();
        if (!m_port->open(m_com3->path(), 115200))
            return nullptr;
    }
    // The session works on the port owned by this class, so it must not outlive m_port. The ucs2
    // option only tells the session how to read and write text; the phone itself has to be
    // switched by a separate AT+CSCS command.
    auto out = std::make_unique<PhoneDataSession>(*m_port, Database::connection(),
                                                  PhoneDataSession::Options{ucs2, utf8First, m_folder->file(QStringLiteral("listhis.tes"))});
    out->setLog([this](const QString &line) { m_log << line; });
    return out;
}

void TestPhoneData::addCustomer(const QString &number, const QString &name, const QString &company, const QString &carrier)
{
    InboxRows::addCustomer(number, name, company, carrier);
}

Rows TestPhoneData::inbox() const
{
    return InboxRows::read();
}

Rows TestPhoneData::book() const
{
    Rows out;
    // Ordering by the row id gives the rows in the order they were inserted, so a test checks the
    // sequence of the refill as well as its content. Every column is turned into text, which is
    // why expected positions are written as "1" and not as a number.
    for (const QSqlRecord &r : Sql::rows(Database::connection(),
                                         QStringLiteral("SELECT Position, mobileNo, CustomName, MobileType, SaveEquip "
                                                        "FROM S_MobilePB ORDER BY MobilePBID"))) {
        Row row;
        for (int i = 0; i < r.count(); ++i)
            row << r.value(i).toString();
        out << row;
    }
    return out;
}

QStringList TestPhoneData::commands(const QString &prefix) const
{
    // The prefix decides how much is caught: AT+CPBR= takes the range query and the single reads,
    // while AT+CPB takes any phone book command. The order of the log is kept, so comparing the
    // list also checks the order in which commands were sent.
    QStringList out;
    for (const QString &line : m_modem->log()) {
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            out << line;
    }
    return out;
}

// ---- text rules

void TestPhoneData::twoDigitYears_data()
{
    // The century turns between 29 and 30: years 0 to 29 become 2000 to 2029, and 30 to 99 become
    // 1930 to 1999. Both sides of the border have a row. A date that doesn't exist, such as 30
    // February 2023, gives an empty string rather than a shifted date.
    QTest::addColumn<int>("yy");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("stored");
    QTest::newRow("00") << 0 << 1 << 2 << QStringLiteral("2000-01-02 03:04:05");
    QTest::newRow("24") << 24 << 1 << 2 << QStringLiteral("2024-01-02 03:04:05");
    QTest::newRow("29") << 29 << 12 << 31 << QStringLiteral("2029-12-31 03:04:05");
    QTest::newRow("30") << 30 << 1 << 2 << QStringLiteral("1930-01-02 03:04:05");
    QTest::newRow("99") << 99 << 1 << 2 << QStringLiteral("1999-01-02 03:04:05");
    QTest::newRow("no such day") << 23 << 2 << 30 << QString();
}

void TestPhoneData::twoDigitYears()
{
    QFETCH(int, yy);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, stored);
    QCOMPARE(PhoneInbox::timeFromTwoDigitYear(yy, month, day, 3, 4, 5), stored);
}

void TestPhoneData::pduSender_data()
{
    // The country code goes only when a mobile number is left behind it. +8613800138000 leaves
    // 13800138000, eleven digits beginning 13, and is shortened. The other cases must come back
    // unchanged, plus sign included.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("stored");
    QTest::newRow("+86 mobile") << QStringLiteral("+8613800138000") << QStringLiteral("13800138000");
    QTest::newRow("86 mobile") << QStringLiteral("8613800138000") << QStringLiteral("13800138000");
    QTest::newRow("plain mobile") << QStringLiteral("13800138000") << QStringLiteral("13800138000");
    // Length alone can't decide: taking +86 off leaves 10690012345, which also has eleven digits
    // but is a service number. The next row leaves 95588123456 in the same way, and 8612345 would
    // leave only five digits.
    QTest::newRow("+86 service number") << QStringLiteral("+8610690012345") << QStringLiteral("+8610690012345");
    QTest::newRow("86 service number") << QStringLiteral("8695588123456") << QStringLiteral("8695588123456");
    QTest::newRow("short number beginning 86") << QStringLiteral("8612345") << QStringLiteral("8612345");
}

void TestPhoneData::pduSender()
{
    QFETCH(QString, sender);
    QFETCH(QString, stored);
    QCOMPARE(PhoneInbox::senderWithoutCountry(sender), stored);
}

void TestPhoneData::smsCarriers_data()
{
    // The carrier follows from the first three digits of the number, and a prefix in no group
    // gives 未知. These are the groups for messages; the phone book has groups of its own, tested in
    // pbCarriers, so a change to one must not be copied blindly to the other.
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("carrier");
    QTest::newRow("153") << QStringLiteral("15312345678") << QStringLiteral("移动");
    QTest::newRow("133") << QStringLiteral("13312345678") << QStringLiteral("电信");
    QTest::newRow("106") << QStringLiteral("10612345678") << QStringLiteral("小灵通");
    QTest::newRow("170") << QStringLiteral("17012345678") << QStringLiteral("未知");
    QTest::newRow("156") << QStringLiteral("15612345678") << QStringLiteral("联通");
    QTest::newRow("158") << QStringLiteral("15812345678") << QStringLiteral("移动");
    QTest::newRow("157 is none") << QStringLiteral("15712345678") << QStringLiteral("未知");
    // The country code is passed over before the prefix is read, so this number is looked up as
    // 189 and not as +86.
    QTest::newRow("+86 189") << QStringLiteral("+8618912345678") << QStringLiteral("电信");
}

void TestPhoneData::smsCarriers()
{
    QFETCH(QString, number);
    QFETCH(QString, carrier);
    QCOMPARE(PhoneInbox::carrierOfSmsNumber(number), carrier);
}

void TestPhoneData::countOccurrences()
{
    // Matches may overlap: aa is found in aaaa at positions 0, 1 and 2, hence 3 and not 2. The
    // first argument is the text looked for and the second the text searched; searching an empty
    // text gives 0.
    QCOMPARE(PhoneInbox::countOccurrences(QStringLiteral("aa"), QStringLiteral("aaaa")), 3);
    QCOMPARE(PhoneInbox::countOccurrences(QStringLiteral("+CMGL:"), QStringLiteral("+CMGL: 1\r\n+CMGL: 2")), 2);
    QCOMPARE(PhoneInbox::countOccurrences(QStringLiteral("x"), QString()), 0);
}

void TestPhoneData::textListingEndsOnlyBetweenMessages_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("final");
    // A complete entry header for one message. What follows it is the message's own text, so an OK
    // or ERROR on the next line belongs to the sender and must not end the listing.
    const QByteArray header = "\r\n+CMGL: 1,\"REC READ\",\"13800138000\",\"\",\"24/01/02,03:04:05+32\"\r\n";
    // The result None means keep reading. Taking this OK as the end would cut the listing off with
    // the message text lost and the real final line still to come.
    QTest::newRow("message OK") << header + "OK\r\n" << int(AtSession::Final::None);
    QTest::newRow("message ERROR") << header + "ERROR\r\n" << int(AtSession::Final::None);
    // The first OK is the text, the empty line closes the entry, and the second OK is the phone's
    // final answer. In the row below, the O after the empty line is only the start of an answer,
    // so the reader has to wait for the rest.
    QTest::newRow("after the blank line") << header + "OK\r\n\r\nOK\r\n" << int(AtSession::Final::Ok);
    QTest::newRow("cut final") << header + "hi\r\n\r\nO" << int(AtSession::Final::None);
    QTest::newRow("empty listing") << QByteArray("\r\nOK\r\n") << int(AtSession::Final::Ok);
    QTest::newRow("refused") << QByteArray("\r\n+CMS ERROR: 321\r\n") << int(AtSession::Final::Error);
}

void TestPhoneData::textListingEndsOnlyBetweenMessages()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, final);
    // The enum is compared as an int because the data column holds an int, which spares
    // registering it as a type for test data.
    QCOMPARE(int(PhoneInbox::textListingFinal(reply)), final);
}

void TestPhoneData::textListingWithoutBlankLines()
{
    // One CR LF between an entry's data and the next header, as 27.005 writes a listing.
    const QByteArray reply = "\r\n+CMGL: 1,\"REC READ\",\"+8613800138000\",\"\",\"24/01/02,03:04:05+32\"\r\nfirst\r\nline two\r\n"
                             "+CMGL: 2,\"REC UNREAD\",\"13900000000\",\"\",\"24/01/03,03:04:05+32\"\r\nOK\r\n\r\nOK\r\n";
    // The second message consists of the word OK, so the reply holds that word twice and only the
    // one after the empty line ends it.
    QCOMPARE(int(PhoneInbox::textListingFinal(reply)), int(AtSession::Final::Ok));
    // The last argument matches the two entries in the reply. The CR LF inside the first text is
    // kept, while the one that separates it from the next header is not part of it. The sender
    // loses its +86 on the way.
    const PhoneInbox::TextListing listing = PhoneInbox::parseTextListing(reply, false, 2);
    const QList<PhoneInbox::ListedMessage> &listed = listing.messages;
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).number, QStringLiteral("13800138000"));
    QCOMPARE(listed.at(0).text, QStringLiteral("first\r\nline two"));
    QCOMPARE(listed.at(1).index, QStringLiteral("2"));
    QCOMPARE(listed.at(1).text, QStringLiteral("OK"));
}

void TestPhoneData::pbCarriers_data()
{
    // Two lookups with different groups are compared side by side. The same number may rightly
    // give two answers: 150 has a different carrier in each, and 186 is known to the phone book
    // but not to the customer lookup.
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("book");     // carrierOfPbNumber
    QTest::addColumn<QString>("customer"); // carrierForCustomer
    QTest::newRow("+86 138") << QStringLiteral("+8613812345678") << QStringLiteral("移动") << QStringLiteral("移动");
    QTest::newRow("+86 130") << QStringLiteral("+8613012345678") << QStringLiteral("联通") << QStringLiteral("联通");
    // Without the plus sign only the phone book lookup passes over the country code and finds 133.
    // The customer lookup doesn't recognise the number and answers 未知.
    QTest::newRow("861 prefix") << QStringLiteral("8613312345678") << QStringLiteral("电信") << QStringLiteral("未知");
    QTest::newRow("150") << QStringLiteral("15012345678") << QStringLiteral("移动") << QStringLiteral("联通");
    QTest::newRow("186") << QStringLiteral("18612345678") << QStringLiteral("联通") << QStringLiteral("未知");
    QTest::newRow("170") << QStringLiteral("17012345678") << QStringLiteral("未知") << QStringLiteral("未知");
    // The groups are searched as text: a short number matches the group that holds it.
    QTest::newRow("short 13") << QStringLiteral("13") << QStringLiteral("移动") << QStringLiteral("未知");
}

void TestPhoneData::pbCarriers()
{
    QFETCH(QString, number);
    QFETCH(QString, book);
    QFETCH(QString, customer);
    QCOMPARE(PhoneBook::carrierOfPbNumber(number), book);
    QCOMPARE(PhoneBook::carrierForCustomer(number), customer);
}

// ---- SMS through the fake modem

void TestPhoneData::textModeDownload_data()
{
    QTest::addColumn<bool>("deleteAfter");
    QTest::newRow("kept on the phone") << false;
    QTest::newRow("deleted after reading") << true;
}

void TestPhoneData::textModeDownload()
{
    QFETCH(bool, deleteAfter);
    const QString time = QStringLiteral("24/01/0%1,03:04:05+32");
    // The empty name field may come unquoted.
    QJsonObject unquoted = message(8, QStringLiteral("13900000008"), time.arg(8), QStringLiteral("no name"));
    // JSON null is distinct from the empty string that message() puts in: here it asks the modem
    // for a header whose name field has no quotes, so the parser can't count on quotes around
    // every field.
    unquoted.insert(QStringLiteral("name"), QJsonValue::Null);
    // The same sender, time and text are also stored at index 2 of the SIM store below. The ME
    // store is read first, so the SIM copy is the one counted as the duplicate.
    const QJsonArray me{message(1, QStringLiteral("15300000001"), time.arg(1), QStringLiteral("两处都有"))};
    const QJsonArray sm{message(1, QStringLiteral("+8613800138000"), time.arg(2), QStringLiteral("你好")),
                        message(2, QStringLiteral("15300000001"), time.arg(1), QStringLiteral("两处都有")),
                        message(3, QStringLiteral("13300000003"), time.arg(3), QStringLiteral("ok")),
                        message(4, QStringLiteral("10600000004"), time.arg(4), QStringLiteral("ERROR")),
                        message(5, QStringLiteral("17000000005"), time.arg(5), QStringLiteral("OK")),
                        unquoted};
    // Mode 1 is the text mode of AT+CMGF. The stores object lists only ME and SM, which leaves the
    // modem nothing to offer for MT.
    const QString sms = writeJson(QStringLiteral("sms.json"),
                                  {{QStringLiteral("mode"), 1}, {QStringLiteral("stores"), QJsonObject{{QStringLiteral("ME"), me}, {QStringLiteral("SM"), sm}}}});
    startModem({QStringLiteral("--sms"), sms});
    addCustomer(QStringLiteral("13800138000"), QStringLiteral("张三"), QStringLiteral("甲公司"), QStringLiteral("联通"));
    // A number two customers share names the one entered first.
    addCustomer(QStringLiteral("13800138000"), QStringLiteral("李四"), QStringLiteral("乙公司"), QStringLiteral("移动"));

    // Starting at -1 shows up a call that returns without setting the count.
    int duplicates = -1;
    // The result counts every message read, not every row stored: one from ME and six from SM make
    // 7. One of them is the duplicate, so six rows are left in the inbox.
    QCOMPARE(session()->downLoadSms(2, deleteAfter, duplicates), 7);
    QCOMPARE(duplicates, 1);
    const QString unknown = QStringLiteral("未知");
    // Each row holds number, time, text, carrier, customer group, name and company. For
    // 13800138000 the carrier comes from the customer record, 联通, although the prefix alone would
    // give 移动. Senders who aren't customers get the carrier of their prefix and 未知 in the last
    // three columns.
    QCOMPARE(inbox(), (Rows{{QStringLiteral("15300000001"), QStringLiteral("2024-01-01 03:04:05"), QStringLiteral("两处都有"),
                             QStringLiteral("移动"), unknown, unknown, unknown},
                            {QStringLiteral("13800138000"), QStringLiteral("2024-01-02 03:04:05"), QStringLiteral("你好"),
                             QStringLiteral("联通"), QStringLiteral("我的客户"), QStringLiteral("张三"), QStringLiteral("甲公司")},
                            {QStringLiteral("13300000003"), QStringLiteral("2024-01-03 03:04:05"), QStringLiteral("ok"),
                             QStringLiteral("电信"), unknown, unknown, unknown},
                            {QStringLiteral("10600000004"), QStringLiteral("2024-01-04 03:04:05"), QStringLiteral("ERROR"),
                             QStringLiteral("小灵通"), unknown, unknown, unknown},
                            {QStringLiteral("17000000005"), QStringLiteral("2024-01-05 03:04:05"), QStringLiteral("OK"),
                             unknown, unknown, unknown, unknown},
                            {QStringLiteral("13900000008"), QStringLiteral("2024-01-08 03:04:05"), QStringLiteral("no name"),
                             QStringLiteral("移动"), unknown, unknown, unknown}}));
    // The store MT is refused and skipped; each listing after its store was chosen.
    QCOMPARE(commands(QStringLiteral("AT+CPMS")), (QStringList{QStringLiteral("AT+CPMS=\"MT\""), QStringLiteral("AT+CPMS=\"ME\""),
                                                               QStringLiteral("AT+CPMS=\"SM\"")}));
    // Text mode leaves a duplicate on the phone.
    const QStringList deleted = deleteAfter ? QStringList{QStringLiteral("AT+CMGD=1"), QStringLiteral("AT+CMGD=1"),
                                                          QStringLiteral("AT+CMGD=3"), QStringLiteral("AT+CMGD=4"),
                                                          QStringLiteral("AT+CMGD=5"), QStringLiteral("AT+CMGD=8")}
                                            : QStringList();
    // The first AT+CMGD=1 is for the ME store and the second for SM, as an index counts only
    // within the store chosen last. Index 2 is absent because it is the duplicate, and 8 follows 5
    // because the phone's own indexes are used, not a running number.
    QCOMPARE(commands(QStringLiteral("AT+CMGD")), deleted);
    // The raw listing is also kept in a file. Index 5 exists only in the SIM store, so this shows
    // that the file holds the listing of the last store read.
    QVERIFY(m_folder->read(QStringLiteral("listhis.tes")).contains("+CMGL: 5,"));
}

void TestPhoneData::ucs2TextMode()
{
    const QJsonArray sm{message(1, QStringLiteral("+8613900000005"), QStringLiteral("25/03/04,05:06:07+32"), QStringLiteral("中文OK"))};
    const QString sms = writeJson(QStringLiteral("sms.json"), {{QStringLiteral("mode"), 1},
                                                               {QStringLiteral("stores"), QJsonObject{{QStringLiteral("SM"), sm}}}});
    startModem({QStringLiteral("--sms"), sms});
    // The session comes first because making it opens m_port, and the command below needs the open
    // port. Both the option and the command are required: one sets how the session decodes, the
    // other makes the phone send hex.
    auto phone = session(true);
    QVERIFY(AtSession(*m_port).isOKMobile("AT+CSCS=\"UCS2\"\r"));
    int duplicates = -1;
    QCOMPARE(phone->downLoadSms(2, false, duplicates), 1);
    // Number and text both travel as hex here and must come out readable, with the country code
    // removed as in an ordinary listing. Only the first four columns matter to this test.
    QCOMPARE(inbox().value(0).mid(0, 4), (Row{QStringLiteral("13900000005"), QStringLiteral("2025-03-04 05:06:07"),
                                              QStringLiteral("中文OK"), QStringLiteral("移动")}));
}

void TestPhoneData::pduModeDownload_data()
{
    QTest::addColumn<bool>("deleteAfter");
    QTest::newRow("kept on the phone") << false;
    QTest::newRow("deleted after reading") << true;
}

void TestPhoneData::pduModeDownload()
{
    QFETCH(bool, deleteAfter);
    // Chinese text needs the Unicode coding in a PDU. The other messages leave the coding out, so
    // the test covers more than one kind of entry in a single listing.
    QJsonObject wide = message(2, QStringLiteral("+8613800138000"), QStringLiteral("24/01/02,03:04:05+32"), QStringLiteral("你好"));
    wide.insert(QStringLiteral("coding"), QStringLiteral("Unicode"));
    const QJsonObject both = message(1, QStringLiteral("15300000001"), QStringLiteral("24/01/01,03:04:05+32"), QStringLiteral("twice"));
    const QJsonArray me{both};
    const QJsonArray sm{both, wide,
                        message(3, QStringLiteral("+8610690012345"), QStringLiteral("99/12/31,23:59:59+32"), QStringLiteral("service"))};
    const QString sms = writeJson(QStringLiteral("sms.json"),
                                  {{QStringLiteral("mode"), 0}, {QStringLiteral("stores"), QJsonObject{{QStringLiteral("ME"), me}, {QStringLiteral("SM"), sm}}}});
    startModem({QStringLiteral("--sms"), sms});

    int duplicates = -1;
    // One message in ME and three in SM are read, which makes 4. The shared one is stored once, so
    // 3 rows remain.
    QCOMPARE(session()->downLoadSms(1, deleteAfter, duplicates), 4);
    QCOMPARE(duplicates, 1);
    const Rows rows = inbox();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).mid(0, 4), (Row{QStringLiteral("15300000001"), QStringLiteral("2024-01-01 03:04:05"), QStringLiteral("twice"), QStringLiteral("移动")}));
    QCOMPARE(rows.at(1).mid(0, 4), (Row{QStringLiteral("13800138000"), QStringLiteral("2024-01-02 03:04:05"), QStringLiteral("你好"), QStringLiteral("移动")}));
    // The year 99 is stored as 1999, and the service number keeps its +86 because what follows
    // isn't a mobile number. The carrier is left out of this comparison.
    QCOMPARE(rows.at(2).mid(0, 3), (Row{QStringLiteral("+8610690012345"), QStringLiteral("1999-12-31 23:59:59"), QStringLiteral("service")}));
    // PDU mode also takes the duplicate off the phone.
    const QStringList deleted = deleteAfter ? QStringList{QStringLiteral("AT+CMGD=1"), QStringLiteral("AT+CMGD=1"),
                                                          QStringLiteral("AT+CMGD=2"), QStringLiteral("AT+CMGD=3")}
                                            : QStringList();
    // ME gives up index 1, then SM gives up 1, 2 and 3. In text mode the duplicate at SM index 1
    // would have stayed, so the two modes must not be merged without keeping this difference.
    QCOMPARE(commands(QStringLiteral("AT+CMGD")), deleted);
}

void TestPhoneData::failedInsertStaysOnThePhone_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("logLine");
    // The two modes report a failed insert in different words. The test compares only the
    // beginning of the line, so further text from the database may follow it.
    QTest::newRow("text mode") << 1 << QStringLiteral("下载短信没有添加到数据库：13700000009");
    QTest::newRow("PDU mode") << 0 << QStringLiteral("insert error:\n\rrefused");
}

void TestPhoneData::failedInsertStaysOnThePhone()
{
    QFETCH(int, mode);
    QFETCH(QString, logLine);
    const QJsonArray sm{message(1, QStringLiteral("13700000009"), QStringLiteral("24/01/01,03:04:05+32"), QStringLiteral("refused")),
                        message(2, QStringLiteral("13700000002"), QStringLiteral("24/01/02,03:04:05+32"), QStringLiteral("taken"))};
    const QString sms = writeJson(QStringLiteral("sms.json"), {{QStringLiteral("mode"), mode},
                                                               {QStringLiteral("stores"), QJsonObject{{QStringLiteral("SM"), sm}}}});
    startModem({QStringLiteral("--sms"), sms});
    // The trigger refuses one sender and lets the other through. This shows that a failed insert
    // doesn't stop the download: the second message must still be stored and deleted.
    QVERIFY(Sql::exec(Database::connection(),
                      QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Receive_sms WHEN NEW.MobileNo = '13700000009' "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    int duplicates = -1;
    // Both messages count as read, although only one was stored. A message may be deleted only
    // after its row is in the database, or a failed insert would lose it for good; so index 2 is
    // deleted and index 1 is not.
    QCOMPARE(session()->downLoadSms(1, true, duplicates), 2);
    QCOMPARE(inbox().size(), 1);
    QCOMPARE(commands(QStringLiteral("AT+CMGD")), QStringList{QStringLiteral("AT+CMGD=2")});
    QCOMPARE(m_log.size(), 1);
    QVERIFY2(m_log.first().startsWith(logLine), qPrintable(m_log.first()));
}

void TestPhoneData::noModeReadsNothing()
{
    // With this fault the mode query gets no usable answer and yields -1. The download must then
    // stop before it selects a store, report nothing read, and still set the duplicate count to 0.
    startModem({QStringLiteral("--fault"), QStringLiteral("cme")});
    auto phone = session();
    QCOMPARE(phone->queryCmgf("AT+CMGF?\r"), QStringLiteral("-1"));
    int duplicates = -1;
    QCOMPARE(phone->downLoadSms(1, true, duplicates), 0);
    QCOMPARE(duplicates, 0);
    QCOMPARE(commands(QStringLiteral("AT+CPMS")), QStringList());
}

void TestPhoneData::longMessagesJoined_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QJsonArray>("stored");
    QTest::addColumn<Rows>("rows"); // number, time, text
    QTest::addColumn<QStringList>("deleted");

    // Six times ten characters plus seven make 67, the most that fit in one Unicode part: 140
    // bytes less a 6-byte header leave 134, at two bytes a character. A 16-bit reference makes the
    // header a byte longer, so the row that uses one takes only 66.
    const QString first = QStringLiteral("一二三四五六七八九十").repeated(6) + QStringLiteral("一二三四五六七");
    const QString second = QStringLiteral("尾部");
    const QString t1 = QStringLiteral("24/01/02,03:04:05+32"), t2 = QStringLiteral("24/01/02,03:04:06+32");
    const QJsonArray pair{part(6, t1, first, 167, 1, 2), part(7, t1, second, 167, 2, 2),
                          message(8, QStringLiteral("13900000000"), t1, QStringLiteral("plain"))};
    // The joined message becomes one row that carries the time of its first part. The plain
    // message beside it must stay a row of its own.
    const Rows joined{{QStringLiteral("13800138000"), QStringLiteral("2024-01-02 03:04:05"), first + second},
                      {QStringLiteral("13900000000"), QStringLiteral("2024-01-02 03:04:05"), QStringLiteral("plain")}};
    const QStringList all{QStringLiteral("AT+CMGD=6"), QStringLiteral("AT+CMGD=7"), QStringLiteral("AT+CMGD=8")};
    QTest::newRow("PDU: one time stamp, 8-bit reference") << 0 << pair << joined << all;
    // Text mode shows parts as hex user data: the store is read again in PDU mode.
    QTest::newRow("text: one time stamp") << 1 << pair << joined << all;
    // 0x1234 doesn't fit in eight bits, so a reader that kept only the low byte would see another
    // reference. Part 2 is listed first and is a second later, yet the text begins with part 1 and
    // the row takes part 1's time, 03:04:05.
    QTest::newRow("PDU: a second apart, 16-bit reference, listed backwards")
        << 0 << QJsonArray{part(3, t2, second, 0x1234, 2, 2, true), part(4, t1, first.left(66), 0x1234, 1, 2, true)}
        << Rows{{QStringLiteral("13800138000"), QStringLiteral("2024-01-02 03:04:05"), first.left(66) + second}}
        << QStringList{QStringLiteral("AT+CMGD=3"), QStringLiteral("AT+CMGD=4")};
    // Same reference and count from two senders, and one reused later for another message: three rows.
    QJsonObject other = part(2, t1, QStringLiteral("别人"), 167, 1, 2);
    other.insert(QStringLiteral("number"), QStringLiteral("13700000000"));
    // None of the three is complete, so each is stored as far as received. The first and last
    // agree in sender, reference, part and total but differ in time and text, so the last must
    // open a new row instead of replacing the first or being taken for a duplicate.
    QTest::newRow("PDU: references apart by sender and by part")
        << 0
        << QJsonArray{part(1, t1, QStringLiteral("甲"), 167, 1, 2), other,
                      part(5, QStringLiteral("24/01/03,03:04:05+32"), QStringLiteral("乙"), 167, 1, 2)}
        << Rows{{QStringLiteral("13800138000"), QStringLiteral("2024-01-02 03:04:05"), QStringLiteral("甲")},
                {QStringLiteral("13700000000"), QStringLiteral("2024-01-02 03:04:05"), QStringLiteral("别人")},
                {QStringLiteral("13800138000"), QStringLiteral("2024-01-03 03:04:05"), QStringLiteral("乙")}}
        << QStringList{QStringLiteral("AT+CMGD=1"), QStringLiteral("AT+CMGD=2"), QStringLiteral("AT+CMGD=5")};
}

void TestPhoneData::longMessagesJoined()
{
    QFETCH(int, mode);
    QFETCH(QJsonArray, stored);
    QFETCH(Rows, rows);
    QFETCH(QStringList, deleted);
    const QString sms = writeJson(QStringLiteral("sms.json"), {{QStringLiteral("mode"), mode},
                                                               {QStringLiteral("stores"), QJsonObject{{QStringLiteral("SM"), stored}}}});
    startModem({QStringLiteral("--sms"), sms});
    int duplicates = -1;
    // Parts are counted one by one: the pair with the plain message gives 3 although only two rows
    // result. Joining a part to its message isn't a duplicate, and every stored part is deleted
    // from the phone under its own index.
    QCOMPARE(session()->downLoadSms(1, true, duplicates), int(stored.size()));
    QCOMPARE(duplicates, 0);
    Rows got;
    for (const Row &row : inbox())
        got << row.mid(0, 3);
    QCOMPARE(got, rows);
    QCOMPARE(commands(QStringLiteral("AT+CMGD")), deleted);
}

void TestPhoneData::partJoinedAcrossDownloads()
{
    const QString t1 = QStringLiteral("24/01/02,03:04:05+32");
    // Each call replaces the modem by one holding other messages, while the database and the port
    // stay as they are. That is how a message can grow over several downloads within one test.
    const auto download = [&](const QJsonArray &stored, int &duplicates) {
        // The old modem has to go before startModem makes the next, or two of them would be
        // attached to the same terminal for a while.
        m_modem.reset();
        const QString sms = writeJson(QStringLiteral("sms.json"), {{QStringLiteral("mode"), 0},
                                                                   {QStringLiteral("stores"), QJsonObject{{QStringLiteral("SM"), stored}}}});
        startModem({QStringLiteral("--sms"), sms});
        return session()->downLoadSms(1, true, duplicates);
    };
    int duplicates = -1;
    // The first part alone is kept as received so far and leaves the phone once stored.
    QCOMPARE(download({part(1, t1, QStringLiteral("前半"), 9, 1, 3)}, duplicates), 1);
    QCOMPARE(inbox().value(0).value(2), QStringLiteral("前半"));
    QCOMPARE(commands(QStringLiteral("AT+CMGD")), QStringList{QStringLiteral("AT+CMGD=1")});
    // The third part joins it in order; the first part read again (a second store) is a duplicate.
    QCOMPARE(download({part(2, t1, QStringLiteral("结尾"), 9, 3, 3), part(1, t1, QStringLiteral("前半"), 9, 1, 3)}, duplicates), 2);
    QCOMPARE(duplicates, 1);
    QCOMPARE(inbox().size(), 1);
    // Part 2 is still outstanding. The text shows the parts that are there, in order of their part
    // number, with nothing marking the gap.
    QCOMPARE(inbox().value(0).value(2), QStringLiteral("前半结尾"));
    // A part whose filing fails stays on the phone.
    QVERIFY(Sql::exec(Database::connection(),
                      QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Receive_sms_part WHEN NEW.PartNo = 2 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QCOMPARE(download({part(4, t1, QStringLiteral("中间"), 9, 2, 3)}, duplicates), 1);
    // The part counted as read but was not filed, so no delete may be sent. The empty list also
    // relies on the log starting afresh with each modem, since earlier downloads did send deletes.
    QCOMPARE(commands(QStringLiteral("AT+CMGD")), QStringList());
    QCOMPARE(inbox().value(0).value(2), QStringLiteral("前半结尾"));
    // With the trigger gone the same part is offered again from the phone, as it would be at the
    // next download. It arrives last but belongs in the middle, so the text is rebuilt by part
    // number and not appended to.
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DROP TRIGGER refuse")));
    QCOMPARE(download({part(4, t1, QStringLiteral("中间"), 9, 2, 3)}, duplicates), 1);
    QCOMPARE(inbox().size(), 1);
    QCOMPARE(inbox().value(0).value(2), QStringLiteral("前半中间结尾"));
}

void TestPhoneData::textListingTraps_data()
{
    QTest::addColumn<QString>("trap");
    QTest::addColumn<bool>("pduMode"); // the phone can be asked in PDU mode; else one by one

    // Looks like a genuine header for index 7, with the name field left empty and unquoted. No
    // such message is stored, so any trace of a seventh index would mean that message text was
    // parsed as a header.
    const QString header = QStringLiteral("+CMGL: 7,\"REC READ\",\"+8613812345678\",,\"24/01/09,09:00:00+32\"");
    // Every text is tried on both ways of getting round an ambiguous listing: reading the store
    // again in PDU mode, and reading each message by its index when the phone has no PDU mode.
    // That makes eight rows.
    for (const bool pdu : {true, false}) {
        const char *how = pdu ? "PDU" : "by index";
        QTest::addRow("header line in a text, %s", how) << QStringLiteral("fine\r\n") + header + QStringLiteral("\r\nfake") << pdu;
        QTest::addRow("OK after a blank line, %s", how) << QStringLiteral("Call me\r\n\r\nOK") << pdu;
        QTest::addRow("paragraph break, %s", how) << QStringLiteral("Dear customer,\r\n\r\nyour parcel is here") << pdu;
        QTest::addRow("ERROR line, %s", how) << QStringLiteral("ERROR\r\nin line 1") << pdu;
    }
}

void TestPhoneData::textListingTraps()
{
    QFETCH(QString, trap);
    QFETCH(bool, pduMode);
    const QString time = QStringLiteral("24/01/0%1,03:04:05+32");
    const QJsonArray sm{message(1, QStringLiteral("13900000001"), time.arg(1), QStringLiteral("before")),
                        message(2, QStringLiteral("13900000002"), time.arg(2), trap),
                        message(3, QStringLiteral("13900000003"), time.arg(3), QStringLiteral("after"))};
    const QString sms = writeJson(QStringLiteral("sms.json"), {{QStringLiteral("mode"), 1},
                                                               {QStringLiteral("stores"), QJsonObject{{QStringLiteral("SM"), sm}}}});
    // The --no-pdu argument takes away the PDU route and leaves the session only the single reads.
    // Both routes have to give the same rows and the same deletes.
    startModem(pduMode ? QStringList{QStringLiteral("--sms"), sms} : QStringList{QStringLiteral("--sms"), sms, QStringLiteral("--no-pdu")});
    int duplicates = -1;
    // Exactly three messages are stored, so a count of 4 would mean a text was split, and fewer
    // would mean the listing ended early. The messages before and after show that the neighbours
    // of the odd text aren't disturbed.
    QCOMPARE(session()->downLoadSms(1, true, duplicates), 3);
    Rows got;
    for (const Row &row : inbox())
        got << row.mid(0, 3);
    QCOMPARE(got, (Rows{{QStringLiteral("13900000001"), QStringLiteral("2024-01-01 03:04:05"), QStringLiteral("before")},
                        {QStringLiteral("13900000002"), QStringLiteral("2024-01-02 03:04:05"), trap},
                        {QStringLiteral("13900000003"), QStringLiteral("2024-01-03 03:04:05"), QStringLiteral("after")}}));
    QCOMPARE(commands(QStringLiteral("AT+CMGD")),
             (QStringList{QStringLiteral("AT+CMGD=1"), QStringLiteral("AT+CMGD=2"), QStringLiteral("AT+CMGD=3")}));
    // The phone is left in text mode.
    QCOMPARE(commands(QStringLiteral("AT+CMGF=")).value(1, QStringLiteral("AT+CMGF=1")), QStringLiteral("AT+CMGF=1"));
}

void TestPhoneData::forgedListingNeverSteersThePhone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pduMode");
    QTest::addColumn<bool>("ucs2");

    // The index in this line is followed by a CR instead of a comma. Were everything up to the
    // next comma put into AT+CMGR= or AT+CMGD=, the CR would end that command and the phone would
    // take the rest as a dial command.
    const QString bareCr = QStringLiteral("Hi\n+CMGL: 9\rATD09001234567;");
    // Framed as the phone frames its entries: without the store's count nothing tells it apart.
    const QString forged = QStringLiteral("Hi\r\n\r\n+CMGL: 7,\"REC READ\",\"+8613812345678\",,\"24/01/09,09:00:00+32\"\r\n"
                                          "forged;ATD09001234567;");
    // The zero character is added as a QChar, giving a text of three characters. The whole of it
    // has to reach the inbox, so nothing on the way may treat the zero as the end of the string.
    const QString nul = QStringLiteral("前") + QChar(0) + QStringLiteral("后");
    for (const bool pdu : {false, true}) {
        const char *how = pdu ? "PDU" : "by index";
        QTest::addRow("CR inside a header, %s", how) << bareCr << pdu << false;
        QTest::addRow("whole forged header, %s", how) << forged << pdu << false;
    }
    // gammu ends a text at U+0000, so the PDU side of it is the codec's own test.
    QTest::addRow("UCS2 text holding U+0000, by index") << nul << false << true;
}

void TestPhoneData::forgedListingNeverSteersThePhone()
{
    QFETCH(QString, text);
    QFETCH(bool, pduMode);
    QFETCH(bool, ucs2);
    const QString time = QStringLiteral("24/01/0%1,03:04:05+32");
    const QJsonArray sm{message(1, QStringLiteral("13900000001"), time.arg(1), QStringLiteral("before")),
                        message(2, QStringLiteral("13900000002"), time.arg(2), text),
                        message(3, QStringLiteral("13900000003"), time.arg(3), QStringLiteral("after"))};
    const QString sms = writeJson(QStringLiteral("sms.json"), {{QStringLiteral("mode"), 1},
                                                               {QStringLiteral("stores"), QJsonObject{{QStringLiteral("SM"), sm}}}});
    // With --no-counts the session can't compare the number of entries in a listing with the
    // number the store reports, so it has to manage without that check.
    QStringList arguments{QStringLiteral("--sms"), sms, QStringLiteral("--no-counts")};
    if (!pduMode)
        arguments << QStringLiteral("--no-pdu");
    startModem(arguments);
    auto phone = session(ucs2);
    if (ucs2)
        QVERIFY(AtSession(*m_port).isOKMobile("AT+CSCS=\"UCS2\"\r"));
    int duplicates = -1;
    QCOMPARE(phone->downLoadSms(1, true, duplicates), 3);
    Rows got;
    for (const Row &row : inbox())
        got << row.mid(0, 3);
    QCOMPARE(got, (Rows{{QStringLiteral("13900000001"), QStringLiteral("2024-01-01 03:04:05"), QStringLiteral("before")},
                        {QStringLiteral("13900000002"), QStringLiteral("2024-01-02 03:04:05"), text},
                        {QStringLiteral("13900000003"), QStringLiteral("2024-01-03 03:04:05"), QStringLiteral("after")}}));
    // Only the three real indexes are deleted. The texts mention 7 and 9, and a delete for either
    // would show that the session acted on a number found inside a message.
    QCOMPARE(commands(QStringLiteral("AT+CMGD")),
             (QStringList{QStringLiteral("AT+CMGD=1"), QStringLiteral("AT+CMGD=2"), QStringLiteral("AT+CMGD=3")}));
    // Every command the phone heard is one of ours: an index of digits, no dial string.
    static const QRegularExpression indexed(QStringLiteral("^AT\\+CMG[RD]=\\d+$"));
    // The whole log is checked, not just the final result, because a wrong command could have been
    // sent and answered without changing a row. For reads and deletes the pattern allows digits
    // and nothing after them.
    for (const QString &line : m_modem->log()) {
        QVERIFY2(!line.startsWith(QLatin1String("ATD"), Qt::CaseInsensitive), qPrintable(line));
        if (line.startsWith(QLatin1String("AT+CMGR"), Qt::CaseInsensitive) || line.startsWith(QLatin1String("AT+CMGD"), Qt::CaseInsensitive))
            QVERIFY2(indexed.match(line).hasMatch(), qPrintable(line));
    }
}

// ---- phone book

void TestPhoneData::readPhoneBook_data()
{
    QTest::addColumn<QJsonObject>("entries");
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<bool>("ucs2");
    QTest::addColumn<bool>("utf8First");
    QTest::addColumn<int>("lastRead");
    QTest::addColumn<Rows>("rows");

    const auto entry = [](const QString &number, const QString &name) { return QJsonArray{number, name}; };
    const QString sim = QStringLiteral("SIM卡");
    // Three entries are in use and all are found by position 3, so reading stops there instead of
    // running on through all 250 places.
    QTest::newRow("stops at the used count")
        << QJsonObject{{QStringLiteral("1"), entry(QStringLiteral("+8613812345678"), QStringLiteral("张三"))},
                       {QStringLiteral("2"), entry(QStringLiteral("13012345678"), QStringLiteral("Li"))},
                       {QStringLiteral("3"), entry(QStringLiteral("17012345678"), QStringLiteral("王五"))}}
        << QJsonObject() << false << false << 3
        << Rows{{QStringLiteral("1"), QStringLiteral("+8613812345678"), QStringLiteral("张三"), QStringLiteral("移动"), sim},
                {QStringLiteral("2"), QStringLiteral("13012345678"), QStringLiteral("Li"), QStringLiteral("联通"), sim},
                {QStringLiteral("3"), QStringLiteral("17012345678"), QStringLiteral("王五"), QStringLiteral("未知"), sim}};
    // The entry at 30 keeps the used count from being reached, so the other limit applies. After
    // the hits at 1 and 2, positions 3 to 13 are eleven empty places, and 13 is the last one asked
    // for. The entry at 30 is therefore not in the result.
    QTest::newRow("eleven empty places end it")
        << QJsonObject{{QStringLiteral("1"), entry(QStringLiteral("13812345678"), QStringLiteral("A"))},
                       {QStringLiteral("2"), entry(QStringLiteral("13912345678"), QStringLiteral("B"))},
                       {QStringLiteral("30"), entry(QStringLiteral("13712345678"), QStringLiteral("C"))}}
        << QJsonObject() << false << false << 13
        << Rows{{QStringLiteral("1"), QStringLiteral("13812345678"), QStringLiteral("A"), QStringLiteral("移动"), sim},
                {QStringLiteral("2"), QStringLiteral("13912345678"), QStringLiteral("B"), QStringLiteral("移动"), sim}};
    QTest::newRow("UCS2 names and numbers")
        << QJsonObject{{QStringLiteral("1"), entry(QStringLiteral("+8613812345678"), QStringLiteral("张三"))}}
        << QJsonObject{{QStringLiteral("hex_numbers"), true}} << true << false << 1
        << Rows{{QStringLiteral("1"), QStringLiteral("+8613812345678"), QStringLiteral("张三"), QStringLiteral("移动"), sim}};
    // The session is set to UCS2 but the phone sends names as UTF-8. With utf8First the name still
    // comes out right; the next row shows the same situation without that option.
    QTest::newRow("UTF-8 fallback on a UCS2 phone")
        << QJsonObject{{QStringLiteral("1"), entry(QStringLiteral("13812345678"), QStringLiteral("张三"))}}
        << QJsonObject{{QStringLiteral("utf8"), true}} << true << true << 1
        << Rows{{QStringLiteral("1"), QStringLiteral("13812345678"), QStringLiteral("张三"), QStringLiteral("移动"), sim}};
    // The three UTF-8 bytes of the character appear as three Latin-1 characters, followed by an
    // exclamation mark. The row pins this result, so a change in the order of decoding will show
    // up here.
    QTest::newRow("UTF-8 names without the fallback")
        << QJsonObject{{QStringLiteral("1"), entry(QStringLiteral("13812345678"), QStringLiteral("张"))}}
        << QJsonObject{{QStringLiteral("utf8"), true}} << true << false << 1
        << Rows{{QStringLiteral("1"), QStringLiteral("13812345678"), QString::fromLatin1("\xe5\xbc\xa0") + QLatin1Char('!'),
                 QStringLiteral("移动"), sim}};
}

void TestPhoneData::readPhoneBook()
{
    QFETCH(QJsonObject, entries);
    QFETCH(QJsonObject, options);
    QFETCH(bool, ucs2);
    QFETCH(bool, utf8First);
    QFETCH(int, lastRead);
    QFETCH(Rows, rows);

    QJsonObject books = options;
    // The options go beside the store, at the top level of the file, while the number of places
    // and the entries belong to the SM store alone.
    books.insert(QStringLiteral("SM"), QJsonObject{{QStringLiteral("total"), 250}, {QStringLiteral("entries"), entries}});
    startModem({QStringLiteral("--book"), writeJson(QStringLiteral("book.json"), books)});
    auto phone = session(ucs2, utf8First);
    if (ucs2)
        QVERIFY(AtSession(*m_port).isOKMobile("AT+CSCS=\"UCS2\"\r"));
    // The quotes are part of the argument, because the name is expected in the form the phone
    // wants in its command. failedRefillKeepsTheOldBook shows that a bare SM fails.
    QVERIFY(phone->readPhoneBook(QStringLiteral("\"SM\"")));
    QCOMPARE(book(), rows);
    const QStringList reads = commands(QStringLiteral("AT+CPBR="));
    QCOMPARE(reads.first(), QStringLiteral("AT+CPBR=?"));
    QCOMPARE(reads.last(), QStringLiteral("AT+CPBR=%1").arg(lastRead));
    // One range query comes first and then one read for each position from 1 to lastRead. For the
    // row with empty places that is 1 + 13 = 14 commands, so a skipped or repeated position would
    // be noticed.
    QCOMPARE(reads.size(), lastRead + 1);
}

void TestPhoneData::failedRefillKeepsTheOldBook()
{
    const QJsonObject books{{QStringLiteral("SM"), QJsonObject{{QStringLiteral("total"), 10},
                                                               {QStringLiteral("entries"), QJsonObject{
                                                                    {QStringLiteral("1"), QJsonArray{QStringLiteral("13812345678"), QStringLiteral("ok")}},
                                                                    {QStringLiteral("2"), QJsonArray{QStringLiteral("13912345678"), QStringLiteral("bad")}}}}}}};
    startModem({QStringLiteral("--book"), writeJson(QStringLiteral("book.json"), books)});
    // Puts in a row that can't come from the phone: place 7 isn't in the modem's book and the
    // device is 手机. If it is still there after the failed read, the old book was really kept.
    QVERIFY(PhoneBook::replaceRows(Database::connection(), {{7, QStringLiteral("13500000000"), QStringLiteral("旧")}}, QStringLiteral("手机")));
    // Only the second entry is refused, after the first one could already have been inserted. The
    // old rows must come back and the first new one must vanish, so the refill has to succeed or
    // fail as a whole.
    QVERIFY(Sql::exec(Database::connection(),
                      QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON S_MobilePB WHEN NEW.CustomName = 'bad' "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    auto phone = session();
    QVERIFY(!phone->readPhoneBook(QStringLiteral("\"SM\"")));
    QCOMPARE(book(), (Rows{{QStringLiteral("7"), QStringLiteral("13500000000"), QStringLiteral("旧"), QStringLiteral("移动"), QStringLiteral("手机")}}));
    // An unquoted store name is refused by the phone.
    QVERIFY(!phone->readPhoneBook(QStringLiteral("SM")));
}

void TestPhoneData::writeNum_data()
{
    QTest::addColumn<bool>("ucs2");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QStringList>("sent");

    // The name is sent as four hex digits a character, 5F20 for 张 and 4E09 for 三, while the digits
    // of the number stay plain. Type 129 goes with a number without a plus sign and 145 with an
    // international one, as the next row shows.
    QTest::newRow("UCS2 name") << true << QStringLiteral("edit") << QStringLiteral("13800138000") << QStringLiteral("张三") << true
                               << QStringList{QStringLiteral("AT+CPBW=3,\"13800138000\",129,\"5F204E09\"")};
    QTest::newRow("international number") << false << QStringLiteral("edit") << QStringLiteral("+8613800138000")
                                           << QStringLiteral("Li") << true
                                           << QStringList{QStringLiteral("AT+CPBW=3,\"+8613800138000\",145,\"Li\"")};
    // Name and number are passed in but must not be sent: AT+CPBW with a position and nothing else
    // clears that place, whereas any further field would write to it.
    QTest::newRow("delete sends the position alone") << false << QStringLiteral("delete") << QStringLiteral("13800138000")
                                                     << QStringLiteral("Li") << true << QStringList{QStringLiteral("AT+CPBW=3")};
    // The character that is refused here is the hyphen. The number is checked before anything is
    // sent, so the list of commands stays empty and the place on the phone is untouched.
    QTest::newRow("letters in the number") << false << QStringLiteral("edit") << QStringLiteral("138-0013") << QStringLiteral("Li")
                                           << false << QStringList();
    // Nothing after the digits may reach the command, a final line feed included.
    for (const char *tail : {"\n", "\r", " ", "\r\nAT+CPBW=1"})
        QTest::addRow("number ending %s", QByteArray(tail).toPercentEncoding().constData())
            << false << QStringLiteral("edit") << QStringLiteral("13800138000") + QLatin1String(tail) << QStringLiteral("Li")
            << false << QStringList();
    // In a plain name a quote would close the field early, so the name is refused. Under UCS2 it
    // travels as hex and is allowed, which phoneBookRoundTrip relies on.
    QTest::newRow("quote in the name") << false << QStringLiteral("edit") << QStringLiteral("138") << QStringLiteral("a\"b")
                                       << false << QStringList();
    // A CR would end the command early and make the rest a command of its own.
    QTest::newRow("CR LF in the name") << false << QStringLiteral("edit") << QStringLiteral("138")
                                       << QStringLiteral("Li\r\nAT+CPBW=1") << false << QStringList();
    // The hex form would hide this character from the command line, but it is refused all the
    // same, so the rule on control characters doesn't depend on the character set.
    QTest::newRow("control character in the name, UCS2") << true << QStringLiteral("edit") << QStringLiteral("138")
                                                         << QStringLiteral("Li\x01") << false << QStringList();
    // The one case where the refusal comes from the phone: the command is sent and answered with
    // an error. The empty lists above mean the opposite, that the session turned the entry down
    // itself.
    QTest::newRow("refused place") << false << QStringLiteral("edit") << QStringLiteral("138") << QStringLiteral("refuse") << false
                                   << QStringList{QStringLiteral("AT+CPBW=2,\"138\",129,\"refuse\"")};
}

void TestPhoneData::writeNum()
{
    QFETCH(bool, ucs2);
    QFETCH(QString, mode);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(bool, written);
    QFETCH(QStringList, sent);

    // The refuse list names the places the modem won't write to. Only place 2 is on it, and the
    // position chosen below is 2 for the row named refuse and 3 for all the others.
    const QJsonObject books{{QStringLiteral("SM"), QJsonObject{{QStringLiteral("total"), 10}, {QStringLiteral("entries"), QJsonObject()}}},
                            {QStringLiteral("refuse"), QJsonArray{2}}};
    startModem({QStringLiteral("--book"), writeJson(QStringLiteral("book.json"), books)});
    auto phone = session(ucs2);
    if (ucs2)
        QVERIFY(AtSession(*m_port).isOKMobile("AT+CSCS=\"UCS2\"\r"));
    const int position = name == QLatin1String("refuse") ? 2 : 3;
    QCOMPARE(phone->writeNum(position, name, number, QStringLiteral("SIM"), mode), written);
    QCOMPARE(commands(QStringLiteral("AT+CPBW")), sent);
}

void TestPhoneData::phoneBookRoundTrip_data()
{
    QTest::addColumn<bool>("ucs2");
    QTest::addColumn<QString>("name");
    // A comma also separates the fields of a phone book entry, so a reader that split the reply at
    // every comma would return only part of this name.
    QTest::newRow("comma") << false << QStringLiteral("Wang, Fang");
    QTest::newRow("comma, UCS2") << true << QStringLiteral("王, 芳");
    QTest::newRow("quotes and comma, UCS2") << true << QStringLiteral("say \"hi\", Li");
}

void TestPhoneData::phoneBookRoundTrip()
{
    QFETCH(bool, ucs2);
    QFETCH(QString, name);
    const QJsonObject books{{QStringLiteral("SM"), QJsonObject{{QStringLiteral("total"), 10}, {QStringLiteral("entries"), QJsonObject()}}}};
    startModem({QStringLiteral("--book"), writeJson(QStringLiteral("book.json"), books)});
    auto phone = session(ucs2);
    if (ucs2)
        QVERIFY(AtSession(*m_port).isOKMobile("AT+CSCS=\"UCS2\"\r"));
    // Writes to place 4 of an empty book and then reads the whole book back. Places 1 to 3 are
    // empty and have to be stepped over, and the name must survive both the building of the
    // command and the parsing of the reply.
    QVERIFY(phone->writeNum(4, name, QStringLiteral("13800138000"), QStringLiteral("SIM"), QStringLiteral("edit")));
    QVERIFY(phone->readPhoneBook(QStringLiteral("\"SM\"")));
    QCOMPARE(book(), (Rows{{QStringLiteral("4"), QStringLiteral("13800138000"), name, QStringLiteral("移动"), QStringLiteral("SIM卡")}}));
}

void TestPhoneData::phoneBookEntries_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ucs2");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted name with a comma") << QByteArray("+CPBR: 1,\"13800000000\",129,\"Wang, Fang\"\r\n\r\nOK\r\n") << false
                                              << QStringLiteral("13800000000") << QStringLiteral("Wang, Fang");
    QTest::newRow("unquoted name") << QByteArray("+CPBR: 1,\"13800000000\",129,Li\r\n\r\nOK\r\n") << false
                                   << QStringLiteral("13800000000") << QStringLiteral("Li");
    // 0056 could be read as the hex code of the letter V. Outside UCS2 it has to stay the number
    // it looks like, so hex digits are decoded only when the session works in UCS2.
    QTest::newRow("00xx number outside UCS2") << QByteArray("+CPBR: 2,\"0056\",129,\"Li\"\r\n\r\nOK\r\n") << false
                                              << QStringLiteral("0056") << QStringLiteral("Li");
    // Here the digits are decoded, four to a character: 0031 0030 gives 10 and 004C 0069 gives Li.
    QTest::newRow("hex number under UCS2") << QByteArray("+CPBR: 2,\"00310030\",129,\"004C0069\"\r\n\r\nOK\r\n") << true
                                           << QStringLiteral("10") << QStringLiteral("Li");
}

void TestPhoneData::phoneBookEntries()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ucs2);
    QFETCH(QString, number);
    QFETCH(QString, name);
    const auto entry = PhoneBook::parseEntry(reply, ucs2, false);
    // The entry is optional, so it is checked before the two comparisons look inside it.
    QVERIFY(entry);
    QCOMPARE(entry->number, number);
    QCOMPARE(entry->name, name);
}

// ---- through the hub

void TestPhoneData::downloadDuringRunIsRefused()
{
    startModem({QStringLiteral("--submits"), m_folder->file(QStringLiteral("submits.jsonl"))});
    // Two messages are queued so that the run still has work to do after the first has been sent.
    // With only one there would be no stretch in which the calls below could meet a busy line.
    for (const QString &number : {QStringLiteral("13800000001"), QStringLiteral("13800000002")}) {
        QVERIFY(Sql::insert(Database::connection(), QStringLiteral("Ready_sms"),
                            {{QStringLiteral("SmsInfo"), QStringLiteral("hi")}, {QStringLiteral("MobileNo"), number},
                             {QStringLiteral("CustomName"), QStringLiteral("客户")}, {QStringLiteral("MobileType"), QStringLiteral("移动")}}));
    }
    // Declared ahead of the hub so that it is destroyed after it, because the hub keeps a pointer
    // to its host. The cycle further down comes after the hub for the same reason: its transport
    // factory refers to the hub.
    Warnings user;
    DeviceHub hub;
    hub.setHost(&user);
    hub.setSettingsSource([] {
        DeviceSettings s;
        s.comPort = QStringLiteral("COM3");
        s.comRate = 115200;
        s.telPort = QStringLiteral("关闭");
        return s;
    });
    hub.openDevicePorts();
    SenderCycle cycle;
    OutboxPacing pacing;
    pacing.batch = QStringLiteral("0");
    pacing.pause = QStringLiteral("0");
    pacing.interval = QStringLiteral("1");
    cycle.setPacing(pacing);
    cycle.transports().registerTransport(SmsTransportRegistry::ordinaryType(),
                                       [&hub] { return GsmModemTransport::open(hub); });
    // The spy must exist before the run starts, or an early end of the run would go unrecorded.
    QSignalSpy ended(&cycle, &SenderCycle::runEnded);
    cycle.start();
    // Waits until the first message has reached the modem. From here until the second one is sent,
    // the run is certain to be under way, and the three calls below have to fall within that time.
    QTRY_COMPARE_WITH_TIMEOUT(modemSubmits(m_folder->file(QStringLiteral("submits.jsonl"))).size(), 1, Patience::ms(5000));

    int duplicates = -1;
    QCOMPARE(hub.downLoadSms(2, true, duplicates), 0);
    QVERIFY(!hub.readPhoneBook(QStringLiteral("\"SM\"")));
    QVERIFY(!hub.writeNum(1, QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("SIM"), QStringLiteral("delete")));
    // One warning for each refused call, all with the same text. The calls also return 0 or false,
    // so the caller can tell a refusal from success without reading the message.
    QCOMPARE(user.warnings, QStringList(3, DeviceHub::runBusyText()));

    // wait() counts only a signal that arrives after the call, so this also confirms that the run
    // hadn't ended while the three calls were being refused.
    QVERIFY(ended.wait(Patience::ms(60000)));
    QCOMPARE(modemSubmits(m_folder->file(QStringLiteral("submits.jsonl"))).size(), 2);
    // The refused calls must not have touched the line at all, as a stray command in the middle of
    // sending could mix its answer with that of a message. Both queued messages still went out.
    QCOMPARE(commands(QStringLiteral("AT+CMGL")), QStringList());
    QCOMPARE(commands(QStringLiteral("AT+CPB")), QStringList());
}

void TestPhoneData::recieveSmsSummary()
{
    // Two messages alike in all but their index, so the download reads 2, finds 1 duplicate and
    // stores one row. These are the numbers in the summary checked below.
    const QJsonArray sm{message(1, QStringLiteral("13800000001"), QStringLiteral("24/01/01,03:04:05+32"), QStringLiteral("a")),
                        message(2, QStringLiteral("13800000001"), QStringLiteral("24/01/01,03:04:05+32"), QStringLiteral("a"))};
    const QString sms = writeJson(QStringLiteral("sms.json"), {{QStringLiteral("mode"), 1},
                                                               {QStringLiteral("stores"), QJsonObject{{QStringLiteral("SM"), sm}}}});
    startModem({QStringLiteral("--sms"), sms});
    Warnings user;
    // Has to be set before recieveSms, which asks whether to delete the messages; the closing
    // summary depends on the answer.
    user.yes = true;
    DeviceHub hub;
    hub.setHost(&user);
    hub.setSettingsSource([] {
        DeviceSettings s;
        s.comPort = QStringLiteral("COM3");
        s.comRate = 115200;
        s.telPort = QStringLiteral("关闭");
        return s;
    });
    hub.openDevicePorts();
    // Attached after the ports are open, so lines logged while opening aren't recorded. The
    // summary is expected to be the last line of the download.
    QSignalSpy lines(&hub, &DeviceHub::logLine);
    hub.recieveSms();
    QCOMPARE(user.questions, QStringList{QStringLiteral("下载完成后删除SIM卡上的短信吗？")});
    QVERIFY(hub.ucs2Charset()); // the link switched the phone to UCS2; the listing came in hex
    QCOMPARE(lines.last().first().toString(), QStringLiteral("已下载短消息：2 条，重复：1条，已从SIM卡中删除。"));
    QCOMPARE(inbox().size(), 1);
    QCOMPARE(inbox().first().at(2), QStringLiteral("a"));
    // The texts are compared to the character, because they differ in small ways: the SIM form of
    // the empty result has a full stop and the phone form has none, and the space before 条 goes
    // when the messages were deleted. With no messages, the delete flag has no effect on the text.
    QCOMPARE(DeviceHub::smsSummary(0, 0, true, QStringLiteral("手机")), QStringLiteral("没有短消息"));
    QCOMPARE(DeviceHub::smsSummary(0, 0, true, QStringLiteral("SIM卡")), QStringLiteral("没有短消息。"));
    QCOMPARE(DeviceHub::smsSummary(3, 0, false, QStringLiteral("手机")), QStringLiteral("已下载短消息：3 条，未从手机中删除。"));
    QCOMPARE(DeviceHub::smsSummary(3, 0, true, QStringLiteral("手机")), QStringLiteral("已下载短消息：3条，已从手机中删除。"));
}

// Supplies main() and runs the slots of the class. The moc file has to be included after it
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestPhoneData)
#include "test_phone_data.moc"
