#pragma once

#include "devices/OutboxRepository.h"
#include "devices/SmsTransport.h"
#include "devices/SmsTransportRegistry.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// The pacing edits of the outbox as typed: batch size, pause minutes, interval seconds.
struct OutboxPacing {
    QString batch = QStringLiteral("199");
    QString pause = QStringLiteral("51");
    QString interval = QStringLiteral("5");
};

// The outbox run: its start (the transport registered for the phone type), the cycle every sender repeats on its
// own thread (refresh, stop, batch and error pauses, interval, submit, settling), the pause
// between runs and the stop. Lives on the interface thread; the cycle reports through signals.
//
// Each row ends in exactly one of: still waiting, logged "是", logged "否", logged "发送结果未知"
// (with the parts of a long text that left). The journal of OutboxRepository carries a row
// across a kill of the program.
class SenderCycle : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Running, Paused };
    enum class End { Done, Stopped, BatchFull, TooManyErrors, DeviceLost, DeviceSilent, DatabaseError, NotPrepared };

    explicit SenderCycle(QObject *parent = nullptr);
    ~SenderCycle() override;

    // The transports a run chooses from by the phone type (or the fixed-wireless switch).
    SmsTransportRegistry &transports() { return m_transports; }
    const SmsTransportRegistry &transports() const { return m_transports; }
    void setPhoneTypeSource(std::function<QString()> source) { m_phoneType = std::move(source); }
    void setBeepOnError(std::function<bool()> source) { m_beepOnError = std::move(source); }
    void setFixedWireless(bool on) { m_fixedWireless = on; }
    void setCarrierFilter(const QString &carrier);
    QString carrierFilter() const;
    void setPacing(const OutboxPacing &pacing);
    OutboxPacing pacing() const;

    // A run that ended without settling its row: claimed rows wait again, submitted ones are
    // logged "发送结果未知" with a line saying so. Run at the hub's start and before every run.
    OutboxRepository::Recovery recoverJournal();

    void start();
    // Waits, letting events run, until the sender has finished its current row and ended.
    void stop();
    // The outbox changed under a run: the cycle refreshes before its next row.
    void setAddFlag() { m_outboxChanged.store(true); }
    bool outboxChangedPending() const { return m_outboxChanged.load(); }
    // One minute of a pause has passed (tmrWaitMin).
    void pauseMinuteTick();

    State state() const { return m_state; }
    bool isRunning() const { return m_state == State::Running; }
    bool senderIdle() const { return m_senderIdle.load(); }
    int pauseMinutes() const { return m_pauseMinutes; }
    int batchSize() const { return m_batchSize; }

    // The scheduled start is due: the time of day is at the chosen time or up to two minutes
    // after it, never across midnight.
    static bool scheduledStartDue(const QTime &chosen, const QTime &now);
    static QString deviceLostText() { return QStringLiteral("手机端口已断开，发送已停止，未发送的短信仍在待发箱中。"); }
    static QString deviceSilentText()
    {
        return QStringLiteral("手机或短信猫没有应答，发送已停止，未发送的短信仍在待发箱中。请将它断电后重新打开再发送。");
    }
    static QString databaseErrorText() { return QStringLiteral("无法记录发送结果，发送已停止。"); }

signals:
    void logLine(const QString &line);
    void warning(const QString &text);
    void runStarted(int rows);
    void runEnded(SenderCycle::End end);
    void rowSettled(qint64 id, bool ok);
    // The cycle purged and the list is stale (a refresh between rows).
    void outboxReloaded();
    void pauseStarted();
    void pauseProgress(int minutes);
    void pauseEnded();
    void beep();
    // The run waits on a phone program: the busy cursor shows until the run ends.
    void busyCursor(bool on);

private:
    void runLoop(std::shared_ptr<SmsTransport> transport, int batchSize, int interval, QString carrier);
    // lostLogged: the transport's own last line went out instead of the cycle's warning.
    void finishRun(End end, bool lostLogged = false);
    void startPause();
    void log(const QString &line) { emit logLine(line); }

    SmsTransportRegistry m_transports;
    std::function<QString()> m_phoneType;
    std::function<bool()> m_beepOnError;
    bool m_fixedWireless = false;
    mutable QMutex m_lock;
    OutboxPacing m_pacing;
    QString m_carrier;

    State m_state = State::Idle;
    bool m_busy = false;
    int m_batchSize = 0;
    int m_pauseMinutes = 0;
    QPointer<QThread> m_thread;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_outboxChanged{false};
    std::atomic<bool> m_senderIdle{true};
    std::atomic<bool> m_cancel{false};
};
