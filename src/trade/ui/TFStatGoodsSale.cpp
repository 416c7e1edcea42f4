/*
 * Totals quantity, money and gross profit per goods item for a period and names the leading item
 * for each. query() reads the totals into m_goods, and the grid rows, the champion labels and the
 * summary report are all derived from that one list. The date texts of the run are kept beside it
 * for the report and for the sale lines opened by a double click. A failed run goes through
 * m_figures, which also empties m_goods, so the report cannot show goods that the grid no longer
 * has.
 */
#include "TFStatGoodsSale.h"

#include "BookWindowKit.h"
#include "RowNumberDelegate.h"
#include "TFSearchGoodsSale.h"
#include "common/AppPaths.h"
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

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

TFStatGoodsSale::TFStatGoodsSale(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFStatGoodsSale"));
    setWindowTitle(QStringLiteral("商品销售统计"));
    resize(960, 560);

    using P = DateRanges::Period;
    // The callback may only run once DE_Begin and DE_End have been taken from the returned struct
    // and the model, footer and labels exist; the constructor's own run is therefore its last
    // statement.
    const BookWindowKit::StatisticFilter dates =
        BookWindowKit::statisticFilter(this, {{P::Today, "SB_Today", {}},
                                               {P::ThisWeek, "SB_Week", {}},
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
                         GridColumn::text(QStringLiteral("GoodsNo"), QStringLiteral("货号")),
                         GridColumn::text(QStringLiteral("GoodsName"), QStringLiteral("产品名称")),
                         GridColumn::text(QStringLiteral("StrDef1"), QStringLiteral("规格型号")),
                         GridColumn::text(QStringLiteral("GoodsUnit"), QStringLiteral("单位")),
                         GridColumn::price(QStringLiteral("GoodsPrice"), QStringLiteral("登记零售价")),
                         GridColumn::money(QStringLiteral("saleNum"), QStringLiteral("销售数量")),
                         GridColumn::money(QStringLiteral("SaleSumMoney"), QStringLiteral("销售金额")).withSum(),
                         GridColumn::money(QStringLiteral("BenMoney"), QStringLiteral("毛利润")).withSum()});
    // GoodsLibId has no column of its own; the double-click handler reads it from the row to open
    // that item's sale lines.
    m_model->setKeyField(QStringLiteral("GoodsLibId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    DBGE_list->setItemDelegateForColumn(0, new RowNumberDelegate(this));
    m_footer = new GridFooter(DBGE_list, this);
    // saleNum carries no withSum(), so its footer cell is free for the caption, right before the
    // two summed columns.
    m_footer->setCaption(QStringLiteral("合计"), QStringLiteral("saleNum"));

    auto *note = new QLabel(QStringLiteral("重要提示：销售时的商品如果没有登记成本单价，将使利润统计不准确！可以在销售明细查询中进行修改。"), this);
    note->setStyleSheet(QStringLiteral("color: red"));
    lblBenMoney = new QLabel(this);
    lblBenMoney->setObjectName(QStringLiteral("lblBenMoney"));
    lblSaleMoney = new QLabel(this);
    lblSaleMoney->setObjectName(QStringLiteral("lblSaleMoney"));
    lblSaleNum = new QLabel(this);
    lblSaleNum->setObjectName(QStringLiteral("lblSaleNum"));
    auto *best = new QGridLayout;
    best->addWidget(new QLabel(QStringLiteral("销售冠军："), this), 0, 0, 1, 2);
    best->addWidget(new QLabel(QStringLiteral("毛利"), this), 1, 0);
    best->addWidget(lblBenMoney, 1, 1);
    best->addWidget(new QLabel(QStringLiteral("金额"), this), 2, 0);
    best->addWidget(lblSaleMoney, 2, 1);
    best->addWidget(new QLabel(QStringLiteral("数量"), this), 3, 0);
    best->addWidget(lblSaleNum, 3, 1);
    // The summary prints the goods of the last run: a failed run leaves none.
    m_figures.add(m_model).add(m_footer).add(lblBenMoney).add(lblSaleMoney).add(lblSaleNum);
    m_figures.add(this, [this] { m_goods.clear(); });

    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    BB_sum = FormKit::button(this, "BB_sum", QStringLiteral("汇总(&T)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // Without this, Enter in a date box could press one of these buttons, since QDialog makes push
    // buttons auto-default.
    for (QPushButton *b : {BB_print, BB_export, BB_sum, BB_exit})
        b->setAutoDefault(false);

    auto *bottom = new QHBoxLayout;
    bottom->addLayout(best);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates.row);
    layout->addWidget(note);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(m_footer);
    layout->addLayout(bottom);
    layout->addLayout(FormKit::buttonRow({BB_print, BB_export, BB_sum, BB_exit}));

    connect(BB_print, &QPushButton::clicked, this, [this] {
        GridPrinter::preview(this, *m_model, DBGE_list->shownColumns(),
                             OptionalDateEdit::periodTitle(DE_Begin, DE_End, QStringLiteral("商品销售统计")));
    });
    connect(BB_export, &QPushButton::clicked, this, [this] { BookWindowKit::exportGrid(this, DBGE_list); });
    connect(BB_sum, &QPushButton::clicked, this, &TFStatGoodsSale::showSummary);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
    // The goods' lines in the dates of the last run.
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, [this] {
        const int row = DBGE_list->currentRecordRow();
        if (row < 0)
            return;
        // Turns the kept text back into a date: "2024-03-05" becomes 5 March 2024. Empty text, or
        // text in another format, gives an invalid QDate, so this pattern has to match what
        // dayText() returns.
        const auto day = [](const QString &text) { return QDate::fromString(text, QStringLiteral("yyyy-MM-dd")); };
        TFSearchGoodsSale lines(this);
        lines.showGoodsSales(m_model->value(row, QStringLiteral("GoodsLibId")).toInt(), day(m_beginText), day(m_endText));
        lines.exec();
    });

    query();
}

// Runs the statistic for the dates now in the boxes. Each of the two database steps can end the
// run early through m_figures.fail(); the grid, footer and labels are filled only after both have
// succeeded.
void TFStatGoodsSale::query()
{
    QSqlDatabase db = Database::connection();
    // Comes before the totals are read, so that purchase prices filled in here already count in
    // the gross profit. If it fails, no totals are read and the date texts of the previous run
    // stay.
    const auto corrected = SalesStatistics::fillMissingBuyPrices(db);
    if (corrected.isFailed()) {
        m_figures.fail(this, corrected.error());
        return;
    }
    m_beginText = DE_Begin->dayText();
    m_endText = DE_End->dayText();
    const auto got = SalesStatistics::goodsTotals(db, {DE_Begin->value(), DE_End->value()});
    if (got.isFailed()) {
        m_figures.fail(this, got.error());
        return;
    }
    // The list is kept as well as the table made from it, because showSummary() needs the typed
    // totals and not the grid's rows.
    m_goods = got.value();
    const SalesStatistics::Table table = SalesStatistics::toTable(m_goods);
    m_model->clearSort();
    m_model->setRows(table.fields, table.rows);
    // showSummary() and the double click both require a current row, so a run that found goods
    // selects the first one.
    if (m_model->rowCount() > 0)
        DBGE_list->selectRecordRow(0);
    m_footer->refresh();
    // The three leaders are independent: an item sold 10 times for 50 in all can lead by quantity
    // while another sold once for 900 leads by money.
    const SalesStatistics::Champions champions = SalesStatistics::champions(m_goods);
    lblBenMoney->setText(champions.byProfit);
    lblSaleMoney->setText(champions.byMoney);
    lblSaleNum->setText(champions.byQuantity);
}

void TFStatGoodsSale::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

// Builds the report from m_goods and the kept date texts, so sorting the grid or editing the date
// boxes does not alter it. The current row serves only as a check that there is something to
// print; which row it is makes no difference. Without one the method returns false with no
// message.
bool TFStatGoodsSale::showSummary()
{
    const QString path = AppPaths::file(SalesStatistics::goodsSummaryFile());
    if (!QFile::exists(path)) {
        Prompt::warn(this, ReportPrinter::missingReportText());
        return false;
    }
    if (DBGE_list->currentRecordRow() < 0)
        return false;
    QString error;
    const auto report = ReportTemplate::load(path, &error);
    // The order of the condition matters: *report is dereferenced only after the load succeeded.
    // If either step fails, its text is in error and is shown below.
    if (report
        && ReportPrinter::print(this, *report, SalesStatistics::goodsSummary(m_goods, m_beginText, m_endText),
                                ReportPrinter::Mode::Preview, windowTitle(), &error))
        return true;
    Prompt::error(this, error);
    return false;
}

void TFStatGoodsSale::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

// The close button, Esc and the window's close box all end here by way of QDialog's reject(), so
// this one override fixes the result. The value differs from both Accepted (1) and Rejected (0).
void TFStatGoodsSale::done(int)
{
    QDialog::done(2); // a statistic changes nothing: cancel, however it closes
}
