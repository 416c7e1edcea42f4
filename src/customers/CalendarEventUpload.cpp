/*
 * Turns a follow-up's next contact into one line of tagged text and delivers it to a phone over a
 * stream. Customer data from readCustomer() goes into description(), whose text eventLine()
 * encodes with the title and the result of eventTimes(). upload() cuts that line with pieces() and
 * sends it piece by piece, waiting for a reply to each before the next. uploadAway() runs the same
 * dialogue on a worker thread. The phone list and the remembered choice are worked out separately
 * and need no connection.
 */
#include "customers/CalendarEventUpload.h"

#include "common/AppPaths.h"
#include "common/IniFile.h"
#include "common/NetKit.h"
#include "common/PhoneLink.h"
#include "core/MainWindowTexts.h"

#include <QEventLoop>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <memory>

namespace CalendarEventUpload {

namespace {

const QString defaultsFile = QStringLiteral("DefaultHisCal.ini");
const QString defaultsSection = QStringLiteral("MOBILE");
constexpr qsizetype pieceLength = 1024;

// The moment's wall clock read as UTC, in whole seconds.
qint64 wallClockSeconds(const QDate &day, const QTime &time)
{
    // Labelling the wall clock as UTC keeps the PC's own time zone and daylight saving out of the
    // result.
    const qint64 ms = QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
    // Rounds halves away from zero on both sides of 1970: 1500 ms gives 2 and -1500 ms gives -2.
    // The division truncates toward zero, so adding 500 to a negative value would round it
    // wrongly.
    return ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
}

QString base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace

Fetched<Customer> readCustomer(QSqlDatabase db, int customId)
{
    const Fetched<QSqlRecord> row = Sql::record(
        db,
        QStringLiteral("SELECT nodeName, customName, CustomPosition, CustomCity, CustomCompany, CompanyAddress, StrDef1, "
                       "MyField11, mobileNo, ContactTel FROM S_CustomInfo, S_ClassType "
                       "WHERE S_CustomInfo.nodeId = S_ClassType.ClassId AND customId = ?"),
        {customId});
    // A failed query and an absent row stay apart, so the caller can tell a database error from a
    // missing customer.
    if (!row)
        return row.isFailed() ? Fetched<Customer>::failed(row.error()) : Fetched<Customer>::notFound();
    const QSqlRecord &r = row.value();
    Customer c;
    // Values are read by position and follow the order of the SELECT list; a column inserted there
    // shifts all those after it.
    c.nodeName = r.value(0).toString();
    c.customName = r.value(1).toString();
    c.position = r.value(2).toString();
    c.city = r.value(3).toString();
    c.company = r.value(4).toString();
    c.companyAddress = r.value(5).toString();
    c.homeAddress = r.value(6).toString();
    c.special = r.value(7).toString();
    c.mobile = r.value(8).toString();
    c.telephone = r.value(9).toString();
    return Fetched<Customer>::found(c);
}

QString missingCustomerText()
{
    return QStringLiteral("出错提示：语法错误。");
}

QString description(const QDate &recTime, const QString &subject, const QString &content,
                    const std::optional<Customer> &customer)
{
    QStringList lines;
    lines << QStringLiteral("上次交流日期：") + MainWindowTexts::shortDate(recTime);
    QString talk = QStringLiteral("上次交流内容：") + subject;
    if (!content.isEmpty())
        talk += QLatin1Char('\n') + content;
    lines << talk;
    if (customer) {
        lines << QStringLiteral("所属目录：") + customer->nodeName;
        lines << QStringLiteral("客户姓名：") + customer->customName;
        const std::pair<const char16_t *, const QString *> optional[] = {
            {u"职务：", &customer->position},        {u"城市：", &customer->city},
            {u"单位名称：", &customer->company},     {u"单位地址：", &customer->companyAddress},
            {u"家庭地址：", &customer->homeAddress}, {u"特别关注：", &customer->special},
            {u"手机：", &customer->mobile},          {u"电话：", &customer->telephone},
        };
        // Only filled fields get a line, whereas category and name appear even when empty.
        for (const auto &[caption, value] : optional) {
            if (!value->isEmpty())
                lines << QString::fromUtf16(caption) + *value;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

Times eventTimes(const QDateTime &nextTime)
{
    const QDate day = nextTime.date();
    const QTime time = nextTime.time();
    Times t;
    // Midnight stands for a date without a time, so a contact meant for exactly 00:00 becomes an
    // all-day event. Milliseconds are not looked at.
    t.allDay = time.hour() == 0 && time.minute() == 0 && time.second() == 0;
    if (t.allDay) {
        t.startMs = wallClockSeconds(day, QTime(0, 0)) * 1000;
        t.endMs = wallClockSeconds(day.addDays(1), QTime(0, 0)) * 1000;
    } else {
        constexpr qint64 eightHours = 28800;
        constexpr qint64 halfHour = 1800;
        // A contact at 14:30 is read as 14:30 UTC and moved back 28800 seconds to 06:30 UTC; the
        // event ends half an hour later, at 07:00 UTC.
        const qint64 start = wallClockSeconds(day, time) - eightHours;
        t.startMs = start * 1000;
        t.endMs = (start + halfHour) * 1000;
    }
    return t;
}

QString eventLine(const QString &title, const QString &description, const Times &times)
{
    // Base64 contains no '<', '>' or '%', so a title can neither close its field early nor be
    // taken for a placeholder by the later arg() calls. The alarm, min and method values are the
    // same for each event.
    return QStringLiteral("<title=%1/><des=%2/><start=%3/><end=%4/><allday=%5/><alarm=%6/><min=%7/><method=%8/>")
        .arg(base64(title), base64(description), QString::number(times.startMs), QString::number(times.endMs))
        .arg(times.allDay ? 1 : 0)
        .arg(1)
        .arg(10)
        .arg(1);
}

QStringList pieces(const QString &line)
{
    QStringList out;
    // 2500 characters give pieces of 1024, 1024 and 452, and an empty line gives none. The cut
    // comes before upload() URL-encodes each piece, so an encoded piece may be longer than 1024.
    for (qsizetype at = 0; at < line.size(); at += pieceLength)
        out << line.mid(at, pieceLength);
    return out;
}

Defaults loadDefaults()
{
    const IniFile ini = IniFile::load(AppPaths::file(defaultsFile));
    return {ini.value(defaultsSection, QStringLiteral("name")), ini.boolValue(defaultsSection, QStringLiteral("checked"), false)};
}

bool saveDefaults(const Defaults &defaults, QString *error)
{
    const QString path = AppPaths::file(defaultsFile);
    // The existing file is loaded first so that saving starts from its present contents and
    // replaces just these two entries.
    IniFile ini = IniFile::load(path);
    ini.setValue(defaultsSection, QStringLiteral("name"), defaults.name);
    ini.setBool(defaultsSection, QStringLiteral("checked"), defaults.checked);
    return ini.save(path, error);
}

PhoneList phoneList(bool wifi, const QStringList &online, const QString &remembered)
{
    PhoneList list;
    // Without a usable phone the defaults stand: no names, no selection, and both controls
    // disabled.
    if (!wifi || online.isEmpty())
        return list;
    list.names = online;
    list.uploadEnabled = true;
    // A single phone is preselected and the list stays disabled, as there is nothing to choose.
    if (online.size() == 1) {
        list.current = 0;
        return list;
    }
    // indexOf() gives -1 when the remembered phone is not online; the first one is selected then.
    list.current = std::max(0, int(online.indexOf(remembered)));
    list.listEnabled = true;
    return list;
}

bool upload(const Phone &phone, const QString &eventLine, const Limits &limits, QString &error)
{
    if (phone.address.isEmpty()) {
        error = QStringLiteral("没有找到该手机：") + error;
        return false;
    }
    QString missing;
    Net::Kit *kit = Net::kit(&missing);
    if (!kit) {
        error = missing;
        return false;
    }
    // Every way out below drops the connection with the stream.
    const std::unique_ptr<Net::Stream> stream = kit->stream({});
    if (!stream->connectPlain(phone.address, phone.port, limits.connectMs)) {
        error = stream->errorString();
        return false;
    }
    QString failure;
    if (!PhoneLink::writeLine(*stream, PhoneLink::urlEncode(QString::fromLatin1(
                                           PhoneLink::firstLine(PhoneLink::Session::CalendarUpload))),
                              limits.readMs, failure)) {
        error = phone.equip + QStringLiteral("握手失败：") + failure;
        return false;
    }
    const std::optional<QByteArray> hello = PhoneLink::readLine(*stream, limits.readMs, failure);
    if (!hello) {
        error = phone.equip + QStringLiteral("握手失败：") + failure;
        return false;
    }
    // The greeting has to be answered with exactly "3" before any piece of the event is sent.
    if (QString::fromUtf8(*hello) != QLatin1String("3")) {
        error = phone.equip + QStringLiteral("握手失败：返回码不正确。");
        return false;
    }
    QList<QByteArray> lines;
    for (const QString &piece : pieces(eventLine))
        lines << PhoneLink::urlEncode(piece);
    // The quit line goes last, after all the pieces, and its "bye" is what reports success.
    lines << PhoneLink::quitLine(true);
    for (const QByteArray &line : std::as_const(lines)) {
        std::optional<QByteArray> reply;
        if (PhoneLink::writeLine(*stream, line, limits.readMs, failure))
            reply = PhoneLink::readLine(*stream, limits.readMs, failure);
        // A failed write leaves reply empty, so write and read failures end here alike, with the
        // reason in failure.
        if (!reply) {
            error = QStringLiteral("传输失败：") + failure;
            return false;
        }
        const QString answer = PhoneLink::urlDecode(*reply);
        if (answer == QLatin1String("bye"))
            return true;
        // Any other answer is passed on as the error text, in the phone's own words.
        if (answer != QLatin1String("OK")) {
            error = answer;
            return false;
        }
    }
    // An "OK" to the quit line: the phone did not take the event as a whole.
    return false;
}

bool uploadAway(const Phone &phone, const QString &eventLine, const Limits &limits, QString &error)
{
    bool done = false;
    // The worker writes to these locals by reference, so this function must not return before the
    // thread has ended.
    QString reason = error;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] { done = upload(phone, eventLine, limits, reason); }));
    // Queued, so that a worker finishing before exec() starts leaves its quit waiting in the event
    // queue; a direct call would come too early and the loop would never end.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The finished signal comes slightly before the thread is really over. A QThread must not be
    // destroyed while running, and the results are read only after this.
    thread->wait();
    error = reason;
    return done;
}

} // namespace CalendarEventUpload
