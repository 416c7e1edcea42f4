#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimer;

// AutoLock.ini in the program folder.
struct LockSettings {
    bool fileExists = false;
    bool isNeedLock = false; // [IsLock] IsNeedLock
    int autoMin = 1;         // [AutoLock] AutoMin

    static constexpr int minMinutes = 1;
    static constexpr int maxMinutes = 9999;

    static QString fileName() { return QStringLiteral("AutoLock.ini"); }
    static LockSettings load();
    // Switching the automatic lock off keeps the stored minutes. False when the file
    // could not be written.
    static bool save(bool isNeedLock, int autoMin);
};

// How long the program has gone without keyboard or mouse input. Installed as an application
// event filter it sees only this program's input, which is what a screen lock of this
// program should count.
class IdleClock : public QObject
{
    Q_OBJECT
public:
    explicit IdleClock(QObject *parent = nullptr);

    void noteInput();
    qint64 getIdleSeconds() const;

    // Test seam: milliseconds of a monotonic clock.
    void setTimeSource(std::function<qint64()> milliseconds);

    void watchApplication();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 nowMs() const;

    QElapsedTimer m_elapsed;
    std::function<qint64()> m_source;
    qint64 m_lastInputMs = 0;
};

// The lock state of the main window: the idle limit, the idle timer tmrIdle, the locked flag
// and the timer state to go back to after the unlock.
class ScreenLock : public QObject
{
    Q_OBJECT
public:
    static constexpr int idleCheckMs = 70000;
    static constexpr int noAutoLockSeconds = 360000;

    explicit ScreenLock(QObject *parent = nullptr);

    QTimer *tmrIdle() const { return m_timer; }
    IdleClock *idleClock() const { return m_clock; }

    int idleLimit() const { return m_idleLimit; }
    void setIdleLimit(int seconds) { m_idleLimit = seconds; }
    bool isTimerOn() const;

    // Reads AutoLock.ini into the idle limit and the timer. Without the file the timer goes
    // off and the limit stays.
    void loadLockSettings();
    void apply(const LockSettings &settings);

    bool isLocked() const { return m_locked; }
    bool rememberedTimerState() const { return m_rememberedTimer; }

    // The idle check on every tick of tmrIdle; true when it locked.
    bool tmrIdleTimer();
    // The lock by the menu keeps the timer as it was for the unlock.
    void lockNow();
    // After a successful login.
    void unlock();

signals:
    void lockedChanged(bool locked);

private:
    void lock(bool timerAfterUnlock);

    QTimer *m_timer;
    IdleClock *m_clock;
    int m_idleLimit = noAutoLockSeconds;
    bool m_locked = false;
    bool m_rememberedTimer = false;
};
