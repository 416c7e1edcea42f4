/*
 * Shows expenses summed per item as a grid and a chart, and opens the matching expense list for a
 * row. runStatistic() receives the dates of a run, keeps them and passes the totals to the chart
 * pane; showRow() uses the kept dates and the row's item name as filters, and runs the statistic
 * again if the list reports a change.
 */
#include "TFStatPayout.h"

#include "StatChartPane.h"
#include "TFManPayoutList.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "trade/SalesStatistics.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TFStatPayout::TFStatPayout(QWidget *parent)
    : StatChartDialog(parent, QStringLiteral("支出日期"),
                      {GridColumn::text(QStringLiteral("payoutname"), QStringLiteral("支出项目")),
                       GridColumn::money(QStringLiteral("totalMoney"), QStringLiteral("支出金额")).withSum(),
                       GridColumn::integer(QStringLiteral("countPay"), QStringLiteral("支出次数"))},
                      QStringLiteral("payoutname"), QStringLiteral("支出项目统计图"))
{
    setObjectName(QStringLiteral("TFStatPayout"));
    setWindowTitle(QStringLiteral("支出项目统计"));
    using P = DateRanges::Period;
    m_periods->add(P::ThisYear, "SB_ThisYear", QStringLiteral("今年"));
    m_periods->add(P::ThisMonth, "SB_Month");
    m_periods->add(P::LastMonth, "SB_PreMonth");
    filterRow()->addWidget(btnStat);
    filterRow()->addStretch();
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    addButtons({BB_print});
    connect(BB_print, &QPushButton::clicked, this,
            [this] { GridPrinter::preview(this, *m_pane->model(), m_pane->grid()->shownColumns(), title()); });
    // Called here and not in the base constructor because only now does the virtual runStatistic()
    // resolve to this class.
    query();
}

QString TFStatPayout::title() const
{
    return periodText() + QStringLiteral("支出项目统计");
}

void TFStatPayout::runStatistic(const QDate &begin, const QDate &end)
{
    m_begin = begin;
    m_end = end;
    const auto got = SalesStatistics::expensesByItem(Database::connection(), {begin, end});
    if (got.isFailed()) {
        m_pane->fail(this, got.error());
        return;
    }
    // Labels and values are filled in one pass, so the same index in both lists belongs to the
    // same item.
    QStringList labels;
    QList<std::optional<Decimal>> values;
    for (const SalesStatistics::ItemTotal &item : got.value()) {
        labels << item.item;
        values << item.money;
    }
    m_pane->show(SalesStatistics::toTable(got.value()), chartData(title(), labels, values));
}

void TFStatPayout::showRow(int row)
{
    TFManPayoutList list(this);
    list.setWindowTitle(QStringLiteral("查看支出明细"));
    // An invalid date means that side of the run had no limit; the list's own box is then left
    // untouched. All filters must be set before list.query() reads them.
    if (m_begin.isValid())
        list.beginDate()->setValue(m_begin);
    if (m_end.isValid())
        list.endDate()->setValue(m_end);
    list.itemFilter()->setText(m_pane->model()->value(row, QStringLiteral("payoutname")).toString());
    list.query();
    if (list.exec() == TFManPayoutList::Changed)
        query();
}
