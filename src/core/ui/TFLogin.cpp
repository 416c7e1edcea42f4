/*
 * Lets a user log in and prepares the data module for that user. The constructor fills the user
 * list, showEvent puts in a remembered login and may start a timed automatic one, and both ways
 * end in BB_OKClick, which checks the password, loads the rights and emits loggedIn. Two flags
 * record what the user touched while the dialog was visible, and only those settings are written.
 * The wait cursor of a pending automatic login has to be taken back exactly once, by autoLogin or
 * by the destructor.
 */
#include "TFLogin.h"

#include "FormKit.h"
#include "PasswordEcho.h"
#include "Prompt.h"
#include "core/AutoStart.h"
#include "core/RememberedLogin.h"
#include "core/TDM_ADOConn.h"
#include "core/UserAccounts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TFLogin::TFLogin(const QStringList &arguments, QWidget *parent)
    : QDialog(parent)
    , m_arguments(arguments)
{
    setObjectName(QStringLiteral("TFLogin"));
    setWindowTitle(caption());
    setAttribute(Qt::WA_DeleteOnClose);

    auto *form = new QFormLayout;
    DBLCB_user = FormKit::row(form, QStringLiteral("用户名："), FormKit::comboBox(this, "DBLCB_user"));
    Epass = FormKit::row(form, QStringLiteral("密　码："), FormKit::edit(this, "Epass"));
    PasswordEcho::useStars(Epass);
    cbAutoRun = FormKit::checkBox(this, "cbAutoRun", QStringLiteral("开机自动运行"));
    cbAutoLog = FormKit::checkBox(this, "cbAutoLog", QStringLiteral("记住密码"));
    L_passShow = new QLabel(QStringLiteral("初次使用，密码为空。"), this);
    L_passShow->setObjectName(QStringLiteral("L_passShow"));
    BB_OK = FormKit::button(this, "BB_OK", QStringLiteral("确定(&O)"));
    BB_OK->setDefault(true);
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("取消(&C)"));

    auto *checks = new QHBoxLayout;
    checks->addWidget(cbAutoLog);
    checks->addWidget(cbAutoRun);
    checks->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(L_passShow);
    layout->addLayout(checks);
    layout->addLayout(FormKit::buttonRow({BB_OK, BB_exit}));

    const auto users = UserAccounts::list();
    if (users.isFailed())
        Prompt::error(this, QStringLiteral("读取用户列表出错。") + QLatin1Char('\n') + users.error());
    // The id travels as item data, where selectUser and BB_OKClick look for it; the text is only
    // the name.
    for (const UserAccounts::UserEntry &user : users.value())
        DBLCB_user->addItem(user.name, user.id);
    if (DBLCB_user->count() > 0)
        DBLCB_user->setCurrentIndex(0);
    // The hint speaks to a new installation whose only user has no password yet.
    L_passShow->setVisible(UserAccounts::isFirstUse());
    cbAutoRun->setChecked(AutoStart::isEnabled());

    connect(BB_OK, &QPushButton::clicked, this, &TFLogin::BB_OKClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is used rather than toggled because setChecked does not emit it, so filling the box
    // from code does not count as a change.
    connect(cbAutoRun, &QCheckBox::clicked, this, [this] {
        if (isVisible())
            m_autoRunChanged = true;
    });
    auto loginTouched = [this] {
        if (isVisible())
            m_loginChanged = true;
    };
    connect(cbAutoLog, &QCheckBox::clicked, this, loginTouched);
    connect(Epass, &QLineEdit::textChanged, this, loginTouched);
    connect(DBLCB_user, &QComboBox::activated, this, loginTouched);
}

TFLogin::~TFLogin()
{
    // If the dialog goes before the timer fires, autoLogin no longer runs. Override cursors are
    // stacked, so the one pushed in showEvent would then stay on the whole program.
    if (m_autoLoginPending)
        QApplication::restoreOverrideCursor();
}

void TFLogin::selectUser(int userId)
{
    const int index = DBLCB_user->findData(userId);
    // findData gives -1 for an id that is not in the list, and the current choice then stays.
    if (index >= 0)
        DBLCB_user->setCurrentIndex(index);
}

void TFLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example after restoring a minimised
    // window. Handling them would overwrite the typed password and start the timer again.
    if (event->spontaneous())
        return;
    Epass->setFocus();
    if (const auto remembered = RememberedLogin::read()) {
        Epass->setText(remembered->password);
        selectUser(remembered->userId);
        cbAutoLog->setChecked(true);
    }
    if (AutoStart::hasInstallSwitch(m_arguments) && cbAutoLog->isChecked()) {
        // Started with the session: give the desktop a moment, then log in as remembered.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_autoLoginPending = true;
        QTimer::singleShot(autoLoginDelayMs, this, &TFLogin::autoLogin);
    }
    // Cleared last, because setText above fires textChanged while the dialog already counts as
    // visible. Without this a remembered password would pass for one the user typed.
    m_autoRunChanged = false;
    m_loginChanged = false;
}

void TFLogin::autoLogin()
{
    // Both steps come before the click: BB_OKClick pushes and pops a cursor of its own, and with
    // the flag cleared the destructor does not pop a second time.
    QApplication::restoreOverrideCursor();
    m_autoLoginPending = false;
    // Pressing the real button sends the automatic login through the same checks as a manual one.
    BB_OK->click();
}

void TFLogin::BB_OKClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto problem = UserAccounts::checkLogin(DBLCB_user->currentText(), DBLCB_user->currentData(), Epass->text());
    // Restored before the result is looked at, so that a message box does not appear under the
    // wait cursor.
    QApplication::restoreOverrideCursor();
    if (problem) {
        FormKit::showProblem(this, *problem);
        return;
    }
    const int id = DBLCB_user->currentData().toInt();

    m_userId = id;
    m_userName = DBLCB_user->currentText();
    // Without its rights row the user would get every right: refuse the login instead.
    QString rightsError;
    if (!DM_ADOConn().loadUserRights(id, &rightsError) && !rightsError.isEmpty()) {
        Prompt::error(this, rightsError);
        return;
    }
    DM_ADOConn().setUserName(m_userName);
    // Only what the user touched in this showing changes, so an automatic login keeps what is stored.
    if (m_autoRunChanged)
        AutoStart::apply(cbAutoRun->isChecked(), QCoreApplication::applicationFilePath());
    // A new password with the box ticked replaces the stored login, while unticking the box
    // removes it.
    if (m_loginChanged) {
        if (cbAutoLog->isChecked())
            RememberedLogin::write(id, Epass->text());
        else
            RememberedLogin::clear();
    }
    // Emitted before the dialog hides, so directly connected receivers finish their work while the
    // login is still on screen.
    emit loggedIn(m_userId, m_userName);
    hide();
    accept();
}
