/*
 * Starts, stops and watches mail runs for the rest of the program. Commands go straight to the
 * sender, while what the sender reports from its worker thread comes back through queued
 * connections and is emitted again on this object's thread. The two pause signals also switch the
 * minute timer, whose ticks make the minutes of a pause count. start() checks the files first,
 * then asks the sender for a run and tells the caller how it went.
 */
#include "messaging/MailService.h"

#include "core/Database.h"
#include "devices/TimingProfile.h"
#include "messaging/MailSender.h"

#include <QPointer>
#include <QTimer>

namespace {

// A QPointer turns null by itself when its service is destroyed, so instance() then gives nullptr
// and not a dangling pointer.
QPointer<MailService> &current()
{
    static QPointer<MailService> service;
    return service;
}

} // namespace

MailService::MailService(QObject *parent)
    : QObject(parent)
    , m_sender(new MailSender(this))
    , m_pauseTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("MailService"));
    m_pauseTimer->setObjectName(QStringLiteral("Timer1"));
    m_pauseTimer->setInterval(TimingProfile::scaled(pauseMinuteMs));
    connect(m_pauseTimer, &QTimer::timeout, this, &MailService::minutePassed);

    // The sender reports from its thread: queued, everything reaches listeners on ours, in order.
    const auto queued = Qt::QueuedConnection;
    connect(m_sender, &MailSender::titleChanged, this, &MailService::titleChanged, queued);
    connect(m_sender, &MailSender::resultChanged, this, &MailService::resultChanged, queued);
    connect(m_sender, &MailSender::logCleared, this, &MailService::logCleared, queued);
    connect(m_sender, &MailSender::logged, this, &MailService::logged, queued);
    connect(m_sender, &MailSender::animationShown, this, &MailService::animationShown, queued);
    connect(m_sender, &MailSender::errorShown, this, &MailService::errorShown, queued);
    connect(m_sender, &MailSender::mailFailed, this, &MailService::mailFailed, queued);
    connect(m_sender, &MailSender::progressTextShown, this, &MailService::progressTextShown, queued);
    connect(m_sender, &MailSender::progressChanged, this, &MailService::progressChanged, queued);
    connect(m_sender, &MailSender::startEnabled, this, &MailService::startEnabled, queued);
    connect(m_sender, &MailSender::stopEnabled, this, &MailService::stopEnabled, queued);
    connect(m_sender, &MailSender::mainStatusChanged, this, &MailService::mainStatusChanged, queued);
    connect(m_sender, &MailSender::countersStale, this, &MailService::countersStale, queued);
    connect(m_sender, &MailSender::runFinished, this, &MailService::runFinished, queued);
    connect(m_sender, &MailSender::pauseStarted, this, [this](const QString &text) {
        // The interval is worked out anew for each pause, so a scale that changed since the
        // constructor ran still counts.
        m_pauseTimer->setInterval(TimingProfile::scaled(pauseMinuteMs));
        m_pauseTimer->start();
        emit pauseStarted(text);
    }, queued);
    connect(m_sender, &MailSender::pauseEnded, this, [this] {
        m_pauseTimer->stop();
        emit pauseEnded();
    }, queued);
}

MailService::~MailService()
{
    if (current() == this)
        current() = nullptr;
    // The stop request goes first, else the wait would last until the run ended by itself. The
    // sender is a child object, deleted after this body, so it is still there to wait on.
    m_sender->requestStop();
    m_sender->waitForThread(-1);
}

MailService *MailService::instance()
{
    return current().data();
}

void MailService::setInstance(MailService *service)
{
    current() = service;
}

MailService::StartResult MailService::start()
{
    // The files are checked even while a run goes on: the mail just queued may be the one.
    const QString missing = missingFileMessage(Database::connection());
    if (!missing.isEmpty())
        return {Start::FileMissing, missing};
    if (!m_sender->start()) {
        // Emitted directly and not through the queue, so this line can overtake lines the run has
        // already posted.
        emit logged(QStringLiteral("正在发送！"));
        return {Start::AlreadyRunning, {}};
    }
    // The run's own reports wait in the event queue until control is back in the event loop, so
    // listeners hear of the start first.
    emit runStarted();
    return {Start::Started, {}};
}

void MailService::stop()
{
    m_sender->requestStop();
}

void MailService::resume()
{
    m_sender->requestResume();
}

bool MailService::isRunning() const
{
    return m_sender->isBusy();
}

bool MailService::closeAllowed() const
{
    return m_sender->closeAllowed();
}

int MailService::pauseMinutes() const
{
    return m_sender->pauseMinutes();
}

bool MailService::waitForRun(int ms)
{
    return m_sender->waitForThread(ms);
}

QString MailService::missingFileMessage(QSqlDatabase db)
{
    const QString picture = MailSender::missingPictureMessage(db);
    // The attachments are looked at when the picture check gave no message; a database error there
    // ends the check as well.
    return picture.isEmpty() ? MailSender::missingAttachmentMessage(db) : picture;
}

void MailService::minutePassed()
{
    emit pauseMinutePassed(m_sender->addPauseMinute());
}
