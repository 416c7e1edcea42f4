/*
 * Lists the expense items in a grid and lets the user add, edit and delete them. The constructor
 * builds the window and loads the list, so the dialog is ready to run once created. Edit and
 * delete take their target from the grid's current row through currentItemId, while the writing is
 * left to TFEditPayoutName and ExpenseBook. Each stored change sets m_resultCode, which done hands
 * out as the modal result.
 */
#include "TFManPayoutName.h"

#include "BookWindowKit.h"
#include "TFEditPayoutName.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "trade/ExpenseBook.h"

#include <QPushButton>
#include <QVBoxLayout>

TFManPayoutName::TFManPayoutName(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManPayoutName"));
    setWindowTitle(QStringLiteral("支出项目维护"));
    resize(560, 400);

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::text(QStringLiteral("PayoutNo"), QStringLiteral("编号")),
                         GridColumn::text(QStringLiteral("PayoutName"), QStringLiteral("支出项目")),
                         GridColumn::money(QStringLiteral("PayoutMoney"), QStringLiteral("默认金额")),
                         GridColumn::text(QStringLiteral("PayoutTypeMemo"), QStringLiteral("备注"))});
    m_model->setKeyField(QStringLiteral("PayoutTypeId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // QDialog lets Enter press an auto-default button; with this off, Enter in the grid starts no
    // add, edit or delete.
    for (QPushButton *b : {BB_append, BB_edit, BB_delete, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_list);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_edit, BB_delete, BB_exit}));

    connect(BB_append, &QPushButton::clicked, this, &TFManPayoutName::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManPayoutName::BB_editClick);
    connect(DBGE_list, &GridView::doubleClicked, this, &TFManPayoutName::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManPayoutName::BB_deleteClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);

    openList();
}

// The sort is dropped before the load so that the rows stand in the order of the statement. A
// failed load is told, and the first row is selected only when there is one and none is current.
void TFManPayoutName::openList()
{
    m_model->clearSort();
    const RecordTableModel::LoadResult loaded = m_model->load(Database::connection(), ExpenseBook::itemsStatement());
    if (!loaded)
        Prompt::error(this, loaded.error);
    if (DBGE_list->currentRecordRow() < 0 && m_model->rowCount() > 0)
        DBGE_list->selectRecordRow(0);
}

// 0 stands for no current row, and the edit and delete handlers stop on it.
int TFManPayoutName::currentItemId() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? 0 : m_model->keyOf(row).toInt();
}

void TFManPayoutName::BB_appendClick()
{
    TFEditPayoutName editor(this);
    editor.startNew();
    if (editor.exec() != TFEditPayoutName::Saved)
        return;
    m_resultCode = Changed;
    openList();
    // The lookup needs the reloaded list. A key that is not in it gives a negative row and leaves
    // the selection alone.
    const int row = m_model->rowOfKey(editor.item().payoutTypeId);
    if (row >= 0)
        DBGE_list->selectRecordRow(row);
    DBGE_list->setFocus();
}

void TFManPayoutName::BB_editClick()
{
    const int id = currentItemId();
    if (id == 0)
        return;
    TFEditPayoutName editor(this);
    if (!editor.EditState(QString::number(id)) || editor.exec() != TFEditPayoutName::Saved)
        return;
    m_resultCode = Changed;
    m_model->reload();
}

void TFManPayoutName::BB_deleteClick()
{
    const int id = currentItemId();
    if (id == 0)
        return;
    if (Prompt::ask(this, BookWindowKit::deleteQuestion()) != Prompt::Yes)
        return;
    const SqlResult removed = ExpenseBook::removeItem(Database::connection(), id);
    if (!removed) {
        Prompt::error(this, removed.error);
        return;
    }
    m_resultCode = Changed;
    // Takes just the deleted row out of the model, with no second run of the statement.
    m_model->removeShownRow(DBGE_list->currentRecordRow());
}

// The code passed in is ignored: Esc and the window's close box arrive here with
// QDialog::Rejected, and a change already stored must still be reported.
void TFManPayoutName::done(int)
{
    QDialog::done(m_resultCode);
}
