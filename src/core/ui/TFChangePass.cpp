#include "TFChangePass.h"

#include "PasswordEcho.h"
#include "Prompt.h"
#include "core/TDM_ADOConn.h"
#include "core/UserAccounts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFChangePass::TFChangePass(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFChangePass"));
    setWindowTitle(QStringLiteral("修改密码"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto edit = [this](const char *name, bool password) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (password)
            PasswordEcho::useStars(e);
        connect(e, &QLineEdit::returnPressed, this, &TFChangePass::BB_OKClick);
        return e;
    };
    E_userName = edit("E_userName", false);
    E_userName->setText(DM_ADOConn().getUserName());
    E_userName->setEnabled(false);
    E_oldPass = edit("E_oldPass", true);
    E_newPass = edit("E_newPass", true);
    E_newPass2 = edit("E_newPass2", true);
    BB_OK = new QPushButton(QStringLiteral("确定(&O)"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_OK->setAutoDefault(false);
    BB_exit = new QPushButton(QStringLiteral("关闭(&C)"), this);
    BB_exit->setObjectName(QStringLiteral("BB_exit"));
    BB_exit->setAutoDefault(false);
    auto *note = new QLabel(
        QStringLiteral("小提示：修改用户名请在用户权限管理菜单中操作(主界面菜单：文件管理->管理用户权限)"), this);
    note->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), E_userName);
    form->addRow(QStringLiteral("原口令："), E_oldPass);
    form->addRow(QStringLiteral("新口令："), E_newPass);
    form->addRow(QStringLiteral("再输一遍："), E_newPass2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);

    connect(BB_OK, &QPushButton::clicked, this, &TFChangePass::BB_OKClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

void TFChangePass::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    E_oldPass->setFocus();
}

void TFChangePass::BB_OKClick()
{
    const UserAccounts::PasswordChange change{E_userName->text(), E_oldPass->text(), E_newPass->text(),
                                              E_newPass2->text()};
    const int userId = DM_ADOConn().getUserId();
    if (const auto problem = UserAccounts::checkPasswordChange(userId, change)) {
        Prompt::warn(this, problem->text);
        switch (problem->field) {
        case UserAccounts::ChangeField::UserName: E_userName->setFocus(); break;
        case UserAccounts::ChangeField::OldPassword: E_oldPass->setFocus(); break;
        case UserAccounts::ChangeField::NewPassword: E_newPass->setFocus(); break;
        case UserAccounts::ChangeField::Repeated: E_newPass2->setFocus(); break;
        }
        return;
    }
    const SqlResult saved = UserAccounts::changePassword(userId, change);
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存数据信息。") + QLatin1Char('\n') + saved.error);
        return;
    }
    DM_ADOConn().setUserName(change.userName.trimmed());
    Prompt::info(this, QStringLiteral("修改完成！"));
}
