/*
 * Moves the running program to another database file and has the user log in there. run takes the
 * file from TFSelectDB and openSharedInUse takes the remembered path; both end in switchTo, which
 * connects, sets the caption mark, asks for the login and only then records the path as current. A
 * failed login goes through backToLocal, which connects to the local database and clears path and
 * mark.
 */
#include "DatabaseSwitchCommand.h"

#include "LoginDialog.h"
#include "Prompt.h"
#include "TFSelectDB.h"
#include "core/DatabaseSwitch.h"
#include "core/MainWindowTexts.h"

#include <QDialog>
#include <QDir>
#include <QWidget>

DatabaseSwitchCommand::DatabaseSwitchCommand(QWidget *mainWindow)
    : QObject(mainWindow)
    , m_mainWindow(mainWindow)
{
}

void DatabaseSwitchCommand::setMark(const QString &mark)
{
    m_mark = mark;
    emit markChanged(m_mark);
}

void DatabaseSwitchCommand::setCurrent(const QString &path)
{
    m_current = path;
    // openSharedInUse reads this back at the next start; an empty path makes it return at once.
    DatabaseSwitch::setSharedInUse(path);
    emit currentDbPathChanged(m_current);
}

void DatabaseSwitchCommand::backToLocal()
{
    DatabaseSwitch::connectLocal();
    setCurrent(QString());
    setMark(QString());
}

void DatabaseSwitchCommand::run()
{
    auto *dialog = new TFSelectDB(m_mainWindow);
    // The path arrives by this signal, which must come before exec() returns, or switchTo would
    // get the earlier selection.
    connect(dialog, &TFSelectDB::databaseChosen, this, [this](const QString &path) {
        setSelectedDB(path);
        emit selectedDBChanged(path);
    });
    if (dialog->exec() != QDialog::Accepted)
        return;
    switchTo(m_selected);
}

void DatabaseSwitchCommand::openSharedInUse()
{
    const QString path = DatabaseSwitch::sharedInUse();
    if (path.isEmpty())
        return;
    const DatabaseSwitch::Choice choice = DatabaseSwitch::checkFile(path);
    if (choice != DatabaseSwitch::Choice::Ok) {
        Prompt::warn(m_mainWindow,
                     QStringLiteral("无法打开上次使用的共享数据库：") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n")
                         + DatabaseSwitch::choiceText(choice, path) + QStringLiteral("\r\n系统将正常运行在本地数据库系统中。"),
                     QStringLiteral("提示"));
        // Leaves without setCurrent, so this command does not clear the remembered path.
        return;
    }
    setSelectedDB(path);
    emit selectedDBChanged(path);
    switchTo(path);
}

void DatabaseSwitchCommand::switchTo(const QString &path)
{
    // Cleared first, so that each early return below leaves it false.
    m_loggedIn = false;
    m_selected = path;
    // The program folder's own file is the local database again, not a shared one.
    const bool local = DatabaseSwitch::isLocalDatabase(m_selected);
    if (!(local ? DatabaseSwitch::connectLocal() : DatabaseSwitch::connectShared(m_selected))) {
        // The connection is back on the program folder's database; say so in the caption.
        if (!m_current.isEmpty()) {
            setCurrent(QString());
            setMark(QString());
        }
        Prompt::warn(m_mainWindow, QStringLiteral("切换数据库失败！"), QStringLiteral("警告"));
        return;
    }
    const QString mark = local ? QString() : MainWindowTexts::sharedDatabaseMark();
    // The mark is set before the login, while m_current waits for its success.
    setMark(mark);

    QPointer<QDialog> login = LoginDialog::create(nullptr);
    bool loggedIn = false;
    // Without a login window loggedIn stays false, and the switch is undone like a refused login.
    if (login) {
        login->setWindowTitle(loginCaption());
        loggedIn = login->exec() == QDialog::Accepted;
        delete login.data(); // the login may free itself on closing
    }
    if (!loggedIn) {
        backToLocal();
        Prompt::warn(m_mainWindow,
                     QStringLiteral("共享数据库用户登录失败！\r\n系统将正常运行在本地数据库系统中。"),
                     QStringLiteral("提示"));
        return;
    }
    setMark(mark);
    // Choosing the local file also asks for a login, but leaves the path empty, so the next start
    // opens no shared database.
    setCurrent(local ? QString() : m_selected);
    m_loggedIn = true;
    // Sent after mark, path and m_loggedIn are set, so that listeners read the new state.
    emit switched();
    Prompt::info(m_mainWindow, QStringLiteral("切换数据库完成。"), QStringLiteral("提示"));
}
