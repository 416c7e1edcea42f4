/*
 * Lets the logged-in user replace the password: the fields are gathered into one PasswordChange,
 * which UserAccounts first checks and then saves for the current user id. A problem or a failed
 * save is shown and ends the attempt with the dialog still open. After a save the session's user
 * name is set from the same data.
 */
#include "TFChangePass.h"

#include "FormKit.h"
#include "PasswordEcho.h"
#include "Prompt.h"
#include "core/Database.h"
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

    auto *form = new QFormLayout;
    E_userName = FormKit::row(form, QStringLiteral("用户名："), FormKit::edit(this, "E_userName"));
    E_userName->setText(DM_ADOConn().getUserName());
    // The name is shown but cannot be edited here; it still travels with the change as the name to
    // save.
    E_userName->setEnabled(false);
    E_oldPass = FormKit::row(form, QStringLiteral("原口令："), FormKit::edit(this, "E_oldPass"));
    E_newPass = FormKit::row(form, QStringLiteral("新口令："), FormKit::edit(this, "E_newPass"));
    E_newPass2 = FormKit::row(form, QStringLiteral("再输一遍："), FormKit::edit(this, "E_newPass2"));
    for (QLineEdit *edit : {E_userName, E_oldPass, E_newPass, E_newPass2})
        connect(edit, &QLineEdit::returnPressed, this, &TFChangePass::BB_OKClick);
    for (QLineEdit *edit : {E_oldPass, E_newPass, E_newPass2})
        PasswordEcho::useStars(edit);
    BB_OK = FormKit::button(this, "BB_OK", QStringLiteral("确定(&O)"));
    // Dialog buttons are auto-default, so Return in a field would press one as well as run the
    // returnPressed handler connected above.
    BB_OK->setAutoDefault(false);
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&C)"));
    BB_exit->setAutoDefault(false);
    auto *note = new QLabel(
        QStringLiteral("小提示：修改用户名请在用户权限管理菜单中操作(主界面菜单：文件管理->管理用户权限)"), this);
    note->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(FormKit::buttonRow({BB_OK, BB_exit}));

    connect(BB_OK, &QPushButton::clicked, this, &TFChangePass::BB_OKClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

void TFChangePass::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The old password is the first field the user can fill in, so the cursor goes there whenever
    // the dialog is shown.
    E_oldPass->setFocus();
}

void TFChangePass::BB_OKClick()
{
    const UserAccounts::PasswordChange change{E_userName->text(), E_oldPass->text(), E_newPass->text(),
                                              E_newPass2->text()};
    const int userId = DM_ADOConn().getUserId();
    if (const auto problem = UserAccounts::checkPasswordChange(userId, change)) {
        FormKit::showProblem(this, *problem);
        return;
    }
    const SqlResult saved = UserAccounts::changePassword(userId, change);
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存数据信息。") + QLatin1Char('\n') + Database::errorText(saved.error));
        return;
    }
    // Reached only after a successful save, so a refused change leaves the session name alone.
    // Surrounding spaces are cut off.
    DM_ADOConn().setUserName(change.userName.trimmed());
    // The dialog stays open after a success until the user closes it.
    Prompt::info(this, QStringLiteral("修改完成！"));
}
