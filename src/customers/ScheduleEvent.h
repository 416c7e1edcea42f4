#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// One row of Events, the way the schedule reads it.
struct ScheduleEvent {
    enum AdvanceType { Minutes = 0, Hours = 1, Days = 2 };

    int recordId = 0;
    int resourceId = 0;
    QDateTime start;
    QDateTime end;
    QString description;
    QString notes;
    int category = 0;
    bool allDay = false;
    bool alarmSet = false;
    int alarmAdvance = 0;
    int alarmAdvanceType = Minutes;
    QDateTime snoozeTime; // invalid: not snoozed
    int repeatCode = 0;   // 0 none .. 7 every customInterval days
    QDate repeatRangeEnd;
    int customInterval = 0;
    QString kind;    // UserField0: reminder kind "1" .. "5"
    QString key;     // UserField1: the record it belongs to
    QString userText; // UserField4: a yearly lunar reminder's "Y-M-D"

    // The moment the alarm falls due: the start less the advance.
    QDateTime alarmTime() const
    {
        switch (alarmAdvanceType) {
        case Hours: return start.addSecs(-qint64(alarmAdvance) * 3600);
        case Days: return start.addDays(-alarmAdvance);
        default: return start.addSecs(-qint64(alarmAdvance) * 60);
        }
    }
};
