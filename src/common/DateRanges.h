#pragma once

#include <QDate>
#include <QString>

// The period buttons of the lists and statistics: a day, a week (Monday to Sunday), a month or a
// year, counted from today. A period is one row of the table in DateRanges.cpp (its unit and how
// many units away from today), so a new button is one enum value and one row.
namespace DateRanges {

enum class Unit { Day, Week, Month, Year };

enum class Period {
    Today,
    ThisWeek,
    LastWeek,
    ThisMonth,
    LastMonth,
    MonthBeforeLast, // 前月: the month before last month
    ThisYear,
    LastYear,
    Tomorrow,
    NextWeek,
    NextMonth,
};

struct Range {
    QDate first;
    QDate last;
    bool operator==(const Range &) const = default;
    bool contains(const QDate &day) const { return day >= first && day <= last; }
};

// The unit that holds `day` moved by `offset` units (0 the unit of day itself, -1 the one before).
Range span(Unit unit, int offset, const QDate &day);

Range range(Period period, const QDate &today);
// From Clock's today.
Range range(Period period);

// A period as a title names it: "2025-01-01至2025-03-31", "2025-01-01起" or "至2025-03-31" with
// one end open, empty with both, so no title hangs on a bare 至.
QString periodText(const QString &beginText, const QString &endText);

// The usual caption ("今天", "本周", "上周", "本月", "上月", "前月", "本年", "上年", "明天", "下周",
// "下月"); windows that say 今年 or 去年 give their own.
QString caption(Period period);

} // namespace DateRanges
