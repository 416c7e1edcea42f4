/*
 * Turns a named period into its first and last day and its caption. rowOf finds the period's row
 * in one constant table; range hands that row's unit and offset to span, which does the calendar
 * arithmetic, and caption reads the text of the same row. periodText stands apart and joins two
 * date texts that are already formatted.
 */
#include "DateRanges.h"

#include "Clock.h"

namespace DateRanges {

namespace {

struct PeriodRow {
    Period period;
    Unit unit;
    int offset;
    const char16_t *caption;
};

constexpr PeriodRow periods[] = {
    {Period::Today, Unit::Day, 0, u"今天"},
    {Period::ThisWeek, Unit::Week, 0, u"本周"},
    {Period::LastWeek, Unit::Week, -1, u"上周"},
    {Period::ThisMonth, Unit::Month, 0, u"本月"},
    {Period::LastMonth, Unit::Month, -1, u"上月"},
    {Period::MonthBeforeLast, Unit::Month, -2, u"前月"},
    {Period::ThisYear, Unit::Year, 0, u"本年"},
    {Period::LastYear, Unit::Year, -1, u"上年"},
    {Period::Tomorrow, Unit::Day, 1, u"明天"},
    {Period::NextWeek, Unit::Week, 1, u"下周"},
    {Period::NextMonth, Unit::Month, 1, u"下月"},
};

// The search falls back to the first row, so a Period without a row of its own acts as Today in
// both range and caption.
const PeriodRow &rowOf(Period period)
{
    for (const PeriodRow &row : periods) {
        if (row.period == period)
            return row;
    }
    return periods[0];
}

} // namespace

Range span(Unit unit, int offset, const QDate &day)
{
    switch (unit) {
    case Unit::Week: {
        // For Wednesday 2025-01-08 and offset -1 this adds 1 - 3 - 7 = -9 days and gives Monday
        // 2024-12-30.
        const QDate monday = day.addDays(1 - day.dayOfWeek() + 7 * offset);
        return {monday, monday.addDays(6)};
    }
    case Unit::Month: {
        // Moving from day 1 keeps addMonths from shortening the date, since every month has a 1st.
        const QDate first = QDate(day.year(), day.month(), 1).addMonths(offset);
        return {first, first.addDays(first.daysInMonth() - 1)};
    }
    case Unit::Year: {
        const int year = day.year() + offset;
        return {QDate(year, 1, 1), QDate(year, 12, 31)};
    }
    case Unit::Day: break;
    }
    const QDate one = day.addDays(offset);
    return {one, one};
}

Range range(Period period, const QDate &today)
{
    const PeriodRow &row = rowOf(period);
    return span(row.unit, row.offset, today);
}

Range range(Period period)
{
    return range(period, Clock::today());
}

QString caption(Period period)
{
    return QString::fromUtf16(rowOf(period).caption);
}

QString periodText(const QString &beginText, const QString &endText)
{
    if (beginText.isEmpty())
        return endText.isEmpty() ? QString() : QStringLiteral("至") + endText;
    return beginText + (endText.isEmpty() ? QStringLiteral("起") : QStringLiteral("至") + endText);
}

} // namespace DateRanges
