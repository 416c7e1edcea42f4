/*
 * Shows the login users in a grid, with one check column per listed right, and adds, edits or
 * deletes them through TFEditUserRight and UserAccounts. After a successful change the handlers
 * set m_changed and load the list again, so the grid follows the stored accounts. That flag later
 * decides the result in done(), which also holds the dialog open while nobody may manage users.
 * User id 0 stands for "no user" in the handlers and in loadList.
 */
#include "TFManUserRight.h"

#include "GridView.h"
#include "Prompt.h"
#include "TFEditUserRight.h"
#include "core/RecordTableModel.h"
#include "core/RightsTable.h"
#include "core/UserAccounts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

TFManUserRight::TFManUserRight(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManUserRight"));
    setWindowTitle(QStringLiteral("用户权限设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 420);

    m_model = new RecordTableModel(this);
    // The name comes first, then one column per entry of RightsTable::userListColumns(), so an
    // entry added there gets its column without a change here.
    QList<GridColumn> columns{GridColumn::text(QStringLiteral("user_name"), QStringLiteral("用户名"))};
    for (const RightInfo *right : RightsTable::userListColumns())
        columns.append(GridColumn::check(right->code, right->listTitle));
    m_model->setColumns(columns);
    m_model->setKeyField(QStringLiteral("User_Id"));
    DBGrid1 = new GridView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setRecordModel(m_model);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The right titles are long; a column narrower than its title cuts it at both ends.
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // QDialog makes its push buttons auto-default; without this, Enter could press one the
        // user did not aim at.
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
    connect(DBGrid1, &GridView::doubleClicked, this, &TFManUserRight::BB_editClick);
    connect(BB_del, &QPushButton::clicked, this, &TFManUserRight::BB_delClick);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);

    loadList();
}

void TFManUserRight::loadList(int selectUserId)
{
    m_model->load(UserAccounts::listStatement());
    // An edited user is selected again after the reload. Id 0, or a key that yields row -1, ends
    // at qMax(-1, 0) = 0, the first row.
    const int row = selectUserId != 0 ? m_model->rowOfKey(selectUserId) : -1;
    DBGrid1->selectRecordRow(qMax(row, 0));
}

int TFManUserRight::currentUserId() const
{
    const int row = DBGrid1->currentRecordRow();
    // No selected row gives 0, on which the edit and delete handlers return without doing
    // anything.
    return row < 0 ? 0 : m_model->keyOf(row).toInt();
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
    // Tested before the question, so nobody confirms a deletion that cannot go through; the
    // LastUser case below answers when remove() itself refuses.
    if (UserAccounts::count() == 1) {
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
    // The user was already gone: the stale list is refreshed, but m_changed keeps its value
    // because this dialog deleted nothing.
    case UserAccounts::DeleteOutcome::Missing:
        loadList();
        break;
    case UserAccounts::DeleteOutcome::Failed:
        Prompt::error(this, error);
        break;
    }
}

// The Close button, Escape and the title bar all arrive here through reject(), so the passed
// result is ignored and m_changed decides instead. Returning without QDialog::done keeps the
// window open and exec() running.
void TFManUserRight::done(int)
{
    if (UserAccounts::managerCount() == 0) {
        Prompt::warn(this, noManagerText());
        return;
    }
    QDialog::done(m_changed ? Accepted : Rejected);
}
