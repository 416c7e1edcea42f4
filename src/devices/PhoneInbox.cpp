#include "devices/PhoneInbox.h"

#include "common/PduCodec.h"
#include "common/PhoneText.h"
#include "devices/SmsCentre.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace PhoneInbox {

namespace {

const QString unknown = QStringLiteral("未知");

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

QList<ListedMessage> parseTextListing(const QByteArray &reply, bool ucs2)
{
    static const QRegularExpression header(QStringLiteral(
        "^\\+CMGL:\\s*(\\d+),\"\\w+ ?\\w*\",\"([+0-9A-Fa-f]+)\",\"[^\"]*\",\"(\\d{2})/(\\d{2})/(\\d{2}),"
        "(\\d{2}):(\\d{2}):(\\d{2})[+-]\\d{2}\""),
        QRegularExpression::CaseInsensitiveOption);
    QList<ListedMessage> out;
    for (const TextEntry &entry : scanText(reply, true).entries) {
        const auto m = header.match(QString::fromLatin1(entry.header));
        if (!m.hasMatch())
            continue;
        ListedMessage message;
        message.index = m.captured(1);
        message.time = timeFromTwoDigitYear(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt(),
                                            m.captured(6).toInt(), m.captured(7).toInt(), m.captured(8).toInt());
        if (message.time.isEmpty())
            continue;
        QString number = m.captured(2);
        if (ucs2 && isUcs2Hex(number))
            number = DecodeUcs2Hex(number).value_or(number);
        if (number.startsWith(QLatin1String("+86")))
            number.remove(0, 3);
        message.number = number;
        const QByteArray raw = entry.data.join("\r\n");
        if (ucs2) {
            const QString hex = QString::fromLatin1(raw);
            message.text = DecodeUcs2Hex(hex).value_or(hex + QLatin1Char('!'));
        } else {
            message.text = Utf8BufferToText(raw).value_or(QString::fromLatin1(raw));
        }
        out << message;
    }
    return out;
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
        if (!DecodeDeliverPdu(param, pdu, *length))
            continue;
        ListedMessage message;
        message.index = head.mid(6).section(QLatin1Char(','), 0, 0).trimmed();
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

QList<Filing> fileMessages(QSqlDatabase db, const QList<ListedMessage> &messages, ProgressSink *progress)
{
    QList<Filing> out;
    const auto failAll = [&](const QString &error) {
        out = QList<Filing>(messages.size(), Filing{Filing::Kind::Failed, error});
        return out;
    };
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return failAll(transaction.error());
    // What the inbox holds in the listing's span of time, read in one pass: a phone may list
    // hundreds of messages, and a lookup each would scan the inbox each time.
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
    if (!stored.prepare(QStringLiteral("SELECT MobileNo, sms_time FROM Receive_sms WHERE sms_time >= ? AND sms_time <= ?")))
        return failAll(stored.lastError().text());
    stored.addBindValue(first);
    stored.addBindValue(last);
    if (!stored.exec())
        return failAll(stored.lastError().text());
    while (stored.next())
        held.insert(keyOf(stored.value(0).toString(), stored.value(1).toString()));
    stored.finish();

    QSqlQuery customer(db), insert(db);
    customer.setForwardOnly(true);
    if (!customer.prepare(QStringLiteral("SELECT S_ClassType.nodeName, S_CustomInfo.CustomName, S_CustomInfo.CustomCompany, "
                                         "S_CustomInfo.MobileType FROM S_CustomInfo, S_ClassType "
                                         "WHERE S_ClassType.ClassId = S_CustomInfo.nodeId AND S_CustomInfo.MobileNo = ?"))
        || !insert.prepare(QStringLiteral("INSERT INTO Receive_sms (MobileNo, sms_time, sms_content, MobileType, nodeName, "
                                          "CustomName, CustomCompany) VALUES (?, ?, ?, ?, ?, ?, ?)")))
        return failAll(db.lastError().text());
    struct Sender
    {
        QString carrier, node, name, company;
    };
    QHash<QString, Sender> senders;
    bool anyInserted = false;
    for (const ListedMessage &message : messages) {
        if (progress)
            progress->stepTo(int(out.size()) + 1);
        Filing filing;
        const QString key = keyOf(message.number, message.time);
        if (held.contains(key)) {
            filing.kind = Filing::Kind::Duplicate;
            out << filing;
            continue;
        }
        auto sender = senders.constFind(message.number);
        if (sender == senders.constEnd()) {
            customer.addBindValue(message.number);
            if (!customer.exec()) {
                filing.error = customer.lastError().text();
                out << filing;
                continue;
            }
            Sender found{carrierOfSmsNumber(message.number), unknown, unknown, unknown};
            if (customer.next())
                found = {customer.value(3).toString(), customer.value(0).toString(), customer.value(1).toString(),
                         customer.value(2).toString()};
            customer.finish();
            sender = senders.insert(message.number, found);
        }
        for (const QVariant &value : {QVariant(message.number), QVariant(message.time), QVariant(message.text),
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
