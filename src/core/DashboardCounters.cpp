/*
 * Turns database rows into dashboard figures, and the figures into captions and reward icons.
 * Single counts go through countOf; grouped ones pass through take, which gathers the values and
 * the first error text, and then through counted, which makes the whole group Failed if any part
 * failed. For a subject and a period, countIn joins the date limits from period with the table,
 * column and extra condition from queryFor. Nothing is kept between calls: the caller passes in
 * the connection, the day and the numbers to be worded.
 */
#include "DashboardCounters.h"

#include "Sql.h"
#include "common/DateRanges.h"

namespace DashboardCounters {

// Both ends belong to the period, so a half-open comparison has to add a day to last.
Period period(PeriodKind kind, const QDate &today)
{
    using Named = DateRanges::Period;
    const Named named = kind == PeriodKind::Week ? Named::ThisWeek
                        : kind == PeriodKind::Month ? Named::ThisMonth
                                                    : Named::Today;
    const DateRanges::Range r = DateRanges::range(named, today);
    return {r.first, r.last};
}

int PeriodCounts::of(PeriodKind kind) const
{
    // Without a default label a compiler can warn when a new kind is missing here; Today takes the
    // return below.
    switch (kind) {
    case PeriodKind::Week: return week;
    case PeriodKind::Month: return month;
    case PeriodKind::Today: break;
    }
    return today;
}

namespace {

// Compared with isOk as a whole, so it must equal the stored text exactly.
const QString confirmedEmail = QStringLiteral("成功");

// COUNT(*) without grouping yields a row even for an empty table, so zero comes back as Found and
// only a failure needs its own branch.
Fetched<int> countOf(QSqlDatabase db, const QString &sql, const QVariantList &args)
{
    const auto counted = Sql::value(db, sql, args);
    if (counted.isFailed())
        return Fetched<int>::failed(counted.error());
    return Fetched<int>::found(counted.value().toInt());
}

// Fills *to from counted, or keeps the first failure's text.
void take(const Fetched<int> &counted, int *to, QString *error)
{
    if (counted.isFailed() && error->isEmpty())
        *error = counted.error();
    *to = counted.value();
}

// All or nothing: one error text discards the counts that succeeded, so the caller never shows a
// half-filled group.
template<typename T>
Fetched<T> counted(const T &value, const QString &error)
{
    return error.isEmpty() ? Fetched<T>::found(value) : Fetched<T>::failed(error);
}

struct DateColumnQuery {
    QString table;
    QString column;
    // Appended straight after the date condition, so it must begin with a space and AND; its
    // values are bound after the dates.
    QString tail;          // extra condition with its own placeholders
    QVariantList tailArgs;
    bool wholeDays;        // timestamps: whole days; dates: compared as dates
};

DateColumnQuery queryFor(Subject subject)
{
    switch (subject) {
    case Subject::Customers: return {QStringLiteral("s_CustomInfo"), QStringLiteral("curDate"), {}, {}, false};
    case Subject::Contacts:
        // Special reminders and memos share the table but are no contact records.
        return {QStringLiteral("S_CustomHistory"), QStringLiteral("recTime"),
                QStringLiteral(" AND recNo <> ? AND recNo <> ?"),
                {QStringLiteral("notice"), QStringLiteral("remark")}, false};
    case Subject::Sales: return {QStringLiteral("S_SaleMaster"), QStringLiteral("SaleDate"), {}, {}, false};
    case Subject::SentEmails:
        // A mail of unknown result is listed with the sent ones but not counted as sent.
        return {QStringLiteral("S_EmailResult"), QStringLiteral("SendDate"), QStringLiteral(" AND isOk = ?"),
                {confirmedEmail}, true};
    case Subject::SentSms: break;
    }
    return {QStringLiteral("S_SmsLog"), QStringLiteral("CurTime"), {}, {}, true};
}

} // namespace

Fetched<int> countIn(QSqlDatabase db, Subject subject, PeriodKind kind, const QDate &today)
{
    const DateColumnQuery q = queryFor(subject);
    const Period p = period(kind, today);
    // Only the fixed names from queryFor are put into the text; the values are bound to
    // placeholders.
    const QString head = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(q.table);
    QString where;
    QVariantList args;
    if (q.wholeDays) {
        where = QStringLiteral("%1 >= ? AND %1 < ?").arg(q.column);
        // The upper limit is the start of the day after last. For a week ending on Sunday the 9th,
        // a mail sent at 23:59 that day counts and one at midnight on the 10th does not.
        args << DbValue::dayStart(p.first) << DbValue::dayStart(p.last.addDays(1));
    } else if (kind == PeriodKind::Today) {
        where = QStringLiteral("%1 = ?").arg(q.column);
        args << DbValue::date(p.first);
    } else {
        // Up to the last day's date itself, as a date column holds it.
        where = QStringLiteral("%1 >= ? AND %1 <= ?").arg(q.column);
        args << DbValue::date(p.first) << DbValue::date(p.last);
    }
    // Placeholders are filled by position, so the date values must come before those of the tail.
    return countOf(db, head + where + q.tail, args + q.tailArgs);
}

// Each period has its own statement because none contains all the others: a week that begins in
// the previous month can count more than the month. A failure does not stop the later counts, but
// its text is the one reported.
Fetched<PeriodCounts> count(QSqlDatabase db, Subject subject, const QDate &today)
{
    PeriodCounts c;
    QString error;
    take(countIn(db, subject, PeriodKind::Today, today), &c.today, &error);
    take(countIn(db, subject, PeriodKind::Week, today), &c.week, &error);
    take(countIn(db, subject, PeriodKind::Month, today), &c.month, &error);
    return counted(c, error);
}

Fetched<Totals> totals(QSqlDatabase db)
{
    // The name is joined into the SQL as it stands, so pass only literals.
    auto rows = [&](const char *table) {
        return countOf(db, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table), {});
    };
    Totals t;
    QString error;
    take(rows("s_CustomInfo"), &t.customers, &error);
    take(rows("S_CustomHistory"), &t.contacts, &error);
    take(rows("S_SaleMaster"), &t.sales, &error);
    take(countOf(db, QStringLiteral("SELECT COUNT(*) FROM S_EmailResult WHERE isOk = ?"), {confirmedEmail}),
         &t.sentEmails, &error);
    // IS NOT also counts rows where isOk is NULL, which a plain <> would drop. Together with the
    // count above, every row of the table falls on one side or the other.
    take(countOf(db, QStringLiteral("SELECT COUNT(*) FROM S_EmailResult WHERE isOk IS NOT ?"), {confirmedEmail}),
         &t.unknownEmails, &error);
    take(rows("S_SmsLog"), &t.sentSms, &error);
    return counted(t, error);
}

Fetched<int> waitingEmails(QSqlDatabase db)
{
    return countOf(db, QStringLiteral("SELECT COUNT(*) FROM s_EmailWait"), {});
}

Fetched<Calls> todayCalls(QSqlDatabase db, const QDate &today)
{
    // Both call counts share these limits: from the start of today up to, but not including, the
    // start of tomorrow.
    const QVariant from = DbValue::dayStart(today);
    const QVariant to = DbValue::dayStart(today.addDays(1));
    Calls c;
    QString error;
    take(countOf(db,
                 QStringLiteral("SELECT COUNT(*) FROM s_telRecord WHERE instr(userDefField2, ?) > 0 "
                                "AND userDefField10 >= ? AND userDefField10 < ?"),
                 {QStringLiteral("来电"), from, to}),
         &c.incoming, &error);
    // The parentheses matter: AND binds tighter than OR, so without them the first direction would
    // be counted over all days.
    take(countOf(db,
                 QStringLiteral("SELECT COUNT(*) FROM s_telRecord WHERE (userDefField2 = ? OR userDefField2 = ?) "
                                "AND userDefField10 >= ? AND userDefField10 < ?"),
                 {QStringLiteral("手机去电"), QStringLiteral("座机去电"), from, to}),
         &c.outgoing, &error);
    return counted(c, error);
}

// For example, Sales, Week and 3 give "本周销售记录（3）".
QString counterCaption(Subject subject, PeriodKind kind, int n)
{
    // Indexed by the number of the PeriodKind, so the order must follow that enum.
    static const QString periods[] = {QStringLiteral("今天"), QStringLiteral("本周"), QStringLiteral("本月")};
    QString what;
    switch (subject) {
    case Subject::Customers: what = QStringLiteral("新增客户"); break;
    case Subject::Contacts: what = QStringLiteral("交流记录"); break;
    case Subject::Sales: what = QStringLiteral("销售记录"); break;
    case Subject::SentEmails: what = QStringLiteral("已发邮件"); break;
    case Subject::SentSms: what = QStringLiteral("已发短信"); break;
    }
    return periods[int(kind)] + what + QStringLiteral("（") + QString::number(n) + QStringLiteral("）");
}

// Ends with a comma because totalLine2 carries the sentence on.
QString totalLine1(const Totals &t)
{
    return QStringLiteral("到目前总共：") + QStringLiteral("客户") + QString::number(t.customers) + QStringLiteral("人，")
        + QStringLiteral("交流") + QString::number(t.contacts) + QStringLiteral("次，") + QStringLiteral("销售")
        + QString::number(t.sales) + QStringLiteral("笔，");
}

QString totalLine2(const Totals &t)
{
    return QStringLiteral("发送邮件") + QString::number(t.sentEmails) + QStringLiteral("封，") + QStringLiteral("发送短信")
        + QString::number(t.sentSms) + QStringLiteral("条。");
}

QString unknownEmailsHint(const Totals &t)
{
    if (t.unknownEmails <= 0)
        return {};
    return QStringLiteral("另有%1封邮件发送结果未知（可能已发出），未计入发送邮件数。").arg(t.unknownEmails);
}

QString incomingCaption(int n)
{
    return QStringLiteral("今日来电(") + QString::number(n) + QStringLiteral(")");
}

QString outgoingCaption(int n)
{
    return QStringLiteral("今日去电(") + QString::number(n) + QStringLiteral(")");
}

QString waitingEmailCaption(int n)
{
    return QStringLiteral("待发邮件(") + QString::number(n) + QStringLiteral(")");
}

QString waitingSmsCaption(int n)
{
    return QStringLiteral("待发短信(") + QString::number(n) + QStringLiteral(")");
}

// The list has rewardSlotCount entries whatever the sales. 13 sales give two diamonds, three
// purses and thirteen empty slots; zero or fewer leave every slot at None.
QList<Reward> rewardSlots(int monthSales)
{
    QList<Reward> icons(rewardSlotCount, Reward::None);
    if (monthSales <= 0)
        return icons;
    // Capped so that the loop stays inside the list: 90 sales fill all eighteen slots, and more
    // change nothing.
    const int diamonds = std::min(monthSales / 5, rewardSlotCount);
    for (int i = 0; i < diamonds; ++i)
        icons[i] = Reward::Diamond;
    // Purses get only the slots the diamonds leave. 87 sales make 17 diamonds with two sales over,
    // but one slot remains, so one purse shows.
    const int purses = std::min(monthSales % 5, rewardSlotCount - diamonds);
    for (int i = 0; i < purses; ++i)
        icons[diamonds + i] = Reward::Purse;
    return icons;
}

// True exactly when rewardSlots returns at least one icon, since a single sale already earns a
// purse.
bool rewardLabelVisible(int monthSales)
{
    return monthSales > 0;
}

// States the rate of five purses to a diamond that rewardSlots computes, so the two must change
// together.
QString rewardLabelHint()
{
    return QStringLiteral("月奖励，销售一笔奖励一钱包，五钱包换一钻石");
}

} // namespace DashboardCounters
