#pragma once

#include "devices/CardReader.h"
#include "devices/DeviceHub.h"
#include "devices/IncomingCallDecision.h"
#include "devices/SenderCycle.h"
#include "devices/SmsTransportRegistry.h"

#include <QObject>
#include <QStringList>
#include <QTime>

#include <memory>
#include <optional>

class QTimer;

// Everything the device hub and the card reader ask of the user, from one window-side object.
class DeviceServiceHost : public DeviceHubHost, public CardReaderHost
{
public:
    void warn(const QString &text) override = 0;
};

// The devices for the whole run of the program: the hub with its ports and card reader, the
// outbox's sender cycle with its transports, the pacing, the timed start and the count of
// waiting messages. Windows only show it: closing or never opening one stops nothing.
class DeviceService : public QObject
{
    Q_OBJECT
public:
    explicit DeviceService(QObject *parent = nullptr);
    ~DeviceService() override;

    // The program's one service, set by whoever made it; nullptr when there is none.
    static DeviceService *instance();
    static void setInstance(DeviceService *service);
    // The hub of the program's service, or nullptr.
    static DeviceHub *activeHub();

    // Prompts and windows for the hub and the card reader. Without a host, warnings go to the
    // log and every question is answered No.
    void setHost(DeviceServiceHost *host);
    DeviceServiceHost *host() const { return m_host; }

    DeviceHub &hub() { return *m_hub; }
    CardReader &cardReader() { return m_hub->cardReader(); }
    SenderCycle &cycle() { return *m_cycle; }

    void registerTransport(const QString &phoneType, SmsTransportRegistry::Factory factory);

    // Settles what a run left behind, purges the outbox, counts it and opens the ports.
    void start(bool openDevices = true);
    void restartDevices() { m_hub->restartDevices(); }

    // The outbox run.
    void startSending();
    void stopSending();
    bool isSending() const { return m_cycle->isRunning(); }
    OutboxPacing pacing() const { return m_cycle->pacing(); }
    // byUser: typed in the outbox, so the pacing file is written when the service ends.
    void setPacing(const OutboxPacing &pacing, bool byUser);
    void savePacing();
    QString carrierFilter() const { return m_cycle->carrierFilter(); }
    void setCarrierFilter(const QString &carrier);
    bool fixedWireless() const { return m_fixedWireless; }
    void setFixedWireless(bool on);

    // The timed start: checked once a minute, it starts a run once within two minutes of the time.
    void setScheduledStart(bool on);
    void setScheduledTime(const QTime &time) { m_scheduledTime = time; }
    bool scheduledStart() const { return m_scheduledOn; }
    QTimer *scheduledStartTimer() const { return m_scheduleTimer; }
    QTimer *pauseTimer() const { return m_pauseTimer; }

    // The outbox changed: a run refreshes before its next row, else purge and count now.
    void noteOutboxChanged();
    // Exact duplicates out, the list to show again, the waiting messages counted.
    void refreshOutbox();
    void recountWaiting();
    int waitingCount() const { return m_waiting; }
    static QString waitingText(int count);

    void log(const QString &line);
    // The lines logged so far, for an outbox window opened later.
    QStringList logHistory() const { return m_history; }

    // The screen pop of a call: decodes, decides and logs why nothing pops. The window side
    // says whether the screen is locked and which number its still-open pop-up shows.
    IncomingCallDecision::Outcome decideIncomingCall(const QString &received, bool screenLocked,
                                                     const QString &popupNumber);
    void logCall(const IncomingCallDecision::CallLogRow &row);

    // What other windows call on the devices.
    bool linkPhone() { return m_hub->LinkCom(); }
    void showIncomingCall(const QString &number) { emit showCallerRequested(number); }
    bool sendCardCommand(const QString &hex, int minimum, QString &error)
    {
        return cardReader().sendCardCommand(hex, minimum, error);
    }
    bool readCard(QString &dates, QString &stamp, QString &balance, QString &error)
    {
        return cardReader().readCard(dates, stamp, balance, error);
    }
    bool writeCard(const QString &dates, const QString &balance, const QString &stamp, bool withDates, QString &error)
    {
        return cardReader().writeCard(dates, balance, stamp, withDates, error);
    }
    bool readCardSerial(QString &serial, QString &error) { return cardReader().readCardSerial(serial, error); }
    bool isCardReaderReady() { return cardReader().isCardReaderReady(); }

signals:
    void logLine(const QString &line);
    void mainStatusChanged(const QString &text);   // the main window's status bar
    void resultStatusChanged(const QString &text); // the outbox's status bar
    void waitingCountChanged(int count);
    void waitingTextChanged(const QString &text); // "待发短信(n)"
    // The outbox rows changed under the list: read it again.
    void outboxListChanged();
    void runStarted(int rows);
    void runEnded(SenderCycle::End end);
    void rowSettled(qint64 id, bool ok);
    void pauseStarted();
    void pauseProgress(int minutes);
    void pauseEnded();
    // The timed start fired (and is off now).
    void scheduledStartFired();
    void beep();
    // A Wi-Fi phone came or went.
    void wifiBeep();
    // A caller's number for the screen pop.
    void showCallerRequested(const QString &number);
    void hookChanged(bool offHook);
    void testLine(const QString &line);
    // The text of a result file a phone's agent left (M_DwonPb).
    void agentResultRead(const QString &text);
    // The phone port's connection is being tried: stopSending ends the tries.
    void linkWaitChanged(bool waiting);

private:
    class LogHost;
    void connectHub();
    void connectCycle();
    void scheduleTick();
    void warn(const QString &text);

    DeviceHub *m_hub;
    SenderCycle *m_cycle;
    std::unique_ptr<LogHost> m_logHost;
    DeviceServiceHost *m_host = nullptr;
    QTimer *m_scheduleTimer;
    QTimer *m_pauseTimer;
    QTime m_scheduledTime;
    bool m_scheduledOn = false;
    bool m_fixedWireless = false;
    bool m_pacingChanged = false;
    int m_waiting = 0;
    QStringList m_history;
};
