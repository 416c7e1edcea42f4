#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

struct ScheduleEvent;

// A solar date in the lunar calendar, with its Chinese text: year name, month and day names
// and the zodiac animal, as "二零二四年三月初五(属龙)". Year 0 outside the lunar table.
struct LunarDateText {
    int year = 0;
    int month = 0; // no leap flag: a lunar birthday is kept by month and day alone
    int day = 0;
    QString text;
};
LunarDateText toLunarDate(const QDate &date);

// The solar date of the lunar month and day in lunarText ("Y-M-D"; the year is ignored) in the
// lunar year of date plus offset, or in the year after when that falls before date. Day 30 of
// a 29-day month becomes day 29. Nothing when a lunar year needed lies outside the table.
std::optional<QDate> lunarToNextSolar(const QString &lunarText, int offset, const QDate &date);

// The date of weekday (1 Monday .. 7 Sunday) in week (1..5, as (day - 1) / 7 + 1 counts it) of
// the month; a month without that day passes on to the first later month that has it.
QDate getMyWeekDate(int year, int month, int week, int weekday);
int weekOfMonth(const QDate &date);

// This year's month and day of birth, or next year's when this year's is already past;
// 29 February becomes 28 February in a year without it.
QDate nextSolarBirthday(const QDate &birth, const QDate &today);

// The next occurrence of a repeating event after its current one, start and end with their
// times of day; nothing for codes 0 and 7 or when the lunar date cannot be placed. The range
// end is not looked at.
struct Occurrence {
    QDateTime start;
    QDateTime end;
};
std::optional<Occurrence> nextOccurrence(const ScheduleEvent &event);

// Whether the event, repeating or not, touches day.
bool occursOn(const ScheduleEvent &event, const QDate &day);
