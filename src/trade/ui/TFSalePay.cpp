/*
 * Lists the fees of one sale and lets the user add, edit and delete them. setSale has to come
 * first: it stores the number that editFee hands to the editor and opens the list through m_pane.
 * The button handlers work through m_pane as well and set m_resultCode when it reports a change.
 * done then returns that code however the dialog is closed.
 */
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
    // The delegate asks isUnpaidRow about a row, so the marking follows the model's payIsDone text
    // and needs no flag of its own.
    DBGE_list->setItemDelegate(new BookWindowKit::RedRowDelegate(this, [this](int row) { return isUnpaidRow(row); }));
    m_footer = new GridFooter(DBGE_list, this);
    m_footer->setCaption(QStringLiteral("合计"), QStringLiteral("PayoutName"));
    m_pane = new BookWindowKit::ListPane(this, DBGE_list, m_footer);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("添加(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&V)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of them.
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
    m_pane->open(ExpenseBook::feesStatement(saleNo));
}

// Compares whole texts, so the list's payIsDone must carry exactly the wording of
// ExpenseBook::unpaidText.
bool TFSalePay::isUnpaidRow(int row) const
{
    return m_model->value(row, QStringLiteral("payIsDone")).toString() == ExpenseBook::unpaidText();
}

// A payoutListId of 0 stands for a new fee. The editor is given the sale number for new and
// existing fees alike.
bool TFSalePay::editFee(const QString &caption, int payoutListId)
{
    const auto ofThisSale = [this](TFEditPayoutList &editor) { editor.setSaleNo(m_saleNo); };
    return m_pane->editRow<TFEditPayoutList>(caption, payoutListId, ofThisSale);
}

void TFSalePay::BB_appendClick()
{
    if (editFee(QStringLiteral("支出登记"), 0))
        m_resultCode = Changed;
}

// Also runs on a double click. A key of 0 stops here: it is what BB_appendClick passes for a new
// fee, so letting it through would start one under the edit caption.
void TFSalePay::BB_editClick()
{
    const int id = m_pane->currentKey();
    if (id != 0 && editFee(QStringLiteral("查看支出登记"), id))
        m_resultCode = Changed;
}

void TFSalePay::BB_deleteClick()
{
    if (m_pane->removeCurrent([](int id) { return ExpenseBook::removeExpense(Database::connection(), id); }))
        m_resultCode = Changed;
}

// The requested result is dropped, so adding a fee and then pressing Escape still gives 1. Nothing
// sets the code back, so deleting that fee again leaves it at 1.
void TFSalePay::done(int)
{
    QDialog::done(m_resultCode);
}
