/*
 * Turns the text received from the phone port and the caller-ID modem into a caller's number, then
 * classes it, finds matching customers, builds a web search for it and logs the call. The two port
 * readers work on the caller's own buffer and empty it once a number is taken. classifyNumber
 * splits that number into the parts that the customer lookup, the search text and the log row use.
 * Apart from the port buffers, state lives in the settings store, the flag file and the database.
 */
#include "devices/CallerId.h"

#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/PduCodec.h"
#include "core/AppIdentity.h"
#include "core/DataEvents.h"
#include "customers/AreaFiles.h"
#include "devices/SmsCentre.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QUrlQuery>

namespace CallerId {

namespace {

// "." takes line breaks too: the announcements span lines of the buffer.
QRegularExpression pattern(const QString &text)
{
    return QRegularExpression(text, QRegularExpression::DotMatchesEverythingOption);
}

// "$" alone would also match before a final line feed.
bool matchesWhole(const QString &text, const QString &expression)
{
    // anchoredPattern also puts the whole expression in a group, so with alternatives, as in
    // carrierOfCaller, each one must span the entire text.
    return pattern(QRegularExpression::anchoredPattern(expression)).match(text).hasMatch();
}

} // namespace

QString parseClccNumber(const QString &line)
{
    QStringList fields;
    int position = 1;
    while (position <= line.size())
        fields << NextField(line, QLatin1Char(','), position);
    // A line such as +CLCC: 1,1,4,0,0,"13800000000",129 has exactly seven fields and the number is
    // at index 5. A shorter line gives an empty result, which also keeps at(5) within range.
    if (fields.size() < 7)
        return {};
    QString number = fields.at(5);
    return number.remove(QLatin1Char('"'));
}

QString extractNumber(const QString &text, const QString &expression, bool *failed)
{
    if (failed)
        *failed = false;
    const QRegularExpression re = pattern(expression);
    if (!re.isValid()) {
        if (failed)
            *failed = true;
        return {};
    }
    const QRegularExpressionMatch match = re.match(text);
    if (!match.hasMatch())
        return {};
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    // The digits come from the whole match, not from a capture group, so a pattern must have no
    // digits ahead of the number. In +CLIP: "075512345678",129 the first run is the number and the
    // 129 is left alone.
    return digits.match(match.captured(0)).captured(0);
}

PhonePortNews readPhonePort(QString &buffer)
{
    // Each test looks at the buffer again, so once a number is taken the later tests find nothing
    // and the first readable announcement wins. An announcement without a readable number still
    // sets its kind and flags but leaves the buffer alone, so that the rest of the line can arrive
    // before the next look.
    PhonePortNews news;
    auto take = [&](const QString &number) {
        news.number = number;
        buffer.clear();
    };
    // Matches only when nothing came between the two rings. The buffer is not cleared here, so a
    // number later in it can still be taken in the same pass.
    if (buffer.contains(QLatin1String("RING\r\n\r\nRING"))
        || buffer.contains(QLatin1String("+CRING: VOICE\r\n+CRING: VOICE"))) {
        news.twoRings = true;
        news.callKind = mobileCall;
    }
    if (buffer.toUpper().contains(QLatin1String("+CLCC:"))) {
        news.callKind = mobileCall;
        news.stopRun = true;
        // The greedy ".*" makes this the last quoted run of digits in the buffer. A quoted name
        // with letters after the number is passed over, because the quotes must hold digits alone.
        const QRegularExpressionMatch match = pattern(QStringLiteral("\\+CLCC:.*\"(\\d+)\"")).match(buffer);
        if (match.hasMatch())
            take(match.captured(1));
    }
    if (buffer.toUpper().contains(QLatin1String("+CLIP:"))) {
        news.callKind = mobileCall;
        news.stopRun = true;
        // The closing line break is required: without it, a line that is still arriving would give
        // a number cut short, and take() would then throw away its beginning.
        const QString found = extractNumber(buffer, QStringLiteral("\r\n\\+CLIP: ?\"?\\d+\"?,\\d+[^\r\n]*\r\n"),
                                            &news.numberError);
        if (!found.isEmpty())
            take(found);
    }
    if (buffer.contains(QLatin1String("NUM="))) {
        news.callKind = landlineCall;
        const QRegularExpressionMatch match = pattern(QStringLiteral("\r\nNUM=(\\d+)\r\n")).match(buffer);
        if (match.hasMatch())
            take(match.captured(1));
    }
    if (buffer.contains(QLatin1String("+CALLIN:"))) {
        news.callKind = landlineCall;
        const QRegularExpressionMatch match = pattern(QStringLiteral("\\+CALLIN:(\\d+)\r\n")).match(buffer);
        // The flag is set only together with a number, so an incomplete +CALLIN line does not ask
        // for a pop-up.
        if (match.hasMatch()) {
            take(match.captured(1));
            news.popInTestMode = true;
        }
    }
    return news;
}

CidPortNews readCidPort(QString &buffer, bool dropFirstDigit)
{
    CidPortNews news;
    // This copy is made before anything is cleared, so linkOk and ring are reported even when a
    // number is taken in the same pass.
    const QString upper = buffer.toUpper();
    news.linkOk = upper.contains(QLatin1String("ATLINKOK"));
    news.ring = upper.contains(QLatin1String("RING"));
    auto take = [&](const QString &number) {
        news.number = number;
        news.shownNumber = number;
        buffer.clear();
    };
    if (buffer.contains(QLatin1String("NUM="))) {
        news.closeDialUp = true;
        news.callKind = landlineCall;
        const QRegularExpressionMatch match = pattern(QStringLiteral("\r\nNUM=(\\d+)\r\n")).match(buffer);
        if (match.hasMatch()) {
            take(match.captured(1));
            // Must follow take(), which sets both fields. With NUM=913800000000 the number stays
            // 913800000000 and shownNumber becomes 13800000000.
            if (dropFirstDigit)
                news.shownNumber.remove(0, 1);
        }
    }
    if (buffer.toUpper().contains(QLatin1String("ATD"))) {
        // The "." lets one character stand between ATD and the digits: ATDT075512345678 gives
        // 075512345678. If that character is itself a digit, it belongs to the number. The call
        // kind stays empty here, which means unchanged.
        const QString found = extractNumber(buffer, QStringLiteral("\\bATD.\\d+\r\n"), &news.numberError);
        if (!found.isEmpty())
            take(found);
    }
    if (buffer.toUpper().contains(QLatin1String("ATF"))) {
        QString found = extractNumber(buffer, QStringLiteral("\\bATF.\\d+\r\n"), &news.numberError);
        // A run longer than eight digits loses its first eight: 19 digits leave the last 11. A run
        // of eight or fewer is taken whole, so the result is not emptied by the cut.
        if (found.size() > 8)
            found.remove(0, 8);
        if (!found.isEmpty())
            take(found);
    }
    if (buffer.toUpper().contains(QLatin1String("NMBR"))) {
        news.callKind = landlineCall;
        const QString found = extractNumber(buffer, QStringLiteral("\\bNMBR.*\\d+\r\n"), &news.numberError);
        if (!found.isEmpty())
            take(found);
    }
    // Clearing the buffer keeps the same reply from being reported again on the next look. When a
    // number was taken above, the buffer is already empty and hook stays None.
    if (buffer.contains(QLatin1String("ONHOOK\r\n\r\nOK\r\n"))) {
        buffer.clear();
        news.hook = Hook::On;
    }
    if (buffer.contains(QLatin1String("OFFHOOK\r\n\r\nOK\r\n"))) {
        buffer.clear();
        news.hook = Hook::Off;
    }
    return news;
}

QString decodeCaller(const QString &number)
{
    if (number.isEmpty() || !isUcs2Hex(number))
        return number;
    // Text that looks like UCS2 hex but cannot be decoded is also returned as it came.
    return DecodeUcs2Hex(number).value_or(number);
}

bool isAreaCode(const CityTable &cities, const QString &code)
{
    return cities.byAreaCode(code).has_value();
}

CallerNumber classifyNumber(const QString &number, const CityTable &cities)
{
    CallerNumber caller;
    caller.number = number;
    // This test has to come before the landline one: 013800000000 is a 0 followed by eleven digits
    // and would fit that pattern too. Taking the right eleven characters drops the leading 0,
    // giving 13800000000.
    if (matchesWhole(number, QStringLiteral("^0?1[3|5|8]\\d{9}$"))) {
        caller.kind = CallerNumber::Kind::Mobile;
        caller.search = number.right(11);
        caller.mobile = caller.search;
        return caller;
    }
    if (matchesWhole(number, QStringLiteral("^0\\d{10,11}$"))) {
        caller.kind = CallerNumber::Kind::Landline;
        // Three digits are tried before four, so a three-digit code wins if the table holds both.
        // For 075512345678, with 0755 in the table and 075 not, the area code is 0755 and the
        // search number 12345678. When neither is known, the whole number is searched and stored
        // as local.
        if (isAreaCode(cities, number.left(3)))
            caller.areaCode = number.left(3);
        else if (isAreaCode(cities, number.left(4)))
            caller.areaCode = number.left(4);
        caller.search = caller.areaCode.isEmpty() ? number : number.mid(caller.areaCode.size(), 8);
        caller.local = caller.search;
        return caller;
    }
    // What fits neither pattern, such as a short extension, keeps the kind Other and is searched
    // whole.
    caller.search = number;
    caller.local = number;
    return caller;
}

QString carrierOfCaller(const QString &mobile)
{
    // Expects the eleven digits that classifyNumber puts in mobile; with a leading 0 no pattern
    // fits and the result is empty. 13012345678 falls in the first group, 13912345678 in the
    // second.
    if (matchesWhole(mobile, QStringLiteral("^13[0-2]\\d{8}$|^15[5-6]\\d{8}$|^18[5-6]\\d{8}$")))
        return QStringLiteral("联通");
    if (matchesWhole(mobile, QStringLiteral("^13[4-9]\\d{8}$|^15[7-9]\\d{8}$|^15[0-2]\\d{8}$|^18[7-8]\\d{8}$")))
        return QStringLiteral("移动");
    if (matchesWhole(mobile, QStringLiteral("^1[3|5]3\\d{8}$|^18[0|9]\\d{8}$")))
        return QStringLiteral("电信");
    return {};
}

SearchHosts searchHosts()
{
    const auto registry = openRegistry();
    return {registry->value(QStringLiteral("callerSearch/flaggedHost"), QStringLiteral("https://www.google.com")).toString(),
            registry->value(QStringLiteral("callerSearch/plainHost"), QStringLiteral("https://www.baidu.com")).toString()};
}

bool searchFlagged()
{
    return QFile::exists(AppPaths::file(QStringLiteral("GoogleFlag.txt")));
}

bool setSearchFlagged(bool flagged)
{
    const QString path = AppPaths::file(QStringLiteral("GoogleFlag.txt"));
    // Removing a file that is not there counts as success, and an existing file is left untouched
    // below, because searchFlagged looks only at whether it exists.
    if (!flagged)
        return !QFile::exists(path) || QFile::remove(path);
    if (QFile::exists(path))
        return true;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("1\r\n") == 3;
}

QUrl typedNumberUrl(const QString &number, bool flagged, const SearchHosts &hosts)
{
    CallerNumber typed;
    // The kind stays Other, so searchText puts no area code or hyphen into what was typed.
    typed.number = number;
    typed.search = number;
    return searchUrl(typed, flagged, hosts);
}

QString searchText(const CallerNumber &caller)
{
    // A landline without a known area code is searched as it came.
    if (caller.kind == CallerNumber::Kind::Landline && !caller.areaCode.isEmpty())
        return caller.areaCode + QLatin1Char('-') + caller.search;
    return caller.search;
}

QUrl searchUrl(const CallerNumber &caller, bool flagged, const SearchHosts &hosts)
{
    QString host = flagged ? hosts.flagged : hosts.plain;
    // A stored host may end in "/"; left in place, it would double the slash in front of the path
    // added below.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    QUrl url(host + (flagged ? QStringLiteral("/search") : QStringLiteral("/s")));
    QUrlQuery query;
    if (flagged) {
        query.addQueryItem(QStringLiteral("q"), searchText(caller));
    } else {
        query.addQueryItem(QStringLiteral("wd"), searchText(caller));
        query.addQueryItem(QStringLiteral("cl"), QStringLiteral("3"));
    }
    url.setQuery(query);
    return url;
}

QString lookupStatement()
{
    // instr rather than LIKE: the number comes from the line and may hold anything.
    return QStringLiteral("SELECT * FROM S_CustomInfo WHERE instr(mobileNo, ?) > 0 OR instr(ContactTel, ?) > 0");
}

QVariantList lookupArgs(const QString &search)
{
    // One value for each "?" in lookupStatement; the two must change together.
    return {search, search};
}

Fetched<QList<int>> findCallers(QSqlDatabase db, const QString &search)
{
    const auto rows = Sql::select(db, lookupStatement(), lookupArgs(search));
    // A failed query is kept apart from notFound, so the caller can tell a database error from a
    // caller who is no customer.
    if (rows.isFailed())
        return Fetched<QList<int>>::failed(rows.error());
    QList<int> ids;
    for (const QSqlRecord &row : rows.value())
        ids << row.value(QStringLiteral("CustomId")).toInt();
    return ids.isEmpty() ? Fetched<QList<int>>::notFound() : Fetched<QList<int>>::found(ids);
}

SqlResult addCallRecord(QSqlDatabase db, int customId, const QString &areaCode, const QString &local,
                        const QString &mobile, const QString &number, const QString &callKind)
{
    // Five neighbouring parameters are QStrings, so swapped arguments would still compile. The
    // number as received goes to userDefField1 and the kind to userDefField2, the same columns
    // that CallRow::markDialled fills for outgoing calls.
    const SqlResult written = Sql::insert(db, QStringLiteral("S_TelRecord"),
                                          {{QStringLiteral("CustomId"), customId},
                                           {QStringLiteral("userDefField1"), number},
                                           {QStringLiteral("userDefField2"), callKind},
                                           {QStringLiteral("userDefField3"), areaCode},
                                           {QStringLiteral("userDefField4"), local},
                                           {QStringLiteral("userDefField5"), mobile},
                                           {QStringLiteral("userDefField10"), DbValue::dateTime(Clock::now())}});
    if (written)
        emit DataEvents::instance()->callsChanged();
    return written;
}

} // namespace CallerId
