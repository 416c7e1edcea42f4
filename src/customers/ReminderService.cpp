/*
 * Ties one alarm engine to the program's life. Starting prepares the schedule store before the
 * engine runs, and a database switch empties the engine's notice list and prepares the store
 * again. The pause hook forwards to the engine through a guarded pointer, and the shared instance
 * is held the same way, so it reads null once the object is gone.
 */
#include "ReminderService.h"

#include "AlarmEngine.h"
#include "core/DataEvents.h"
#include "core/NoticeHook.h"

#include <QPointer>

namespace {

QPointer<ReminderService> &current()
{
    static QPointer<ReminderService> service;
    return service;
}

} // namespace

ReminderService::ReminderService(QObject *parent)
    : QObject(parent)
    , m_engine(new AlarmEngine(this))
{
    connect(DataEvents::instance(), &DataEvents::databaseSwitched, this, &ReminderService::databaseSwitched);
    // The program's own questions pause the pop-ups, whichever window asks.
    setAlertPauser([engine = QPointer<AlarmEngine>(m_engine)](int pause) {
        if (engine)
            engine->setPauseAlert(pause);
    });
}

ReminderService::~ReminderService()
{
    // The engine is a child and outlives this body, so it can still be stopped here before the
    // hook is emptied.
    m_engine->stop();
    setAlertPauser({});
    if (current() == this)
        current() = nullptr;
}

ReminderService *ReminderService::instance()
{
    return current().data();
}

void ReminderService::setInstance(ReminderService *service)
{
    current() = service;
}

void ReminderService::start()
{
    AlarmEngine::store().connectStore();
    m_engine->start();
}

void ReminderService::stop()
{
    m_engine->stop();
}

void ReminderService::setObstacle(std::function<bool()> obstacle)
{
    m_engine->setObstacle(std::move(obstacle));
}

void ReminderService::databaseSwitched()
{
    // The listed ids belong to the old file's events.
    m_engine->clearNoticeList();
    AlarmEngine::store().connectStore();
}
