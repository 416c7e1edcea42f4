/*
 * Runs the start as a chain of gates, where a failed one sets the exit code and returns false: 0
 * for a second instance or a login not accepted, 1 when the data module reports failure. The main
 * window is built before the login, so that it is ready behind the splash, and start() shows it
 * only after the login succeeds.
 */
#include "MainBlock.h"

#include "Prompt.h"
#include "ShowHook.h"
#include "TFLogin.h"
#include "TFLogo.h"
#include "TFMainFrm.h"
#include "core/SingleInstance.h"
#include "core/TDM_ADOConn.h"

#include <QApplication>

MainBlock::MainBlock(const QStringList &arguments)
    : m_arguments(arguments)
{
}

MainBlock::~MainBlock()
{
    // Runs before the members are destroyed, so the window goes while m_instance still exists. The
    // pointer is null if the window was deleted earlier.
    delete m_mainWindow.data();
}

bool MainBlock::start()
{
    m_instance = std::make_unique<SingleInstance>();
    if (!m_instance->isFirst()) {
        Prompt::error(nullptr, alreadyRunningText());
        m_exitCode = 0;
        return false;
    }

    // No application display name: X11 window managers would get it appended to every caption.
    ShowHook::install();

    const StartupReport report = DM_ADOConn().DataModuleCreate();
    // Shown before ok is tested, so that a failed start still gives its reasons.
    for (const StartupMessage &message : report.messages) {
        switch (message.kind) {
        case StartupMessage::Error: Prompt::error(nullptr, message.text); break;
        case StartupMessage::Warning: Prompt::warn(nullptr, message.text); break;
        case StartupMessage::Information: Prompt::info(nullptr, message.text); break;
        }
    }
    if (!report.ok) {
        m_exitCode = 1;
        return false;
    }

    auto *splash = new TFLogo;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    auto *window = new TFMainFrm;
    m_mainWindow = window;
    QCoreApplication::processEvents();

    auto *login = new TFLogin(m_arguments);
    QApplication::restoreOverrideCursor();
    if (login->exec() != QDialog::Accepted) {
        splash->close();
        // This also clears the QPointer, which leaves the destructor nothing to delete.
        delete window;
        m_exitCode = 0;
        return false;
    }
    window->setUserName(DM_ADOConn().getUserName());
    window->show();
    splash->close();
    QCoreApplication::processEvents();
    return true;
}
