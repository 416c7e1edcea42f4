/*
 * Shows the rows of one statement in a grid and runs add, edit and delete through the subclass's
 * runEditor and removeCategory. After a change openList reads the whole list again instead of
 * patching single rows. Rows are tied to categories by the key field, and the id 0 stands for no
 * row, a new category or nothing saved, depending on the call. The first change sets m_resultCode,
 * which done hands out at closing.
 */
#include "CategoryListDialog.h"

#include "FormKit.h"
#include "GridView.h"
#include "Prompt.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"

#include <QPushButton>
#include <QVBoxLayout>

CategoryListDialog::CategoryListDialog(QWidget *parent, const QList<GridColumn> &columns, const QString &keyField,
                                       const QString &listStatement)
    : QDialog(parent)
    , m_listStatement(listStatement)
{
    resize(520, 400);
    m_model = new RecordTableModel(this);
    m_model->setColumns(columns);
    m_model->setKeyField(keyField);
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_append, BB_edit, BB_delete, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_list);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_edit, BB_delete, BB_exit}));

    connect(BB_append, &QPushButton::clicked, this, &CategoryListDialog::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &CategoryListDialog::BB_editClick);
    connect(DBGE_list, &GridView::doubleClicked, this, &CategoryListDialog::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &CategoryListDialog::BB_deleteClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);

    // This runs before the subclass's own constructor body, so openList must not call runEditor or
    // removeCategory, which are still pure virtual here.
    openList();
}

void CategoryListDialog::openList()
{
    // The statement's order again, whatever title was clicked.
    m_model->clearSort();
    const RecordTableModel::LoadResult loaded = m_model->load(Database::connection(), m_listStatement);
    if (!loaded)
        Prompt::error(this, loaded.error);
    // A current row that survives the load is kept; otherwise the first row is taken, so that edit
    // and delete have a target.
    if (DBGE_list->currentRecordRow() < 0)
        DBGE_list->selectRecordRow(0);
}

int CategoryListDialog::currentId() const
{
    const int row = DBGE_list->currentRecordRow();
    // A key that does not convert to a number also gives 0, and edit and delete then do nothing.
    return row < 0 ? 0 : m_model->keyOf(row).toInt();
}

void CategoryListDialog::BB_appendClick()
{
    const int saved = runEditor(0);
    if (saved == 0)
        return;
    m_resultCode = Changed;
    openList();
    const int row = m_model->rowOfKey(saved);
    // The new category may be absent from the list, for example after a failed load; the selection
    // then stays as openList left it.
    if (row >= 0)
        DBGE_list->selectRecordRow(row);
}

void CategoryListDialog::BB_editClick()
{
    const int id = currentId();
    // The test for 0 must come first, because runEditor(0) would open the editor for a new
    // category.
    if (id == 0 || runEditor(id) == 0)
        return;
    m_resultCode = Changed;
    openList();
}

void CategoryListDialog::BB_deleteClick()
{
    const int id = currentId();
    if (id == 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    // removeCategory has already told the user why, so no second message follows.
    if (!removeCategory(id))
        return;
    m_resultCode = Changed;
    openList();
}

// Ignores the argument, so every way of closing reports whether the list was changed.
void CategoryListDialog::done(int)
{
    QDialog::done(m_resultCode);
}
