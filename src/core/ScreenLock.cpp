/*
 * Locks the main window once the program has gone without input for longer than a limit. The
 * stored settings set that limit and start or stop a periodic timer, and each tick compares the
 * limit with the idle seconds of the clock, which an application-wide event filter sets back on
 * input. Locking stops the timer and remembers whether it should run again; unlocking resets the
 * clock and restores the timer. Both changes are announced through lockedChanged.
 */
#include "ScreenLock.h"

#include "DataEvents.h"
#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTimer>

namespace {

QString lockFile()
{
    return AppPaths::file(LockSettings::fileName());
}

// Ini integers that do not read as a number take the default, as they always did.
int readInt(const QSettings &ini, const QString &key, int fallback)
{
    bool ok = false;
    const int value = ini.value(key).toString().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

LockSettings LockSettings::load()
{
    LockSettings settings;
    if (!QFile::exists(lockFile()))
        return settings;
    settings.fileExists = true;
    const QSettings ini(lockFile(), QSettings::IniFormat);
    settings.isNeedLock = readInt(ini, QStringLiteral("IsLock/IsNeedLock"), 0) != 0;
    settings.autoMin = readInt(ini, QStringLiteral("AutoLock/AutoMin"), 1);
    return settings;
}

bool LockSettings::save(bool isNeedLock, int autoMin)
{
    QSettings ini(lockFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("IsLock/IsNeedLock"), isNeedLock ? 1 : 0);
    if (isNeedLock)
        ini.setValue(QStringLiteral("AutoLock/AutoMin"), autoMin);
    // QSettings may delay its writing, so sync() forces it now; only then does status() tell
    // whether the file was written.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        return false;
    emit DataEvents::instance()->settingsChanged();
    return true;
}

IdleClock::IdleClock(QObject *parent)
    : QObject(parent)
{
    m_elapsed.start();
    m_lastInputMs = nowMs();
}

qint64 IdleClock::nowMs() const
{
    return m_source ? m_source() : m_elapsed.elapsed();
}

void IdleClock::noteInput()
{
    m_lastInputMs = nowMs();
}

qint64 IdleClock::getIdleSeconds() const
{
    // Whole seconds, fraction dropped: 59999 ms counts as 59.
    return (nowMs() - m_lastInputMs) / 1000;
}

void IdleClock::setTimeSource(std::function<qint64()> milliseconds)
{
    m_source = std::move(milliseconds);
    // The old mark was taken from another clock, so a difference to it would mean nothing.
    m_lastInputMs = nowMs();
}

void IdleClock::watchApplication()
{
    if (auto *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool IdleClock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        noteInput();
        break;
    default:
        break;
    }
    // The base class returns false, so the input still reaches the widget it was meant for.
    return QObject::eventFilter(watched, event);
}

ScreenLock::ScreenLock(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_clock(new IdleClock(this))
{
    m_timer->setObjectName(QStringLiteral("tmrIdle"));
    m_timer->setInterval(idleCheckMs);
    connect(m_timer, &QTimer::timeout, this, &ScreenLock::tmrIdleTimer);
}

bool ScreenLock::isTimerOn() const
{
    return m_timer->isActive();
}

void ScreenLock::loadLockSettings()
{
    apply(LockSettings::load());
}

void ScreenLock::apply(const LockSettings &settings)
{
    if (!settings.fileExists) {
        m_timer->stop();
        return;
    }
    if (settings.isNeedLock) {
        m_idleLimit = settings.autoMin * 60;
        // While locked the timer stays off; the unlock turns it on.
        if (m_locked)
            m_rememberedTimer = true;
        else
            m_timer->start();
    } else {
        // 360000 seconds are 100 hours.
        m_idleLimit = noAutoLockSeconds;
        m_timer->stop();
        m_rememberedTimer = false;
    }
}

bool ScreenLock::tmrIdleTimer()
{
    // The limit must be passed, not just reached. With 5 minutes (300 s) and a tick every 70 s, an
    // untouched program is still open at 280 s and locks at 350 s.
    if (m_locked || m_idleLimit >= m_clock->getIdleSeconds())
        return false;
    lock(true);
    return true;
}

void ScreenLock::lockNow()
{
    lock(isTimerOn());
}

void ScreenLock::lock(bool timerAfterUnlock)
{
    // While locked the timer is off, so a second lockNow() would pass false and lose the
    // remembered state.
    if (m_locked)
        return;
    m_locked = true;
    m_rememberedTimer = timerAfterUnlock;
    m_timer->stop();
    emit lockedChanged(true);
}

void ScreenLock::unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    // The idle time starts again from the login, or the next tick would lock at once.
    m_clock->noteInput();
    if (m_rememberedTimer)
        m_timer->start();
    else
        m_timer->stop();
    emit lockedChanged(false);
}
