#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>

// The Chinese lunar calendar for the lunar years 1900 to 2100 and the Chinese names of a date:
// lunar year, month and day, stem-and-branch counters, zodiac animal, solar terms,
// constellation and week number.
//
// Instants (solar terms, a moment compared with one) are naive wall-clock values: no time zone
// applies, so they are carried as QDateTime in Qt::UTC and compared as they are.

struct TLunarDate {
    int32_t Year = 0;
    int32_t Month = 0;     // 1..12
    int32_t Day = 0;       // 1..30
    bool IsLeap = false;   // a day of the leap repetition of Month

    // All zero: the date lies outside the table.
    bool isNull() const { return Year == 0 && Month == 0 && Day == 0 && !IsLeap; }
    friend bool operator==(const TLunarDate &, const TLunarDate &) = default;
};

// Counter i names stem i mod 10 and branch i mod 12.
struct TGanZhiIndex {
    int32_t YearIndex = 0;
    int32_t MonthIndex = 0;
    int32_t DayIndex = 0;
    friend bool operator==(const TGanZhiIndex &, const TGanZhiIndex &) = default;
};

namespace LunarTable {
constexpr int FirstYear = 1900;
constexpr int LastYear = 2100;
uint16_t word(int year);   // 0 outside the table
} // namespace LunarTable

int GetLunarYearDays(int year);
int GetLeapMonth(int year);
int GetLeapMonthDays(int year);
int GetLunarMonthDays(int year, int month);

// All zero outside 1900-01-31 .. 2100-12-31.
TLunarDate SolarToLunar(const QDate &date);
// 0001-01-01 when the lunar date is not valid.
QDate LunarToSolar(const TLunarDate &date);
// True when the date exists and its year is 1901 to 2099.
bool IsValidLunarDate(const TLunarDate &date);

// The year changes at the instant of 立春, the month on the day of the month's first term.
// Dates before 1900 give the all-zero index.
TGanZhiIndex GetGanZhiIndex(const QDateTime &moment);
TGanZhiIndex GetGanZhiIndex(const QDate &date);   // the date at 00:00

// The instant the Sun's apparent longitude reaches term 0..23 of a year 1..9999, at China
// Standard Time (UTC+8), as a naive instant (Qt::UTC); invalid outside those ranges.
QDateTime GetSolarTermTime(int year, int term);
QString GetSolarTermName(const QDate &date);       // empty when no term falls on that day

QString GetGanZhiName(int counter);
QString GetAnimalName(int counter);
QString GetChineseYearName(int year);                     // empty outside 0..9999
QString GetLunarMonthName(int month, bool leap);
QString GetLunarDayName(int day);
QString GetChineseWeekName(int weekday);                 // 0 Sunday
QString GetEnWeekName(int weekday, int style);           // style 0 short, 1 long
QString GetEnMonthName(int month, int style);
QString GetConstellation(const QDate &date);
// Weeks run Sunday to Saturday unless useIso8601.
int GetWeekNumber(const QDate &date, bool useIso8601 = false);

// Qt's weekday (1 Monday .. 7 Sunday) as the calendar counts it (0 Sunday .. 6 Saturday).
inline int weekdayIndex(const QDate &date)
{
    return date.dayOfWeek() % 7;
}
