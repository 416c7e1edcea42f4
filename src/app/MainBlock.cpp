#include "MainBlock.h"

#include "AppCommands.h"
#include "core/DatabaseSwitch.h"
#include "core/SingleInstance.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/BackupCommands.h"
#include "core/ui/DatabaseSwitchCommand.h"
#include "core/ui/LockWaitCursor.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShowHook.h"
#include "core/ui/StartupWarmup.h"
#include "core/ui/TFLogin.h"
#include "core/ui/TFLogo.h"
#include "core/ui/TFMainFrm.h"
#include "customers/ReminderService.h"
#include "customers/ui/ReminderPresenter.h"
#include "customers/ui/TFMySch.h"
#include "devices/DeviceService.h"
#include "devices/SoundKit.h"
#include "devices/ui/DevicePromptHost.h"
#include "devices/ui/IncomingCallPresenter.h"
#include "devices/ui/TFSmsState.h"
#include "messaging/MailService.h"
#include "messaging/ui/MailStatusHook.h"
#include "messaging/ui/TFSendState.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace {

// Start-up is timed from launch to a painted login (bench/startup): with TAVOLI_QUIT_AT_LOGIN
// set, the login closes as soon as it has been painted once, as a cancel would.
class CloseAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, static_cast<QDialog *>(watched), &QDialog::reject);
        }
        return false;
    }
};

// Runs a step once the dialog has been painted, so the step does not hold up its first showing.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget *dialog, std::function<void()> step)
        : QObject(dialog)
        , m_step(std::move(step))
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, m_step);
        }
        return false;
    }

private:
    std::function<void()> m_step;
};

} // namespace

MainBlock::MainBlock(const QStringList &arguments)
    : m_arguments(arguments)
{
}

MainBlock::~MainBlock()
{
    DM_ADOConn().waitForRegistry();
    // The views go before the services they show; a service stops a run still going and
    // waits for it.
    delete m_schedule.data();
    delete m_deviceHub.data();
    m_reminderPresenter.reset();
    m_reminders.reset();
    m_callPresenter.reset();
    m_devices.reset();
    m_deviceHost.reset();
    delete m_sendWindow.data();
    m_mail.reset();
    delete m_mainWindow.data();
}

TFMainFrm *MainBlock::buildMainWindow()
{
    if (m_mainWindow)
        return static_cast<TFMainFrm *>(m_mainWindow.data());
    AppCommands::registerAll();
    auto *window = new TFMainFrm;
    m_mainWindow = window;
    MailStatusHook::follow(m_mail.get(), window);
    return window;
}

void MainBlock::startServices(TFMainFrm *window)
{
    m_deviceHost = std::make_unique<DevicePromptHost>();
    m_devices = std::make_unique<DeviceService>();
    DeviceService::setInstance(m_devices.get());
    m_devices->setHost(m_deviceHost.get());
    m_callPresenter = std::make_unique<IncomingCallPresenter>(*m_devices);
    m_callPresenter->setMainWindow(window);
    QObject::connect(m_devices.get(), &DeviceService::mainStatusChanged, window, &TFMainFrm::setStatusText);
    QObject::connect(m_devices.get(), &DeviceService::waitingTextChanged, window, &TFMainFrm::setWaitSmsText);
    QObject::connect(m_devices.get(), &DeviceService::runEnded, window, [window] {
        window->statSms();
        window->statTotal();
    });
    // The ports are opened and probed now; the outbox window stays hidden until asked for.
    m_devices->start();
    auto *outbox = new TFSmsState(*m_devices);
    // A phone coming or going sounds through the sound module, loaded then if not before.
    outbox->setTonePlayer(&Sound::playTone);
    m_deviceHost->setAnchor(outbox);
    m_deviceHub = outbox;

    m_reminders = std::make_unique<ReminderService>();
    ReminderService::setInstance(m_reminders.get());
    m_reminderPresenter = std::make_unique<ReminderPresenter>(m_reminders.get(), window);
    m_reminders->start();
}

bool MainBlock::answerHealth(const DatabaseHealth &health)
{
    const auto offerRestore = [this](const QString &question) {
        if (Prompt::ask(nullptr, question, QStringLiteral("警告")) != Prompt::Yes)
            return;
        BackupCommands restore(nullptr, BackupContext{});
        QObject::connect(&restore, &BackupCommands::restoreDone, [this] { m_restored = true; });
        restore.N_restoreDBClick();
    };
    // Nothing could be read from such a file: without a restore the start ends here.
    if (health.unusable()) {
        offerRestore(health.unreadable ? unreadableDatabaseText(health.path) : notADatabaseText(health.path));
        return false;
    }
    if (health.damaged) {
        offerRestore(damagedDatabaseText());
        // The restore has told the user to start again.
        if (m_restored)
            return false;
    }
    if (health.readOnly)
        Prompt::warn(nullptr, readOnlyDatabaseText(), QStringLiteral("警告"));
    return true;
}

bool MainBlock::start()
{
    m_instance = std::make_unique<SingleInstance>();
    if (!m_instance->isFirst()) {
        m_instance->summonFirst();
        Prompt::error(nullptr, alreadyRunningText());
        m_exitCode = 0;
        return false;
    }

    // No application display name: X11 window managers would get it appended to every caption.
    ShowHook::install();
    LockWaitCursor::install();

    const StartupReport report = DM_ADOConn().DataModuleCreate(
        [this](const DatabaseHealth &health) { return answerHealth(health); }, TDM_ADOConn::RegistryWrite::Aside);
    for (const StartupMessage &message : report.messages) {
        switch (message.kind) {
        case StartupMessage::Error: Prompt::error(nullptr, message.text); break;
        case StartupMessage::Warning: Prompt::warn(nullptr, message.text); break;
        case StartupMessage::Information: Prompt::info(nullptr, message.text); break;
        }
    }
    if (!report.ok) {
        m_exitCode = m_restored ? 0 : 1;
        return false;
    }

    // The splash measures the first text of a normal start and is the first window drawn. (A
    // message before it reads the configuration alongside the warm-up, which costs time but
    // changes nothing.)
    StartupWarmup::wait();
    auto *splash = new TFLogo;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    m_mail = std::make_unique<MailService>();
    MailService::setInstance(m_mail.get());
    m_sendWindow = new TFSendState(m_mail.get());
    QCoreApplication::processEvents();
    // A second start brings this copy to the front: the login while it is asked, else the window.
    QObject::connect(m_instance.get(), &SingleInstance::summoned, m_instance.get(), [this] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        } else if (m_loggedIn && m_mainWindow) {
            static_cast<TFMainFrm *>(m_mainWindow.data())->showMainForm(); // also out of the tray
        }
    });

    QApplication::restoreOverrideCursor();
    bool loggedIn = false;
    // A start that goes back to a shared file opens it while the main window is built, with
    // that file's own login: the one login asked. Only when it fails is the program folder's
    // database logged in to, after the user was told.
    if (DatabaseSwitch::autoOpenAtStart() || !DatabaseSwitch::sharedInUse().isEmpty())
        loggedIn = buildMainWindow()->databaseSwitch()->loggedIn();
    if (!loggedIn) {
        auto *login = new TFLogin(m_arguments);
        // Timed start-ups end at the painted login: nothing after it is wanted.
        if (qEnvironmentVariableIsSet("TAVOLI_QUIT_AT_LOGIN"))
            login->installEventFilter(new CloseAfterFirstPaint(login));
        else
            new AfterFirstPaint(login, [this] { buildMainWindow(); });
        loggedIn = login->exec() == QDialog::Accepted;
    }
    DM_ADOConn().waitForRegistry();
    if (!loggedIn) {
        splash->close();
        delete m_sendWindow.data();
        m_mail.reset();
        delete m_mainWindow.data();
        m_exitCode = 0;
        return false;
    }
    TFMainFrm *window = buildMainWindow();
    window->setUserName(DM_ADOConn().getUserName());
    m_loggedIn = true;
    window->show();
    startServices(window);
    splash->close();
    QCoreApplication::processEvents();
    // The schedule is a view over the reminders, made hidden.
    m_schedule = new TFMySch;
    QCoreApplication::processEvents();
    return true;
}
