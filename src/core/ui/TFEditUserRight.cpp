#include "TFEditUserRight.h"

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
    setAttribute(Qt::WA_DeleteOnClose);

    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit2 = new QLineEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), DBEdit1);
    form->addRow(QStringLiteral("密码："), DBEdit2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);

    m_flags.resize(UserRights::flagCount);
    for (const QString &group : RightsTable::groups()) {
        auto *box = new QGroupBox(group, this);
        auto *grid = new QGridLayout(box);
        int cell = 0;
        for (const RightInfo &right : RightsTable::all()) {
            if (right.group != group)
                continue;
            auto *check = new QCheckBox(right.caption, box);
            check->setObjectName(right.code);
            m_flags[UserRights::flagNumber(right.code) - 1] = check;
            grid->addWidget(check, cell / 3, cell % 3);
            ++cell;
        }
        layout->addWidget(box);
    }

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    BB_all = button("BB_all", QStringLiteral("全选"));
    BB_none = button("BB_none", QStringLiteral("全不选"));
    BB_new = button("BB_new", QStringLiteral("新增(&A)"));
    BB_save = button("BB_save", QStringLiteral("保存(&S)"));
    BB_close = button("BB_close", QStringLiteral("关闭(&X)"));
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

    newRecord();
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
    const QString name = DBEdit1->text();
    if (name.isEmpty())
        return;
    const Fetched<int> taken = UserAccounts::nameExists(name);
    if (taken.isFailed()) {
        Prompt::error(this, taken.error());
        return;
    }
    if (taken) {
        Prompt::warn(this, QStringLiteral("该用户名已存在。"));
        DBEdit1->setFocus();
    }
}

void TFEditUserRight::BB_saveClick()
{
    readForm();
    if (m_user.name.trimmed().isEmpty()) {
        Prompt::warn(this, QStringLiteral("请填写用户名。"));
        DBEdit1->setFocus();
        return;
    }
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
    QDialog::done(m_saved ? Accepted : Rejected);
}
