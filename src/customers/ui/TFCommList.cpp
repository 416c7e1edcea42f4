/*
 * Lists one customer's contact records in a grid and opens a chosen one in TFEditHis. The owner
 * constructs the dialog, then calls setCusomInf, which stores the customer id, writes the heading
 * and loads the rows. The edit, append and delete handlers work on that same model and end with
 * its reload, which takes no arguments and so depends on the load made there.
 */
#include "TFCommList.h"

#include "TFEditHis.h"
#include "core/Database.h"
#include "customers/ContactHistory.h"

#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "customers/ContactRecords.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFCommList::TFCommList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFCommList"));
    setWindowTitle(QStringLiteral("联系记录"));
    resize(760, 420);
    auto *layout = new QVBoxLayout(this);
    L_name = new QLabel(this);
    L_name->setObjectName(QStringLiteral("L_name"));
    layout->addWidget(L_name);

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::text(QStringLiteral("recNo"), QStringLiteral("记录编号")),
                         GridColumn::dateTime(QStringLiteral("recTime"), QStringLiteral("记录时间")),
                         GridColumn::text(QStringLiteral("whoDo"), QStringLiteral("经办人")),
                         GridColumn::text(QStringLiteral("howDo"), QStringLiteral("处理意见")),
                         GridColumn::check(QStringLiteral("isDone"), QStringLiteral("已处理")),
                         GridColumn::text(QStringLiteral("recSubject"), QStringLiteral("记录摘要")),
                         GridColumn::dateTime(QStringLiteral("nextTime"), QStringLiteral("下次联系时间")),
                         GridColumn::text(QStringLiteral("NextContent"), QStringLiteral("下次联系内容"))});
    // The key is not among the columns above; the edit and delete handlers get it through keyOf,
    // so the list statement has to deliver this field.
    m_model->setKeyField(QStringLiteral("CHistoryID"));
    DBGE_slave = new GridView(this);
    DBGE_slave->setObjectName(QStringLiteral("DBGE_slave"));
    DBGE_slave->setRecordModel(m_model);
    layout->addWidget(DBGE_slave, 1);
    layout->addWidget(new QLabel(QStringLiteral("注：双击联系记录，可查看该联系记录的详细内容"), this));

    BB_editComm = FormKit::button(this, "BB_editComm", QStringLiteral("查看联系记录"));
    BB_appendComm = FormKit::button(this, "BB_appendComm", QStringLiteral("添加联系记录"));
    BB_deleteComm = FormKit::button(this, "BB_deleteComm", QStringLiteral("删除联系记录"));
    BB_appendComm->hide();
    BB_deleteComm->hide();
    layout->addLayout(FormKit::buttonRow({BB_editComm, BB_appendComm, BB_deleteComm}));

    connect(BB_editComm, &QPushButton::clicked, this, &TFCommList::BB_editCommClick);
    connect(DBGE_slave, &QAbstractItemView::doubleClicked, this, &TFCommList::BB_editCommClick);
    connect(BB_appendComm, &QPushButton::clicked, this, &TFCommList::BB_appendCommClick);
    connect(BB_deleteComm, &QPushButton::clicked, this, &TFCommList::BB_deleteCommClick);
}

// Serves both the button and a double click on the grid. Without a current record it does nothing,
// and when EditState returns false the editor is never executed.
void TFCommList::BB_editCommClick()
{
    const int row = DBGE_slave->currentRecordRow();
    if (row < 0)
        return;
    TFEditHis his(this);
    his.setWindowTitle(QStringLiteral("客户交流记录编辑"));
    if (!his.EditState(m_model->keyOf(row).toInt()))
        return;
    his.showCustomerHints();
    if (his.exec() == TFEditHis::ResultSaved)
        m_model->reload(); // the grid returns to the same record
}

// The customer id is handed over before startNew, so setCusomInf must have run first; until then
// m_customId is 0.
void TFCommList::BB_appendCommClick()
{
    TFEditHis his(this);
    his.setWindowTitle(QStringLiteral("编辑客户交流记录"));
    his.setCustomId(m_customId);
    his.startNew();
    if (his.exec() == TFEditHis::ResultSaved)
        m_model->reload();
}

void TFCommList::BB_deleteCommClick()
{
    // The row is tested before the question, so nobody is asked to confirm when no record is
    // current.
    const int row = DBGE_slave->currentRecordRow();
    if (row < 0 || Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    const SqlResult removed = ContactHistory::remove(Database::connection(), {m_model->keyOf(row).toInt()});
    if (!removed)
        Prompt::error(this, removed.error, QStringLiteral("警告"));
    // Reloads after a failed removal too, so the grid shows what the database holds.
    m_model->reload();
}

// The id is stored before the load and stays set even if the load fails, so a record appended
// afterwards still goes to this customer.
void TFCommList::setCusomInf(int customId, const QString &customName)
{
    m_customId = customId;
    L_name->setText(customName + QStringLiteral("历史联系记录："));
    const RecordTableModel::LoadResult loaded = m_model->load(ContactRecords::listStatement(), {customId});
    if (!loaded)
        Prompt::error(this, loaded.error, QStringLiteral("警告"));
}
