/*
 * Fetches a phone's call list over Wi-Fi and holds the new calls in m_rows until write stores
 * them. run first has requestList find a phone and wait for its consent, then opens a TCP stream,
 * reads the count and asks for one record at a time. A readable record goes from parseCallRecord
 * to saveCall, which drops repeats, classes the number, looks up the customer and appends a row.
 * The caller has to check Outcome.write and then call write itself, since run puts nothing in the
 * database.
 */
#include "devices/CallListDownload.h"

#include "common/NetKit.h"
#include "common/PhoneLink.h"
#include "core/DataEvents.h"
#include "devices/AtSession.h"
#include "devices/PhoneLinkStream.h"
#include "devices/TimingProfile.h"
#include "devices/WifiLink.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace {

// A repeat is the same number logged less than this many seconds before or after.
constexpr int repeatSeconds = 68;
constexpr int readLimit = 30000;

// The whole text: "$" alone would also match before a final line feed.
bool matches(const QString &text, const char *expression)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(expression))).match(text).hasMatch();
}

} // namespace

CallListDownload::CallListDownload(QSqlDatabase db, CityTable cities)
    : m_db(std::move(db))
    , m_cities(std::move(cities))
{
}

bool CallListDownload::isAreaCode(const QString &text) const
{
    return m_cities.byAreaCode(text).has_value();
}

// With 010 in the table and 0101 not, "01012345678" gives area code "010" and line "12345678".
// Both outputs stay untouched when no code is known.
bool CallListDownload::splitAreaCode(const QString &number, QString &areaCode, QString &fixedLine) const
{
    for (const int length : {4, 3}) {
        if (isAreaCode(number.left(length))) {
            areaCode = number.left(length);
            fixedLine = number.mid(length, 8);
            return true;
        }
    }
    return false;
}

CallListDownload::ClassedNumber CallListDownload::classify(const QString &text) const
{
    ClassedNumber out;
    out.fixedLine = text;
    const bool elevenOrTwelve = text.size() == 11 || text.size() == 12;
    // Tried before the landline test because "013812345678" fits that pattern too. Its leading 0
    // is dropped, which leaves the mobile "13812345678".
    if (elevenOrTwelve && matches(text, "^0?1[3|5|8]\\d{9}$")) {
        out.kind = NumberClass::Mobile;
        out.fixedLine.clear();
        out.mobile = text.size() == 11 ? text : text.mid(1);
        return out;
    }
    if (elevenOrTwelve && matches(text, "^0\\d{10,11}$") && splitAreaCode(text, out.areaCode, out.fixedLine)) {
        out.kind = NumberClass::Landline;
        return out;
    }
    out.areaCode.clear();
    out.fixedLine = text;
    return out;
}

CallListDownload::ClassedNumber CallListDownload::classifyNumber(const QString &number) const
{
    ClassedNumber out;
    if (number.size() == 11 || number.size() == 12) {
        out = classify(number);
    } else if (number.size() >= 13) {
        // Drops a prefix such as a country code: "+8613812345678" is a mobile by its last 11
        // characters. "86057112345678" gives "57112345678", which is neither class, so the last
        // 12, "057112345678", are tried and make a landline if 0571 is a known area code.
        out = classify(number.right(11));
        if (out.kind == NumberClass::Other)
            out = classify(number.right(12));
    }
    // classify may have seen only the tail of a long number, so the full number is put back here.
    if (out.kind == NumberClass::Other)
        out = {NumberClass::Other, number, {}, {}};
    return out;
}

QString CallListDownload::lengthText(const QString &seconds)
{
    // Text that is no number becomes 0 and so gives "0". Hours are not padded: "3725" gives
    // "1:02:05".
    const int total = seconds.toInt();
    if (seconds.isEmpty() || total <= 0)
        return QStringLiteral("0");
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

bool CallListDownload::parseCallRecord(const QString &line, QString &error)
{
    const std::optional<PhoneLink::CallRecord> record = PhoneLink::parseCallRecord(line);
    if (!record)
        return false;
    const QString type = QString::number(record->type);
    const QString duration = record->duration.trimmed();
    QString kind;
    // Type 1 with a duration of "0" leaves kind empty, which saveCall records as a missed call, as
    // it does for types other than 1 and 2.
    if (type == QLatin1String("2"))
        kind = QStringLiteral("LD");
    else if (type == QLatin1String("1") && duration != QLatin1String("0"))
        kind = QStringLiteral("RC");
    const QString dateText = record->date.trimmed();
    QDateTime start = DbValue::toDateTime(dateText);
    if (!start.isValid())
        start = QDateTime::fromString(dateText, QStringLiteral("yyyy-M-d H:mm:ss"));
    if (!start.isValid()) {
        error = QStringLiteral("Error Code:401:'") + dateText + QStringLiteral("' is not a valid date and time");
        return false;
    }
    // The result is ignored on purpose of the return value: a repeat is still a readable record,
    // so the caller gets true and no warning.
    saveCall(kind, record->number.trimmed(), duration, start);
    return true;
}

// Looks at the rows taken in this download first, then at the stored log. Both tests leave out the
// limit itself: calls 67 seconds apart are repeats, calls 68 seconds apart are not. A failed query
// counts as no repeat, so the call is kept.
bool CallListDownload::isRepeat(const QString &number, const QDateTime &start) const
{
    for (const Row &row : m_rows) {
        if (row.number == number && qAbs(row.start.secsTo(start)) < repeatSeconds)
            return true;
    }
    const auto found = Sql::select(m_db,
                                   QStringLiteral("SELECT TelRecordID FROM S_TelRecord WHERE UserDefField1 = ? "
                                                  "AND UserDefField10 > ? AND UserDefField10 < ? LIMIT 1"),
                                   {number, DbValue::dateTime(start.addSecs(-repeatSeconds)),
                                    DbValue::dateTime(start.addSecs(repeatSeconds))});
    return !found.isFailed() && !found.value().isEmpty();
}

int CallListDownload::findCustomer(const ClassedNumber &classed, const QString &number) const
{
    // Gives the first column of the first hit, or -1 both when nothing matches and when the query
    // fails.
    const auto first = [this](const QString &sql, const QVariantList &args) {
        const auto found = Sql::select(m_db, sql + QStringLiteral(" LIMIT 1"), args);
        if (found.isFailed() || found.value().isEmpty())
            return -1;
        return found.value().first().value(0).toInt();
    };
    const auto byPhone = [&first](const QString &text) {
        return first(QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE instr(mobileNo, ?) > 0 OR instr(ContactTel, ?) > 0"),
                     {text, text});
    };
    switch (classed.kind) {
    case NumberClass::Mobile:
        return byPhone(classed.mobile);
    case NumberClass::Landline: {
        // The strict match comes first: area code equal and the local number inside ContactTel.
        // Failing that, the local number alone is searched for, so a customer stored without an
        // area code is still found.
        const int id = first(QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE trim(userDefField3) = ? "
                                            "AND instr(ContactTel, ?) > 0"),
                             {classed.areaCode, classed.fixedLine});
        return id >= 0 ? id : byPhone(classed.fixedLine);
    }
    case NumberClass::Other:
        break;
    }
    return byPhone(number);
}

bool CallListDownload::saveCall(const QString &kind, const QString &number, const QString &duration,
                                const QDateTime &start)
{
    Row row;
    // CallLog::build filters on these texts by substring, so they have to stay in step with
    // CallLog::directions.
    row.direction = kind.contains(QLatin1String("LD"))   ? QStringLiteral("手机去电")
                    : kind.contains(QLatin1String("RC")) ? QStringLiteral("手机来电")
                                                         : QStringLiteral("未接手机来电");
    // Checked before the customer lookup, so a repeat costs no further queries and leaves m_rows
    // as it was.
    if (isRepeat(number, start))
        return false;
    const ClassedNumber classed = classifyNumber(number);
    row.customId = findCustomer(classed, number);
    row.number = number;
    row.start = start;
    row.recordTime = lengthText(duration);
    switch (classed.kind) {
    case NumberClass::Other:
        row.fixedLine = number;
        break;
    case NumberClass::Mobile:
        row.mobile = classed.mobile;
        break;
    case NumberClass::Landline:
        row.areaCode = classed.areaCode;
        row.fixedLine = classed.fixedLine;
        break;
    }
    m_rows.append(row);
    return true;
}

SqlResult CallListDownload::write()
{
    if (m_rows.isEmpty())
        return SqlResult::success();
    SqlTransaction transaction(m_db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    for (const Row &row : std::as_const(m_rows)) {
        const SqlResult done = Sql::insert(m_db, QStringLiteral("S_TelRecord"),
                                           {{QStringLiteral("CustomId"), row.customId},
                                            {QStringLiteral("userDefField1"), row.number},
                                            {QStringLiteral("userDefField2"), row.direction},
                                            {QStringLiteral("userDefField3"), row.areaCode},
                                            {QStringLiteral("userDefField4"), row.fixedLine},
                                            {QStringLiteral("userDefField5"), row.mobile},
                                            {QStringLiteral("UserDefField7"), QStringLiteral("1")},
                                            {QStringLiteral("UserDefField10"), DbValue::dateTime(row.start)},
                                            {QStringLiteral("RecordTime"), row.recordTime}});
        // Leaves without a commit and with m_rows intact, so the same rows are still there for
        // another write.
        if (!done)
            return done;
    }
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    const int written = int(m_rows.size());
    // Cleared only after the commit, so that a second call does not insert the same calls again.
    m_rows.clear();
    emit DataEvents::instance()->callsChanged();
    return SqlResult::success(written);
}

bool CallListDownload::requestList(PhoneExchange::WifiPhones &phones, ProgressSink &progress, Outcome &outcome)
{
    progress.setPrompt(QStringLiteral("正在与手机握手，请稍候......"));
    progress.start(20);
    phones.findPhones();
    AtSession::pause(TimingProfile::wifiDiscoveryPump);
    bool linked = false;
    // Up to 30 polls with a pause of 100 each, about 3 seconds at normal timing scale, and ending
    // as soon as a phone is linked. A cancel returns false with no warning set, so the user sees
    // no message for it.
    for (int i = 0; i < 30 && !linked; ++i) {
        AtSession::pause(100);
        if (progress.isCanceled())
            return false;
        linked = phones.isPhoneLinked();
    }
    if (!linked) {
        outcome.warning = QStringLiteral("没有查找到手机。");
        return false;
    }
    const int command = int(PhoneLink::Session::CallList);
    progress.setPrompt(QStringLiteral("查找到手机，正在请求下载通话记录，请稍候......"));
    // Has to come before the broadcast, so that the polls below see only answers to this request
    // and not ones left from an earlier one.
    phones.resetAnswers(command);
    phones.broadcast(command, QString());
    // The user has to agree on the phone, hence the longer wait: 200 pauses of 100, about 20
    // seconds at normal scale. A refusal is looked at before readiness.
    for (int i = 0; i < 200; ++i) {
        AtSession::pause(100);
        if (progress.isCanceled())
            return false;
        if (phones.isRefused(command)) {
            outcome.warning = QStringLiteral("手机端拒绝了下载通话记录。");
            return false;
        }
        if (phones.isReady(command))
            return true;
    }
    outcome.warning = QStringLiteral("手机端应答超时。");
    return false;
}

CallListDownload::Outcome CallListDownload::run(PhoneExchange::WifiPhones &phones, Net::Kit &kit, ProgressSink &progress,
                                                const QString &where, const std::function<void(const QString &)> &warn)
{
    Outcome outcome;
    if (!requestList(phones, progress, outcome))
        return outcome;

    // The cancel breaks off a wait for the phone; the goodbye after it must still go out.
    bool leaving = false;
    const auto canceled = [&progress, &leaving] { return !leaving && progress.isCanceled(); };
    Net::TlsPolicy policy;
    policy.interrupted = canceled;
    std::unique_ptr<Net::Stream> stream = kit.stream(policy);
    if (!stream->connectPlain(phones.readyPhoneIp(), WifiLink::port, TimingProfile::scaledLimit(TimingProfile::phoneConnect))) {
        // A cancel also makes the connection fail, but then the outcome stays empty: no message
        // and nothing to write.
        if (!canceled())
            outcome.message = QStringLiteral("连接出错：\r\n") + stream->errorString();
        return outcome;
    }
    const int limit = TimingProfile::scaledLimit(readLimit);
    QString error;
    std::optional<QByteArray> answer;
    // A failed write leaves answer empty just as a failed read does, so one check below covers
    // both, with the reason in error.
    if (PhoneLinkStream::writeLine(*stream, PhoneLink::firstLine(PhoneLink::Session::CallList, where), error))
        answer = PhoneLinkStream::readLine(*stream, limit, error, canceled);
    if (!answer) {
        outcome.message = error;
        return outcome;
    }
    const QString countText = QString::fromUtf8(*answer);
    bool isNumber = false;
    const int count = countText.trimmed().toInt(&isNumber);
    if (!isNumber) {
        outcome.message = QStringLiteral("返回码错误：") + countText;
        return outcome;
    }

    progress.setPrompt(QStringLiteral("正在检查手机通话记录，请稍候......"));
    progress.start(count);
    int done = 0;
    // count only decides whether to ask at all and sets the length of the progress bar. The loop
    // runs until "bye", a cancel or a failure, even past count. With 0 the talk ends at once and
    // write later has no rows to store.
    while (count > 0) {
        std::optional<QByteArray> line;
        if (PhoneLinkStream::writeLine(*stream, QByteArrayLiteral("goon"), error))
            line = PhoneLinkStream::readLine(*stream, limit, error, canceled);
        // Tested before the error case below, because a canceled wait also yields no line but must
        // keep the calls already taken.
        if (!line && canceled())
            break;
        if (!line) {
            outcome.message = error;
            // A broken connection discards the whole download, so part of a list is not stored as
            // if it were complete.
            m_rows.clear();
            return outcome;
        }
        const QString text = PhoneLink::urlDecode(*line);
        if (text == QLatin1String("bye"))
            break;
        QString failure;
        // An unreadable record is reported and still counted in done, so one bad line does not end
        // the download.
        if (!parseCallRecord(text, failure))
            warn(QStringLiteral("处理数据出错：") + failure);
        ++done;
        progress.stepTo(done);
        progress.setPrompt(QStringLiteral("%1/%2").arg(done).arg(count));
        if (progress.isCanceled()) {
            // Must be set before sendQuit: from here canceled returns false, and the stream no
            // longer treats the pending cancel as an interruption.
            leaving = true;
            sendQuit(*stream);
            AtSession::pause(200);
            break;
        }
    }
    stream->abort();
    outcome.write = true;
    return outcome;
}

void CallListDownload::sendQuit(Net::Stream &stream)
{
    QString ignored;
    if (!PhoneLinkStream::writeLine(stream, PhoneLink::quitLine(false), ignored))
        return;
    AtSession::pause(10);
    // No cancel test is passed here, so the wait for the phone's answer ends with a line, an error
    // or the limit. The answer itself is not used.
    PhoneLinkStream::readLine(stream, TimingProfile::scaledLimit(readLimit), ignored);
}
