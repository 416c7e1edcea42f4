/*
 * Holds the date rules of the schedule: lunar conversion, week-of-month arithmetic and the repeat
 * codes. nextOccurrence steps an event on from its current start, while occursOn tests a single
 * day against the same codes without changing the event. Lunar birthdays pass through
 * lunarToNextSolar, which relies on solarOfLunar to keep years within the table.
 */
#include "ScheduleDates.h"

#include "ScheduleEvent.h"
#include "common/LunarCalendar.h"

#include <algorithm>

LunarDateText toLunarDate(const QDate &date)
{
    const TLunarDate lunar = SolarToLunar(date);
    if (lunar.isNull())
        return {};
    LunarDateText out;
    out.year = lunar.Year;
    out.month = lunar.Month;
    out.day = lunar.Day;
    out.text = GetChineseYearName(lunar.Year) + GetLunarMonthName(lunar.Month, lunar.IsLeap) + GetLunarDayName(lunar.Day)
        + QStringLiteral("(属") + GetAnimalName(GetGanZhiIndex(date).YearIndex) + QLatin1Char(')');
    return out;
}

namespace {

// Day 30 of a month that has 29 days this year falls on day 29.
std::optional<QDate> solarOfLunar(int year, int month, int day)
{
    if (year < LunarTable::FirstYear || year > LunarTable::LastYear || month < 1 || month > 12 || day < 1 || day > 30)
        return std::nullopt;
    TLunarDate lunar{year, month, day, false};
    // The only change tried is day 29, for a short month; if that fails too, there is no date.
    if (!IsValidLunarDate(lunar))
        lunar.Day = 29;
    if (!IsValidLunarDate(lunar))
        return std::nullopt;
    return LunarToSolar(lunar);
}

} // namespace

std::optional<QDate> lunarToNextSolar(const QString &lunarText, int offset, const QDate &date)
{
    // The stored text starts with a four-digit year; month and day follow.
    const QString monthDay = lunarText.mid(5);
    const qsizetype dash = monthDay.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return std::nullopt;
    bool monthOk = false;
    bool dayOk = false;
    const int month = monthDay.left(dash).toInt(&monthOk);
    // For "1990-3-15" the text after the year is "3-15", giving month 3 and day 15. At most two
    // characters are read for the day.
    const int day = monthDay.mid(dash + 1, 2).toInt(&dayOk);
    const TLunarDate today = SolarToLunar(date);
    if (!monthOk || !dayOk || today.isNull())
        return std::nullopt;

    const int year = today.Year + offset;
    std::optional<QDate> solar = solarOfLunar(year, month, day);
    // The lunar day may already be past in the chosen year, so the following lunar year is tried
    // once. With offset 0 this gives the next birthday from date on, date itself included.
    if (solar && *solar < date)
        solar = solarOfLunar(year + 1, month, day);
    return solar;
}

QDate getMyWeekDate(int year, int month, int week, int weekday)
{
    if (week < 1 || week > 5 || weekday < 1 || weekday > 7)
        return {};
    QDate first(year, month, 1);
    // Every weekday has a fifth week within a few months.
    for (int tries = 0; tries < 12 && first.isValid(); ++tries, first = first.addMonths(1)) {
        // The remainder finds the first such weekday and the weeks are added to it. In a month
        // that begins on a Wednesday, the second Monday is (1 - 3 + 7) % 7 + 7 = 12 days after the
        // 1st, the 13th. A fifth week may run into the next month, which the month test catches.
        const QDate candidate = first.addDays((weekday - first.dayOfWeek() + 7) % 7 + 7 * (week - 1));
        if (candidate.month() == first.month())
            return candidate;
    }
    return {};
}

int weekOfMonth(const QDate &date)
{
    return (date.day() - 1) / 7 + 1;
}

QDate nextSolarBirthday(const QDate &birth, const QDate &today)
{
    auto inYear = [&](int year) {
        const QDate day(year, birth.month(), birth.day());
        return day.isValid() ? day : QDate(year, birth.month(), 28);
    };
    const QDate thisYear = inYear(today.year());
    return thisYear < today ? inYear(today.year() + 1) : thisYear;
}

std::optional<Occurrence> nextOccurrence(const ScheduleEvent &event)
{
    const QDate day = event.start.date();
    QDate next;
    switch (event.repeatCode) {
    case 6:
        // A lunar reminder returns early with fixed times, 00:01 to 00:30, because its solar date
        // moves from year to year and is worked out from userText.
        if (!event.userText.isEmpty()) {
            const std::optional<QDate> lunar = lunarToNextSolar(event.userText, 1, day);
            if (!lunar)
                return std::nullopt;
            return Occurrence{QDateTime(*lunar, QTime(0, 1)), QDateTime(*lunar, QTime(0, 30))};
        }
        next = day.addYears(1);
        break;
    case 1: next = day.addDays(1); break;
    case 2: next = day.addDays(7); break;
    case 3: {
        const QDate month = QDate(day.year(), day.month(), 1).addMonths(1);
        next = getMyWeekDate(month.year(), month.month(), weekOfMonth(day), day.dayOfWeek());
        break;
    }
    case 4: next = day.addMonths(1); break;
    case 5: {
        const QDate newYear(day.year() + 1, 1, 1);
        // Code 5 keeps the day of the year, not month and day: 29 February 2024 is day 60 and
        // moves to 1 March 2025. Day 366 is capped at 365 in a common year.
        next = newYear.addDays(std::min(day.dayOfYear(), newYear.daysInYear()) - 1);
        break;
    }
    default: return std::nullopt;
    }
    if (!next.isValid())
        return std::nullopt;
    // Start and end move by the same number of days, so times of day and the span in days stay as
    // they were.
    const qint64 shift = day.daysTo(next);
    return Occurrence{event.start.addDays(shift), event.end.addDays(shift)};
}

bool occursOn(const ScheduleEvent &event, const QDate &day)
{
    const QDate first = event.start.date();
    if (event.repeatCode == 0) {
        QDate last = event.end.date();
        // A timed event that ends at midnight does not reach into that day.
        if (last > first && event.end.time() == QTime(0, 0))
            last = last.addDays(-1);
        // The larger of both dates keeps the start day covered even when the end lies before it.
        return day >= first && day <= std::max(first, last);
    }
    if (day < first || (event.repeatRangeEnd.isValid() && day > event.repeatRangeEnd))
        return false;
    switch (event.repeatCode) {
    case 1: return true;
    case 2: return day.dayOfWeek() == first.dayOfWeek();
    case 3: return day.dayOfWeek() == first.dayOfWeek() && weekOfMonth(day) == weekOfMonth(first);
    case 4: return day.day() == first.day();
    case 5: return day.dayOfYear() == first.dayOfYear();
    case 6: return day.month() == first.month() && day.day() == first.day();
    // The interval is tested first because a remainder by zero is undefined. With interval 3, an
    // event from the 1st falls on the 1st, 4th and 7th.
    case 7: return event.customInterval > 0 && first.daysTo(day) % event.customInterval == 0;
    default: return false;
    }
}
