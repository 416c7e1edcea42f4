#pragma once

#include "ScheduleEvent.h"
#include "ScheduleStore.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// The schedule's alarm clock. At every full minute it looks for events whose alarm is due and
// puts their ids on the reminder list, then says so with alerted(), on which the reminder
// window is filled. Nothing is alerted while pop-ups are paused or while an obstacle (the
// login open, the schedule in front) keeps them away; the reminder comes at the next minute.
class AlarmEngine : public QObject
{
    Q_OBJECT
public:
    explicit AlarmEngine(QObject *parent = nullptr);

    // Starts the timer; tick() runs at every full minute of Clock::now().
    void start();
    void stop();

    // One run of the timer at Clock::now().
    void tick();

    void setPauseAlert(int pause) { m_pauseAlert = pause ? 1 : 0; }
    int pauseAlert() const { return m_pauseAlert; }

    // Windows the engine cannot see: true keeps pop-ups away.
    void setObstacle(std::function<bool()> obstacle) { m_obstacle = std::move(obstacle); }

    // The ids of the alerted events, in the order they came.
    const QStringList &noticeList() const { return m_noticeList; }
    // The events of the list as they are stored now. Entries whose event is gone, whose alarm
    // was switched off or that were snoozed meanwhile leave the list first.
    QList<ScheduleEvent> noticeEvents();
    void deleteNoticeList(const QString &id);
    void clearNoticeList() { m_noticeList.clear(); }

    // The reminder list's actions: each also takes the id off the list.
    SqlResult calcSnooze(const QString &id, const QDateTime &until);
    SqlResult ToDeleteEvent(const QString &id);

    // The store on this thread's present connection (it changes with a database switch).
    static ScheduleStore store() { return ScheduleStore(); }

signals:
    // Reminders are due: show them.
    void alerted();

private:
    void scheduleNextTick();

    QTimer m_timer;
    QStringList m_noticeList;
    std::function<bool()> m_obstacle;
    int m_pauseAlert = 0;
    qint64 m_longestAdvance = -1; // minutes; -1 until read again after a change
};
