/*
 * Runs CardReader against a scripted reader at the far end of a pseudo terminal that stands in for
 * COM7. Tests steer that peer by appending orders to the file card-events, keep the card's
 * contents in card.json and read the requests it received from its log. A typical test prepares
 * card and customer, opens and arms the reader, lays the card, waits for swipeHandled and then
 * compares messages, card blocks, database rows and the requests sent. Folder, database, port,
 * peer and reader are built anew for each test and taken down in reverse. The tests of CardBlocks
 * need just the block texts.
 */
#include "devices/CardBlocks.h"
#include "devices/CardReader.h"

#include "common/Clock.h"
#include "customers/CustomerFilter.h"
#include "devices/ComPortMap.h"
#include "devices/DeviceHub.h"
#include "devices/TimingProfile.h"

#include "SchemaFixture.h"
#include "SerialPeers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The three texts go into a customer's AlarmContent and decide what a swipe does: with the first
// the card is read and charged, with the second read but not charged, with the third not read at
// all.
const QString autoMode = QStringLiteral("刷卡自动扣金额和次数");
const QString saleMode = QStringLiteral("销售时手动扣卡金额和次数");
const QString identityMode = QStringLiteral("会员卡仅用于身份识别");
const QString serialA = QStringLiteral("1A2B3C4D");
// A card block is 16 bytes, hence 32 hex digits; this is what a block that was not written looks
// like.
const QString zeros32(32, QLatin1Char('0'));
const QDateTime fixedNow(QDate(2026, 12, 12), QTime(10, 20, 30));
// Twelve digits of date and time, yyMMddHHmmss, then twenty zeros to fill the 32 digits. It has to
// match fixedNow: 2026-12-12 10:20:30 gives 261212102030.
const QString fixedStamp = QStringLiteral("261212102030") + QString(20, QLatin1Char('0'));
// How long a wait for the peer may take on a busy machine, and the reader's reply limit scaled
// to match (10 s).
constexpr int patienceMs = 30000;
constexpr double patientLimits = 10;

// The windows in front of the reader: messages kept, the editor and picker recorded.
class CardUser : public CardReaderHost
{
public:
    void warn(const QString &text) override { messages << text; }
    bool customerEditorOpen() override { return editorOpen; }
    void openCustomer(int customId) override
    {
        opened << customId;
        // One entry per opening, so the list stays in step with opened and shows what marker was
        // at each of them.
        markerAtOpen << marker;
    }
    void pickCustomers(const CustomerFilter &filter) override { picked << filter; }

    bool editorOpen = false;
    bool marker = false; // set by a test at a moment it wants the editor to come after
    QStringList messages;
    QList<int> opened;
    QList<bool> markerAtOpen;
    QList<CustomerFilter> picked;
};

// A balance block as the reader reads it back: upper case.
QString balance(qint64 cents, qint64 count)
{
    // An amount the block cannot hold, such as -50 cents, gives an empty text here and no error,
    // so callers must pass amounts that fit.
    return CardBlocks::formatBalance({cents, count}).value_or(QString()).toUpper();
}

// The expiry sits in digits 7 to 12 and has to be six digits long: 6 + 6 + 20 makes the 32 of a
// block. FFFFFF there stands for a card without expiry.
QString datesBlock(const QString &expiry)
{
    return QStringLiteral("241201") + expiry + QString(20, QLatin1Char('0'));
}

} // namespace

// The fixture members are rebuilt by init and released by cleanup around each test and each data
// row, so a row cannot inherit the card, the faults or the log of the one before.
class TestCardReader : public QObject
{
    Q_OBJECT
private slots:
    // Short pauses, but a reader on a busy machine may answer late: only the silent one is
    // waited out at the short scale.
    void initTestCase()
    {
        // Pauses run at a quarter of their length, while the limit for an answer gets its own,
        // much larger scale. The two must be set separately, or a slow machine would turn late
        // answers into timeouts.
        TimingProfile::setScale(0.25);
        TimingProfile::setLimitScale(patientLimits);
    }
    // Zero takes away the separate scale, and the reply limit follows that of the pauses again.
    void cleanupTestCase() { TimingProfile::setLimitScale(0); }
    void init();
    void cleanup();

    void balanceBlock_data();
    void balanceBlock();
    void unreadableBalance_data();
    void unreadableBalance();
    void moneyTexts();

    void openPort_data();
    void openPort();
    void replyStatus_data();
    void replyStatus();
    void failedReadsNameTheirStep_data();
    void failedReadsNameTheirStep();
    void writeThenReadBack();

    void swipeDeducts_data();
    void swipeDeducts();
    void swipeOfUnknownCard();
    void swipeWhileEditorOpen();
    void swipeOfSharedCard();
    void busyReaderIgnoresCard();
    void tornStampIsRepairedOnNextRead();
    void emptyBalanceIsRestoredFromBackup();
    void serialReplyIsNoSwipe();
    void cardDuringOperationWaitsForIt();
    void rechargeSavesSerialAndExpiry();
    void hubOpensAndReleasesReader();
    void lateAnswerWithinTheReplyLimit();
    void closingReadsTheStopAnswerItself();

private:
    // An order to the reader, taken before this returns.
    void sendEvent(const QString &line)
    {
        const QString taken = QStringLiteral("event: ") + line;
        // Counted before the order is written. Afterwards the peer might already have logged it,
        // and the wait would be for one entry too many.
        const qsizetype before = m_peer->log().count(taken);
        QVERIFY(appendEvent(line));
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->log().count(taken), before + 1, patienceMs);
    }
    // The order written, for the reader to take when it next looks.
    bool appendEvent(const QString &line)
    {
        // Appending keeps the earlier orders in the file, and the newline ends this one. Unlike
        // sendEvent this does not wait, so it can be called from a timer while another wait is
        // running.
        QFile out(m_folder->file(QStringLiteral("card-events")));
        return out.open(QIODevice::Append) && out.write(line.toUtf8() + "\n") > 0;
    }
    void putCard(const QString &serial, const QMap<int, QString> &blocks, const QJsonObject &keys = {})
    {
        // Replaces the whole card: blocks that are not listed are gone from the file and read as
        // zeros through cardBlock. Keys are given per sector, with the sector's number as the
        // name.
        QJsonObject stored;
        for (auto it = blocks.begin(); it != blocks.end(); ++it)
            stored.insert(QString::number(it.key()), it.value());
        QFile out(m_folder->file(QStringLiteral("card.json")));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(QJsonObject{{QStringLiteral("serial"), serial}, {QStringLiteral("blocks"), stored},
                                       {QStringLiteral("keys"), keys}}).toJson());
    }
    // Reads the card file itself, past the reader, to show what really reached the card. A block
    // missing from the file counts as zeros, but a file that cannot be opened gives an empty text,
    // which matches no block.
    QString cardBlock(int block) const
    {
        QFile in(m_folder->file(QStringLiteral("card.json")));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QString text = QJsonDocument::fromJson(in.readAll()).object().value(QStringLiteral("blocks")).toObject()
                                 .value(QString::number(block)).toString();
        return text.isEmpty() ? zeros32 : text;
    }
    // The card's serial is kept in MyField12; realDef1 and intDef hold the money and the uses
    // taken per swipe. Returns the new customer's id.
    int addCustomer(const QString &serial, const QString &mode, double money, int count, double perMoney, int perCount)
    {
        const SqlResult added = Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"),
                                            {{QStringLiteral("CustomName"), QStringLiteral("会员")},
                                             {QStringLiteral("MyField12"), serial},
                                             {QStringLiteral("AlarmContent"), mode},
                                             {QStringLiteral("RemainMoney"), money},
                                             {QStringLiteral("RemainCount"), count},
                                             {QStringLiteral("realDef1"), perMoney},
                                             {QStringLiteral("intDef"), perCount}});
        return added.lastInsertId.toInt();
    }
    QList<QSqlRecord> moneyLog() const
    {
        // Sorted by id, so index 0 is the oldest entry.
        return Sql::rows(Database::connection(), QStringLiteral("SELECT * FROM S_MoneyLog ORDER BY MoneyLogId"));
    }
    // The reader opened on COM7, as the hub opens it, and armed: a card laid before the reader
    // took the arming would never be reported.
    bool openReader()
    {
        // The command that arms the reader, 021326, goes out while the port is opened, so one
        // occurrence in the log is enough here.
        m_reader->openCardPort(QStringLiteral("COM7"));
        return m_reader->isCardReaderReady() && waitArmed(1);
    }
    // The reader has taken the arming command as often as this.
    bool waitArmed(int times)
    {
        // Counts over the whole log since the peer started: opening makes one, and each finished
        // swipe that arms the reader again adds another.
        return QTest::qWaitFor([&] { return peerLog().count(QStringLiteral("021326")) >= times; }, patienceMs);
    }
    // A card window's hold: no swipes, detection stopped.
    void holdReader()
    {
        // Busy is set before the stop is sent, so a card reported in between is not handled as a
        // swipe.
        m_reader->setCardBusy(1);
        QString error;
        QVERIFY(m_reader->sendCardCommand(QStringLiteral("0115"), 2, error));
    }
    // The requests the reader received, as hex.
    QStringList peerLog() const
    {
        // The log mixes requests with the orders taken and the card-present packets sent; those
        // two kinds are left out. In a request the first byte counts the bytes after it: 021326 is
        // two bytes, 13 and 26.
        QStringList out;
        for (const QString &line : m_peer->log()) {
            if (!line.startsWith(QLatin1String("event: ")) && !line.startsWith(QLatin1String("present ")))
                out << line;
        }
        return out;
    }

    // Declared in the order they are built, since the port, the peer's files and the database all
    // depend on the folder.
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<PtyPair> m_com7;
    std::unique_ptr<SerialPeer> m_peer;
    std::unique_ptr<CardReader> m_reader;
    // Not a pointer like the others: init assigns a fresh value to the same object, whose address
    // is handed to each new reader.
    CardUser m_user;
};

void TestCardReader::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    // The database comes up inside the temporary folder; the two tables are then emptied because
    // tests count their rows.
    QVERIFY(startDataModule(*m_folder));
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_CustomInfo")));
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_MoneyLog")));
    m_com7 = std::make_unique<PtyPair>(m_folder->path(), 7);
    QTRY_VERIFY_WITH_TIMEOUT(m_com7->ready(), patienceMs);
    ComPortMap::setDevicePath(7, m_com7->path());
    // COM8 is mapped to a path that does not exist, which gives openPort a port that fails to
    // open.
    ComPortMap::setDevicePath(8, m_folder->file(QStringLiteral("no-such-port")));
    // The card file is written before the peer starts, since its path is handed over on the peer's
    // command line. A blank card is the default; tests that need more call putCard again.
    putCard(serialA, {});
    m_peer = std::make_unique<SerialPeer>(QStringLiteral("fake_card_reader.py"), m_com7->peerPath(),
                                          QStringList{QStringLiteral("--events"), m_folder->file(QStringLiteral("card-events")),
                                                      QStringLiteral("--card"), m_folder->file(QStringLiteral("card.json"))},
                                          m_folder->file(QStringLiteral("card.log")));
    // Opening the port before the peer is ready would send the first requests to nobody.
    QTRY_VERIFY_WITH_TIMEOUT(m_peer->ready(), patienceMs);
    m_user = CardUser();
    m_reader = std::make_unique<CardReader>();
    m_reader->setHost(&m_user);
    Clock::setFixed(fixedNow);
}

void TestCardReader::cleanup()
{
    Clock::reset();
    // The reader goes first, while the peer can still answer the stop it sends on closing; the
    // other way round it would wait for that answer in vain. The database is closed before the
    // folder under it disappears.
    m_reader.reset();
    m_peer.reset();
    m_com7.reset();
    Database::closeAll();
    m_folder.reset();
}

// Balance block -----------------------------------------------------------------------------------

void TestCardReader::balanceBlock_data()
{
    // A block is 8 hex digits of whole yuan as a signed 32-bit value, 2 decimal digits of cents, 8
    // hex digits of count and 14 zeros. So 1229 cents become 0000000C, 29 and 00000000, and -150
    // cents with 3 uses become FFFFFFFF, 50 and 00000003.
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("block"); // empty: refused

    const QString tail(14, QLatin1Char('0'));
    QTest::newRow("12.29") << qint64(1229) << qint64(0) << QStringLiteral("0000000C2900000000")+ tail;
    // Both amounts are turned into cents before subtracting: 230 - 30 is exactly 200. As doubles
    // 2.30 - 0.30 falls just short of 2.
    QTest::newRow("2.30 - 0.30") << CardBlocks::centsOf(2.30) - CardBlocks::centsOf(0.30) << qint64(7)
                                 << QStringLiteral("000000020000000007")+ tail;
    QTest::newRow("zero") << qint64(0) << qint64(0) << QStringLiteral("000000000000000000")+ tail;
    QTest::newRow("-1.50") << qint64(-150) << qint64(3) << QStringLiteral("FFFFFFFF5000000003")+ tail;
    // The sign lives in the yuan part alone. With 0 yuan there is nothing to carry it, and -0.50
    // would read back as 0.50, so such amounts are refused.
    QTest::newRow("-0.50 has no sign") << qint64(-50) << qint64(0) << "";
    QTest::newRow("-0.01 has no sign") << qint64(-1) << qint64(0) << "";
    // The yuan part ends at 2147483647 and the cents add up to 99, which makes 214748364799 the
    // last amount that fits; one cent more needs another yuan. Below zero the limit is
    // -2147483648.99 in the same way.
    QTest::newRow("largest") << qint64(214748364799) << qint64(0) << QStringLiteral("7FFFFFFF9900000000")+ tail;
    QTest::newRow("beyond largest") << qint64(214748364800) << qint64(0) << "";
    QTest::newRow("smallest") << qint64(-214748364899) << qint64(0) << QStringLiteral("800000009900000000")+ tail;
    QTest::newRow("below smallest") << qint64(-214748364900) << qint64(0) << "";
    QTest::newRow("count -1") << qint64(100) << qint64(-1) << QStringLiteral("0000000100FFFFFFFF")+ tail;
    // 2147483648 is one more than a signed 32-bit count can hold.
    QTest::newRow("count too large") << qint64(100) << qint64(2147483648) << "";
}

void TestCardReader::balanceBlock()
{
    QFETCH(qint64, cents);
    QFETCH(qint64, count);
    QFETCH(QString, block);
    QString error;
    const std::optional<QString> written = CardBlocks::formatBalance({cents, count}, &error);
    // A refusal has to show in two ways, as a missing value and as an error text.
    if (block.isEmpty()) {
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY(written);
    // Hex digits as the reader gives them back: upper case.
    QCOMPARE(written->toUpper(), block);
    // Letters in the hex digits may come in either case, and both have to read back to the same
    // amount and count.
    for (const QString &text : {*written, written->toUpper()}) {
        const std::optional<CardBlocks::Balance> read = CardBlocks::readBalance(text, &error);
        QVERIFY(read);
        QCOMPARE(read->cents, cents);
        QCOMPARE(read->count, count);
    }
}

void TestCardReader::unreadableBalance_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("error");
    // G is no hex digit. In the next row 2A would be fine as hex, but the cents are decimal
    // digits, so it is refused as well.
    QTest::newRow("yuan") << QStringLiteral("0000G00C2900000000")+ QString(14, QLatin1Char('0')) << "无效的金额";
    QTest::newRow("cents") << QStringLiteral("0000000C2A00000000")+ QString(14, QLatin1Char('0')) << "无效的金额";
    QTest::newRow("count") << QStringLiteral("0000000C29000X0000")+ QString(14, QLatin1Char('0')) << "无效的次数";
    // Ten digits hold the complete money part and no count. The error names the count, so the
    // money has already been accepted by then.
    QTest::newRow("short") << "0000000C29" << "无效的次数";
}

void TestCardReader::unreadableBalance()
{
    QFETCH(QString, block);
    QFETCH(QString, error);
    QString got;
    QVERIFY(!CardBlocks::readBalance(block, &got));
    QCOMPARE(got, error);
}

// Two styles of money text are pinned down: centsText drops trailing zeros, so 200 is "2" and -150
// is "-1.5", while moneyText reads a block and keeps both decimals.
void TestCardReader::moneyTexts()
{
    QCOMPARE(CardBlocks::centsText(200), QStringLiteral("2"));
    QCOMPARE(CardBlocks::centsText(1229), QStringLiteral("12.29"));
    QCOMPARE(CardBlocks::centsText(-150), QStringLiteral("-1.5"));
    QCOMPARE(CardBlocks::centsText(30), QStringLiteral("0.3"));
    QCOMPARE(CardBlocks::centsOf(1.005), qint64(101)); // written as 1.005, not its binary neighbour
    QCOMPARE(CardBlocks::moneyText(balance(-150, 0)), QStringLiteral("-1.50"));
    QCOMPARE(CardBlocks::stampOf(fixedNow), fixedStamp);
    // Expiry has three outcomes: FFFFFF gives no value at all, 261231 gives a date, and 261340
    // with its month 13 gives a value holding an invalid date. Callers have to tell the first from
    // the last, as one means no expiry and the other a bad entry.
    QVERIFY(!CardBlocks::expiryOf(datesBlock(QStringLiteral("FFFFFF"))));
    QCOMPARE(CardBlocks::expiryOf(datesBlock(QStringLiteral("261231"))), QDate(2026, 12, 31));
    QVERIFY(!CardBlocks::expiryOf(datesBlock(QStringLiteral("261340")))->isValid());
}

// Port and packets --------------------------------------------------------------------------------

void TestCardReader::openPort_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("report");
    const QString openError = QStringLiteral("打开出错！请检查该端口是否存在或者正在被别的程序占用。");
    // A closed or empty setting shows up in the report but not in the status. USB1, which is no
    // COM name, is passed over without a word in either.
    QTest::newRow("closed") << "关闭" << false << "" << "\r\n会员卡端口没有设置。";
    QTest::newRow("empty") << "" << false << "" << "\r\n会员卡端口没有设置。";
    QTest::newRow("no COM name") << "USB1" << false << "" << "";
    // The setting is written in lower case and the messages in upper case, so the name is
    // normalised before it is used.
    QTest::newRow("missing port") << "com8" << false << QStringLiteral(" 会员卡端口COM8")+ openError << QStringLiteral("\r\n会员卡端口COM8")+ openError;
    QTest::newRow("reader") << "COM7" << true << " 会员卡端口:COM7" << "\r\n会员卡端口:COM7";
}

void TestCardReader::openPort()
{
    QFETCH(QString, setting);
    QFETCH(bool, ready);
    QFETCH(QString, status);
    QFETCH(QString, report);
    m_reader->openCardPort(setting);
    QCOMPARE(m_reader->isCardReaderReady(), ready);
    QCOMPARE(m_reader->portStatus(), status);
    QCOMPARE(m_reader->portReport(), report);
    QCOMPARE(m_reader->isPortOpen(), ready);
    // Opening sends exactly two requests, the second of them arming the reader. The peer logs them
    // a little later, hence the wait; a port that did not open must have sent nothing.
    if (ready)
        QTRY_COMPARE_WITH_TIMEOUT(peerLog(), (QStringList{QStringLiteral("020B16"), QStringLiteral("021326")}), patienceMs);
    else
        QCOMPARE(peerLog(), QStringList());
}

void TestCardReader::replyStatus_data()
{
    // The column minimum is the shortest reply, in bytes, that the command accepts: 2 for a plain
    // acknowledgement, 7 for a serial and 18 for a block, which is its 16 bytes and two more.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    const QString serial = QStringLiteral("03122600");
    const QString readBlock = QStringLiteral("06202660082121"); // unauthenticated, but "short" answers first
    QTest::newRow("serial") << QStringList{QStringLiteral("lay")} << serial << 7 << true << "";
    QTest::newRow("no card") << QStringList{} << serial << 7 << false << "没有卡。";
    QTest::newRow("silence") << QStringList{QStringLiteral("lay"), QStringLiteral("fault silent")} << serial << 7 << false << "超时";
    QTest::newRow("short error reply") << QStringList{QStringLiteral("lay"), QStringLiteral("fault short")} << serial << 7 << false << "异常出错。";
    QTest::newRow("short reply to a read") << QStringList{QStringLiteral("lay"), QStringLiteral("fault short")} << readBlock << 18 << false << "异常出错。";
    QTest::newRow("card type") << QStringList{QStringLiteral("lay"), QStringLiteral("fault status 2")} << serial << 7 << false << "卡类型错误。";
    QTest::newRow("invalid command") << QStringList{} << QStringLiteral("0177") << 2 << false << "无效命令。";
    // A status without a text of its own fails with an empty error, so success has to be read from
    // the returned value and not from the text.
    QTest::newRow("unknown status") << QStringList{QStringLiteral("fault status 7")} << QStringLiteral("020B09") << 2 << false << "";
    QTest::newRow("unknown status, short") << QStringList{QStringLiteral("lay"), QStringLiteral("fault status 7")} << serial << 7 << false << "";
    QTest::newRow("flood") << QStringList{QStringLiteral("fault flood")} << QStringLiteral("020B09") << 2 << false << "异常出错。";
}

void TestCardReader::replyStatus()
{
    QFETCH(QStringList, events);
    QFETCH(QString, command);
    QFETCH(int, minimum);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QVERIFY(openReader());
    // Held first, so laying the card in the loop below starts no swipe between the commands.
    holdReader();
    for (const QString &event : events)
        sendEvent(event);
    QString got;
    // The silent peer does not answer at all, so its limit is waited out in full; the short scale
    // keeps that brief.
    if (events.contains(QStringLiteral("fault silent")))
        TimingProfile::setLimitScale(0);
    const bool answered = m_reader->sendCardCommand(command, minimum, got);
    // Set back before the comparisons, because a failing one leaves the function at once and the
    // next rows would run with the short limit.
    TimingProfile::setLimitScale(patientLimits);
    QCOMPARE(answered, ok);
    QCOMPARE(got, error);
    // Whatever came before, the reader answers the next command normally.
    sendEvent(QStringLiteral("fault none"));
    // The command is sent again until it succeeds, as remains of the earlier reply may still be
    // coming in. The variable got may still hold the old error, so the empty text below shows that
    // success clears it.
    QTRY_VERIFY_WITH_TIMEOUT(m_reader->sendCardCommand(QStringLiteral("020B02"), 2, got), patienceMs);
    QCOMPARE(got, QString());
}

void TestCardReader::failedReadsNameTheirStep_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("sector8Key");
    QTest::addColumn<QString>("error");
    // The end of the text tells where the read stopped. A sector is given in hex: the dates in
    // block 45 lie in sector 45 / 4 = 11, hence 0B, and the balance in block 32 lies in sector 8.
    // A failed block read gives the block in decimal, as in 513:45.
    QTest::newRow("no card") << QStringList{} << "" << "没有卡。 Error Code :06512:0B";
    QTest::newRow("wrong key of sector 8") << QStringList{QStringLiteral("lay")} << "FFFFFFFFFFFF" << "异常出错。 Error Code :06512:08";
    QTest::newRow("short reply to the dates") << QStringList{QStringLiteral("lay"), QStringLiteral("fault short")} << "" << "异常出错。513:45";
}

void TestCardReader::failedReadsNameTheirStep()
{
    QFETCH(QStringList, events);
    QFETCH(QString, sector8Key);
    QFETCH(QString, error);
    QJsonObject keys;
    if (!sector8Key.isEmpty())
        keys.insert(QStringLiteral("8"), sector8Key);
    putCard(serialA, {{32, balance(100, 1)}, {36, balance(100, 1)}}, keys);
    QVERIFY(openReader());
    holdReader();
    for (const QString &event : events)
        sendEvent(event);
    QString dates, stamp, block, got;
    // The error comes back through the argument, and the host must not be bothered with a message:
    // that is left to the caller.
    QVERIFY(!m_reader->readCard(dates, stamp, block, got));
    QCOMPARE(got, error);
    QVERIFY(m_user.messages.isEmpty());
}

void TestCardReader::writeThenReadBack()
{
    QVERIFY(openReader());
    holdReader();
    sendEvent(QStringLiteral("lay"));
    QString dates, stamp, block, error;
    QVERIFY(m_reader->readCard(dates, stamp, block, error));
    // The card laid here is the blank one from init, so the first read succeeds with a balance
    // block of zeros.
    QCOMPARE(block, zeros32);
    const QString written = balance(1229, 5);
    // One call fills four blocks: dates in 45, balance in 32, stamp in 33 and the backup of the
    // balance in 36.
    QVERIFY(m_reader->writeCard(datesBlock(QStringLiteral("271231")), written, fixedStamp, true, error));
    QCOMPARE(cardBlock(45), datesBlock(QStringLiteral("271231")));
    QCOMPARE(cardBlock(32), written);
    QCOMPARE(cardBlock(36), written);
    QCOMPARE(cardBlock(33), fixedStamp);
    QVERIFY(m_reader->readCard(dates, stamp, block, error));
    QCOMPARE(dates, datesBlock(QStringLiteral("271231")));
    QCOMPARE(stamp, fixedStamp);
    QCOMPARE(block, written);
    QString serial;
    QVERIFY(m_reader->readCardSerial(serial, error));
    QCOMPARE(serial, serialA);
    // The order on the wire: dates, balance, stamp, then the backup.
    const QStringList log = peerLog();
    const QString prefix = QStringLiteral("16212660");
    QStringList writes;
    for (const QString &line : log) {
        // The three bytes behind the prefix are the sector and the block given twice: 0B2D2D is
        // sector 11, block 45, and 092424 is sector 9, block 36.
        if (line.startsWith(prefix))
            writes << line.mid(prefix.size(), 6);
    }
    // The backup has to come last. If a write fails on the way, the old balance is still in block
    // 36, and the next read can see that the two differ.
    QCOMPARE(writes, (QStringList{QStringLiteral("0B2D2D"), QStringLiteral("082020"), QStringLiteral("082121"), QStringLiteral("092424")}));
}

// Swipes ------------------------------------------------------------------------------------------

void TestCardReader::swipeDeducts_data()
{
    // The column read tells whether the card's blocks are read at all, written whether card and
    // database change. In rows that are not written, newCents and newCount repeat the card's old
    // values.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("dbMoney");
    QTest::addColumn<int>("dbCount");
    QTest::addColumn<qint64>("cardCents");
    QTest::addColumn<int>("cardCount");
    QTest::addColumn<double>("perMoney");
    QTest::addColumn<int>("perCount");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("written");
    QTest::addColumn<qint64>("newCents");
    QTest::addColumn<int>("newCount");
    QTest::addColumn<QStringList>("messages");

    // 1229 - 30 leaves 1199 cents and 5 - 1 leaves 4 uses. The money line ends in a line break
    // even when no count line follows, as the next row shows.
    QTest::newRow("money and count") << autoMode << 12.29 << 5 << qint64(1229) << 5 << 0.30 << 1 << "271231" << true
                                     << true << qint64(1199) << 4
                                     << QStringList{QStringLiteral("扣款：0.3，余额：11.99\r\n扣次数：1，余次数：4")};
    QTest::newRow("2.30 - 0.30") << autoMode << 2.30 << 0 << qint64(230) << 0 << 0.30 << 0 << "271231" << true << true
                                 << qint64(200) << 0 << QStringList{QStringLiteral("扣款：0.3，余额：2\r\n")};
    // With no money to take per swipe the negative balance is no obstacle, and just the count goes
    // down.
    QTest::newRow("count of a negative balance") << autoMode << -1.50 << 3 << qint64(-150) << 3 << 0.0 << 1 << "271231"
                                                 << true << true << qint64(-150) << 2
                                                 << QStringList{QStringLiteral("扣次数：1，余次数：2")};
    // The card is still written and the swipe logged, with unchanged values and no message.
    QTest::newRow("nothing per swipe") << autoMode << 2.30 << 3 << qint64(230) << 3 << 0.0 << 0 << "271231" << true
                                       << true << qint64(230) << 3 << QStringList{};
    // Taking the last cent is allowed: 230 - 230 = 0. The row below asks for 231 and is refused.
    QTest::newRow("all the money") << autoMode << 2.30 << 0 << qint64(230) << 0 << 2.30 << 0 << "271231" << true << true
                                   << qint64(0) << 0 << QStringList{QStringLiteral("扣款：2.3，余额：0\r\n")};
    QTest::newRow("too little money") << autoMode << 2.30 << 3 << qint64(230) << 3 << 2.31 << 1 << "271231" << true
                                      << false << qint64(230) << 3 << QStringList{QStringLiteral("卡余额不够，无法扣款！")};
    // The money would suffice, but 1 use is less than 2. The refusal covers both parts, so the
    // 0.30 stays on the card as well.
    QTest::newRow("too few uses") << autoMode << 2.30 << 1 << qint64(230) << 1 << 0.30 << 2 << "271231" << true << false
                                  << qint64(230) << 1 << QStringList{QStringLiteral("卡余次数不够，无法扣次数！")};
    QTest::newRow("database differs")
        << autoMode << 2.31 << 4 << qint64(230) << 5 << 0.30 << 1 << "271231" << true << false << qint64(230) << 5
        << QStringList{QStringLiteral("数据库中的数据与卡的数据不一致，请核对！\r\n\r\n数据库中的目前金额：2.31，卡中金额：2.30\r\n\r\n"
                       "数据库中的目前次数：4，卡中次数：5\r\n\r\n")};
    // The fixed clock says 2026-12-12. A card that ran out on the 11th is refused, and in the next
    // row one expiring on the 12th is still good for that day.
    QTest::newRow("expired yesterday") << autoMode << 2.30 << 3 << qint64(230) << 3 << 0.30 << 1 << "261211" << true
                                       << false << qint64(230) << 3 << QStringList{QStringLiteral("卡已过期！")};
    QTest::newRow("expires today") << autoMode << 2.30 << 3 << qint64(230) << 3 << 0.30 << 1 << "261212" << true << true
                                   << qint64(200) << 2 << QStringList{QStringLiteral("扣款：0.3，余额：2\r\n扣次数：1，余次数：2")};
    QTest::newRow("never expires") << autoMode << 2.30 << 3 << qint64(230) << 3 << 0.30 << 1 << "FFFFFF" << true << true
                                   << qint64(200) << 2 << QStringList{QStringLiteral("扣款：0.3，余额：2\r\n扣次数：1，余次数：2")};
    QTest::newRow("deducted at sale") << saleMode << 2.30 << 3 << qint64(230) << 3 << 0.30 << 1 << "271231" << true
                                      << false << qint64(230) << 3 << QStringList{};
    // Card and database disagree here, 9.99 against 2.30, and no complaint may come, because the
    // card's balance is not read in this mode.
    QTest::newRow("identity only") << identityMode << 2.30 << 3 << qint64(999) << 9 << 0.30 << 1 << "271231" << false
                                   << false << qint64(999) << 9 << QStringList{};
}

void TestCardReader::swipeDeducts()
{
    QFETCH(QString, mode);
    QFETCH(double, dbMoney);
    QFETCH(int, dbCount);
    QFETCH(qint64, cardCents);
    QFETCH(int, cardCount);
    QFETCH(double, perMoney);
    QFETCH(int, perCount);
    QFETCH(QString, expiry);
    QFETCH(bool, read);
    QFETCH(bool, written);
    QFETCH(qint64, newCents);
    QFETCH(int, newCount);
    QFETCH(QStringList, messages);

    const QString oldStamp = QStringLiteral("240101080000") + QString(20, QLatin1Char('0'));
    const QString oldBalance = balance(cardCents, cardCount);
    // Blocks 32 and 36 have to be equal: a difference would make the read repair the backup and
    // ask for another swipe in place of deducting.
    putCard(serialA, {{45, datesBlock(expiry)}, {32, oldBalance}, {36, oldBalance}, {33, oldStamp}});
    const int id = addCustomer(serialA, mode, dbMoney, dbCount, perMoney, perCount);
    // A second customer who could be charged, but with another serial: this one must be neither
    // opened nor logged.
    addCustomer(QStringLiteral("99999999"), autoMode, 1, 1, 1, 1);
    QVERIFY(openReader());
    // The spy is in place before the card is laid, so the swipe cannot finish unseen.
    QSignalSpy handled(m_reader.get(), &CardReader::swipeHandled);
    sendEvent(QStringLiteral("lay"));
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 1, patienceMs);
    QCOMPARE(handled.first().first().toString(), serialA);

    QVERIFY2(m_user.messages == messages, qPrintable(m_user.messages.join(QStringLiteral(" | "))));
    // The customer is opened in every row, also when the deduction is refused.
    QCOMPARE(m_user.opened, QList<int>{id});
    QCOMPARE(cardBlock(32), balance(newCents, newCount));
    QCOMPARE(cardBlock(36), cardBlock(32));
    QCOMPARE(cardBlock(33), written ? fixedStamp : oldStamp);
    QCOMPARE(cardBlock(45), datesBlock(expiry));

    const QSqlRecord row = Sql::record(Database::connection(),
                                       QStringLiteral("SELECT RemainMoney, RemainCount FROM S_CustomInfo WHERE CustomId = ?"),
                                       {id}).value();
    // Compared in whole cents, since the column comes back as a double.
    QCOMPARE(CardBlocks::centsOf(row.value(0).toDouble()), written ? newCents : CardBlocks::centsOf(dbMoney));
    QCOMPARE(row.value(1).toInt(), written ? newCount : dbCount);
    const QList<QSqlRecord> log = moneyLog();
    // One log entry per deduction and none for a refused swipe.
    QCOMPARE(log.size(), written ? 1 : 0);
    if (written) {
        // Flag 3 marks a deduction by swipe; recharge and card deduction use 2 and 4, as
        // rechargeSavesSerialAndExpiry shows.
        QCOMPARE(log[0].value(QStringLiteral("LogFlag")).toInt(), 3);
        QCOMPARE(log[0].value(QStringLiteral("CustomID")).toInt(), id);
        QCOMPARE(CardBlocks::centsOf(log[0].value(QStringLiteral("OldMoney")).toDouble()), cardCents);
        QCOMPARE(CardBlocks::centsOf(log[0].value(QStringLiteral("NewMoney")).toDouble()), newCents);
        QCOMPARE(log[0].value(QStringLiteral("OldCounter")).toInt(), cardCount);
        QCOMPARE(log[0].value(QStringLiteral("NewCounter")).toInt(), newCount);
        QCOMPARE(DbValue::toDateTime(log[0].value(QStringLiteral("LogTime"))), fixedNow);
    }

    const QStringList wire = peerLog();
    QCOMPARE(wire.contains(QStringLiteral("0906600BA1B2C3D4E5F6")), read);
    // A found card gives this request once, and a card that was written gives it a second time.
    QCOMPARE(wire.count(QStringLiteral("020B09")), written ? 2 : 1);
    // Re-armed for the next card.
    QTRY_COMPARE_WITH_TIMEOUT(peerLog().mid(peerLog().size() - 2), (QStringList{QStringLiteral("0101"), QStringLiteral("021326")}), patienceMs);
}

void TestCardReader::swipeOfUnknownCard()
{
    addCustomer(QStringLiteral("99999999"), autoMode, 1, 1, 1, 1);
    QVERIFY(openReader());
    QSignalSpy handled(m_reader.get(), &CardReader::swipeHandled);
    sendEvent(QStringLiteral("lay"));
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 1, patienceMs);
    QCOMPARE(m_user.messages, QStringList{QStringLiteral("数据库中不存在该卡！")});
    QVERIFY(m_user.opened.isEmpty());
    // The first two requests belong to the opening and are skipped. A refused card gives 020B02
    // three times, then 0101 and the arming command, so the reader is ready again. No read request
    // may appear in between.
    QTRY_COMPARE_WITH_TIMEOUT(peerLog().mid(2), (QStringList{QStringLiteral("020B02"), QStringLiteral("020B02"), QStringLiteral("020B02"), QStringLiteral("0101"), QStringLiteral("021326")}), patienceMs);
}

void TestCardReader::swipeWhileEditorOpen()
{
    addCustomer(serialA, autoMode, 0, 0, 0, 0);
    // The customer exists and could be charged, so the open editor is the only reason for the
    // refusal.
    m_user.editorOpen = true;
    QVERIFY(openReader());
    QSignalSpy handled(m_reader.get(), &CardReader::swipeHandled);
    sendEvent(QStringLiteral("lay"));
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 1, patienceMs);
    QCOMPARE(m_user.messages, QStringList{QStringLiteral("请先关闭客户详细资料窗口！")});
    QVERIFY(m_user.opened.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(peerLog().mid(2), (QStringList{QStringLiteral("020B02"), QStringLiteral("020B02"), QStringLiteral("020B02"), QStringLiteral("0101"), QStringLiteral("021326")}), patienceMs);
}

void TestCardReader::swipeOfSharedCard()
{
    addCustomer(serialA, autoMode, 0, 0, 0, 0);
    addCustomer(serialA, identityMode, 0, 0, 0, 0);
    // This serial would turn a statement put together from text into one that matches each row.
    // The picker's list below must hold the two real holders of the card and not this third
    // customer.
    addCustomer(QStringLiteral("' OR '1'='1"), identityMode, 0, 0, 0, 0);
    QVERIFY(openReader());
    QSignalSpy handled(m_reader.get(), &CardReader::swipeHandled);
    sendEvent(QStringLiteral("lay"));
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 1, patienceMs);
    QCOMPARE(m_user.picked, QList<CustomerFilter>{CustomerFilter::cardSerial(serialA)});
    QVERIFY(m_user.opened.isEmpty());
    QVERIFY(m_user.messages.isEmpty());
    // The customer is still to be chosen, so the card is neither read nor charged; the reader is
    // armed again at once.
    QTRY_COMPARE_WITH_TIMEOUT(peerLog().mid(2), (QStringList{QStringLiteral("020B09"), QStringLiteral("0101"), QStringLiteral("021326")}), patienceMs);
    // The picker's list is the lookup's: both holders of the card.
    const CustomerFilter filter = m_user.picked.first();
    QCOMPARE(Sql::rows(Database::connection(), filter.batchStatement(), filter.args()).size(), 2);
}

void TestCardReader::busyReaderIgnoresCard()
{
    addCustomer(serialA, identityMode, 0, 0, 0, 0);
    QVERIFY(openReader());
    m_reader->setCardBusy(1);
    QSignalSpy present(m_reader.get(), &CardReader::cardPresent);
    QSignalSpy handled(m_reader.get(), &CardReader::swipeHandled);
    sendEvent(QStringLiteral("lay"));
    QTRY_COMPARE_WITH_TIMEOUT(present.size(), 1, patienceMs);
    // A swipe handled through the event queue would need another turn to show up; these calls give
    // it the chance before the zero is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(handled.size(), 0);
    QVERIFY(m_user.opened.isEmpty());
    QVERIFY(m_user.messages.isEmpty());
    // Not re-armed: the card window that holds the reader decides when.
    m_reader->setCardBusy(0);
    QString error;
    // Also a marker in the log: once it is answered, the peer has seen all requests sent before
    // it, so an arming command would have to stand in front of it.
    QVERIFY(m_reader->sendCardCommand(QStringLiteral("020B01"), 2, error));
    QCOMPARE(peerLog(), (QStringList{QStringLiteral("020B16"), QStringLiteral("021326"), QStringLiteral("020B01")}));
}

void TestCardReader::tornStampIsRepairedOnNextRead()
{
    const QString old = balance(1229, 5);
    putCard(serialA, {{45, datesBlock(QStringLiteral("FFFFFF"))}, {32, old}, {36, old}});
    const int id = addCustomer(serialA, autoMode, 12.29, 5, 1.0, 0);
    QVERIFY(openReader());
    QSignalSpy handled(m_reader.get(), &CardReader::swipeHandled);
    // Makes the write of the stamp fail, the step between the balance and its backup.
    sendEvent(QStringLiteral("fault stamp"));
    sendEvent(QStringLiteral("lay"));
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 1, patienceMs);
    // The balance went on the card, its backup did not.
    QCOMPARE(cardBlock(32), balance(1129, 5));
    QCOMPARE(cardBlock(36), old);
    // The failure is reported first, and the deduction still counts: 12.29 - 1 = 11.29, with one
    // entry in the log.
    QCOMPARE(m_user.messages, (QStringList{QStringLiteral("异常出错。09"), QStringLiteral("扣款：1，余额：11.29\r\n")}));
    QCOMPARE(moneyLog().size(), 1);

    sendEvent(QStringLiteral("fault none"));
    m_user.messages.clear();
    // Without this wait the card could be laid before the reader is armed, and it would not be
    // reported.
    QVERIFY(waitArmed(2)); // re-armed after the first swipe
    sendEvent(QStringLiteral("lay"));
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 2, patienceMs);
    // Block 32 now says 11.29 and the backup 12.29. The read copies sector 8 over sector 9 and
    // asks for another swipe, so nothing is deducted a second time and the log stays at one entry.
    QCOMPARE(m_user.messages, (QStringList{QStringLiteral("8->9"), QStringLiteral("操作有误，请重新刷卡。")}));
    QCOMPARE(cardBlock(36), balance(1129, 5));
    QCOMPARE(cardBlock(32), balance(1129, 5));
    QCOMPARE(m_user.opened, (QList<int>{id, id}));
    QCOMPARE(moneyLog().size(), 1);
}

void TestCardReader::emptyBalanceIsRestoredFromBackup()
{
    // The balance block is missing and reads as zeros, while the backup holds 5.00 and 2 uses. An
    // empty block 32 turns the repair round: the backup is copied to it, not the other way.
    putCard(serialA, {{36, balance(500, 2)}});
    QVERIFY(openReader());
    holdReader();
    sendEvent(QStringLiteral("lay"));
    QString dates, stamp, block, error;
    // The repairing read fails on purpose, and the caller has to read again to get the balance.
    QVERIFY(!m_reader->readCard(dates, stamp, block, error));
    QCOMPARE(error, QStringLiteral("操作有误，请重新刷卡。"));
    QCOMPARE(m_user.messages, QStringList{QStringLiteral("9->8")});
    QCOMPARE(cardBlock(32), balance(500, 2));
    QVERIFY(m_reader->readCard(dates, stamp, block, error));
    QCOMPARE(block, balance(500, 2));
}

void TestCardReader::serialReplyIsNoSwipe()
{
    addCustomer(serialA, identityMode, 0, 0, 0, 0);
    QVERIFY(openReader());
    QString error;
    // Detection is stopped, but the reader is not marked busy as holdReader would do. A reply
    // mistaken for a card would therefore lead to a swipe and be noticed.
    QVERIFY(m_reader->sendCardCommand(QStringLiteral("0115"), 2, error));
    sendEvent(QStringLiteral("lay"));
    QSignalSpy present(m_reader.get(), &CardReader::cardPresent);
    QString serial;
    // Seven bytes of length 6, like a card laid on the reader: but a command waited for them.
    QVERIFY(m_reader->readCardSerial(serial, error));
    QCOMPARE(serial, serialA);
    // Gives a signal still waiting in the event queue the chance to arrive before the zero is
    // checked.
    QCoreApplication::processEvents();
    QCOMPARE(present.size(), 0);
    QVERIFY(m_user.opened.isEmpty());
}

void TestCardReader::cardDuringOperationWaitsForIt()
{
    const QString stored = balance(300, 1);
    putCard(serialA, {{32, stored}, {36, stored}});
    const int id = addCustomer(serialA, identityMode, 0, 0, 0, 0);
    QVERIFY(openReader());
    QString error;
    // Stopped but not busy: the packet that comes during the read has to be kept and handled
    // afterwards, where a busy reader would ignore it.
    QVERIFY(m_reader->sendCardCommand(QStringLiteral("0115"), 2, error));
    sendEvent(QStringLiteral("lay"));
    QSignalSpy handled(m_reader.get(), &CardReader::swipeHandled);
    // The first reply of the read comes with a card-present packet behind it.
    sendEvent(QStringLiteral("fault present"));
    QString dates, stamp, block;
    QVERIFY(m_reader->readCard(dates, stamp, block, error));
    // Set right after the read returns. The editor records it on opening, so true there proves
    // that the swipe was not handled from within the read.
    m_user.marker = true;
    QCOMPARE(block, stored);
    QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 1, patienceMs);
    QCOMPARE(m_user.opened, QList<int>{id});
    QCOMPARE(m_user.markerAtOpen, QList<bool>{true});
    const QStringList wire = peerLog();
    // On the wire too: the last request for block 33, hex 21, goes out before the first one of the
    // swipe.
    QVERIFY(wire.lastIndexOf(QStringLiteral("06202660082121")) < wire.indexOf(QStringLiteral("020B09")));
}

void TestCardReader::rechargeSavesSerialAndExpiry()
{
    const int id = addCustomer(QString(), autoMode, 0, 0, 0, 0);
    // The old and new count come before the old and new cents: 0 to 10 uses, 0 to 5000 cents. No
    // port is opened, as saving touches the database alone.
    QVERIFY(m_reader->saveCardBalance(id, 0, 10, 0, 5000, QStringLiteral("2027-06-30"), serialA, CardReader::Recharge));
    // A deduction saves the balance but not the expiry and serial passed with it, so 2099-01-01
    // and X must not show up in the row below.
    QVERIFY(m_reader->saveCardBalance(id, 10, 9, 5000, 4870, QStringLiteral("2099-01-01"), QStringLiteral("X"),
                                      CardReader::CardDeduct));
    const QSqlRecord row = Sql::record(Database::connection(),
                                       QStringLiteral("SELECT RemainMoney, RemainCount, MyField12, endDate FROM S_CustomInfo "
                                                      "WHERE CustomId = ?"),
                                       {id}).value();
    QCOMPARE(CardBlocks::centsOf(row.value(0).toDouble()), qint64(4870));
    QCOMPARE(row.value(1).toInt(), 9);
    QCOMPARE(row.value(2).toString(), serialA);
    QCOMPARE(DbValue::toDate(row.value(3)), QDate(2027, 6, 30));
    const QList<QSqlRecord> log = moneyLog();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[0].value(QStringLiteral("LogFlag")).toInt(), 2);
    QCOMPARE(log[1].value(QStringLiteral("LogFlag")).toInt(), 4);
    QCOMPARE(CardBlocks::centsOf(log[1].value(QStringLiteral("OldMoney")).toDouble()), qint64(5000));
    QCOMPARE(CardBlocks::centsOf(log[1].value(QStringLiteral("NewMoney")).toDouble()), qint64(4870));
}

void TestCardReader::hubOpensAndReleasesReader()
{
    // The hub brings its own reader, so the fixture's one is given up and COM7 is left to the hub.
    m_reader.reset();
    auto hub = std::make_unique<DeviceHub>();
    DeviceSettings s;
    // The other two ports are closed, which leaves the card reader as the device under test.
    s.comPort = QStringLiteral("关闭");
    s.telPort = QStringLiteral("关闭");
    s.cardPort = QStringLiteral("COM7");
    hub->setSettingsSource([s] { return s; });
    hub->setAddressProvider([] { return QList<quint32>{}; });
    QSignalSpy probed(hub.get(), &DeviceHub::probeFinished);
    hub->restartDevices();
    QTRY_COMPARE_WITH_TIMEOUT(probed.size(), 1, patienceMs);
    QVERIFY(hub->cardReader().isCardReaderReady());
    // The card reader's text has to come last in both lines; what other devices put in front does
    // not matter.
    QVERIFY(hub->statusLine().endsWith(QStringLiteral(" 会员卡端口:COM7")));
    QVERIFY(hub->reportLine().endsWith(QStringLiteral("\r\n会员卡端口:COM7")));
    QTRY_COMPARE_WITH_TIMEOUT(peerLog(), (QStringList{QStringLiteral("020B16"), QStringLiteral("021326")}), patienceMs);
    // Destroying the hub has to stop the reader as well, which shows as one more request, 0115.
    hub.reset();
    QTRY_COMPARE_WITH_TIMEOUT(peerLog(), (QStringList{QStringLiteral("020B16"), QStringLiteral("021326"), QStringLiteral("0115")}), patienceMs);
}

// The two tests below are declared in the class, so main can stand before their definitions. The
// moc file still comes last.
QTEST_GUILESS_MAIN(TestCardReader)

// The reader busy for three times the reply limit the pauses' scale alone would give: its answer
// still counts, since the wait for an answer has a scale of its own.
void TestCardReader::lateAnswerWithinTheReplyLimit()
{
    QVERIFY(openReader());
    // The peer takes the next command but keeps its answer back until it is told to release it.
    sendEvent(QStringLiteral("fault hold"));
    // Released from the wait's own event loop, once that shorter limit has passed.
    bool released = false;
    // With pauses at 0.25 the release comes after 0.75 of the unscaled limit, while the reply
    // scale allows ten times that limit.
    QTimer::singleShot(3 * TimingProfile::scaled(TimingProfile::cardReply.limitMs), this,
                       [&] { released = appendEvent(QStringLiteral("release")); });
    QString error;
    QVERIFY2(m_reader->sendCardCommand(QStringLiteral("020B02"), 2, error), qPrintable(error));
    // The flag is set by the timer, which can fire only while the command is waiting. True shows
    // that the answer really came late and not before the release.
    QVERIFY(released);
    QCOMPARE(error, QString());
    QCOMPARE(peerLog().last(), QStringLiteral("020B02"));
}

// Closing, the reader awaits the answer to its stop on the port alone: were the reading slot to
// take it, the wait would never see it and run to its limit. A card laid as that answer goes
// out then reaches the slot: no card is reported from a closing reader.
void TestCardReader::closingReadsTheStopAnswerItself()
{
    QVERIFY(openReader());
    holdReader();
    sendEvent(QStringLiteral("lay")); // not armed: the card lies there unreported
    // The next answer will have a card-present packet right behind it, and the next request is the
    // stop sent on closing.
    sendEvent(QStringLiteral("fault present"));
    QSignalSpy present(m_reader.get(), &CardReader::cardPresent);
    // The spy is set up before this and keeps its count after the reader is gone.
    m_reader.reset();
    // The peer's own entry proves that the packet was sent; without it, zero signals would say
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(m_peer->log().contains(QStringLiteral("present ") + serialA), patienceMs);
    // The first 0115 comes from holdReader, the second from closing.
    QCOMPARE(peerLog().mid(peerLog().size() - 2), (QStringList{QStringLiteral("0115"), QStringLiteral("0115")}));
    QCOMPARE(present.size(), 0);
}

#include "test_card_reader.moc"
