/*
 * Ties the device hub and the sender cycle together behind one object that can run with or without
 * windows. The hub works the ports and the cycle sends the outbox, and their signals are passed on
 * to whoever listens here, with log lines kept in a bounded history on the way. Changes to the
 * outbox come in through DataEvents and lead to a reload while idle, or to a flag for the cycle
 * during a run. Two timers drive the scheduled start and the minutes of a sending pause. After
 * construction, start() settles what an earlier program left behind before it opens the devices.
 */
#include "devices/DeviceService.h"

#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "customers/AreaFiles.h"
#include "devices/AndroidUsbTransport.h"
#include "devices/DialUpLink.h"
#include "devices/FwtSmsTransport.h"
#include "devices/GsmModemTransport.h"
#include "devices/OutboxPacingFile.h"
#include "devices/OutboxRepository.h"
#include "devices/OwedAnswers.h"
#include "devices/PhonePort.h"
#include "devices/SymbianTransport.h"
#include "devices/TimingProfile.h"
#include "devices/WifiSmsTransport.h"
#include "devices/WindowsMobileTransport.h"

#include <QPointer>
#include <QTimer>

namespace {

QPointer<DeviceService> &current()
{
    // A QPointer turns null when the service is deleted, so instance() cannot hand out a dangling
    // pointer. It does not own the service.
    static QPointer<DeviceService> service;
    return service;
}

// Enough for a day's runs; an outbox window opened late shows this much of what went before.
constexpr int historyLines = 2000;

} // namespace

// Stands in while no window side is installed: the service runs on and says what it would
// have shown in its log.
class DeviceService::LogHost : public DeviceServiceHost
{
public:
    explicit LogHost(DeviceService &service) : m_service(service) {}
    void warn(const QString &text) override { m_service.log(text); }
    // With nobody to ask, a question counts as No and a text prompt as cancelled, so a caller gets
    // its answer at once instead of waiting.
    bool askYesNo(const QString &) override { return false; }
    std::optional<QString> askText(const QString &, const QString &) override { return std::nullopt; }
    void busyCursor(bool) override {}
    bool customerEditorOpen() override { return false; }
    void openCustomer(int) override {}
    void pickCustomers(const CustomerFilter &) override {}

private:
    DeviceService &m_service;
};

DeviceService::DeviceService(QObject *parent)
    : QObject(parent)
    , m_hub(new DeviceHub(this))
    , m_cycle(new SenderCycle(this))
    , m_logHost(std::make_unique<LogHost>(*this))
    , m_scheduleTimer(new QTimer(this))
    , m_pauseTimer(new QTimer(this))
{
    m_scheduleTimer->setObjectName(QStringLiteral("Tm_Send"));
    m_scheduleTimer->setInterval(61000);
    m_pauseTimer->setObjectName(QStringLiteral("tmrWaitMin"));
    m_pauseTimer->setInterval(60000);
    connect(m_scheduleTimer, &QTimer::timeout, this, &DeviceService::scheduleTick);
    connect(m_pauseTimer, &QTimer::timeout, m_cycle, &SenderCycle::pauseMinuteTick);

    // Installs the log host, so the hub and the card reader have a host from here on, even if no
    // window ever registers one.
    setHost(nullptr);
    // Transports are registered as factories under their phone type. Those that capture this use
    // the hub at the time they are called, not at registration.
    registerTransport(SmsTransportRegistry::ordinaryType(),
                      [this]() -> std::unique_ptr<SmsTransport> { return GsmModemTransport::open(*m_hub); });
    registerTransport(WifiSmsTransport::phoneType(), [this]() -> std::unique_ptr<SmsTransport> {
        return WifiSmsTransport::startWifiSending(*m_hub, [this](const QString &line) { log(line); });
    });
    registerTransport(SmsTransportRegistry::fixedWirelessType(),
                      [this]() -> std::unique_ptr<SmsTransport> { return FwtSmsTransport::open(*m_hub); });
    registerTransport(AndroidUsbTransport::phoneType(), [] { return std::make_unique<AndroidUsbTransport>(); });
    registerTransport(WindowsMobileTransport::phoneType(), [this]() -> std::unique_ptr<SmsTransport> {
        auto transport = std::make_unique<WindowsMobileTransport>(RemoteDeviceApi::create());
        transport->setTell([this](const QString &text) {
            // Queued onto the service's own thread, so the message is shown from its event loop
            // and not inside the transport's call. The text is captured by value because the call
            // outlives the callback. The result callback below emits directly instead.
            QMetaObject::invokeMethod(this, [this, text] { warn(text); }, Qt::QueuedConnection);
        });
        transport->setShowResult([this](const QString &text) { emit agentResultRead(text); });
        return transport;
    });
    registerTransport(SymbianTransport::phoneType(),
                      [] { return std::make_unique<SymbianTransport>(PhoneSuiteBridge::create()); });
    // Handed over as functions, so a changed device setting is seen the next time the cycle asks,
    // without being pushed to it.
    m_cycle->setPhoneTypeSource([this] { return m_hub->phoneTypeSetting(); });
    m_cycle->setBeepOnError([this] { return m_hub->getBeepError(); });
    m_cycle->setCarrierFilter(QStringLiteral("全部"));
    m_cycle->setPacing(OutboxPacingFile::load());
    connectHub();
    connectCycle();
}

// The order matters: a run is stopped while the hosts are still in place, and only then are they
// detached.
DeviceService::~DeviceService()
{
    if (m_cycle->isRunning())
        m_cycle->stop();
    // Pacing goes back to the file only if the user changed it and no save has succeeded since.
    if (m_pacingChanged)
        OutboxPacingFile::save(m_cycle->pacing());
    // The hub is a child object, deleted in the QObject destructor after this class's members, the
    // log host among them, are gone. Clearing the pointers here keeps it from calling a dead host.
    m_hub->setHost(nullptr);
    m_hub->cardReader().setHost(nullptr);
    // Another service may have been installed meanwhile, and its registration must stay.
    if (current() == this)
        current() = nullptr;
}

DeviceService *DeviceService::instance()
{
    return current().data();
}

void DeviceService::setInstance(DeviceService *service)
{
    current() = service;
}

// Null while no service is installed, so callers have to check.
DeviceHub *DeviceService::activeHub()
{
    DeviceService *service = instance();
    return service ? &service->hub() : nullptr;
}

// Null puts the log host back to work. m_host itself stays null then, which is how warn() knows
// that no window is there. The host is not owned, so it has to be taken out with null before it is
// destroyed.
void DeviceService::setHost(DeviceServiceHost *host)
{
    m_host = host;
    DeviceServiceHost *effective = host ? host : m_logHost.get();
    m_hub->setHost(effective);
    m_hub->cardReader().setHost(effective);
}

void DeviceService::registerTransport(const QString &phoneType, SmsTransportRegistry::Factory factory)
{
    m_cycle->transports().registerTransport(phoneType, std::move(factory));
}

void DeviceService::connectHub()
{
    connect(m_hub, &DeviceHub::logLine, this, &DeviceService::log);
    connect(m_hub, &DeviceHub::testLine, this, &DeviceService::testLine);
    connect(m_hub, &DeviceHub::showCallerRequested, this, &DeviceService::showCallerRequested);
    connect(m_hub, &DeviceHub::hookChanged, this, &DeviceService::hookChanged);
    connect(m_hub, &DeviceHub::wifiBeep, this, &DeviceService::wifiBeep);
    connect(m_hub, &DeviceHub::linkWaitChanged, this, &DeviceService::linkWaitChanged);
    connect(m_hub, &DeviceHub::mainStatusChanged, this, &DeviceService::mainStatusChanged);
    connect(m_hub, &DeviceHub::resultStatusChanged, this, &DeviceService::resultStatusChanged);
    // What is owed cannot be kept: the run's log says it, the status keeps it in sight.
    connect(&m_hub->phonePort(), &PhonePort::owedStoreFailed, this, [this](const QString &text) {
        emit mainStatusChanged(text);
        emit resultStatusChanged(text);
    }, Qt::QueuedConnection);
    connect(m_hub, &DeviceHub::dialUpCloseRequested, this, [] {
        // The receiver is looked up at each call, since there may be none at that moment.
        if (DialUpReceiver *dialUp = DialUpLink::receiver())
            dialUp->incomingCall();
    });
    // Queued: the stop waits for the sender's row, which must not happen inside the port's handler.
    connect(m_hub, &DeviceHub::runStopRequested, this, [this] {
        // Checked on delivery, because the run may have ended while the request was queued.
        if (m_cycle->isRunning())
            stopSending();
    }, Qt::QueuedConnection);
}

void DeviceService::connectCycle()
{
    connect(m_cycle, &SenderCycle::logLine, this, &DeviceService::log);
    connect(m_cycle, &SenderCycle::warning, this, &DeviceService::warn);
    connect(m_cycle, &SenderCycle::runStarted, this, &DeviceService::runStarted);
    // Listeners hear of the end first, then the waiting count is read afresh from the database.
    connect(m_cycle, &SenderCycle::runEnded, this, [this](SenderCycle::End end) {
        emit runEnded(end);
        recountWaiting();
    });
    connect(m_cycle, &SenderCycle::rowSettled, this, [this](qint64 id, bool ok) {
        emit rowSettled(id, ok);
        recountWaiting();
    });
    connect(m_cycle, &SenderCycle::outboxReloaded, this, [this] {
        emit outboxListChanged();
        recountWaiting();
    });
    connect(m_cycle, &SenderCycle::pauseStarted, this, [this] {
        // Started with the pause, so the first minute tick comes a full 60 seconds into it;
        // pauseEnded stops the timer again.
        m_pauseTimer->start();
        emit pauseStarted();
    });
    connect(m_cycle, &SenderCycle::pauseProgress, this, &DeviceService::pauseProgress);
    connect(m_cycle, &SenderCycle::pauseEnded, this, [this] {
        m_pauseTimer->stop();
        emit pauseEnded();
    });
    connect(m_cycle, &SenderCycle::beep, this, &DeviceService::beep);
    // The host is chosen when the signal arrives, so a host set after this connection is used too.
    connect(m_cycle, &SenderCycle::busyCursor, this, [this](bool on) { (m_host ? m_host : m_logHost.get())->busyCursor(on); });

    auto *events = DataEvents::instance();
    // Queued, so the reload, which may delete rows, runs after the code that reported the change
    // has finished.
    connect(events, &DataEvents::outboxChanged, this, &DeviceService::noteOutboxChanged, Qt::QueuedConnection);
    connect(events, &DataEvents::databaseSwitched, this, &DeviceService::noteOutboxChanged, Qt::QueuedConnection);
    // Not queued, unlike the two above: for a sender on this thread, stop() has returned before
    // the emitting code goes on.
    connect(events, &DataEvents::outboxStopRequested, this, [this] { m_cycle->stop(); });
}

// The recovery result feeds the restoring of owed answers, and both come before the ports are
// opened, so the port already knows what is owed when the probe starts. With openDevices false the
// ports are left alone.
void DeviceService::start(bool openDevices)
{
    // A run the program did not live to finish is settled before the list shows.
    const OutboxRepository::Recovery recovery = m_cycle->recoverJournal();
    // Messages of the last program whose answer may still come: the modem may still give it,
    // and the first message of this program waits for it as a run's next message would.
    if (const QString note = OwedStore::restore(m_hub->phonePort(), recovery); !note.isEmpty())
        log(note);
    refreshOutbox();
    if (openDevices)
        m_hub->restartDevices();
}

void DeviceService::startSending()
{
    m_cycle->start();
}

// Of use without a run too, as it also ends a connection test. The host is fetched once, so the
// busy cursor is switched off at the same host that switched it on.
void DeviceService::stopSending()
{
    DeviceServiceHost *host = m_host ? m_host : m_logHost.get();
    host->busyCursor(true);
    // A start (or a connection test) still trying the port ends its tries first.
    m_hub->cancelLinkWait();
    m_cycle->stop();
    host->busyCursor(false);
}

// Only a change by the user marks the pacing for saving; other changes just take effect in the
// cycle. What is saved later is the pacing in force at that time.
void DeviceService::setPacing(const OutboxPacing &pacing, bool byUser)
{
    m_cycle->setPacing(pacing);
    if (byUser)
        m_pacingChanged = true;
}

void DeviceService::savePacing()
{
    // The mark stays after a failed save, so the destructor tries once more.
    if (OutboxPacingFile::save(m_cycle->pacing()))
        m_pacingChanged = false;
}

void DeviceService::setCarrierFilter(const QString &carrier)
{
    // Set before the refresh, because the recount reads the filter from the cycle.
    m_cycle->setCarrierFilter(carrier);
    refreshOutbox();
}

void DeviceService::setFixedWireless(bool on)
{
    m_fixedWireless = on;
    m_cycle->setFixedWireless(on);
}

// The first check comes one interval after switching on, not at once. Switching on again restarts
// that interval.
void DeviceService::setScheduledStart(bool on)
{
    m_scheduledOn = on;
    if (on)
        m_scheduleTimer->start();
    else
        m_scheduleTimer->stop();
}

void DeviceService::scheduleTick()
{
    const QTime now = Clock::now().time();
    if (!SenderCycle::scheduledStartDue(m_scheduledTime, now))
        return;
    // The schedule fires once: it is switched off before anything starts and has to be set again
    // for another run.
    setScheduledStart(false);
    emit scheduledStartFired();
    // Looked at after the signal, so a run already going, or one begun by a listener, is left as
    // it is.
    if (m_cycle->isRunning())
        return;
    log(QStringLiteral("启动定时发送：") + now.toString(QStringLiteral("HH:mm:ss")));
    startSending();
}

void DeviceService::noteOutboxChanged()
{
    if (m_cycle->isRunning()) {
        // During a run neither the purge nor the list reload takes place, so rows are not deleted
        // here while the cycle works on them. The cycle is flagged instead, and only the count is
        // renewed.
        m_cycle->setAddFlag();
        recountWaiting();
    } else {
        refreshOutbox();
    }
}

void DeviceService::refreshOutbox()
{
    OutboxRepository repository(Database::connection());
    // Duplicates go before the list and the count are announced, so neither shows them. If the
    // purge fails or removes nothing, no line is logged and the list is announced all the same.
    const SqlResult purged = repository.purgeDuplicates();
    if (purged && purged.rowsAffected > 0)
        log(QStringLiteral("手机号码和短信内容完全重复的记录：") + QString::number(purged.rowsAffected)
            + QStringLiteral(" 条，已删除，时间：") + Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    emit outboxListChanged();
    recountWaiting();
}

// Counts only what passes the cycle's carrier filter, so the number belongs to the current filter
// and not to the whole outbox.
void DeviceService::recountWaiting()
{
    m_waiting = OutboxRepository(Database::connection()).countWaiting(m_cycle->carrierFilter());
    emit waitingCountChanged(m_waiting);
    emit waitingTextChanged(waitingText(m_waiting));
}

QString DeviceService::waitingText(int count)
{
    // A count of 3 gives 待发短信(3).
    return QStringLiteral("待发短信(") + QString::number(count) + QStringLiteral(")");
}

void DeviceService::log(const QString &line)
{
    m_history << line;
    // Drops the oldest lines beyond the limit: at 2001 lines the first one goes. The line is
    // stored before the signal, so a listener that reads the history finds it there.
    if (m_history.size() > historyLines)
        m_history.remove(0, m_history.size() - historyLines);
    emit logLine(line);
}

void DeviceService::warn(const QString &text)
{
    // Without a window to show it the warning goes to the log, where the run's end has just
    // said it when it is that run's line.
    if (m_host)
        m_host->warn(text);
    else if (m_history.isEmpty() || m_history.last() != text)
        log(text);
}

// Gathers the number, the window state and the hub's settings into one situation and leaves the
// judgement to IncomingCallDecision. The area and customer lookups are passed as functions, so
// they cost nothing unless they are called.
IncomingCallDecision::Outcome DeviceService::decideIncomingCall(const QString &received, bool screenLocked,
                                                                const QString &popupNumber)
{
    IncomingCallDecision::Situation situation;
    situation.number = CallerId::decodeCaller(received);
    situation.screenLocked = screenLocked;
    situation.popupNumber = popupNumber;
    situation.autoAddCaller = m_hub->getAutoAddCaller();
    situation.showCallerOrigin = m_hub->showCallerOrigin();
    situation.callKind = m_hub->callKind();
    IncomingCallDecision::Outcome outcome = IncomingCallDecision::decide(
        situation,
        [](const QString &number) {
            QString error;
            return CallerId::classifyNumber(number, CityTable::loadShipped(&error));
        },
        [](const QString &search) { return CallerId::findCallers(Database::connection(), search); });
    // The search address is built only when the decision asks for the caller's origin.
    if (outcome.searchOrigin)
        outcome.originSearch = CallerId::searchUrl(outcome.caller, CallerId::searchFlagged(), CallerId::searchHosts());
    if (!outcome.logLine.isEmpty())
        log(outcome.logLine);
    return outcome;
}

// Writes the call record as a step of its own, apart from the decision. A database error ends up
// in the log and is not returned to the caller.
void DeviceService::logCall(const IncomingCallDecision::CallLogRow &row)
{
    const SqlResult logged = CallerId::addCallRecord(Database::connection(), row.customId, row.caller.areaCode,
                                                     row.caller.local, row.caller.mobile, row.caller.number, row.callKind);
    if (!logged)
        log(logged.error);
}
