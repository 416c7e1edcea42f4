/*
 * Lists the receipts of one sale and lets the user add, change or delete them, showing the amount
 * due and what is still open above the list. setSale has to come first, as it supplies the sale
 * number that the list and new receipts use. Each successful change rereads the list and
 * recomputes both figures. The dialog's result tells the caller whether the sale needs looking at
 * again.
 */
#include "TFRecieveList.h"

#include "BookWindowKit.h"
#include "TFEditRecieveList.h"
#include "common/Clock.h"
#include "common/Money.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "trade/ExpenseBook.h"
#include "trade/SaleNumbers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFRecieveList::TFRecieveList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFRecieveList"));
    setWindowTitle(QStringLiteral("收款明细"));
    resize(520, 400);

    lblSaleMoney = new QLabel(this);
    lblSaleMoney->setObjectName(QStringLiteral("lblSaleMoney"));
    lblRemainMoney = new QLabel(this);
    lblRemainMoney->setObjectName(QStringLiteral("lblRemainMoney"));
    auto *figures = new QHBoxLayout;
    figures->addWidget(new QLabel(QStringLiteral("应收金额："), this));
    figures->addWidget(lblSaleMoney);
    figures->addSpacing(24);
    figures->addWidget(new QLabel(QStringLiteral("未收金额："), this));
    figures->addWidget(lblRemainMoney);
    figures->addStretch();

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::date(QStringLiteral("RECIEVEDATE"), QStringLiteral("收款日期")),
                         GridColumn::money(QStringLiteral("RECIEVEMONEY"), QStringLiteral("收款金额")).withSum(),
                         GridColumn::text(QStringLiteral("RECIEVEMEMO"), QStringLiteral("备注"))});
    // This key is what currentKey returns and what editing, deleting and reselecting work with; 0
    // stands for no current row.
    m_model->setKeyField(QStringLiteral("RECIEVELISTID"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    m_footer = new GridFooter(DBGE_list, this);
    m_pane = new BookWindowKit::ListPane(this, DBGE_list, m_footer);

    btnAppend = FormKit::button(this, "btnAppend", QStringLiteral("新增"));
    btnModify = FormKit::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = FormKit::button(this, "btnDelete", QStringLiteral("删除"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭"));
    // Buttons in a dialog are auto-default, so without this pressing Enter could trigger one of
    // them.
    for (QPushButton *b : {btnAppend, btnModify, btnDelete, btnClose})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(figures);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(m_footer);
    layout->addLayout(FormKit::buttonRow({btnAppend, btnModify, btnDelete, btnClose}));

    connect(btnAppend, &QPushButton::clicked, this, &TFRecieveList::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFRecieveList::btnModifyClick);
    connect(DBGE_list, &GridView::doubleClicked, this, &TFRecieveList::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFRecieveList::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

// Fixes the amount due as a rounded decimal once, so that showFigures does not go back to the
// double, and then loads the list.
void TFRecieveList::setSale(const QString &saleNo, double amountDue)
{
    m_saleNo = saleNo;
    m_due = roundMoney(SaleNumbers::stored(amountDue, SaleNumbers::moneyPlaces));
    openList();
}

// Rows and figures are refreshed together, in this order, because showFigures adds up the rows the
// model holds at that moment.
void TFRecieveList::openList()
{
    m_pane->open(ExpenseBook::receiptsStatement(m_saleNo));
    showFigures();
}

// The open amount is worked out from the exact column sum, not from displayed text. When there is
// no such sum, the label shows the model's own sum text instead.
void TFRecieveList::showFigures()
{
    const int column = m_model->columnOfField(QStringLiteral("RECIEVEMONEY"));
    const auto received = m_model->exactSum(column);
    lblSaleMoney->setText(m_due.toText(2));
    // Receipts past any sum (a damaged file) leave the rest unknown, not the whole bill.
    lblRemainMoney->setText(received ? ExpenseBook::openAmount(m_due, *received).toText(2) : m_model->sumText(column));
}

// Any result but Saved leaves the list, the figures and the dialog's result untouched.
void TFRecieveList::btnAppendClick()
{
    TFEditRecieveList editor(this);
    editor.newReceipt(m_saleNo);
    if (editor.exec() != TFEditRecieveList::Saved)
        return;
    m_resultCode = Changed;
    openList();
}

// Also runs on a double click. A receipt that cannot be opened ends the method before the editor
// is shown. The key is taken before the list is reread so that the same receipt can be selected
// again afterwards.
void TFRecieveList::btnModifyClick()
{
    const int id = m_pane->currentKey();
    if (id == 0)
        return;
    TFEditRecieveList editor(this);
    if (!editor.openReceipt(id) || editor.exec() != TFEditRecieveList::Saved)
        return;
    m_resultCode = Changed;
    openList();
    m_pane->selectKey(id);
}

// With no current row the question is not asked at all. When the delete fails, the error is shown
// and the list is not reread.
void TFRecieveList::btnDeleteClick()
{
    const int id = m_pane->currentKey();
    if (id == 0 || Prompt::ask(this, BookWindowKit::deleteQuestion()) != Prompt::Yes)
        return;
    // The caller looks at the sale again even when the delete fails.
    m_resultCode = Changed;
    const auto removed = ExpenseBook::removeReceipt(Database::connection(), id, Clock::today());
    if (!removed.result) {
        Prompt::error(this, removed.result.error);
        return;
    }
    openList();
}

// The incoming code is dropped, so closing by button, Escape or the title bar gives the same
// answer. Once m_resultCode is Changed nothing here sets it back, so a later cancelled edit does
// not hide an earlier change.
void TFRecieveList::done(int)
{
    QDialog::done(m_resultCode);
}
