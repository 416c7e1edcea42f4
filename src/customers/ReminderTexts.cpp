/*
 * Turns an event and a given moment into the Chinese texts of the reminder list. noticeDueText is
 * the main path: it joins the distance from dealMin with the rule from repeatText, or hands a
 * fresh birthday to birthdayText. The present moment comes in as a parameter, so no function here
 * reads the clock.
 */
#include "ReminderTexts.h"

#include "ScheduleDates.h"
#include "ScheduleEvent.h"

#include <QLocale>

#include <cstdlib>

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}

bool isYearlyReminder(const QString &kind)
{
    return kind == QLatin1String("2") || kind == QLatin1String("5");
}

qint64 minutesBetween(const QDateTime &from, const QDateTime &to)
{
    // Whole minutes, cut towards zero: 119 seconds count as 1. The result is negative when to lies
    // before from.
    return from.secsTo(to) / 60;
}

} // namespace

QString ToCnWeek(const QDate &date)
{
    // Qt counts Monday as 1 and Sunday as 7, so the remainder by 7 puts Sunday at index 0; the
    // names must keep that order.
    static const char16_t *const names[] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
    return QStringLiteral("星期") + QString::fromUtf16(names[date.dayOfWeek() % 7]);
}

QString dealMin(const QDateTime &start, const QDateTime &now)
{
    const bool past = start < now;
    const qint64 minutes = std::abs(minutesBetween(now, start));
    // A begun day counts in full before the start but not after it: 3060 minutes are 2 days and 3
    // hours, shown as 3 天 to come or 2 天 overdue. Hours are cut, so 119 minutes read 1 小时.
    const qint64 days = minutes / 1440;
    QString amount;
    if (days > 0)
        amount = number(past ? days : days + 1) + QStringLiteral(" 天");
    else if (minutes / 60 > 0)
        amount = number(minutes / 60) + QStringLiteral(" 小时");
    else
        amount = number(minutes) + QStringLiteral(" 分钟");
    return (past ? QStringLiteral("已过期 ") : QStringLiteral("距现在还有 ")) + amount;
}

QString birthdayText(const QDateTime &start, const QDateTime &now)
{
    const bool past = start < now;
    const qint64 days = std::abs(minutesBetween(now, start)) / 1440;
    // Days are spans of 1440 minutes, not calendar dates. Within one span the sign alone decides:
    // a start at midnight seen at 09:00 is 540 minutes past and reads as today's birthday.
    if (days > 0)
        return past ? QStringLiteral("已经过了 ") + number(days) + QStringLiteral(" 天")
                    : QStringLiteral("距现在还有 ") + number(days + 1) + QStringLiteral(" 天");
    return past ? QStringLiteral("[今日寿星]") : QStringLiteral("[明日寿星]");
}

QString repeatText(const ScheduleEvent &event)
{
    const QDateTime &s = event.start;
    const QString time = number(s.time().hour()) + QStringLiteral("时") + number(s.time().minute()) + QStringLiteral("分 提醒");
    const bool allDay = event.allDay;
    const QString week = ToCnWeek(s.date());
    // Codes 5 and 6 share one text. A code without a text gives an empty string, which makes
    // noticeDueText leave out the brackets.
    switch (event.repeatCode) {
    case 1: return allDay ? QStringLiteral("每天提醒") : QStringLiteral("每天 ") + time;
    case 2: return allDay ? QStringLiteral("每周 ") + week + QStringLiteral(" 提醒") : QStringLiteral("每周 ") + week + QLatin1Char(' ') + time;
    case 3: {
        const QString n = number(weekOfMonth(s.date()));
        return allDay ? QStringLiteral("每月第 ") + n + QStringLiteral(" 周的 ") + week + QStringLiteral(" 提醒")
                      : QStringLiteral("每月第 ") + n + QStringLiteral("周的 ") + week + QLatin1Char(' ') + time;
    }
    case 4: {
        const QString d = number(s.date().day());
        return allDay ? QStringLiteral("每月第 ") + d + QStringLiteral(" 天提醒") : QStringLiteral("每月第 ") + d + QStringLiteral(" 天 ") + time;
    }
    case 5:
    case 6: {
        const QString md = number(s.date().month()) + QStringLiteral("月") + number(s.date().day()) + QStringLiteral("日");
        return allDay ? QStringLiteral("每年 ") + md + QStringLiteral(" 提醒") : QStringLiteral("每年 ") + md + QLatin1Char(' ') + time;
    }
    case 7: {
        const QString i = number(event.customInterval);
        return allDay ? QStringLiteral("每隔 ") + i + QStringLiteral(" 天提醒") : QStringLiteral("每隔 ") + i + QStringLiteral(" 天 ") + time;
    }
    default: return {};
    }
}

QString noticeDueText(const ScheduleEvent &event, const QDateTime &now, bool rebuilt)
{
    QString repeat = repeatText(event);
    // For code 6 a rebuilt row of kind 2 names the date, the other rows of kinds 2 and 5 lose the
    // repeat text, and any other kind keeps it.
    if (event.repeatCode == 6) {
        if (rebuilt && event.kind == QLatin1String("2"))
            repeat = QStringLiteral("生日提醒：") + number(event.start.date().month()) + QStringLiteral("月")
                + number(event.start.date().day()) + QStringLiteral("日");
        else if (isYearlyReminder(event.kind))
            repeat.clear();
    }
    // The word in the description marks a birthday; a yearly reminder without it goes on to
    // dealMin.
    if (!rebuilt && isYearlyReminder(event.kind) && event.description.contains(QStringLiteral("生日")))
        return birthdayText(event.start, now);
    QString text = dealMin(event.start, now);
    if (!repeat.isEmpty())
        text += QLatin1Char('(') + repeat + QLatin1Char(')');
    return text;
}

QString noticeStartText(const ScheduleEvent &event)
{
    const QLocale locale;
    const QString when = event.start.time() == QTime(0, 0) ? locale.toString(event.start.date(), QLocale::ShortFormat)
                                                           : locale.toString(event.start, QLocale::ShortFormat);
    return when + QLatin1Char(' ') + ToCnWeek(event.start.date());
}

const QList<SnoozeChoice> &snoozeChoices()
{
    // Built on first use and kept, so the returned reference stays good between calls.
    static const QList<SnoozeChoice> choices = [] {
        QList<SnoozeChoice> out;
        for (int m : {5, 10, 15, 30, 45})
            out.append(SnoozeChoice{number(m) + QStringLiteral(" 分钟"), m});
        for (int h = 1; h <= 8; ++h)
            out.append(SnoozeChoice{number(h) + QStringLiteral(" 小时"), h * 60});
        for (int d = 1; d <= 6; ++d)
            out.append(SnoozeChoice{number(d) + QStringLiteral(" 天"), d * 1440});
        out.append(SnoozeChoice{QStringLiteral("1 周"), 7 * 1440});
        return out;
    }();
    return choices;
}
