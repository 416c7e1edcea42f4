/*
 * Lists the customer types in a grid and opens a small editor to add or change one. loadList fills
 * the model from the table, and the add, edit and delete handlers run it again after their work so
 * that the grid follows the database. They also set m_result to Accepted, which the close button
 * hands to done, so the caller can tell that types it read earlier may be out of date.
 */
#include "customers/ui/TFManType.h"
#include "customers/ui/TFEditType.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "customers/CustomerTypes.h"

#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

TFManType::TFManType(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManType"));
    setWindowTitle(QStringLiteral("维护客户类型"));
    resize(520, 380);
    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::text(QStringLiteral("CustomType"), QStringLiteral("客户类型")),
                         GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用")),
                         GridColumn::text(QStringLiteral("remark"), QStringLiteral("备注"))});
    // TypeId is the key but has no column of its own; the edit and delete handlers read it from
    // the model by name, so the query has to keep returning it.
    m_model->setKeyField(QStringLiteral("TypeId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    DBGE_list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_list, 1);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_edit, BB_delete, BB_exit}));
    connect(BB_append, &QPushButton::clicked, this, &TFManType::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManType::BB_editClick);
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFManType::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManType::BB_deleteClick);
    // The lambda reads m_result at the click, not when it is connected, so what was changed in
    // between counts.
    connect(BB_exit, &QPushButton::clicked, this, [this] { done(m_result); });
    loadList();
}

void TFManType::loadList()
{
    const RecordTableModel::LoadResult loaded = m_model->load(QStringLiteral("SELECT * FROM S_CustomType ORDER BY TypeId"));
    if (!loaded)
        Prompt::error(this, loaded.error);
}

void TFManType::BB_appendClick()
{
    TFEditType editor;
    editor.setWindowTitle(QStringLiteral("添加会员类型"));
    editor.startNew();
    if (editor.exec() != QDialog::Accepted)
        return;
    loadList();
    m_result = QDialog::Accepted;
}

void TFManType::BB_editClick()
{
    DBGE_list->setFocus();
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    TFEditType editor;
    editor.setWindowTitle(QStringLiteral("修改客户类型"));
    // A false from EditState ends the edit before the dialog is shown.
    if (!editor.EditState(m_model->value(row, QStringLiteral("TypeId")).toString()))
        return;
    if (editor.exec() != QDialog::Accepted)
        return;
    loadList();
    m_result = QDialog::Accepted;
}

void TFManType::BB_deleteClick()
{
    DBGE_list->setFocus();
    if (DBGE_list->currentRecordRow() < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    // Qt keeps the current row and the selection apart, so having a current row does not prove
    // that rows are selected, and the list is tested again below. Two selected rows with TypeId 3
    // and 7 go to one remove call as 3 and 7.
    QList<int> ids;
    for (int row : DBGE_list->selectedRecordRows())
        ids << m_model->value(row, QStringLiteral("TypeId")).toInt();
    if (ids.isEmpty())
        return;
    const SqlResult removed = CustomerTypes::remove(Database::connection(), ids);
    if (!removed)
        Prompt::error(this, removed.error, QStringLiteral("警告"));
    // Runs after a failed delete too, so the grid shows what the table really holds.
    loadList();
    m_result = QDialog::Accepted;
}
