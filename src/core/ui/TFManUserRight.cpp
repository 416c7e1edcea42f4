#include "TFManUserRight.h"

#include "Prompt.h"
#include "TFEditUserRight.h"
#include "core/RightsTable.h"
#include "core/UserAccounts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TFManUserRight::TFManUserRight(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManUserRight"));
    setWindowTitle(QStringLiteral("用户权限设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 420);

    m_model = new QStandardItemModel(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The right titles are long; a column narrower than its title cuts it at both ends.
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    BB_add = button("BB_add", QStringLiteral("添加登录用户(&A)"));
    BB_edit = button("BB_edit", QStringLiteral("修改(&E)"));
    BB_del = button("BB_del", QStringLiteral("删除(&D)"));
    BB_close = button("BB_close", QStringLiteral("关闭(&X)"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BB_add);
    buttons->addWidget(BB_edit);
    buttons->addWidget(BB_del);
    buttons->addStretch();
    buttons->addWidget(BB_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    layout->addLayout(buttons);

    connect(BB_add, &QPushButton::clicked, this, &TFManUserRight::BB_addClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManUserRight::BB_editClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFManUserRight::BB_editClick);
    connect(BB_del, &QPushButton::clicked, this, &TFManUserRight::BB_delClick);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);

    loadList();
}

void TFManUserRight::loadList(int selectUserId)
{
    const QList<const RightInfo *> columns = RightsTable::userListColumns();
    m_model->clear();
    QStringList titles{QStringLiteral("用户名")};
    for (const RightInfo *right : columns)
        titles.append(right->listTitle);
    m_model->setHorizontalHeaderLabels(titles);

    const auto users = UserAccounts::records();
    if (users.isFailed())
        Prompt::error(this, users.error());
    int selectRow = 0;
    for (const UserAccounts::UserRecord &user : users.value()) {
        QList<QStandardItem *> row;
        auto *name = new QStandardItem(user.name);
        name->setData(user.id, Qt::UserRole);
        row.append(name);
        for (const RightInfo *right : columns) {
            auto *flag = new QStandardItem;
            flag->setData(user.flags[UserRights::flagNumber(right->code) - 1] ? Qt::Checked : Qt::Unchecked,
                          Qt::CheckStateRole);
            row.append(flag);
        }
        if (user.id == selectUserId)
            selectRow = m_model->rowCount();
        m_model->appendRow(row);
    }
    if (m_model->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_model->index(selectRow, 0));
}

int TFManUserRight::currentUserId() const
{
    const QModelIndex current = DBGrid1->currentIndex();
    if (!current.isValid())
        return 0;
    return m_model->index(current.row(), 0).data(Qt::UserRole).toInt();
}

void TFManUserRight::BB_addClick()
{
    auto *editor = new TFEditUserRight(this);
    if (editor->exec() == QDialog::Accepted) {
        m_changed = true;
        loadList();
    }
}

void TFManUserRight::BB_editClick()
{
    const int id = currentUserId();
    if (id == 0)
        return;
    auto *editor = new TFEditUserRight(this);
    editor->EditState(id);
    if (editor->exec() == QDialog::Accepted) {
        m_changed = true;
        loadList(id);
    }
}

void TFManUserRight::BB_delClick()
{
    const int id = currentUserId();
    if (id == 0)
        return;
    const Fetched<int> users = UserAccounts::count();
    if (users.isFailed()) {
        Prompt::error(this, users.error());
        return;
    }
    if (users.value() == 1) {
        Prompt::warn(this, QStringLiteral("请不要删光所有用户！"));
        return;
    }
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    QString error;
    switch (UserAccounts::remove(id, &error)) {
    case UserAccounts::DeleteOutcome::Deleted:
        m_changed = true;
        loadList();
        break;
    case UserAccounts::DeleteOutcome::OnlyManager:
        Prompt::warn(this, onlyManagerText());
        break;
    case UserAccounts::DeleteOutcome::LastUser:
        Prompt::warn(this, QStringLiteral("请不要删光所有用户！"));
        break;
    case UserAccounts::DeleteOutcome::Missing:
        loadList();
        break;
    case UserAccounts::DeleteOutcome::Failed:
        Prompt::error(this, error);
        break;
    }
}

void TFManUserRight::done(int)
{
    const Fetched<int> managers = UserAccounts::managerCount();
    // An unreadable table must not keep the window from closing.
    if (managers.isFailed()) {
        Prompt::error(this, managers.error());
    } else if (managers.value() == 0) {
        Prompt::warn(this, noManagerText());
        return;
    }
    QDialog::done(m_changed ? Accepted : Rejected);
}
