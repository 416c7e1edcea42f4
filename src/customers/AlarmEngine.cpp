/*
 * Checks once a minute which events are due and keeps their ids until they are dealt with. The
 * timer is single-shot: each timeout runs tick and then arms it again for the next full minute.
 * tick only adds ids and emits alerted; noticeEvents later reads those events afresh and prunes
 * the list. The longest advance is cached between ticks and dropped when the schedule changes.
 */
#include "AlarmEngine.h"

#include "common/Clock.h"
#include "core/DataEvents.h"

#include <QSet>

AlarmEngine::AlarmEngine(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        tick();
        scheduleNextTick();
    });
    // Any write may bring a longer advance; the list itself is checked when it is read.
    connect(DataEvents::instance(), &DataEvents::scheduleChanged, this, [this] { m_longestAdvance = -1; });
}

void AlarmEngine::start()
{
    scheduleNextTick();
}

void AlarmEngine::stop()
{
    m_timer.stop();
}

void AlarmEngine::scheduleNextTick()
{
    const QTime now = Clock::now().time();
    const int intoMinute = now.second() * 1000 + now.msec();
    // At 12:00:45.250 intoMinute is 45250 and the wait is 14750 ms. Working it out anew each time
    // keeps delays from adding up.
    m_timer.start(60000 - intoMinute);
}

void AlarmEngine::tick()
{
    // Leaves before the store is read, so the list stays as it is and the next tick looks again.
    if (m_pauseAlert == 1 || (m_obstacle && m_obstacle()))
        return;
    ScheduleStore store;
    if (m_longestAdvance < 0)
        m_longestAdvance = store.longestAdvanceMinutes();
    const QList<int> due = store.dueIds(Clock::now(), m_longestAdvance);
    if (due.isEmpty())
        return;
    // The set only speeds up the lookup; the list keeps the order of arrival. An id already listed
    // is not added twice, yet alerted is still emitted for it.
    QSet<QString> listed(m_noticeList.begin(), m_noticeList.end());
    for (int recordId : due) {
        const QString id = QString::number(recordId);
        if (!listed.contains(id)) {
            m_noticeList << id;
            listed.insert(id);
        }
    }
    emit alerted();
}

QList<ScheduleEvent> AlarmEngine::noticeEvents()
{
    QList<ScheduleEvent> out;
    QStringList kept;
    const QDateTime now = Clock::now();
    ScheduleStore store;
    for (const QString &id : std::as_const(m_noticeList)) {
        const Fetched<ScheduleEvent> event = store.event(id.toInt());
        // A failed read keeps the entry: the reminder is still owed.
        if (event.isFailed()) {
            kept << id;
            continue;
        }
        // A failed read was handled above, so an empty result here means the event is gone, and
        // its id is left out of kept.
        if (!event || !event.value().alarmSet)
            continue;
        if (event.value().snoozeTime.isValid() && event.value().snoozeTime > now)
            continue;
        kept << id;
        out << event.value();
    }
    m_noticeList = kept;
    return out;
}

void AlarmEngine::deleteNoticeList(const QString &id)
{
    m_noticeList.removeAll(id);
}

SqlResult AlarmEngine::calcSnooze(const QString &id, const QDateTime &until)
{
    const SqlResult result = ScheduleStore().calcSnooze(id.toInt(), until);
    deleteNoticeList(id);
    return result;
}

SqlResult AlarmEngine::ToDeleteEvent(const QString &id)
{
    const SqlResult result = ScheduleStore().ToDeleteEvent(id.toInt());
    deleteNoticeList(id);
    return result;
}
