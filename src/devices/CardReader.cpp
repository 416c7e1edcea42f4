/*
 * Drives a membership-card reader over a serial port and keeps the customer's stored balance in
 * step with the card. Bytes from the port are routed to the command that waits for a reply, or
 * else cut into packets, where a card-present packet queues a serial for a swipe. Swipe handling
 * looks up the customer, reads and compares the balance, may write a deduction to the card and
 * then to the database, and finally opens the customer. A depth counter shared by nested
 * operations holds queued swipes back until the outermost operation ends.
 */
#include "devices/CardReader.h"

#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "customers/CustomerFilter.h"
#include "devices/AtSession.h"
#include "devices/ComPortMap.h"
#include "devices/SerialKit.h"
#include "devices/TimingProfile.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QScopeGuard>
#include <QSqlRecord>

#include <utility>

namespace {

// Values of the customer's AlarmContent that make a swipe read the card. Both lead to the balance
// comparison, but the automatic one alone goes on to charge the card.
const QString autoDeductMode = QStringLiteral("刷卡自动扣金额和次数");
const QString saleDeductMode = QStringLiteral("销售时手动扣卡金额和次数");
const QString keyTypeA = QStringLiteral("60");
const QString openError = QStringLiteral("打开出错！请检查该端口是否存在或者正在被别的程序占用。");

// The mask keeps the low byte, so the result has two digits whatever the input: 9 gives "09" and
// 256 gives "00".
QString hex2(int value)
{
    return QStringLiteral("%1").arg(value & 0xff, 2, 16, QLatin1Char('0')).toUpper();
}

// Pairs of hex digits as bytes; an odd last digit is dropped, and at most 65 bytes go out.
QByteArray commandBytes(const QString &hex)
{
    // Clearing the lowest bit rounds the length down to even, so "01150" goes out as 01 15.
    // fromHex pairs digits from the end, and an odd count would shift the whole command.
    const QByteArray digits = hex.toLatin1().left(qMin<qsizetype>(hex.size() & ~qsizetype(1), 130));
    return QByteArray::fromHex(digits);
}

// An unlisted status, 0 included, gives an empty text, which sendCardCommand takes as a sign to
// leave its error as it is.
QString statusText(int status)
{
    switch (status) {
    case 1: return QStringLiteral("异常出错。");
    case 2: return QStringLiteral("卡类型错误。");
    case 3: return QStringLiteral("没有卡。");
    case 255: return QStringLiteral("无效命令。");
    default: return {};
    }
}

} // namespace

// A card operation under way: a card-present packet waits until the last one ends.
class CardOperation
{
public:
    // Operations nest: readCard holds one while each command it sends takes another, so the depth
    // returns to 0 when the outermost ends.
    explicit CardOperation(CardReader &reader) : m_reader(reader) { ++m_reader.m_depth; }
    ~CardOperation()
    {
        if (--m_reader.m_depth == 0)
            m_reader.operationEnded();
    }
    // A copy would lower the depth a second time on destruction and release waiting swipes too
    // early.
    CardOperation(const CardOperation &) = delete;
    CardOperation &operator=(const CardOperation &) = delete;

private:
    CardReader &m_reader;
};

CardReader::CardReader(QObject *parent)
    : QObject(parent)
    , m_port(Serial::makePort(this))
{
    connect(m_port, &QIODevice::readyRead, this, &CardReader::onReadyRead);
}

CardReader::~CardReader()
{
    if (!m_ready || !m_port->isOpen())
        return;
    // No event loop here: "0115" goes out and its answer is awaited on the port alone, which
    // the reading slot would otherwise take before the wait below sees it.
    disconnect(m_port, &QIODevice::readyRead, this, &CardReader::onReadyRead);
    // The write gets the full limit, and the clock for the answer starts after it, so closing can
    // take up to about twice the limit.
    m_port->write(commandBytes(QStringLiteral("0115")));
    const int limit = TimingProfile::scaledLimit(TimingProfile::cardReply.limitMs);
    m_port->waitForBytesWritten(limit);
    QElapsedTimer clock;
    clock.start();
    qint64 received = 0;
    while (received < 2) {
        // Read once: a second reading may be past the limit, and a negative wait never ends.
        const qint64 left = limit - clock.elapsed();
        if (left <= 0 || !m_port->waitForReadyRead(int(left)))
            break;
        received += m_port->readAll().size();
    }
    m_port->close();
}

// Without a host the text is dropped, so code that warns need not check for one.
void CardReader::warn(const QString &text)
{
    if (m_host)
        m_host->warn(text);
}

void CardReader::pause(int ms)
{
    AtSession::pause(ms);
}

bool CardReader::isPortOpen() const
{
    return m_port->isOpen();
}

// Port --------------------------------------------------------------------------------------------

void CardReader::closeCardPort()
{
    // Dropping the queued serials makes a processCardPresent call that is already posted return
    // without work. The status and report texts stay until the next opening.
    m_ready = false;
    m_portTried = false;
    m_port->close();
    m_reply.clear();
    m_idle.clear();
    m_pendingSerials.clear();
}

void CardReader::openCardPort(const QString &setting)
{
    closeCardPort();
    // The guard runs on every return path, so a port that is not set or fails to open also counts
    // as tried. It has to follow closeCardPort, which resets the flag.
    const auto tried = qScopeGuard([this] { m_portTried = true; });
    m_portStatus.clear();
    m_portReport.clear();
    if (setting.isEmpty() || setting == QStringLiteral("关闭")) {
        m_portReport = QStringLiteral("\r\n会员卡端口没有设置。");
        return;
    }
    // A setting that yields no port number leaves both texts empty.
    const int n = ComPortMap::portNumber(setting);
    if (n == 0)
        return;
    const QString com = QStringLiteral("COM") + QString::number(n);
    if (!Serial::open(m_port, ComPortMap::devicePath(n), 9600)) {
        m_portStatus = QStringLiteral(" 会员卡端口") + com + openError;
        m_portReport = QStringLiteral("\r\n会员卡端口") + com + openError;
        return;
    }
    m_portStatus = QStringLiteral(" 会员卡端口:") + com;
    m_portReport = QStringLiteral("\r\n会员卡端口:") + com;
    pause(TimingProfile::cardOpenSettle);
    QString error;
    sendCardCommand(QStringLiteral("020B16"), 2, error);
    pause(TimingProfile::cardStep);
    // Arming comes last, since card-present packets may arrive from here on. Nothing waits for an
    // answer: one that comes lands in m_idle, where a packet whose length is not 6 is skipped.
    sendCardCommand(QStringLiteral("021326"), 0, error);
    // Set whatever the two commands returned, so it records that the opening steps ran, not that
    // the reader answered.
    m_ready = true;
}

// Packets -----------------------------------------------------------------------------------------

void CardReader::onReadyRead()
{
    QByteArray data = m_port->readAll();
    if (m_awaiting) {
        // The reply buffer holds 256 bytes; what comes beyond spoils the reply and is dropped.
        const qsizetype room = bufferSize - m_reply.size();
        if (data.size() > room) {
            // With 250 bytes held and 10 arriving, 6 are kept and the flag makes the waiting
            // command fail even if the kept part looks complete.
            m_overflow = true;
            data.truncate(room);
        }
        m_reply += data;
        return;
    }
    m_idle += data;
    takeIdleBytes();
}

// Bytes no command waits for, packet by packet: a 7-byte packet of length 6 is a card laid on
// the reader, anything else a late reply nobody reads.
void CardReader::takeIdleBytes()
{
    while (!m_idle.isEmpty()) {
        // The length byte does not count itself, so 06 announces 7 bytes in all. An incomplete
        // packet stays in m_idle until more bytes arrive.
        const int length = quint8(m_idle.at(0));
        if (m_idle.size() < length + 1)
            return;
        const QByteArray packet = m_idle.left(length + 1);
        // Removed before the signal goes out, because a slot that sends a command clears m_idle. A
        // length of 0 still removes one byte, so the loop advances.
        m_idle.remove(0, length + 1);
        if (length != 6)
            continue;
        // The serial is the last four bytes, written as eight uppercase hex digits.
        const QString serial = QString::fromLatin1(packet.mid(3, 4).toHex().toUpper());
        emit cardPresent(serial);
        // A card window holds the reader: the packet is its business, and nothing re-arms.
        if (m_busy)
            continue;
        m_pendingSerials << serial;
        // Queued because this can run inside sendCardCommand, where the depth is above 0 and a
        // direct call would return at once.
        QMetaObject::invokeMethod(this, &CardReader::processCardPresent, Qt::QueuedConnection);
    }
}

// Called from a destructor, so the handling is posted rather than run here. One call is enough for
// several serials: handling a swipe is itself an operation, whose end posts the next call.
void CardReader::operationEnded()
{
    if (!m_pendingSerials.isEmpty())
        QMetaObject::invokeMethod(this, &CardReader::processCardPresent, Qt::QueuedConnection);
}

void CardReader::processCardPresent()
{
    // Runs again when the operation ends.
    if (m_depth > 0 || m_pendingSerials.isEmpty())
        return;
    // A card window may have taken the reader after the serial was queued; the waiting swipes are
    // then dropped, not kept for later.
    if (m_busy) {
        m_pendingSerials.clear();
        return;
    }
    const QString serial = m_pendingSerials.takeFirst();
    {
        // Held through the whole swipe, including the time the customer's editor is open, so
        // another card laid down meanwhile waits. The inner scope ends it before swipeHandled is
        // emitted.
        CardOperation operation(*this);
        handleCardSwipe(serial);
        QString error;
        sendCardCommand(QStringLiteral("0101"), 2, error);
        sendCardCommand(QStringLiteral("021326"), 0, error);
    }
    emit swipeHandled(serial);
}

bool CardReader::sendCardCommand(const QString &hex, int minimum, QString &error)
{
    CardOperation operation(*this);
    error.clear();
    // Leftover bytes would put something other than the length byte at the front of the reply. A
    // partial idle packet is lost here as well.
    m_reply.clear();
    m_idle.clear();
    m_overflow = false;
    if (!m_port->isOpen()) {
        error = QStringLiteral("会员卡端口没有打开。");
        return false;
    }
    // Set before the write so that the first reply bytes go to m_reply and not to m_idle.
    m_awaiting = minimum > 0;
    m_port->write(commandBytes(hex));

    // A length byte of 5 needs 6 bytes in all. The size check comes first to protect at(0), and it
    // also demands the status byte when the length is 0.
    const auto complete = [this] { return m_reply.size() > 1 && m_reply.size() > quint8(m_reply.at(0)); };
    const int limit = TimingProfile::scaledLimit(TimingProfile::cardReply.limitMs);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // m_reply is filled by onReadyRead alone, so the pause has to let events run. It also
        // spaces out commands that wait for no reply.
        pause(TimingProfile::cardReply.stepMs);
        if (minimum == 0 || complete())
            break;
        // A timeout ends the waiting but does not decide the result: whatever has arrived is still
        // judged below.
        if (clock.elapsed() > limit) {
            error = QStringLiteral("超时");
            break;
        }
    }
    m_awaiting = false;

    // Evaluated before the exchange, since complete() looks at m_reply, which the next line
    // empties.
    const bool whole = complete();
    QByteArray reply = std::exchange(m_reply, QByteArray());
    if (!m_overflow && whole) {
        // What follows the reply is the reader's own: a card laid on it meanwhile.
        const int length = quint8(reply.at(0)) + 1;
        m_idle = reply.mid(length);
        reply.truncate(length);
        takeIdleBytes();
    }
    // Stored after takeIdleBytes, whose signal may lead a slot to send a command of its own and
    // replace m_lastReply. Failed and partial replies are kept here too.
    m_lastReply = reply;

    if (m_overflow) {
        error = statusText(1);
        return false;
    }
    const qsizetype count = reply.size();
    // No status byte arrived. A command sent with minimum 0 also ends here with false, so its
    // result says nothing about whether it went out.
    if (count <= 1) {
        error = QStringLiteral("超时");
        return false;
    }
    const int status = quint8(reply.at(1));
    if (count >= minimum) {
        if (status == 0) {
            // Clears a timeout from the loop: a reply with enough bytes and status 0 is accepted
            // even if its length byte announced more.
            error.clear();
            return true;
        }
        if (!statusText(status).isEmpty())
            error = statusText(status);
        return false;
    }
    // A short reply: the reader refused before sending the data.
    if (!statusText(status).isEmpty())
        error = statusText(status);
    return false;
}

// Card operations ---------------------------------------------------------------------------------

bool CardReader::authCardSector(const QString &keyType, const QString &key, int sector, QString &error)
{
    if (sendCardCommand(QStringLiteral("0906") + keyType + hex2(sector) + key, 2, error))
        return true;
    error += QStringLiteral(" Error Code :06");
    return false;
}

bool CardReader::writeCardBlock(const QString &data, int sector, int block, QString &error)
{
    if (sendCardCommand(QStringLiteral("16212660") + hex2(sector) + hex2(block) + hex2(block) + data, 2, error))
        return true;
    error += QStringLiteral("09");
    // Warning here means a failed write reaches the user even where readCard and writeCard ignore
    // the result.
    warn(error);
    return false;
}

bool CardReader::readCard(QString &dates, QString &stamp, QString &balance, QString &error)
{
    using namespace CardBlocks;
    CardOperation operation(*this);
    // The three sectors are authenticated before the first block is read; a failure adds "512:"
    // and the sector to the error.
    for (const int sector : {datesSector, balanceSector, backupSector}) {
        if (!authCardSector(keyTypeA, QString::fromLatin1(cardKey), sector, error)) {
            error += QStringLiteral("512:") + hex2(sector);
            return false;
        }
    }
    QString read[4];
    // This order fixes the meaning of read[]: 0 is the dates, 1 the balance, 2 its backup and 3
    // the stamp.
    const int places[4][2] = {{datesSector, datesBlock}, {balanceSector, balanceBlock}, {backupSector, backupBlock},
                              {stampSector, stampBlock}};
    for (int i = 0; i < 4; ++i) {
        const auto [sector, block] = places[i];
        // The minimum of 18 is the length byte, the status byte and 16 bytes of data.
        if (!sendCardCommand(QStringLiteral("06202660") + hex2(sector) + hex2(block) + hex2(block), 18, error)) {
            error += QStringLiteral("513:") + QString::number(block);
            return false;
        }
        // Has to be taken before the next command replaces m_lastReply. The 16 data bytes become
        // 32 hex digits.
        read[i] = QString::fromLatin1(m_lastReply.mid(2, 16).toHex().toUpper());
    }
    // Equal copies show that the last balance write ran to its end. The outputs are set in this
    // branch alone, so a refused card leaves the caller's strings untouched.
    if (read[1] == read[2]) {
        dates = read[0];
        balance = read[1];
        stamp = read[3];
        return true;
    }
    // A write torn between the balance and its backup: the balance block is the newer one.
    QString repairError;
    // A balance block of 32 zero digits is taken as lost and restored from the backup; with any
    // other value the backup is overwritten.
    if (read[1] != QString(32, QLatin1Char('0'))) {
        writeCardBlock(read[1], backupSector, backupBlock, repairError);
        warn(QStringLiteral("8->9"));
    } else {
        writeCardBlock(read[2], balanceSector, balanceBlock, repairError);
        warn(QStringLiteral("9->8"));
    }
    // Refused even after a repair, so the next swipe reads both blocks again and confirms that
    // they match.
    error = QStringLiteral("操作有误，请重新刷卡。");
    return false;
}

bool CardReader::writeCard(const QString &dates, const QString &balance, const QString &stamp, bool withDates,
                           QString &error)
{
    using namespace CardBlocks;
    // No sector is authenticated here, so the caller has to do it first; on a swipe readCard has
    // done so.
    CardOperation operation(*this);
    if (withDates && !writeCardBlock(dates, datesSector, datesBlock, error))
        return false;
    // From here on the card carries the new balance. A later failure therefore still returns true,
    // though error may hold the text of a stamp or backup write that failed.
    if (!writeCardBlock(balance, balanceSector, balanceBlock, error))
        return false;
    // Only a written stamp lets the backup follow; otherwise the next read repairs 36 from 32.
    if (writeCardBlock(stamp, stampSector, stampBlock, error))
        writeCardBlock(balance, backupSector, backupBlock, error);
    return true;
}

bool CardReader::readCardSerial(QString &serial, QString &error)
{
    // Seven bytes reach the end of the serial, which sits at the same offset as in a card-present
    // packet, so the two forms compare as text.
    if (!sendCardCommand(QStringLiteral("03122600"), 7, error))
        return false;
    serial = QString::fromLatin1(m_lastReply.mid(3, 4).toHex().toUpper());
    return true;
}

std::optional<QString> CardReader::formatBalanceBlock(qint64 count, qint64 cents)
{
    QString error;
    // The balance takes cents first while this method takes the count first. Both have the same
    // type, so the compiler would not notice a swap.
    const std::optional<QString> block = CardBlocks::formatBalance({cents, count}, &error);
    if (!block)
        warn(error);
    return block;
}

void CardReader::cardBeep(int pattern)
{
    QString error;
    // Pattern 9 sends "020B09". A beep that fails is ignored and does not stop the operation
    // around it.
    sendCardCommand(QStringLiteral("020B") + hex2(pattern), 2, error);
}

// Balance save ------------------------------------------------------------------------------------

namespace {
const QString notSavedText = QStringLiteral("无法保存到数据库，请在客户资料编辑窗口修改修改金额、次数！");
const QString notLoggedText = QStringLiteral("无法添加日志。");
} // namespace

Fetched<CardBlocks::Balance> CardReader::storedBalance(QSqlDatabase db, int customId)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT RemainMoney, RemainCount FROM S_CustomInfo WHERE CustomId = ?"),
                                 {customId});
    if (row.isFailed())
        return Fetched<CardBlocks::Balance>::failed(row.error());
    // A missing row becomes a failure, so callers have a single error path to handle.
    if (row.isNotFound())
        return Fetched<CardBlocks::Balance>::failed(QStringLiteral("没有客户记录！"));
    return Fetched<CardBlocks::Balance>::found(
        {CardBlocks::centsOf(row.value().value(0).toDouble()), row.value().value(1).toLongLong()});
}

SqlResult CardReader::writeBalance(QSqlDatabase db, const BalanceChange &change, CardBlocks::Balance *stored)
{
    // Read on the same connection and inside the caller's transaction, so the change is applied to
    // the current balance and not to the caller's older figures.
    const auto now = storedBalance(db, change.customId);
    if (!now)
        return SqlResult::failure(notSavedText + QStringLiteral("\r\n") + now.error());
    const CardBlocks::Balance before = now.value();
    // If the caller saw 10000 cents and wants 9000 while 12000 are stored now, the result is
    // 11000. No lower limit is applied, so the result can fall below zero.
    const CardBlocks::Balance after{before.cents + change.newCents - change.oldCents,
                                    before.count + change.newCount - change.oldCount};
    SqlValues values{{QStringLiteral("RemainMoney"), CardBlocks::moneyOf(after.cents)},
                     {QStringLiteral("RemainCount"), after.count}};
    // Other flags must not touch these columns: the automatic deduction passes an empty serial and
    // expiry, which would overwrite the stored ones.
    if (change.logFlag == Recharge || change.logFlag == NegativeRecharge) {
        values << qMakePair(QStringLiteral("MyField12"), QVariant(change.serial))
               << qMakePair(QStringLiteral("endDate"), DbValue::date(QDate::fromString(change.expiry, Qt::ISODate)));
    }
    const SqlResult saved = Sql::update(db, QStringLiteral("S_CustomInfo"), values, QStringLiteral("CustomId = ?"),
                                        {change.customId});
    // An update that matches no row counts as a failure; otherwise a log row could be written for
    // a customer whose balance did not change.
    if (!saved || saved.rowsAffected == 0)
        return SqlResult::failure(notSavedText + QStringLiteral("\r\n") + saved.error);
    const SqlResult logged = Sql::insert(db, QStringLiteral("S_MoneyLog"),
                                         {{QStringLiteral("OldMoney"), CardBlocks::moneyOf(before.cents)},
                                          {QStringLiteral("OldCounter"), before.count},
                                          {QStringLiteral("NewMoney"), CardBlocks::moneyOf(after.cents)},
                                          {QStringLiteral("NewCounter"), after.count},
                                          {QStringLiteral("LogTime"), DbValue::dateTime(Clock::now())},
                                          {QStringLiteral("LogFlag"), change.logFlag},
                                          {QStringLiteral("CustomID"), change.customId}});
    // The customer row is already updated at this point, so the caller has to abandon its
    // transaction to keep both rows or neither.
    if (!logged)
        return SqlResult::failure(notLoggedText + QStringLiteral("\r\n") + logged.error);
    // Set after both writes have succeeded, so a failure leaves the caller's value alone.
    if (stored)
        *stored = after;
    return saved;
}

bool CardReader::saveCardBalance(int customId, qint64 oldCount, qint64 newCount, qint64 oldCents, qint64 newCents,
                                 const QString &expiry, const QString &serial, int logFlag)
{
    QSqlDatabase db = Database::connection();
    std::optional<SqlTransaction> own;
    // Inside a caller's transaction nothing is committed here, and on false the caller has to roll
    // back. Otherwise own covers both rows.
    if (!SqlTransaction::isOpen(db)) {
        own.emplace(db);
        if (!own->isActive()) {
            warn(notSavedText + QStringLiteral("\r\n") + own->error());
            return false;
        }
    }
    SqlResult written = writeBalance(db, {customId, oldCount, newCount, oldCents, newCents, expiry, serial, logFlag});
    // The commit is tried only after both writes succeeded and only on the transaction started
    // here; a failed commit is reported like a failed save.
    if (written && own && !own->commit())
        written = SqlResult::failure(notSavedText + QStringLiteral("\r\n") + own->error());
    if (!written) {
        warn(written.error);
        return false;
    }
    if (!own)
        return true; // the caller announces its commit
    // Announced after the commit, so listeners that read the customers again find the new balance.
    emit DataEvents::instance()->customersChanged();
    return true;
}

// Swipe -------------------------------------------------------------------------------------------

void CardReader::handleCardSwipe(const QString &serial)
{
    CardOperation operation(*this);
    const auto errorBeeps = [this] {
        for (int i = 0; i < 3; ++i) {
            cardBeep(2);
            pause(TimingProfile::cardStep);
        }
    };
    // Checked before the lookup, so a swipe during editing neither reads nor charges the card.
    if (m_host && m_host->customerEditorOpen()) {
        errorBeeps();
        warn(QStringLiteral("请先关闭客户详细资料窗口！"));
        return;
    }
    // The same filter serves the query and the picker, so the user chooses among the customers
    // matched here.
    const CustomerFilter filter = CustomerFilter::cardSerial(serial);
    const auto found = Sql::select(Database::connection(), filter.batchStatement(), filter.args());
    if (found.isFailed()) {
        warn(found.error());
        return;
    }
    if (found.isNotFound()) {
        errorBeeps();
        warn(QStringLiteral("数据库中不存在该卡！"));
        return;
    }
    // With several customers on one serial it is not clear whose balance to compare, so nothing is
    // deducted and the user picks.
    if (found.value().size() > 1) {
        cardBeep(9);
        if (m_host)
            m_host->pickCustomers(filter);
        return;
    }
    const QSqlRecord row = found.value().first();
    const int customId = row.value(QStringLiteral("CustomId")).toInt();
    const QString mode = row.value(QStringLiteral("AlarmContent")).toString();
    // In other modes the card's blocks are not read and the swipe just opens the customer.
    if (mode == autoDeductMode || mode == saleDeductMode) {
        QString dates, stamp, balance, error;
        if (!readCard(dates, stamp, balance, error)) {
            warn(error);
        } else {
            bool expired = false;
            const std::optional<QDate> expiry = CardBlocks::expiryOf(dates);
            // The card still works on its expiry day and expires the day after. A missing or
            // invalid expiry does not count as expired.
            if (expiry && expiry->isValid() && Clock::today() > *expiry) {
                warn(QStringLiteral("卡已过期！"));
                expired = true;
            }
            // Called for an expired card too, because the comparison with the database is still
            // wanted; the flag stops the charge later.
            deductOnSwipe(mode, balance, dates, CardBlocks::centsOf(row.value(QStringLiteral("RemainMoney")).toDouble()),
                          CardBlocks::centsOf(row.value(QStringLiteral("realDef1")).toDouble()),
                          row.value(QStringLiteral("RemainCount")).toLongLong(),
                          row.value(QStringLiteral("intDef")).toLongLong(), expired, customId);
        }
    }
    // Reached for a single match even when the read or the deduction failed, so the customer opens
    // in those cases too.
    cardBeep(9);
    if (m_host)
        m_host->openCustomer(customId);
}

void CardReader::deductOnSwipe(const QString &mode, const QString &balanceBlock, const QString &datesBlock,
                               qint64 dbCents, qint64 perSwipeCents, qint64 dbCount, qint64 perSwipeCount,
                               bool expired, int customId)
{
    using CardBlocks::centsText;
    QString error;
    const std::optional<CardBlocks::Balance> card = CardBlocks::readBalance(balanceBlock, &error);
    if (!card) {
        warn(error);
        return;
    }
    // Money and count are both checked before the warning, so one message lists both differences.
    // A mismatch ends the swipe without a charge.
    QString differences;
    if (dbCents != card->cents)
        differences += QStringLiteral("数据库中的目前金额：") + centsText(dbCents) + QStringLiteral("，卡中金额：")
            + CardBlocks::moneyText(balanceBlock) + QStringLiteral("\r\n\r\n");
    if (dbCount != card->count)
        differences += QStringLiteral("数据库中的目前次数：") + QString::number(dbCount) + QStringLiteral("，卡中次数：")
            + QString::number(card->count) + QStringLiteral("\r\n\r\n");
    if (!differences.isEmpty()) {
        warn(QStringLiteral("数据库中的数据与卡的数据不一致，请核对！\r\n\r\n") + differences);
        return;
    }
    // The sale mode ends here: a swipe compares the balances, and the charge is left to the sale.
    if (mode != autoDeductMode || expired)
        return;

    const QString stamp = CardBlocks::stampOf(Clock::now());
    QString summary;
    qint64 newCents = card->cents;
    qint64 newCount = card->count;
    // An amount of 0 skips its part. With 5000 cents on the card and 1500 per swipe, 3500 remain;
    // an exact match is allowed and leaves 0.
    if (perSwipeCents != 0) {
        if (perSwipeCents > card->cents) {
            warn(QStringLiteral("卡余额不够，无法扣款！"));
            return;
        }
        newCents = card->cents - perSwipeCents;
        summary = QStringLiteral("扣款：") + centsText(perSwipeCents) + QStringLiteral("，余额：") + centsText(newCents)
            + QStringLiteral("\r\n");
    }
    if (perSwipeCount != 0) {
        // Checked before anything is written, so too few counts also leaves the money on the card
        // untouched.
        if (card->count < perSwipeCount) {
            warn(QStringLiteral("卡余次数不够，无法扣次数！"));
            return;
        }
        newCount = card->count - perSwipeCount;
        summary += QStringLiteral("扣次数：") + QString::number(perSwipeCount) + QStringLiteral("，余次数：")
            + QString::number(newCount);
    }
    // formatBalanceBlock has already warned when it returns nothing.
    const std::optional<QString> block = formatBalanceBlock(newCount, newCents);
    if (!block)
        return;
    // The card is written before the database, so a failed card write leaves the stored balance
    // unchanged. The dates are passed but not written, since withDates is false.
    if (!writeCard(datesBlock, *block, stamp, false, error)) {
        warn(QStringLiteral("自动扣款/次数失败：") + error);
        return;
    }
    cardBeep(9);
    // The old figures come from the card and matched the customer row read for this swipe, so the
    // stored balance moves by just the amount taken. A failed save shows its own warning, and the
    // card stays charged.
    saveCardBalance(customId, card->count, newCount, card->cents, newCents, {}, {}, AutoDeduct);
    if (!summary.isEmpty())
        warn(summary);
}
