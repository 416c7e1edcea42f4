#include "TFSalePay.h"

#include "BookWindowKit.h"
#include "TFEditPayoutList.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "trade/ExpenseBook.h"

#include <QPushButton>
#include <QVBoxLayout>

TFSalePay::TFSalePay(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFSalePay"));
    setWindowTitle(QStringLiteral("费用"));
    resize(620, 400);

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::date(QStringLiteral("PayoutDate"), QStringLiteral("支付日期")),
                         GridColumn::text(QStringLiteral("PayoutName"), QStringLiteral("支付项目")),
                         GridColumn::money(QStringLiteral("PayoutMoney"), QStringLiteral("支付金额")).withSum(),
                         GridColumn::text(QStringLiteral("payIsDone"), QStringLiteral("支付情况")),
                         GridColumn::text(QStringLiteral("PayoutListMemo"), QStringLiteral("备注"))});
    m_model->setKeyField(QStringLiteral("PayoutListID"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    DBGE_list->setItemDelegate(new BookWindowKit::RedRowDelegate(this, [this](int row) { return isUnpaidRow(row); }));
    m_footer = new GridFooter(DBGE_list, this);
    m_footer->setCaption(QStringLiteral("合计"), QStringLiteral("PayoutName"));

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("添加(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&V)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_append, BB_edit, BB_delete, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(m_footer);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_edit, BB_delete, BB_exit}));

    connect(BB_append, &QPushButton::clicked, this, &TFSalePay::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFSalePay::BB_editClick);
    connect(DBGE_list, &GridView::doubleClicked, this, &TFSalePay::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFSalePay::BB_deleteClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

void TFSalePay::setSale(const QString &saleNo)
{
    m_saleNo = saleNo;
    openList();
}

void TFSalePay::openList()
{
    const ExpenseBook::Statement statement = ExpenseBook::feesStatement(m_saleNo);
    m_model->clearSort();
    const auto loaded = m_model->load(Database::connection(), statement.sql, statement.args);
    if (!loaded)
        Prompt::error(this, loaded.error);
    m_footer->refresh();
    if (m_model->rowCount() > 0 && DBGE_list->currentRecordRow() < 0)
        DBGE_list->selectRecordRow(0);
}

bool TFSalePay::isUnpaidRow(int row) const
{
    return m_model->value(row, QStringLiteral("payIsDone")).toString() == ExpenseBook::unpaidText();
}

void TFSalePay::BB_appendClick()
{
    TFEditPayoutList editor(this);
    editor.setSaleNo(m_saleNo);
    editor.startNew();
    editor.setWindowTitle(QStringLiteral("支出登记"));
    if (editor.exec() != TFEditPayoutList::Saved)
        return;
    m_resultCode = Changed;
    openList();
    DBGE_list->setFocus();
}

void TFSalePay::BB_editClick()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    const int id = m_model->keyOf(row).toInt();
    TFEditPayoutList editor(this);
    editor.setSaleNo(m_saleNo);
    editor.setWindowTitle(QStringLiteral("查看支出登记"));
    if (!editor.EditState(QString::number(id)) || editor.exec() != TFEditPayoutList::Saved)
        return;
    m_resultCode = Changed;
    openList();
    const int again = m_model->rowOfKey(id);
    if (again >= 0)
        DBGE_list->selectRecordRow(again);
}

void TFSalePay::BB_deleteClick()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    if (Prompt::ask(this, BookWindowKit::deleteQuestion()) != Prompt::Yes)
        return;
    const SqlResult removed = ExpenseBook::removeExpense(Database::connection(), m_model->keyOf(row).toInt());
    if (!removed) {
        Prompt::error(this, BookWindowKit::deleteFailedText(removed.error));
        return;
    }
    m_resultCode = Changed;
    openList();
    DBGE_list->setFocus();
}

void TFSalePay::done(int)
{
    QDialog::done(m_resultCode);
}
