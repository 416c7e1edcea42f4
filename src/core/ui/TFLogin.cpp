#include "TFLogin.h"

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

    DBLCB_user = new QComboBox(this);
    DBLCB_user->setObjectName(QStringLiteral("DBLCB_user"));
    Epass = new QLineEdit(this);
    Epass->setObjectName(QStringLiteral("Epass"));
    PasswordEcho::useStars(Epass);
    cbAutoRun = new QCheckBox(QStringLiteral("开机自动运行"), this);
    cbAutoRun->setObjectName(QStringLiteral("cbAutoRun"));
    cbAutoLog = new QCheckBox(QStringLiteral("记住密码"), this);
    cbAutoLog->setObjectName(QStringLiteral("cbAutoLog"));
    L_passShow = new QLabel(QStringLiteral("初次使用，密码为空。"), this);
    L_passShow->setObjectName(QStringLiteral("L_passShow"));
    BB_OK = new QPushButton(QStringLiteral("确定(&O)"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_OK->setDefault(true);
    BB_exit = new QPushButton(QStringLiteral("取消(&C)"), this);
    BB_exit->setObjectName(QStringLiteral("BB_exit"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), DBLCB_user);
    form->addRow(QStringLiteral("密　码："), Epass);
    auto *checks = new QHBoxLayout;
    checks->addWidget(cbAutoLog);
    checks->addWidget(cbAutoRun);
    checks->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(L_passShow);
    layout->addLayout(checks);
    layout->addLayout(buttons);

    const auto users = UserAccounts::list();
    if (users.isFailed())
        Prompt::error(this, QStringLiteral("读取用户列表出错。") + QLatin1Char('\n') + users.error());
    for (const UserAccounts::UserEntry &user : users.value())
        DBLCB_user->addItem(user.name, user.id);
    if (DBLCB_user->count() > 0)
        DBLCB_user->setCurrentIndex(0);
    // The hint speaks to a new installation whose only user has no password yet.
    L_passShow->setVisible(UserAccounts::isFirstUse());
    cbAutoRun->setChecked(AutoStart::isEnabled());

    connect(BB_OK, &QPushButton::clicked, this, &TFLogin::BB_OKClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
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
    if (m_autoLoginPending)
        QApplication::restoreOverrideCursor();
}

void TFLogin::selectUser(int userId)
{
    const int index = DBLCB_user->findData(userId);
    if (index >= 0)
        DBLCB_user->setCurrentIndex(index);
}

void TFLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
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
    m_autoRunChanged = false;
    m_loginChanged = false;
}

void TFLogin::autoLogin()
{
    QApplication::restoreOverrideCursor();
    m_autoLoginPending = false;
    BB_OK->click();
}

void TFLogin::BB_OKClick()
{
    const QVariant selected = DBLCB_user->currentData();
    if (DBLCB_user->currentText().isEmpty() || !selected.isValid() || selected.isNull()) {
        Prompt::warn(this, QStringLiteral("请选择用户！"));
        DBLCB_user->setFocus();
        return;
    }
    const int id = selected.toInt();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Fetched<int> accepted = UserAccounts::checkPassword(id, Epass->text());
    QApplication::restoreOverrideCursor();
    if (accepted.isFailed()) {
        Prompt::error(this, accepted.error());
        return;
    }
    if (!accepted) {
        Prompt::warn(this, QStringLiteral("密码错误！"));
        Epass->setFocus();
        return;
    }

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
    if (m_loginChanged) {
        if (cbAutoLog->isChecked())
            RememberedLogin::write(id, Epass->text());
        else
            RememberedLogin::clear();
    }
    emit loggedIn(m_userId, m_userName);
    hide();
    accept();
}
