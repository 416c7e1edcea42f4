/*
 * Totals sales per customer over a date range and starts further work from the resulting rows.
 * query() copies the date boxes into m_kept and two texts, then reload() runs the statement for
 * m_kept and fills the grid, footer and menu states. The drill-downs, hover panel and printed
 * summary read those kept dates instead of the boxes, so they agree with the rows on screen even
 * after the boxes are edited. Single-customer commands use the grid's current row; moving and SMS
 * use rowsToActOn(). m_result remembers a saved sale until done() returns it to the caller.
 */
#include "TFStatCustomSale.h"

#include "BookWindowKit.h"
#include "GridHoverPanel.h"
#include "RowNumberDelegate.h"
#include "TFManGoodsSale.h"
#include "TFSearchCustomSale.h"
#include "TfrmCustomSaleStat.h"
#include "common/AppPaths.h"
#include "core/CompanyData.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "core/ui/ReportPrinter.h"
#include "core/ui/WaitCursor.h"
#include "customers/CustomerList.h"
#include "customers/CustomerSearch.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSaveAsNode.h"
#include "messaging/ui/TFGroupSend.h"
#include "trade/UnsummableAmount.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFStatCustomSale::TFStatCustomSale(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFStatCustomSale"));
    setWindowTitle(QStringLiteral("客户销售统计"));
    resize(1000, 600);

    using P = DateRanges::Period;
    // The callback reads DE_Begin and DE_End, which are assigned from the result of this very
    // call, so query() must not run before those assignments. It also needs the model, footer,
    // hover panel and menu actions created further down.
    const BookWindowKit::StatisticFilter dates =
        BookWindowKit::statisticFilter(this, {{P::ThisWeek, "SB_Week", {}},
                                               {P::ThisMonth, "SB_Month", {}},
                                               {P::LastMonth, "SB_PreMonth", {}},
                                               {P::ThisYear, "SB_Year", {}}},
                                       [this] { query(); });
    DE_Begin = dates.begin;
    DE_End = dates.end;
    m_periods = dates.periods;
    btnStat = dates.run;

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::rowNumbers(QStringLiteral("序号")),
                         GridColumn::text(QStringLiteral("nodeName"), QStringLiteral("所属目录")),
                         GridColumn::text(QStringLiteral("CustomCompany"), QStringLiteral("公司名称")),
                         GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("客户姓名")),
                         GridColumn::text(QStringLiteral("MobileNo"), QStringLiteral("手机号码")),
                         GridColumn::text(QStringLiteral("ContactTel"), QStringLiteral("联系电话")),
                         GridColumn::integer(QStringLiteral("totalCount"), QStringLiteral("交易次数")),
                         GridColumn::money(QStringLiteral("SaleSumMoney"), QStringLiteral("销售金额")).withSum(),
                         GridColumn::money(QStringLiteral("sumRecieve"), QStringLiteral("已收金额")).withSum(),
                         GridColumn::money(QStringLiteral("sumNotRecieve"), QStringLiteral("未收金额")).withSum(),
                         GridColumn::money(QStringLiteral("SaleProfit"), QStringLiteral("毛利润")).withSum(),
                         GridColumn::money(QStringLiteral("NowPoint"), QStringLiteral("目前积分"))});
    // CustomId is not among the columns, but the commands read it from the row by field name. As
    // the key it also lets registerSale() find a customer again after the rows were replaced.
    m_model->setKeyField(QStringLiteral("CustomId"));

    m_listPanel = new QWidget(this);
    DBGE_list = new GridView(m_listPanel);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    // In Qt a column's delegate takes precedence over the view's general one, so column 0 is
    // painted by RowNumberDelegate and the red marking applies to the other columns. The view does
    // not own its delegates, hence the dialog as parent.
    DBGE_list->setItemDelegate(new BookWindowKit::RedRowDelegate(this, [this](int row) { return owes(row); }));
    DBGE_list->setItemDelegateForColumn(0, new RowNumberDelegate(this));
    DBGE_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_footer = new GridFooter(DBGE_list, m_listPanel);
    m_footer->setCaption(QStringLiteral("合计"), QStringLiteral("CustomName"));
    // Whatever shows figures of a run is registered here, so that the single fail() call in
    // reload() covers the rows and their totals together.
    m_figures.add(m_model).add(m_footer);
    auto *listLayout = new QVBoxLayout(m_listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(DBGE_list, 1);
    listLayout->addWidget(m_footer);
    // The panel is a child of m_listPanel but is not added to listLayout, so it lies over the grid
    // instead of taking space from it. panelBottomLimit is measured in this same parent.
    frmCustomSaleStat1 = new TfrmCustomSaleStat(m_listPanel);
    m_hover = new GridHoverPanel(DBGE_list, frmCustomSaleStat1,
                                 {QStringLiteral("CustomCompany"), panelBottomLimit, 1, false},
                                 [this](int row) { return fillPanel(row); });

    auto *note = new QLabel(QStringLiteral("重要提示：销售时的商品如果没有登记成本单价，将使利润统计不准确！可以在销售明细查询中进行修改。"), this);
    note->setStyleSheet(QStringLiteral("color: red"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a date box could
    // then press export, print or close.
    for (QPushButton *b : {BB_export, BB_print, BB_exit})
        b->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates.row);
    layout->addWidget(m_listPanel, 1);
    layout->addWidget(note);
    layout->addLayout(FormKit::buttonRow({BB_export, BB_print, BB_exit}));

    connect(BB_export, &QPushButton::clicked, this, [this] { BookWindowKit::exportGrid(this, DBGE_list); });
    connect(BB_print, &QPushButton::clicked, this,
            [this] { GridPrinter::preview(this, *m_model, DBGE_list->shownColumns(), QString(), windowTitle()); });
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
    // The clicked index is dropped: showSaleLines() works on the grid's current row, as it does
    // when called from the menu.
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFStatCustomSale::showSaleLines);
    buildMenu();

    // Must stay last: reload() touches the model, footer and hover panel, and updateCommands()
    // dereferences the actions made by buildMenu().
    query();
}

void TFStatCustomSale::buildMenu()
{
    PM_custom = FormKit::menu(this, "PM_custom");
    N_detail = FormKit::action(PM_custom, "N_detail", QStringLiteral("查看销售明细"));
    N_customer = FormKit::action(PM_custom, "N_customer", QStringLiteral("查看客户信息"));
    N_sales = FormKit::action(PM_custom, "N_sales", QStringLiteral("查看客户销售单"));
    N_printSum = FormKit::action(PM_custom, "N_printSum", QStringLiteral("打印客户销售汇总"));
    PM_custom->addSeparator();
    N_move = FormKit::action(PM_custom, "N_move", QStringLiteral("移入其它目录(&M)"));
    N_sms = FormKit::action(PM_custom, "N_sms", QStringLiteral("发短信(&S)"));
    N_sale = FormKit::action(PM_custom, "N_sale", QStringLiteral("销售登记"));
    connect(N_detail, &QAction::triggered, this, &TFStatCustomSale::showSaleLines);
    connect(N_customer, &QAction::triggered, this, &TFStatCustomSale::showCustomer);
    connect(N_sales, &QAction::triggered, this, &TFStatCustomSale::showSales);
    connect(N_printSum, &QAction::triggered, this, &TFStatCustomSale::printSummary);
    connect(N_move, &QAction::triggered, this, &TFStatCustomSale::moveCustomers);
    connect(N_sms, &QAction::triggered, this, &TFStatCustomSale::sendSms);
    connect(N_sale, &QAction::triggered, this, &TFStatCustomSale::registerSale);
    connect(PM_custom, &QMenu::aboutToShow, this, &TFStatCustomSale::updateCommands);
    // For a scroll area the requested position is in viewport coordinates, so it is mapped through
    // viewport(); mapping through the grid itself would shift the menu by the header's size.
    connect(DBGE_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_custom->popup(DBGE_list->viewport()->mapToGlobal(at)); });
}

// Called after each run and again just before the menu opens. N_sms and N_sale are not switched
// here; sendSms() and registerSale() return on their own when there is no current row.
void TFStatCustomSale::updateCommands()
{
    const bool rows = m_model->rowCount() > 0;
    for (QAction *action : {N_detail, N_customer, N_sales, N_printSum, N_move})
        action->setEnabled(rows);
}

// Takes a new snapshot of the date boxes and runs it. The period drives the SQL, the two texts go
// into the printed summary; they are set together so that the report's dates match its figures.
void TFStatCustomSale::query()
{
    m_kept = {DE_Begin->value(), DE_End->value()};
    m_beginText = DE_Begin->dayText();
    m_endText = DE_End->dayText();
    reload();
}

// Runs the statement for m_kept without looking at the date boxes, which is why moveCustomers()
// can refresh the list without changing its period. On failure the database error goes through
// UnsummableAmount::explain() with the same period, and its text is reported through m_figures.
// Row selection and updateCommands() follow on both paths, so the menu fits an empty grid too.
void TFStatCustomSale::reload()
{
    const SalesStatistics::Statement totals = SalesStatistics::customerTotalsStatement(m_kept);
    m_model->clearSort();
    m_hover->reset(); // its customer's goods belong to the last run
    const auto loaded = m_model->load(Database::connection(), totals.sql, totals.args);
    if (loaded)
        m_footer->refresh();
    else
        m_figures.fail(this, UnsummableAmount::explain(Database::connection(),
                                                       {m_kept.begin, m_kept.end, UnsummableAmount::Source::Sales}, loaded.error));
    // The commands need a current row, so the first one is chosen when the grid has none; a row
    // that is still current is left alone.
    if (m_model->rowCount() > 0 && DBGE_list->currentRecordRow() < 0)
        DBGE_list->selectRecordRow(0);
    updateCommands();
}

void TFStatCustomSale::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

bool TFStatCustomSale::owes(int row) const
{
    return SalesStatistics::owes(m_model->value(row, QStringLiteral("sumNotRecieve")));
}

// Callers treat 0 as "no customer". toInt() also yields 0 for a null or non-numeric id, so such a
// row is handled like a missing one.
int TFStatCustomSale::currentCustomId() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? 0 : m_model->value(row, QStringLiteral("CustomId")).toInt();
}

void TFStatCustomSale::hoverAt(const QPoint &viewportPos)
{
    m_hover->hoverAt(viewportPos);
}

// Fills the hover panel for one row and hands the result of showLines() back to GridHoverPanel.
// Company and name are joined without a separator. The customer id is passed along with the
// period, so an explanation of a failed total can be limited to this customer's sale lines.
int TFStatCustomSale::fillPanel(int row)
{
    const int customId = m_model->value(row, QStringLiteral("CustomId")).toInt();
    frmCustomSaleStat1->lblCustomShow->setText(m_model->value(row, QStringLiteral("CustomCompany")).toString()
                                               + m_model->value(row, QStringLiteral("CustomName")).toString());
    // A failed lookup empties the label; otherwise the dates of the customer hovered before would
    // remain beside the new name.
    frmCustomSaleStat1->lblSaleDate->setText(
        SalesStatistics::hoverPeriodText(Database::connection(), customId, m_kept).valueOr(QString()));
    return frmCustomSaleStat1->showLines(SalesStatistics::customerGoodsStatement(customId, m_kept),
                                         {m_kept.begin, m_kept.end, UnsummableAmount::Source::SaleLines, customId});
}

void TFStatCustomSale::showSaleLines()
{
    const int customId = currentCustomId();
    if (customId == 0) {
        Prompt::info(this, QStringLiteral("not select!"));
        return;
    }
    TFSearchCustomSale lines(this);
    lines.showCustomSaleLines(QString::number(customId), m_kept.begin, m_kept.end);
    lines.exec();
}

void TFStatCustomSale::showCustomer()
{
    const int customId = currentCustomId();
    if (customId == 0)
        return;
    TFEditPerson editor(this);
    // The editor is opened only if EditState() accepts the id; on false the command ends without
    // showing a dialog.
    if (!editor.EditState(QString::number(customId)))
        return;
    editor.exec();
}

void TFStatCustomSale::showSales()
{
    // Takes the row itself instead of currentCustomId(), because the id, company and name must all
    // come from the same row.
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    TFManGoodsSale sales(this);
    sales.beginDate()->setValue(m_kept.begin);
    sales.endDate()->setValue(m_kept.end);
    sales.showCustomSales(m_model->value(row, QStringLiteral("CustomId")).toString(),
                          m_model->value(row, QStringLiteral("CustomCompany")).toString()
                              + m_model->value(row, QStringLiteral("CustomName")).toString());
    sales.exec();
}

// Reads the current customer's goods afresh for m_kept and previews them in the report template.
// The result is true only when ReportPrinter::print() succeeds; a missing template, no current
// row, a failed read or a failed preview each give false.
bool TFStatCustomSale::printSummary()
{
    const QString path = AppPaths::file(SalesStatistics::customerSummaryFile());
    if (!QFile::exists(path)) {
        Prompt::info(this, ReportPrinter::missingReportText());
        return false;
    }
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return false;
    QSqlDatabase db = Database::connection();
    const auto goods = SalesStatistics::customerGoods(db, m_model->value(row, QStringLiteral("CustomId")).toInt(), m_kept);
    if (goods.isFailed()) {
        Prompt::error(this, goods.error());
        return false;
    }
    // Both the template load and the print call write to this one text, so the warning at the end
    // shows the message of whichever step failed.
    QString error;
    const auto report = ReportTemplate::load(path, &error);
    if (report) {
        // Unlike a failed goods read, a failed company load does not stop the report: default
        // company data is used instead.
        const CompanyBillTexts company = CompanyStore::billTexts(CompanyStore::load(db).valueOr({}));
        const ReportTemplate::Data data = SalesStatistics::customerSummary(
            goods.value(), company.name, company.address, m_model->value(row, QStringLiteral("CustomCompany")).toString(),
            m_beginText, m_endText);
        if (ReportPrinter::print(this, *report, data, ReportPrinter::Mode::Preview, windowTitle(), &error))
            return true;
    }
    Prompt::warn(this, QStringLiteral("您可能没有正确安装打印机！\n") + error);
    return false;
}

// Moves the chosen customers to the category in m_moveClassId. That value is not read from the
// chooser here; it arrives through setMoveClassId(), the MoveTargetOwner override, and has to be
// set by the time the chooser is accepted.
void TFStatCustomSale::moveCustomers()
{
    if (DBGE_list->currentRecordRow() < 0) {
        Prompt::warn(this, QStringLiteral("请选择要移动的客户。"));
        return;
    }
    TFSaveAsNode chooser(this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    // The ids are collected before reload(), because row numbers no longer point to the same
    // customers once the model has been filled again.
    QList<int> ids;
    for (int row : DBGE_list->rowsToActOn())
        ids << m_model->value(row, QStringLiteral("CustomId")).toInt();
    {
        WaitCursor wait;
        const SqlResult moved = CustomerList::moveTo(Database::connection(), ids, m_moveClassId);
        if (!moved) {
            Prompt::error(this, moved.error);
            return;
        }
        reload(); // the statistic shown, whatever the date boxes now say
        DBGE_list->clearSelection();
    }
    // The count is the number of ids handed to moveTo(), not a figure returned by the database:
    // three chosen rows report 3.
    Prompt::info(this, QStringLiteral("操作完成。\n\r\n\r共移动了%1条记录。").arg(ids.size()));
}

void TFStatCustomSale::sendSms()
{
    if (DBGE_list->currentRecordRow() < 0)
        return;
    QList<int> ids;
    for (int row : DBGE_list->rowsToActOn())
        ids << m_model->value(row, QStringLiteral("CustomId")).toInt();
    // Declared outside the block so the result outlives the wait cursor, which is gone before the
    // error message or the composer appears. The composer receives no ids, so staging has to
    // succeed before it opens.
    CustomerSearch::Staged staged;
    {
        WaitCursor wait;
        staged = CustomerSearch::stageCustomersAsTheyAre(Database::connection(), ids);
    }
    if (!staged.error.isEmpty()) {
        Prompt::error(this, staged.error);
        return;
    }
    TFGroupSend composer(this);
    composer.exec();
}

// After a saved sale this calls query(), not reload(), so dates edited in the meantime take
// effect. The customer is then looked up by key; a negative row means the new result does not
// contain them, and the selection stays as reload() left it.
void TFStatCustomSale::registerSale()
{
    const int customId = currentCustomId();
    if (customId == 0)
        return;
    if (TFManGoodsSale::openNewSale(this, QString::number(customId)) == TFManGoodsSale::Changed) {
        query();
        if (const int row = m_model->rowOfKey(customId); row >= 0)
            DBGE_list->selectRecordRow(row);
        // Nothing sets this back to Unchanged, so one saved sale is enough even if later ones are
        // cancelled.
        m_result = Changed;
    }
}

void TFStatCustomSale::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

// Accepting, Esc and closing the visible window all pass through done() in QDialog. Ignoring the
// argument makes exec() return Changed (1) or Unchanged (2) and never the usual 0 for rejected.
void TFStatCustomSale::done(int)
{
    QDialog::done(m_result);
}
