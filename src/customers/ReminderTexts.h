#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

struct ScheduleEvent;

// The texts the reminder list shows for an event, measured from now.

// "星期日" .. "星期六".
QString ToCnWeek(const QDate &date);

// "距现在还有 3 天" / "已过期 2 小时": how far start is from now.
QString dealMin(const QDateTime &start, const QDateTime &now);

// A birthday's distance: "[明日寿星]", "[今日寿星]", "距现在还有 3 天", "已经过了 2 天".
QString birthdayText(const QDateTime &start, const QDateTime &now);

// How the event repeats ("每年 3月3日 提醒"); empty for no repeat.
QString repeatText(const ScheduleEvent &event);

// Column "到期时间" of the reminder list. A fresh alert (rebuilt false) shows the birthday text
// for kinds 2 and 5 that are birthdays; a list rebuilt on another window's show names the
// birthday's date instead.
QString noticeDueText(const ScheduleEvent &event, const QDateTime &now, bool rebuilt);

// Column 5 of the reminder list: the start (no time at midnight), a blank and the weekday.
QString noticeStartText(const ScheduleEvent &event);

// The choices of the snooze list and their minutes, in the list's order.
struct SnoozeChoice {
    QString text;
    int minutes;
};
const QList<SnoozeChoice> &snoozeChoices();
