/*
 * Shows purchase lines in a grid with summed quantities and money. showGoodsBuys() and
 * showBuysWhere() each turn their argument into a statement and hand it to m_pane, which fills the
 * grid. openOrder() edits the order behind the current line, has the pane load again after a store
 * and sets m_resultCode, which done() reports however the window is closed.
 */
#include "TFSearchGoodsBuy.h"

#include "BookWindowKit.h"
#include "TFEditGoodsBuy.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFSearchGoodsBuy::TFSearchGoodsBuy(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFSearchGoodsBuy"));
    setWindowTitle(QStringLiteral("商品入库明细查询"));
    resize(900, 520);

    m_model = new RecordTableModel(this);
    const auto number = [](const char *field, const QString &title) {
        return GridColumn::money(QString::fromLatin1(field), title);
    };
    m_model->setColumns({GridColumn::date(QStringLiteral("BuyDate"), QStringLiteral("入库日期")),
                         GridColumn::text(QStringLiteral("GProviderName"), QStringLiteral("供应商")),
                         GridColumn::text(QStringLiteral("GoodsName"), QStringLiteral("产品名称")),
                         GridColumn::text(QStringLiteral("GoodsSize"), QStringLiteral("规格型号")),
                         number("BuySlaveAmount", QStringLiteral("入库数量")).withSum(),
                         number("BuySlavePrice", QStringLiteral("采购价格")),
                         number("BuySlaveMoney", QStringLiteral("入库金额")).withSum(),
                         GridColumn::text(QStringLiteral("BuySubject"), QStringLiteral("摘要描述"))});
    m_model->setKeyField(QStringLiteral("BuySlaveID"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    m_footer = new GridFooter(DBGE_list, this);
    m_footer->setCaption(QStringLiteral("合计"), QStringLiteral("GoodsName"));
    lblCount = new QLabel(QStringLiteral("记录数："), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    m_pane = new BookWindowKit::ListPane(this, DBGE_list, m_footer, lblCount);
    auto *BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // this one and close the window.
    BB_exit->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblCount);
    bottom->addStretch();
    bottom->addWidget(BB_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(m_footer);
    layout->addLayout(bottom);

    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFSearchGoodsBuy::openOrder);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

void TFSearchGoodsBuy::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

void TFSearchGoodsBuy::showGoodsBuys(const QString &goodsLibId)
{
    // Text that is not a number becomes id 0 here, as toInt() raises no error.
    m_pane->open(PurchaseBook::goodsLinesStatement(goodsLibId.toInt()));
}

void TFSearchGoodsBuy::showBuysWhere(const PurchaseBook::ListFilter &filter)
{
    m_pane->open(PurchaseBook::linesStatement(filter));
}

void TFSearchGoodsBuy::openOrder()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    TFEditGoodsBuy editor(this);
    editor.setWindowTitle(QStringLiteral("查看入库登记单"));
    // EditState() runs first, and when it returns false the editor is not opened. An exec() result
    // other than Stored leaves the list and the result code as they were.
    if (!editor.EditState(m_model->value(row, QStringLiteral("BuyNo")).toString()) || editor.exec() != TFEditGoodsBuy::Stored)
        return;
    m_pane->reopen();
    // Not taken back later: once one order was stored, further double clicks that store nothing
    // still leave Changed.
    m_resultCode = Changed;
}

// The passed code is ignored: the close button and Escape arrive here through reject() with 0, and
// the caller gets 1 or 2 instead.
void TFSearchGoodsBuy::done(int)
{
    QDialog::done(m_resultCode);
}
