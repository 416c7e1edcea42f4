/*
 * Turns a modem's phone-book replies into values, builds the AT commands that write or erase an
 * entry, and keeps the entries in the database. Nothing here talks to the port: the parsers take
 * reply bytes, and the command builders return bytes for a caller to send. Entries from parseEntry
 * are what replaceRows stores in S_MobilePB, and saveAllToCustomers later copies those rows into
 * S_CustomInfo. The functions keep no state between calls, so a change to the table and one to the
 * phone are separate steps.
 */
#include "devices/PhoneBook.h"

#include "common/PduCodec.h"
#include "common/PhoneText.h"
#include "core/DataEvents.h"
#include "devices/SmsCentre.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace PhoneBook {

namespace {

// Latin-1 maps each byte to one character, so no reply byte is lost and a capture can be turned
// back into the bytes that came.
QRegularExpressionMatch match(const QString &pattern, const QByteArray &reply)
{
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(QString::fromLatin1(reply));
}

} // namespace

QString carrierOfPbNumber(const QString &number)
{
    // The prefix is taken after a country code: "+86138..." gives 138 from offset 3, and
    // "86138..." gives 138 from offset 2. Testing for "861" rather than "86" keeps the leading 1
    // of the mobile number in the result.
    QString p = number.left(3);
    if (p == QLatin1String("+86"))
        p = number.mid(3, 3);
    else if (p == QLatin1String("861"))
        p = number.mid(2, 3);
    // The groups are parted by spaces, so a three-digit prefix can match only a whole group, never
    // the end of one and the start of the next.
    const auto inGroup = [&p](const char *group) { return QString::fromLatin1(group).contains(p); };
    if (inGroup("134 135 136 137 138 139 150 151 152 157 158 159 187 188"))
        return QStringLiteral("移动");
    if (inGroup("130 131 132 155 156 185 186"))
        return QStringLiteral("联通");
    if (inGroup("133 153 180 189"))
        return QStringLiteral("电信");
    return QStringLiteral("未知");
}

// Compares the whole prefix with its own lists, which are not those of carrierOfPbNumber: prefix
// 150 is 联通 here and 移动 there, so the two cannot stand in for each other.
QString carrierForCustomer(const QString &number)
{
    const QString p = CarrierPrefix(number);
    static const QStringList unicom{QStringLiteral("130"), QStringLiteral("131"), QStringLiteral("132"),
                                    QStringLiteral("150"), QStringLiteral("153")};
    static const QStringList mobile{QStringLiteral("134"), QStringLiteral("135"), QStringLiteral("136"),
                                    QStringLiteral("137"), QStringLiteral("138"), QStringLiteral("139"),
                                    QStringLiteral("158"), QStringLiteral("159")};
    if (unicom.contains(p))
        return QStringLiteral("联通");
    if (mobile.contains(p))
        return QStringLiteral("移动");
    return QStringLiteral("未知");
}

// The first number after the storage name is the used count, the second the capacity: CPBS:
// "SM",12,250 gives 12.
std::optional<int> usedCount(const QByteArray &reply)
{
    const auto m = match(QStringLiteral("CPBS:\\s?\"\\w*\",\\s?(\\d+),\\s?(\\d+)"), reply);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int used = m.captured(1).toInt(&ok);
    // Digits too long for an int give nullopt, so they are not mistaken for an empty book.
    return ok ? std::optional<int>(used) : std::nullopt;
}

// Reads the positions a phone offers: "+CPBR: (1-250),20,14" gives 1 and 250. The two lengths must
// be there for a match but are not returned.
std::optional<QPair<int, int>> indexRange(const QByteArray &reply)
{
    const auto m = match(QStringLiteral("\\+CPBR:\\s?\\((\\d+)-(\\d+)\\),\\s?\\d+,\\s?\\d+"), reply);
    if (!m.hasMatch())
        return std::nullopt;
    return QPair<int, int>(m.captured(1).toInt(), m.captured(2).toInt());
}

// Reads the first entry in the reply. The name must be followed by a comma or CR, so an entry cut
// off inside its name gives nullopt instead of a shortened name.
std::optional<Entry> parseEntry(const QByteArray &reply, bool ucs2, bool utf8First)
{
    // A quoted name runs to its closing quote, commas and all; an unquoted one to the next comma.
    const auto m = match(QStringLiteral("\\+CPBR:\\s?(\\d+),\\s?\"([+*#0-9A-Fa-f]*)\",\\s?\\d+,\\s?(?:\"([^\"]*)\"|([^,\"\r\n]*))(?:,|\r)"),
                         reply);
    if (!m.hasMatch())
        return std::nullopt;
    Entry entry;
    entry.position = m.captured(1).toInt();
    entry.number = m.captured(2);
    // "0056" is a dialled number unless the phone speaks UCS2.
    if (ucs2 && !entry.number.isEmpty() && isUcs2Hex(entry.number))
        entry.number = DecodeUcs2Hex(entry.number).value_or(entry.number);
    // Group 3 is the quoted form. Its start, not its text, is tested, because a quoted empty name
    // also captures nothing.
    const QString rawText = m.capturedStart(3) >= 0 ? m.captured(3) : m.captured(4);
    const QByteArray raw = rawText.toLatin1();
    if (ucs2 && !utf8First) {
        // Hex such as 4F60 becomes 你. A name that does not decode is kept as it came with "!"
        // added; the last branch adds "*" instead, so the mark tells which path failed.
        entry.name = DecodeUcs2Hex(rawText).value_or(rawText + QLatin1Char('!'));
    } else if (const auto text = Utf8BufferToText(raw)) {
        entry.name = *text;
    } else {
        entry.name = DecodeUcs2Hex(rawText).value_or(rawText + QLatin1Char('*'));
    }
    return entry;
}

// Position 5, number 123 and name Li without UCS2 give AT+CPBW=5,"123",129,"Li" and a CR. An empty
// number is refused too, as the pattern needs at least one character.
std::optional<QByteArray> writeCommand(int position, const QString &number, const QString &name, bool ucs2)
{
    static const QRegularExpression dialString(QRegularExpression::anchoredPattern(QStringLiteral("[0-9+*#]+")));
    // A CR would end the command inside the name; other control characters no phone stores.
    const bool control = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    // Under UCS2 the name goes as hex, so a quote in it is only a character.
    if (!dialString.match(number).hasMatch() || control || (!ucs2 && name.contains(QLatin1Char('"'))))
        return std::nullopt;
    // 145 marks an international number, 129 one of unknown type.
    const QByteArray type = number.contains(QLatin1Char('+')) ? "145" : "129";
    const QByteArray text = ucs2 ? EncodeUcs2Hex(name).toLatin1() : name.toUtf8();
    return "AT+CPBW=" + QByteArray::number(position) + ",\"" + number.toLatin1() + "\"," + type + ",\"" + text + "\"\r";
}

// CPBW with a position and no further fields erases that entry.
QByteArray deleteCommand(int position)
{
    return "AT+CPBW=" + QByteArray::number(position) + "\r";
}

// The old rows go and the new ones come in one transaction; the first failed insert ends the loop
// and returns before the commit. An empty list leaves the table empty.
SqlResult replaceRows(QSqlDatabase db, const QList<Entry> &entries, const QString &equipment)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    SqlResult result = Sql::exec(db, QStringLiteral("DELETE FROM S_MobilePB"));
    for (int i = 0; result && i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        result = Sql::insert(db, QStringLiteral("S_MobilePB"),
                             {{QStringLiteral("mobileNo"), entry.number},
                              {QStringLiteral("MobileType"), carrierOfPbNumber(entry.number)},
                              {QStringLiteral("CustomName"), entry.name},
                              {QStringLiteral("Position"), QString::number(entry.position)},
                              {QStringLiteral("SaveEquip"), equipment}});
    }
    if (!result)
        return result;
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    return result;
}

// Found by row id, since several positions may hold the same number.
SqlResult updateRow(QSqlDatabase db, qint64 rowId, const QString &number, const QString &name)
{
    return Sql::update(db, QStringLiteral("S_MobilePB"),
                       {{QStringLiteral("mobileNo"), number}, {QStringLiteral("CustomName"), name}},
                       QStringLiteral("MobilePBID = ?"), {rowId});
}

// Removes the table row only; the phone's entry needs deleteCommand.
SqlResult removeRow(QSqlDatabase db, qint64 rowId)
{
    return Sql::exec(db, QStringLiteral("DELETE FROM S_MobilePB WHERE MobilePBID = ?"), {rowId});
}

SaveAllResult saveAllToCustomers(QSqlDatabase db, int nodeId, const QDate &today)
{
    SaveAllResult out;
    const auto rows = Sql::select(db, QStringLiteral("SELECT mobileNo, CustomName, MobileType FROM S_MobilePB ORDER BY MobilePBID"));
    if (rows.isFailed()) {
        out.error = rows.error();
        return out;
    }
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        out.error = transaction.error();
        return out;
    }
    for (const QSqlRecord &row : rows.value()) {
        const QString number = row.value(0).toString();
        // A position the phone listed without a number or a name makes no customer.
        if (number.trimmed().isEmpty() && row.value(1).toString().trimmed().isEmpty())
            continue;
        // Looked up inside the transaction, so rows added earlier in this loop count as known: new
        // numbers A, B, A give two saved and one repeat.
        const auto known = Sql::value(db, QStringLiteral("SELECT 1 FROM S_CustomInfo WHERE MobileNo = ?"), {number});
        if (known.isFailed()) {
            out.error = known.error();
            return out;
        }
        if (known.isFound()) {
            ++out.repeats;
            continue;
        }
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                            {{QStringLiteral("nodeId"), nodeId},
                                             {QStringLiteral("customName"), row.value(1).toString()},
                                             {QStringLiteral("mobileNo"), number},
                                             {QStringLiteral("mobileType"), row.value(2).toString()},
                                             {QStringLiteral("CurDate"), DbValue::date(today)}});
        if (!added) {
            out.error = added.error;
            return out;
        }
        ++out.saved;
    }
    if (!transaction.commit()) {
        out.error = transaction.error();
        return out;
    }
    // Set only after the commit, so the counts stand for stored rows only when ok is true.
    out.ok = true;
    // Sent after the commit, so that listeners who reload find the new customers; a run of nothing
    // but repeats sends no signal.
    if (out.saved > 0)
        emit DataEvents::instance()->customersChanged();
    return out;
}

// Finds the first value containing the needle, whatever the case: " ann " finds "Joanna".
int findFirst(const QStringList &values, const QString &needle)
{
    const QString text = needle.trimmed().toUpper();
    // Every string contains the empty one, so a blank needle would otherwise match the first
    // value.
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < values.size(); ++i) {
        if (values.at(i).toUpper().contains(text))
            return i;
    }
    return -1;
}

} // namespace PhoneBook
