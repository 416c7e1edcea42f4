/*
 * Lists purchase orders under a filter and starts the work on them: register, view, delete,
 * export, print and line query. The boxes are read into a PurchaseBook::ListFilter, listStatement
 * makes the statement from it, and m_pane opens that in the grid. m_lastFilter keeps the filter of
 * the last query for the line query; m_providerId, once set, narrows later queries to one
 * supplier. Commands on a single order find it by the grid's current row. A stored or deleted
 * order sets m_resultCode, which done() hands to the caller however the window closes.
 */
#include "TFManGoodsBuy.h"

#include "BookWindowKit.h"
#include "SaleBillPrinter.h"
#include "TFEditGoodsBuy.h"
#include "TFSearchGoodsBuy.h"
#include "core/Database.h"
#include "core/GridExporter.h"
#include "core/NoticeHook.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/MarkedRowModel.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "core/ui/RightsApplier.h"
#include "trade/ProviderBook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

// buildWindow has to come first, since it creates m_pane. The first list uses an empty filter and
// bypasses query(), so m_lastFilter stays unset until the user queries. Rights are applied last,
// when all buttons exist.
TFManGoodsBuy::TFManGoodsBuy(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManGoodsBuy"));
    setWindowTitle(QStringLiteral("商品入库管理(所有供应商)"));
    resize(960, 600);
    buildWindow();
    m_pane->open(PurchaseBook::listStatement({}));
    RightsApplier::apply(this);
}

TFManGoodsBuy::~TFManGoodsBuy() = default;

void TFManGoodsBuy::buildWindow()
{
    DE_Begin = new OptionalDateEdit(this);
    DE_Begin->setObjectName(QStringLiteral("DE_Begin"));
    DE_End = new OptionalDateEdit(this);
    DE_End->setObjectName(QStringLiteral("DE_End"));
    m_periods = new DateRangeButtons(DE_Begin, DE_End, this);
    BookWindowKit::addWeekAndMonthButtons(m_periods);
    m_periods->add(DateRanges::Period::MonthBeforeLast, "btnForePreMonth", QStringLiteral("前月"));
    // The period buttons need no separate 查询: this signal runs it with the new dates.
    connect(m_periods, &DateRangeButtons::applied, this, [this] { query(); });

    cbbProvider = FormKit::comboBox(this, "cbbProvider");
    cbbProvider->setEditable(true);
    // Any text may be typed as a filter; NoInsert keeps Enter from adding it to the supplier list.
    cbbProvider->setInsertPolicy(QComboBox::NoInsert);
    const auto names = ProviderBook::names(Database::connection());
    if (names.isFailed())
        Prompt::error(this, names.error());
    // After a failed name query the box is empty but can still be typed in. Filling an empty combo
    // box selects its first entry, so the text is cleared afterwards; otherwise the first query
    // would filter by that supplier.
    cbbProvider->addItems(names.valueOr({}));
    cbbProvider->setCurrentText(QString());
    edtRemark = FormKit::edit(this, "edtRemark");
    chkNotPay = FormKit::checkBox(this, "chkNotPay", QStringLiteral("只显示未付款记录"));
    btnStat = FormKit::button(this, "btnStat", QStringLiteral("查询(&F)"));
    btnStat->setDefault(true);

    auto *filters = new QGridLayout;
    auto *dates = new QHBoxLayout;
    dates->addWidget(DE_Begin);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(DE_End);
    filters->addWidget(new QLabel(QStringLiteral("入库日期自"), this), 0, 0);
    filters->addLayout(dates, 0, 1);
    filters->addWidget(m_periods, 0, 2, 1, 3);
    filters->addWidget(new QLabel(QStringLiteral("供应商"), this), 1, 0);
    filters->addWidget(cbbProvider, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("备注"), this), 1, 2);
    filters->addWidget(edtRemark, 1, 3);
    filters->addWidget(chkNotPay, 1, 4);
    filters->addWidget(btnStat, 1, 5);

    m_model = new MarkedRowModel(this);
    m_model->setColumns({GridColumn::text(QStringLiteral("BuyNo"), QStringLiteral("入库单号")),
                         GridColumn::date(QStringLiteral("BuyDate"), QStringLiteral("入库日期")),
                         GridColumn::text(QStringLiteral("BuySubject"), QStringLiteral("摘要描述")),
                         GridColumn::text(QStringLiteral("GProviderName"), QStringLiteral("供应商")),
                         GridColumn::money(QStringLiteral("BuyMoney"), QStringLiteral("入库金额")).withSum(),
                         GridColumn::date(QStringLiteral("StrDef2"), QStringLiteral("付款日期")),
                         GridColumn::text(QStringLiteral("BuyRemark"), QStringLiteral("备注"))});
    // BB_editClick finds its order again by this key after the list was reopened.
    m_model->setKeyField(QStringLiteral("BuyNo"));
    // StrDef2 is the field shown as 付款日期; the mark depends on it alone, not on the amount.
    m_model->setMarked([](const MarkedRowModel &model, int row) {
        return PurchaseBook::isUnpaid(model.value(row, QStringLiteral("StrDef2")));
    });
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    m_footer = new GridFooter(DBGE_list, this);
    // The caption stands under 供应商, the column just left of 入库金额, which is the one with a sum.
    m_footer->setCaption(QStringLiteral("合计"), QStringLiteral("GProviderName"));

    lblCount = new QLabel(QStringLiteral("记录数："), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    // The pane works on the grid, the footer and the count label, so all three must exist by now.
    m_pane = new BookWindowKit::ListPane(this, DBGE_list, m_footer, lblCount);
    auto *red = new QLabel(QStringLiteral("红色标识为未付款记录"), this);
    red->setStyleSheet(QStringLiteral("color: red"));
    auto *legend = new QHBoxLayout;
    legend->addWidget(lblCount);
    legend->addStretch();
    legend->addWidget(red);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("入库登记(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("查看(&V)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    btnPringtAll = FormKit::button(this, "btnPringtAll", QStringLiteral("打印(&P)"));
    BB_report = FormKit::button(this, "BB_report", QStringLiteral("导出(&E)"));
    btnDetail = FormKit::button(this, "btnDetail", QStringLiteral("明细(&L)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    auto *pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    N_printList = pmPrint->addAction(QStringLiteral("打印上图列表"));
    N_printList->setObjectName(QStringLiteral("N_printList"));
    N_printbill = pmPrint->addAction(QStringLiteral("打印上图入库单"));
    N_printbill->setObjectName(QStringLiteral("N_printbill"));
    btnPringtAll->setMenu(pmPrint);
    auto *buttons = new QHBoxLayout;
    // In a dialog an autoDefault button takes over Enter while it has the focus. Switched off here
    // and for BB_exit, so that Enter stays with btnStat.
    for (QPushButton *b : {BB_append, BB_edit, BB_delete, btnPringtAll, BB_report, btnDetail}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    BB_exit->setAutoDefault(false);
    buttons->addWidget(BB_exit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(m_footer);
    layout->addLayout(legend);
    layout->addLayout(buttons);

    connect(btnStat, &QPushButton::clicked, this, &TFManGoodsBuy::query);
    connect(chkNotPay, &QCheckBox::clicked, this, &TFManGoodsBuy::query);
    // Checks the button first: when BB_edit is disabled, a double click must not open the order
    // either.
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, [this] {
        if (BB_edit->isEnabled())
            BB_editClick();
    });
    connect(BB_append, &QPushButton::clicked, this, &TFManGoodsBuy::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManGoodsBuy::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManGoodsBuy::BB_deleteClick);
    connect(BB_report, &QPushButton::clicked, this, &TFManGoodsBuy::BB_reportClick);
    connect(btnDetail, &QPushButton::clicked, this, &TFManGoodsBuy::btnDetailClick);
    connect(N_printList, &QAction::triggered, this, &TFManGoodsBuy::N_printListClick);
    connect(N_printbill, &QAction::triggered, this, &TFManGoodsBuy::N_printbillClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

void TFManGoodsBuy::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

// The supplier goes in twice, as the fixed id and as the typed name. The id is 0 unless
// showProviderBuys has set one.
PurchaseBook::ListFilter TFManGoodsBuy::readFilter() const
{
    PurchaseBook::ListFilter filter;
    filter.begin = DE_Begin->value();
    filter.end = DE_End->value();
    filter.providerId = m_providerId;
    filter.providerName = cbbProvider->currentText();
    filter.remark = edtRemark->text();
    filter.unpaidOnly = chkNotPay->isChecked();
    return filter;
}

// The filter is stored as well as opened, so that 明细 follows the listed orders even if the boxes
// were edited since.
void TFManGoodsBuy::query()
{
    m_lastFilter = readFilter();
    m_pane->open(PurchaseBook::listStatement(*m_lastFilter));
}

// Does not query itself; that is left to the applied signal connected in buildWindow.
void TFManGoodsBuy::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

// This list goes by the supplier alone; dates, remark and payment join in at the next query.
// m_lastFilter is left as it is, so btnDetailClick has its own fallback to the supplier. Text that
// is no number gives id 0, the value for no fixed supplier.
void TFManGoodsBuy::showProviderBuys(const QString &providerId)
{
    m_providerId = providerId.toInt();
    cbbProvider->setEnabled(false);
    PurchaseBook::ListFilter filter;
    filter.providerId = m_providerId;
    m_pane->open(PurchaseBook::listStatement(filter));
}

// Empty when the grid has no current row.
QString TFManGoodsBuy::currentBuyNo() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? QString() : m_model->value(row, QStringLiteral("BuyNo")).toString();
}

void TFManGoodsBuy::BB_appendClick()
{
    TFEditGoodsBuy editor(this);
    editor.setWindowTitle(QStringLiteral("商品入库登记"));
    editor.newBuy();
    if (editor.exec() != TFEditGoodsBuy::Stored)
        return;
    m_pane->reopen();
    m_resultCode = Changed;
}

void TFManGoodsBuy::BB_editClick()
{
    const QString buyNo = currentBuyNo();
    if (buyNo.isEmpty())
        return;
    TFEditGoodsBuy editor(this);
    editor.setWindowTitle(QStringLiteral("查看入库登记单"));
    // When EditState returns false the editor is not shown at all, because the second condition is
    // then skipped.
    if (!editor.EditState(buyNo) || editor.exec() != TFEditGoodsBuy::Stored)
        return;
    m_pane->reopen();
    // The order can be missing from the reopened list, for instance when its new data no longer
    // match the filter; then no row is selected here.
    const int row = m_model->rowOfKey(buyNo);
    if (row >= 0)
        DBGE_list->selectRecordRow(row);
    m_resultCode = Changed;
}

void TFManGoodsBuy::BB_deleteClick()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0 || Prompt::ask(this, BookWindowKit::deleteQuestion()) != Prompt::Yes)
        return;
    const auto outcome = PurchaseBook::deletePurchase(Database::connection(), currentBuyNo());
    // Failed leaves list and result code untouched. Any other result takes the row out below, with
    // the message only when ok().
    if (outcome.result == PurchaseBook::Outcome::Result::Failed) {
        Prompt::error(this, BookWindowKit::deleteFailedText(outcome.error));
        return;
    }
    if (outcome.ok())
        Prompt::info(this, QStringLiteral("删除完成，库存改变。"));
    m_resultCode = Changed;
    // Takes out the one row instead of reopening the list, so the count has to be brought up to
    // date by hand.
    m_model->removeShownRow(row);
    m_pane->showCount();
    DBGE_list->setFocus();
}

void TFManGoodsBuy::BB_reportClick()
{
    using Kind = GridExporter::Kind;
    GridExportFlow::run(this, *m_model, DBGE_list->shownColumns(), {Kind::Workbook, Kind::Html, Kind::Csv},
                        QStringLiteral("入库单"));
}

// Uses the stored filter rather than the boxes, so the lines belong to the orders of the last
// query.
void TFManGoodsBuy::btnDetailClick()
{
    // Before any 查询 every purchase line (of the one supplier, when the list has one).
    PurchaseBook::ListFilter all;
    all.providerId = m_providerId;
    TFSearchGoodsBuy lines(this);
    lines.showBuysWhere(m_lastFilter.value_or(all));
    lines.exec();
}

void TFManGoodsBuy::N_printListClick()
{
    GridPrinter::preview(this, *m_model, DBGE_list->shownColumns(),
                         OptionalDateEdit::periodTitle(DE_Begin, DE_End, QStringLiteral("入库单列表")));
}

// Prints every order in the list, not just the selected one, hence the question first. The numbers
// are collected in row order and handed over as one job.
void TFManGoodsBuy::N_printbillClick()
{
    if (m_model->rowCount() == 0) {
        Prompt::info(this, QStringLiteral("没有记录。"));
        return;
    }
    if (Prompt::ask(this, QStringLiteral("确定要打印上图所示的所有入库单吗？")) != Prompt::Yes)
        return;
    QStringList buyNos;
    for (int row = 0; row < m_model->rowCount(); ++row)
        buyNos << m_model->value(row, QStringLiteral("BuyNo")).toString();
    SaleBillPrinter::printPurchases(this, buyNos);
}

// The argument is ignored on purpose of the result: Esc and the close button arrive here with
// QDialog's own code 0, and the caller gets Changed or Unchanged instead.
void TFManGoodsBuy::done(int)
{
    QDialog::done(m_resultCode);
}
