/*
 * Turns two dates into a table and a chart of monthly totals, and leads from a table row back to
 * the days of its month. The reading, the chart title and the detail view come from three virtual
 * methods of the subclass. The pane holds the rows between runs, and showRow reads its month from
 * there.
 */
#include "MonthStatDialog.h"

#include "StatChartPane.h"
#include "core/RecordTableModel.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"

MonthStatDialog::MonthStatDialog(QWidget *parent, const QString &missingDate, const QString &amountTitle,
                                 const QString &countTitle, const QString &chartTitle)
    : StatChartDialog(parent, QStringLiteral("统计日期"),
                      {GridColumn::text(QStringLiteral("TempMonthId"), QStringLiteral("月份")),
                       GridColumn::money(QStringLiteral("totoalMoney1"), amountTitle).withSum(),
                       GridColumn::integer(QStringLiteral("totalCount"), countTitle).withSum()},
                      QStringLiteral("TempMonthId"), chartTitle),
      m_missingDate(missingDate)
{
    using P = DateRanges::Period;
    m_periods->add(P::ThisYear, "SB_ThisYear", QStringLiteral("今年"));
    m_periods->add(P::LastYear, "SB_LastYear", QStringLiteral("去年"));
    m_periods->add(P::ThisMonth, "SB_Month");
    m_periods->add(P::LastMonth, "SB_PreMonth");
}

bool MonthStatDialog::datesAccepted()
{
    // The begin box is tested first, so with both empty the user gets one warning and the focus
    // lands there.
    for (OptionalDateEdit *box : {DE_Begin, DE_End}) {
        if (box->isEmpty()) {
            // A refused run shows no months of the run before it under the message.
            m_pane->clear();
            Prompt::warn(this, m_missingDate);
            box->setFocus();
            return false;
        }
    }
    return true;
}

void MonthStatDialog::runStatistic(const QDate &begin, const QDate &end)
{
    const auto got = readMonths(begin, end);
    if (got.isFailed()) {
        m_pane->fail(this, got.error());
        return;
    }
    QStringList labels;
    QList<std::optional<Decimal>> values;
    // Both lists get one entry per month, so equal positions mean the same month; leaving a month
    // out of one would shift the chart against its labels.
    for (const SalesStatistics::MonthTotal &month : got.value()) {
        labels << month.month;
        values << month.money;
    }
    m_pane->show(SalesStatistics::toTable(got.value()),
                 chartData(chartTitle(got.value()), SalesStatistics::monthLabels(labels), values));
}

void MonthStatDialog::showRow(int row)
{
    // The month is recovered from the cell's text; text that gives no valid first day opens
    // nothing.
    const auto month = SalesStatistics::monthDays(m_pane->model()->value(row, QStringLiteral("TempMonthId")).toString());
    if (month.begin.isValid())
        showMonth(month);
}
