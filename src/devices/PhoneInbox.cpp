#include "devices/PhoneInbox.h"

#include "common/PduCodec.h"
#include "common/PhoneText.h"
#include "core/Database.h"
#include "core/Schema.h"
#include "devices/SmsCentre.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>

namespace PhoneInbox {

namespace {

const QString unknown = QStringLiteral("未知");
constexpr int partsWithinSeconds = 120;

bool isErrorLine(const QByteArray &line)
{
    return line == "ERROR" || line.startsWith("+CME ERROR:") || line.startsWith("+CMS ERROR:");
}

bool isHeader(const QByteArray &line)
{
    static const QRegularExpression header(QStringLiteral("^\\+CMGL:\\s*\\d+,\"[^\"]*\",\""),
                                           QRegularExpression::CaseInsensitiveOption);
    return line.size() > 6 && (line.at(0) == '+') && header.match(QString::fromLatin1(line)).hasMatch();
}

struct TextEntry
{
    QByteArray header;
    QList<QByteArray> data;
};

struct TextScan
{
    QList<TextEntry> entries;
    AtSession::Final final = AtSession::Final::None;
};

// Lines count once their LF has arrived; a cut last line is left for the next look.
TextScan scanText(const QByteArray &reply, bool withPartialLine)
{
    TextScan scan;
    bool inMessage = false;
    int start = 0;
    const int size = reply.size();
    while (start < size) {
        int end = reply.indexOf('\n', start);
        if (end < 0) {
            if (!withPartialLine)
                break;
            end = size;
        }
        QByteArray line = reply.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        // 27.005 puts one CR LF between an entry's data and the next header: a header line
        // ends the message before it as the blank line does.
        if (inMessage && !isHeader(trimmed)) {
            if (line.isEmpty())
                inMessage = false;
            else
                scan.entries.last().data << line;
            continue;
        }
        if (trimmed.toUpper().startsWith("+CMGL:")) {
            scan.entries << TextEntry{trimmed, {}};
            inMessage = true;
        } else if (trimmed == "OK") {
            scan.final = AtSession::Final::Ok;
        } else if (isErrorLine(trimmed)) {
            scan.final = AtSession::Final::Error;
        }
        if (scan.final != AtSession::Final::None)
            break;
    }
    return scan;
}

QString timeFromStamp(const QString &stamp)
{
    // yy-MM-dd hh:mm:ss as the codec gives it; read by position, a listing holds hundreds.
    static constexpr int fields[6] = {0, 3, 6, 9, 12, 15};
    if (stamp.size() != 17)
        return {};
    int value[6];
    for (int i = 0; i < 6; ++i) {
        const QChar high = stamp.at(fields[i]), low = stamp.at(fields[i] + 1);
        if (!high.isDigit() || !low.isDigit())
            return {};
        value[i] = high.digitValue() * 10 + low.digitValue();
    }
    return timeFromTwoDigitYear(value[0], value[1], value[2], value[3], value[4], value[5]);
}

} // namespace

AtSession::Final textListingFinal(const QByteArray &reply)
{
    return scanText(reply, false).final;
}

namespace {

// The lines whose break has arrived. CR, LF and CR LF each end a line: a phone shows a text's
// own CR as it came, and a header after it must not hide inside the line before.
QList<QByteArray> wholeLines(const QByteArray &reply)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < reply.size(); ++i) {
        const char c = reply.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines << reply.mid(start, i - start);
        if (c == '\r' && i + 1 < reply.size() && reply.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    return lines; // the part after the last break is not a line yet
}

// A CR or LF that is not part of a CR LF pair: only a text holds one.
bool hasBareBreak(const QByteArray &reply)
{
    for (qsizetype i = 0; i < reply.size(); ++i) {
        const char c = reply.at(i);
        if (c == '\n' && (i == 0 || reply.at(i - 1) != '\r'))
            return true;
        if (c == '\r' && i + 1 < reply.size() && reply.at(i + 1) != '\n')
            return true;
    }
    return false;
}

bool isFinalLine(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    return trimmed == "OK" || isErrorLine(trimmed);
}

// Takes the final result and the blank line that frames it off the end; nullopt without one.
std::optional<AtSession::Final> takeFinal(QList<QByteArray> &lines)
{
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || !isFinalLine(lines.last()))
        return std::nullopt;
    const AtSession::Final final = lines.last().trimmed() == "OK" ? AtSession::Final::Ok : AtSession::Final::Error;
    lines.removeLast();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return final;
}

// What follows the index in a text-mode header: "stat","number",[alpha],"scts"[,...]. The name
// may be empty and unquoted; a zone may be missing.
const QString headerTail = QStringLiteral(
    "\"[^\"]*\",\"([^\"]+)\",(?:\"[^\"]*\"|[^,\"]*),\"(\\d{2})/(\\d{2})/(\\d{2}),(\\d{2}):(\\d{2}):(\\d{2})(?:[+-]\\d{1,2})?\""
    "(?:,.*)?\\z");

// Number and time of a header's tail captures (from group first on); false for an impossible time.
bool readHeader(const QRegularExpressionMatch &m, int first, bool ucs2, ListedMessage &message)
{
    message.time = timeFromTwoDigitYear(m.captured(first + 1).toInt(), m.captured(first + 2).toInt(),
                                        m.captured(first + 3).toInt(), m.captured(first + 4).toInt(),
                                        m.captured(first + 5).toInt(), m.captured(first + 6).toInt());
    if (message.time.isEmpty())
        return false;
    QString number = m.captured(first);
    if (ucs2 && isUcs2Hex(number))
        number = DecodeUcs2Hex(number).value_or(number);
    if (number.startsWith(QLatin1String("+86")))
        number.remove(0, 3);
    message.number = number;
    return true;
}

QString textOf(const QByteArray &raw, bool ucs2)
{
    if (ucs2) {
        const QString hex = QString::fromLatin1(raw);
        return DecodeUcs2Hex(hex).value_or(hex + QLatin1Char('!'));
    }
    return Utf8BufferToText(raw).value_or(QString::fromLatin1(raw));
}

// A part of a long message in text mode comes as hex of its user data, header first.
bool looksLikeHexPart(const QList<QByteArray> &data)
{
    static const QRegularExpression hexPart(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:050003|060804)(?:[0-9A-Fa-f]{2})+")));
    return data.size() == 1 && hexPart.match(QString::fromLatin1(data.first())).hasMatch();
}

} // namespace

AtSession::Final textReadFinal(const QByteArray &reply)
{
    QList<QByteArray> lines = wholeLines(reply);
    return takeFinal(lines).value_or(AtSession::Final::None);
}

TextListing parseTextListing(const QByteArray &reply, bool ucs2, std::optional<int> expected)
{
    static const QRegularExpression header(QStringLiteral("^\\+CMGL:\\s*(\\d+),") + headerTail,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression listedIndex(QStringLiteral("^\\+CMGL:\\s*(\\d{1,9})\\s*(?:,|\\z)"),
                                                QRegularExpression::CaseInsensitiveOption);
    TextListing out;
    QList<QByteArray> lines = wholeLines(reply);
    if (!takeFinal(lines))
        out.ambiguous = true; // cut short: the last message may be too
    if (hasBareBreak(reply))
        out.ambiguous = true;

    struct Entry
    {
        QByteArray header;
        QList<QByteArray> data;
    };
    QList<Entry> entries;
    for (const QByteArray &line : std::as_const(lines)) {
        if (line.trimmed().toUpper().startsWith("+CMGL:"))
            entries << Entry{line.trimmed(), {}};
        else if (!entries.isEmpty())
            entries.last().data << line;
    }

    QSet<QString> seen;
    int separated = 0;
    for (int i = 0; i < entries.size(); ++i) {
        Entry &entry = entries[i];
        // One CR LF may part an entry from the next; 27.005 writes none, some phones one blank line.
        if (!entry.data.isEmpty() && entry.data.last().isEmpty()) {
            entry.data.removeLast();
            if (i + 1 < entries.size())
                ++separated;
        }
        for (const QByteArray &line : std::as_const(entry.data)) {
            if (line.trimmed().isEmpty() || isFinalLine(line))
                out.ambiguous = true;
        }
        // Only digits are an index: whatever else follows "+CMGL:" never reaches a command.
        const auto listed = listedIndex.match(QString::fromLatin1(entry.header));
        if (!listed.hasMatch()) {
            out.ambiguous = true;
            continue;
        }
        const QString index = listed.captured(1);
        out.indexes << index;
        const auto m = header.match(QString::fromLatin1(entry.header));
        ListedMessage message;
        message.index = index;
        if (!m.hasMatch() || !readHeader(m, 2, ucs2, message)) {
            out.ambiguous = true;
            continue;
        }
        if (looksLikeHexPart(entry.data))
            out.ambiguous = true;
        if (seen.contains(index))
            out.ambiguous = true;
        seen << index;
        message.text = textOf(entry.data.join("\r\n"), ucs2);
        out.messages << message;
    }
    // Parts of a long message come from one sender within moments; a phone that hides their
    // headers shows them as messages of their own.
    QHash<QString, QList<QDateTime>> times;
    for (const ListedMessage &message : std::as_const(out.messages))
        times[message.number] << QDateTime::fromString(message.time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (QList<QDateTime> &moments : times) {
        std::sort(moments.begin(), moments.end());
        for (int i = 1; i < moments.size(); ++i) {
            if (moments.at(i - 1).secsTo(moments.at(i)) <= partsWithinSeconds)
                out.ambiguous = true;
        }
    }
    // Either every entry is parted from the next by a blank line or none is: a header line
    // where the others have a blank line before it sits inside a message.
    if (separated != 0 && separated != entries.size() - 1)
        out.ambiguous = true;
    if (expected && *expected != entries.size())
        out.ambiguous = true;
    return out;
}

std::optional<ListedMessage> parseTextRead(const QByteArray &reply, const QString &index, bool ucs2)
{
    static const QRegularExpression header(QStringLiteral("^\\+CMGR:\\s*") + headerTail,
                                           QRegularExpression::CaseInsensitiveOption);
    if (!isMessageIndex(index))
        return std::nullopt;
    QList<QByteArray> lines = wholeLines(reply);
    if (takeFinal(lines) != AtSession::Final::Ok)
        return std::nullopt;
    // The first line of the reply that begins "+CMGR:" is the phone's; the text runs from the
    // line after it up to the final result, taken as it came, its own CRs and LFs included.
    const QByteArray upper = reply.toUpper();
    qsizetype at = -1;
    for (qsizetype from = 0; (from = upper.indexOf("+CMGR:", from)) >= 0; ++from) {
        qsizetype before = from;
        while (before > 0 && (reply.at(before - 1) == ' ' || reply.at(before - 1) == '\t'))
            --before;
        if (before == 0 || reply.at(before - 1) == '\r' || reply.at(before - 1) == '\n') {
            at = from;
            break;
        }
    }
    if (at < 0)
        return std::nullopt;
    qsizetype headerEnd = at;
    while (headerEnd < reply.size() && reply.at(headerEnd) != '\r' && reply.at(headerEnd) != '\n')
        ++headerEnd;
    const auto m = header.match(QString::fromLatin1(reply.mid(at, headerEnd - at).trimmed()));
    ListedMessage message;
    message.index = index;
    if (!m.hasMatch() || !readHeader(m, 1, ucs2, message))
        return std::nullopt;
    qsizetype bodyStart = headerEnd;
    if (bodyStart < reply.size() && reply.at(bodyStart) == '\r')
        ++bodyStart;
    if (bodyStart < reply.size() && reply.at(bodyStart) == '\n')
        ++bodyStart;
    // The final result is the last line; before it its framing CR LF and the text's own line end.
    qsizetype bodyEnd = reply.size();
    while (bodyEnd > bodyStart && std::isspace(static_cast<unsigned char>(reply.at(bodyEnd - 1))))
        --bodyEnd;
    while (bodyEnd > bodyStart && reply.at(bodyEnd - 1) != '\r' && reply.at(bodyEnd - 1) != '\n')
        --bodyEnd; // the final result line
    QByteArray body = reply.mid(bodyStart, bodyEnd - bodyStart);
    for (int framing = 0; framing < 2; ++framing) {
        if (body.endsWith("\r\n"))
            body.chop(2);
        else if (body.endsWith('\r') || body.endsWith('\n'))
            body.chop(1);
    }
    message.text = textOf(body, ucs2);
    return message;
}

bool isMessageIndex(QStringView index)
{
    return !index.isEmpty() && index.size() <= 9
           && std::all_of(index.begin(), index.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<QByteArray> readCommand(const QString &index)
{
    if (!isMessageIndex(index))
        return std::nullopt;
    return "AT+CMGR=" + index.toLatin1() + "\r";
}

std::optional<QByteArray> deleteCommand(const QString &index)
{
    if (!isMessageIndex(index))
        return std::nullopt;
    return "AT+CMGD=" + index.toLatin1() + "\r";
}

std::optional<int> storeUsedCount(const QByteArray &reply)
{
    static const QRegularExpression used(QStringLiteral("\\+CPMS:\\s*(?:\"\\w*\",\\s*)?(\\d+)\\s*,"));
    const auto m = used.match(QString::fromLatin1(reply));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

QList<ListedMessage> parsePduListing(const QByteArray &reply)
{
    const QList<QByteArray> lines = reply.split('\n');
    QList<ListedMessage> out;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (!line.startsWith("+CMGL:") && !line.toUpper().startsWith("+CMGL:"))
            continue;
        const QString head = QString::fromLatin1(line);
        const auto length = ParseCmglLength(head);
        if (!length)
            continue;
        const QString pdu = QString::fromLatin1(lines.at(i + 1)).trimmed();
        TSM_PARAM param;
        ListedMessage message;
        if (!DecodeDeliverPdu(param, pdu, *length, &message.concatenation))
            continue;
        message.index = head.mid(6).section(QLatin1Char(','), 0, 0).trimmed();
        if (!isMessageIndex(message.index))
            continue;
        message.number = senderWithoutCountry(param.Number);
        message.time = timeFromStamp(param.TimeStamp);
        message.text = param.UserText;
        if (!message.time.isEmpty())
            out << message;
        ++i;
    }
    return out;
}

QString timeFromTwoDigitYear(int yy, int month, int day, int hour, int minute, int second)
{
    // Checked and written as text: a local QDateTime would consult the time zone each time.
    const int year = yy < 30 ? 2000 + yy : 1900 + yy;
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return {};
    QString text(19, QLatin1Char('0'));
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = QChar(u'0' + value % 10);
    };
    put(0, year, 4);
    text[4] = text[7] = QLatin1Char('-');
    put(5, month, 2);
    put(8, day, 2);
    text[10] = QLatin1Char(' ');
    put(11, hour, 2);
    text[13] = text[16] = QLatin1Char(':');
    put(14, minute, 2);
    put(17, second, 2);
    return text;
}

QString senderWithoutCountry(const QString &number)
{
    QStringView rest;
    if (number.size() == 14 && number.startsWith(QLatin1String("+86")))
        rest = QStringView(number).mid(3);
    else if (number.size() == 13 && number.startsWith(QLatin1String("86")))
        rest = QStringView(number).mid(2);
    // Only an 11-digit mobile number loses its country code; service numbers stay whole.
    const bool mobile = rest.size() == 11 && rest[0] == u'1' && rest[1] >= u'3' && rest[1] <= u'9'
                        && std::all_of(rest.begin(), rest.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return mobile ? rest.toString() : number;
}

QString carrierOfSmsNumber(const QString &number)
{
    const QString p = CarrierPrefix(number);
    QString carrier = unknown;
    if (p == QLatin1String("130") || p == QLatin1String("131") || p == QLatin1String("132") || p == QLatin1String("156"))
        carrier = QStringLiteral("联通");
    if ((p >= QLatin1String("134") && p <= QLatin1String("139"))
        || (p >= QLatin1String("150") && p <= QLatin1String("153")) || p == QLatin1String("158"))
        carrier = QStringLiteral("移动");
    if (p == QLatin1String("133") || p == QLatin1String("189"))
        carrier = QStringLiteral("电信");
    if (p == QLatin1String("106"))
        carrier = QStringLiteral("小灵通");
    return carrier;
}

int countOccurrences(const QString &needle, const QString &text)
{
    if (needle.isEmpty())
        return 0;
    int count = 0;
    for (int at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1))
        ++count;
    return count;
}

namespace {

const QString partsTable = QStringLiteral("Receive_sms_part");

struct Sender
{
    QString carrier, node, name, company;
};

// Files one part of a long message: a duplicate, a part joined to the row of its message, or
// the first part of a new row. Runs inside the listing's transaction.
class PartFiler
{
public:
    explicit PartFiler(QSqlDatabase db) : m_db(db) {}

    Filing file(const ListedMessage &message, const Sender &sender)
    {
        const Concatenation &part = *message.concatenation;
        const QVariant number = message.number, reference = part.reference, bits = part.wideReference ? 16 : 8;
        Filing filing;
        const Fetched<QVariant> stored = Sql::value(
            m_db, QStringLiteral("SELECT 1 FROM Receive_sms_part p JOIN Receive_sms r ON r.sms_id = p.sms_id "
                                 "WHERE p.MobileNo = ? AND p.sms_time = ? AND p.RefNo = ? AND p.RefBits = ? AND p.PartNo = ?"),
            {number, message.time, reference, bits, part.part});
        if (stored.isFailed())
            return failed(stored.error());
        if (stored.isFound()) {
            filing.kind = Filing::Kind::Duplicate;
            return filing;
        }
        // A reference comes round again after a while: only a row still missing this part,
        // with parts from about the same days, is this message.
        const Fetched<QVariant> row = Sql::value(
            m_db, QStringLiteral("SELECT p.sms_id FROM Receive_sms_part p JOIN Receive_sms r ON r.sms_id = p.sms_id "
                                 "WHERE p.MobileNo = ? AND p.RefNo = ? AND p.RefBits = ? AND p.PartTotal = ? "
                                 "GROUP BY p.sms_id HAVING sum(p.PartNo = ?) = 0 AND count(*) < ? "
                                 "AND max(abs(julianday(p.sms_time) - julianday(?))) <= 3 ORDER BY p.sms_id DESC LIMIT 1"),
            {number, reference, bits, part.total, part.part, part.total, message.time});
        if (row.isFailed())
            return failed(row.error());

        // One part is several statements: a refusal takes back all of them and nothing else.
        if (const SqlResult begun = Sql::exec(m_db, QStringLiteral("SAVEPOINT part")); !begun)
            return failed(begun.error);
        QVariant id = row.isFound() ? row.value() : QVariant();
        SqlResult step;
        if (!id.isValid()) {
            step = Sql::insert(m_db, QStringLiteral("Receive_sms"),
                               {{QStringLiteral("MobileNo"), message.number}, {QStringLiteral("sms_time"), message.time},
                                {QStringLiteral("sms_content"), message.text}, {QStringLiteral("MobileType"), sender.carrier},
                                {QStringLiteral("nodeName"), sender.node}, {QStringLiteral("CustomName"), sender.name},
                                {QStringLiteral("CustomCompany"), sender.company}});
            id = step.lastInsertId;
        }
        if (step || row.isFound())
            step = Sql::insert(m_db, partsTable,
                               {{QStringLiteral("sms_id"), id}, {QStringLiteral("MobileNo"), message.number},
                                {QStringLiteral("sms_time"), message.time}, {QStringLiteral("RefNo"), reference},
                                {QStringLiteral("RefBits"), bits}, {QStringLiteral("PartTotal"), part.total},
                                {QStringLiteral("PartNo"), part.part}, {QStringLiteral("PartText"), message.text}});
        if (step && row.isFound())
            step = join(id);
        if (!step) {
            Sql::exec(m_db, QStringLiteral("ROLLBACK TO part"));
            Sql::exec(m_db, QStringLiteral("RELEASE part"));
            return failed(step.error);
        }
        Sql::exec(m_db, QStringLiteral("RELEASE part"));
        filing.kind = Filing::Kind::Inserted;
        return filing;
    }

private:
    static Filing failed(const QString &error) { return Filing{Filing::Kind::Failed, error}; }

    // The row's text becomes its parts in order, its time the first part's.
    SqlResult join(const QVariant &id)
    {
        QString text;
        for (const QSqlRecord &record : Sql::rows(
                 m_db, QStringLiteral("SELECT PartText FROM Receive_sms_part WHERE sms_id = ? ORDER BY PartNo"), {id}))
            text += record.value(0).toString();
        return Sql::exec(m_db,
                         QStringLiteral("UPDATE Receive_sms SET sms_content = ?, sms_time = "
                                        "(SELECT min(sms_time) FROM Receive_sms_part WHERE sms_id = ?) WHERE sms_id = ?"),
                         {text, id, id});
    }

    QSqlDatabase m_db;
};

} // namespace

QList<Filing> fileMessages(QSqlDatabase db, const QList<ListedMessage> &messages, ProgressSink *progress,
                           const FilingRules &rules)
{
    QList<Filing> out;
    const auto failAll = [&](const QString &error) {
        out = QList<Filing>(messages.size(), Filing{Filing::Kind::Failed, error});
        return out;
    };
    if (!Schema::hasTable(db, partsTable)) {
        if (const SqlResult created = Schema::createTable(db, partsTable); !created)
            return failAll(created.error);
    }
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return failAll(transaction.error());
    // What the inbox holds in the listing's span of time, read in one pass: a phone may list
    // hundreds of messages, and a lookup each would scan the inbox each time. Rows of long
    // messages are told by their parts instead.
    QString first, last;
    for (const ListedMessage &message : messages) {
        if (first.isEmpty() || message.time < first)
            first = message.time;
        if (last.isEmpty() || message.time > last)
            last = message.time;
    }
    const auto keyOf = [](const QString &number, const QString &time) { return number + QChar(0x1f) + time; };
    QSet<QString> held;
    QSqlQuery stored(db);
    stored.setForwardOnly(true);
    if (!stored.prepare(QStringLiteral("SELECT MobileNo, sms_time FROM Receive_sms WHERE sms_time >= ? AND sms_time <= ? "
                                       "AND sms_id NOT IN (SELECT sms_id FROM Receive_sms_part)")))
        return failAll(Database::errorText(stored.lastError().text()));
    stored.addBindValue(first);
    stored.addBindValue(last);
    if (!stored.exec())
        return failAll(Database::errorText(stored.lastError().text()));
    while (stored.next())
        held.insert(keyOf(stored.value(0).toString(), stored.value(1).toString()));
    stored.finish();

    // Every sender's customer in one pass too, the first by key where a number is shared.
    QHash<QString, Sender> senders;
    {
        QJsonArray numbers;
        QSet<QString> listed;
        for (const ListedMessage &message : messages) {
            if (!listed.contains(message.number)) {
                listed.insert(message.number);
                numbers.append(message.number);
            }
        }
        QSqlQuery customer(db);
        customer.setForwardOnly(true);
        if (!customer.prepare(QStringLiteral("SELECT k.value, S_ClassType.nodeName, S_CustomInfo.CustomName, "
                                             "S_CustomInfo.CustomCompany, S_CustomInfo.MobileType, S_CustomInfo.CustomId "
                                             "FROM json_each(?) AS k "
                                             "JOIN S_CustomInfo ON S_CustomInfo.MobileNo = k.value "
                                             "JOIN S_ClassType ON S_ClassType.ClassId = S_CustomInfo.nodeId")))
            return failAll(Database::errorText(customer.lastError().text()));
        customer.addBindValue(QString::fromUtf8(QJsonDocument(numbers).toJson(QJsonDocument::Compact)));
        if (!customer.exec())
            return failAll(Database::errorText(customer.lastError().text()));
        QHash<QString, int> firstKey;
        while (customer.next()) {
            const QString number = customer.value(0).toString();
            const int key = customer.value(5).toInt();
            if (const auto seen = firstKey.constFind(number); seen != firstKey.constEnd() && *seen < key)
                continue;
            firstKey.insert(number, key);
            senders.insert(number, {customer.value(4).toString(), customer.value(1).toString(), customer.value(2).toString(),
                                    customer.value(3).toString()});
        }
        if (customer.lastError().isValid())
            return failAll(Database::errorText(customer.lastError().text()));
    }

    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO Receive_sms (MobileNo, sms_time, sms_content, MobileType, nodeName, "
                                       "CustomName, CustomCompany) VALUES (?, ?, ?, ?, ?, ?, ?)")))
        return failAll(Database::errorText(db.lastError().text()));
    PartFiler parts(db);
    bool anyInserted = false;
    for (const ListedMessage &message : messages) {
        if (progress)
            progress->stepTo(int(out.size()) + 1);
        Filing filing;
        const QString key = keyOf(message.number, message.time);
        if (!message.concatenation && held.contains(key)) {
            filing.kind = Filing::Kind::Duplicate;
            out << filing;
            continue;
        }
        auto sender = senders.constFind(message.number);
        if (sender == senders.constEnd())
            sender = senders.insert(message.number, {rules.carrier(message.number), unknown, unknown, unknown});
        if (message.concatenation) {
            filing = parts.file(message, *sender);
            anyInserted = anyInserted || filing.kind == Filing::Kind::Inserted;
            out << filing;
            continue;
        }
        const QString text = rules.maxTextLength >= 0 ? message.text.left(rules.maxTextLength) : message.text;
        for (const QVariant &value : {QVariant(message.number), QVariant(message.time), QVariant(text),
                                      QVariant(sender->carrier), QVariant(sender->node), QVariant(sender->name),
                                      QVariant(sender->company)})
            insert.addBindValue(value);
        // A refused insert undoes itself alone; the listing's other messages go on.
        if (!insert.exec()) {
            filing.error = insert.lastError().databaseText();
            out << filing;
            continue;
        }
        held.insert(key);
        filing.kind = Filing::Kind::Inserted;
        anyInserted = true;
        out << filing;
    }
    if (anyInserted && !transaction.commit())
        return failAll(transaction.error());
    return out;
}

} // namespace PhoneInbox
