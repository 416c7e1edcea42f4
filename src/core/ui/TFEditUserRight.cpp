/*
 * Edits login users through one form that is copied to and from m_user. showRecord writes the
 * record into the widgets and readForm reads it back, so code that needs the typed values has to
 * call readForm first. New users can be entered one after another: they wait in m_pending until
 * BB_saveClick writes them together with the one on screen. The record's id tells a new user (0)
 * from a stored one, and m_saved decides the result the dialog closes with.
 */
#include "TFEditUserRight.h"

#include "FormKit.h"
#include "Prompt.h"
#include "core/RightsTable.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditUserRight::TFEditUserRight(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditUserRight"));
    setWindowTitle(QStringLiteral("编辑登录用户信息"));
    // The dialog deletes itself once it is closed, so a caller must not use its pointer after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *form = new QFormLayout;
    DBEdit1 = FormKit::row(form, QStringLiteral("用户名："), FormKit::edit(this, "DBEdit1"));
    DBEdit2 = FormKit::row(form, QStringLiteral("密码："), FormKit::edit(this, "DBEdit2"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);

    // Sized before the loops because boxes are stored by flag number, while the groups show them
    // in their own order. showRecord and readForm use each slot unchecked, so RightsTable has to
    // supply a box for each.
    m_flags.resize(UserRights::flagCount);
    for (const QString &group : RightsTable::groups()) {
        auto *box = new QGroupBox(group, this);
        auto *grid = new QGridLayout(box);
        int cell = 0;
        for (const RightInfo &right : RightsTable::all()) {
            if (right.group != group)
                continue;
            QCheckBox *check = FormKit::checkBox(box, right.code, right.caption);
            // Flag numbers start at 1 and list positions at 0, so L1 is kept at index 0 and L19 at
            // index 18.
            m_flags[UserRights::flagNumber(right.code) - 1] = check;
            // Three boxes to a row: cell 4 goes to row 1, column 1.
            grid->addWidget(check, cell / 3, cell % 3);
            ++cell;
        }
        layout->addWidget(box);
    }

    BB_all = FormKit::button(this, "BB_all", QStringLiteral("全选"));
    BB_none = FormKit::button(this, "BB_none", QStringLiteral("全不选"));
    BB_new = FormKit::button(this, "BB_new", QStringLiteral("新增(&A)"));
    BB_save = FormKit::button(this, "BB_save", QStringLiteral("保存(&S)"));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));
    // Without this, Enter in a line edit could press one of the buttons, as QDialog makes push
    // buttons auto-default.
    for (QPushButton *button : {BB_all, BB_none, BB_new, BB_save, BB_close})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BB_all);
    buttons->addWidget(BB_none);
    buttons->addStretch();
    buttons->addWidget(BB_new);
    buttons->addWidget(BB_save);
    buttons->addWidget(BB_close);
    layout->addLayout(buttons);

    connect(BB_all, &QPushButton::clicked, this, [this] { setAllFlags(true); });
    connect(BB_none, &QPushButton::clicked, this, [this] { setAllFlags(false); });
    connect(BB_new, &QPushButton::clicked, this, &TFEditUserRight::BB_newClick);
    connect(BB_save, &QPushButton::clicked, this, &TFEditUserRight::BB_saveClick);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);
    connect(DBEdit1, &QLineEdit::editingFinished, this, &TFEditUserRight::nameLeft);

    // Has to come after the boxes are made, because it writes to them through showRecord.
    newRecord();
}

TFEditUserRight::~TFEditUserRight()
{
    FormKit::detachChildren(this);
}

void TFEditUserRight::newRecord()
{
    m_user = {};
    showRecord();
    DBEdit1->setFocus();
}

void TFEditUserRight::BB_newClick()
{
    readForm();
    // Queued in memory only. A blank name is dropped, and a user that already has an id is not
    // queued as a new one.
    if (isNewMode() && !m_user.name.trimmed().isEmpty())
        m_pending.append(m_user);
    newRecord();
}

void TFEditUserRight::EditState(int userId)
{
    const auto user = UserAccounts::load(userId);
    if (user)
        m_user = user.value();
    else if (user.isFailed())
        Prompt::error(this, user.error());
    showRecord();
    // A dialog opened for one stored user offers no way to start another.
    BB_new->hide();
}

void TFEditUserRight::showRecord()
{
    DBEdit1->setText(m_user.name);
    DBEdit2->setText(m_user.password);
    for (int i = 0; i < m_flags.size(); ++i)
        m_flags[i]->setChecked(m_user.flags[i]);
}

void TFEditUserRight::readForm()
{
    // Only name, password and flags are overwritten; the id stays, so the record remains new or
    // stored as it was.
    m_user.name = DBEdit1->text();
    m_user.password = DBEdit2->text();
    for (int i = 0; i < m_flags.size(); ++i)
        m_user.flags[i] = m_flags[i]->isChecked();
}

void TFEditUserRight::setAllFlags(bool value)
{
    for (QCheckBox *check : std::as_const(m_flags))
        check->setChecked(value);
}

void TFEditUserRight::nameLeft()
{
    // Only a new user is checked: renaming an existing one to a taken name is allowed.
    if (!isNewMode())
        return;
    // Only tells the user about the name; the focus may still move on.
    if (const auto problem = UserAccounts::checkNewUserName(DBEdit1->text()))
        FormKit::showProblem(this, *problem);
}

void TFEditUserRight::BB_saveClick()
{
    readForm();
    if (const auto problem = UserAccounts::checkUserRecord(m_user)) {
        FormKit::showProblem(this, *problem);
        return;
    }
    // Works on a copy, so a failed save leaves m_pending whole for another try. The user on screen
    // goes last: with two pending users, three records are saved and the third one is taken back
    // as m_user below.
    QList<UserAccounts::UserRecord> users = m_pending;
    users.append(m_user);
    const SqlResult saved = UserAccounts::saveAll(users);
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存数据信息。\n\r\n\r保存出错。"));
        return;
    }
    m_pending.clear();
    m_user = users.constLast();
    m_saved = true;
    Prompt::info(this, QStringLiteral("保存完成！"));
}

void TFEditUserRight::done(int)
{
    // The result passed in is ignored: closing by button, Esc or title bar gives Accepted once a
    // save has succeeded.
    QDialog::done(m_saved ? Accepted : Rejected);
}
