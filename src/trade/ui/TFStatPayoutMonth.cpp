/*
 * Shows expenses per month, optionally narrowed by an item text, and opens the expense list for
 * one month. readMonths() stores the item text of the run in m_item, and chartTitle() and
 * showMonth() use that copy, so typing in the box without a new run changes neither.
 */
#include "TFStatPayoutMonth.h"

#include "StatChartPane.h"
#include "TFManPayoutList.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFStatPayoutMonth::TFStatPayoutMonth(QWidget *parent)
    : MonthStatDialog(parent, QStringLiteral("请选择支出日期。"), QStringLiteral("支出金额"), QStringLiteral("支出次数"),
                      QStringLiteral("月份支出统计图"))
{
    setObjectName(QStringLiteral("TFStatPayoutMonth"));
    setWindowTitle(QStringLiteral("月份支出统计"));
    edtPayoutName = FormKit::edit(this, "edtPayoutName");
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    filterRow()->addWidget(new QLabel(QStringLiteral("支出项目"), this));
    filterRow()->addWidget(edtPayoutName);
    filterRow()->addWidget(btnStat);
    filterRow()->addStretch();
    addButtons({BB_print});
    connect(BB_print, &QPushButton::clicked, this, [this] {
        GridPrinter::preview(this, *m_pane->model(), m_pane->grid()->shownColumns(),
                             periodText() + QStringLiteral("月份支出统计"));
    });
    // Stays last because the run it starts reads edtPayoutName through readMonths().
    pressPeriod(DateRanges::Period::ThisYear);
}

Fetched<QList<SalesStatistics::MonthTotal>> TFStatPayoutMonth::readMonths(const QDate &begin, const QDate &end)
{
    // Trimmed, so a box holding only spaces counts as no item filter.
    m_item = edtPayoutName->text().trimmed();
    return SalesStatistics::monthlyExpenses(Database::connection(), begin, end, m_item);
}

// With 房租 as the item the title ends in 房租月份支出统计图; an empty item adds nothing between the period
// and the fixed words.
QString TFStatPayoutMonth::chartTitle(const QList<SalesStatistics::MonthTotal> &) const
{
    return periodText() + m_item + QStringLiteral("月份支出统计图");
}

void TFStatPayoutMonth::showMonth(const SalesStatistics::Period &month)
{
    TFManPayoutList list(this);
    list.setWindowTitle(QStringLiteral("查看支出明细"));
    list.beginDate()->setValue(month.begin);
    list.endDate()->setValue(month.end);
    if (!m_item.isEmpty())
        list.itemFilter()->setText(m_item);
    list.query();
    // Expenses edited in the list can change the month's total, so the statistic is run again.
    if (list.exec() == TFManPayoutList::Changed)
        query();
}
