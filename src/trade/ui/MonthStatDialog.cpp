#include "MonthStatDialog.h"

#include "StatChartPane.h"
#include "core/RecordTableModel.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

MonthStatDialog::MonthStatDialog(QWidget *parent, const QString &missingDate, const QString &amountTitle,
                                 const QString &countTitle, const QString &chartTitle)
    : QDialog(parent), m_missingDate(missingDate)
{
    resize(960, 560);
    DE_Begin = new OptionalDateEdit(this);
    DE_Begin->setObjectName(QStringLiteral("DE_Begin"));
    DE_End = new OptionalDateEdit(this);
    DE_End->setObjectName(QStringLiteral("DE_End"));
    m_periods = new DateRangeButtons(DE_Begin, DE_End, this);
    using P = DateRanges::Period;
    m_periods->add(P::ThisYear, "SB_ThisYear", QStringLiteral("今年"));
    m_periods->add(P::LastYear, "SB_LastYear", QStringLiteral("去年"));
    m_periods->add(P::ThisMonth, "SB_Month");
    m_periods->add(P::LastMonth, "SB_PreMonth");
    connect(m_periods, &DateRangeButtons::applied, this, [this] { query(); });
    btnStat = FormKit::button(this, "btnStat", QStringLiteral("统计(&S)"));

    m_pane = new StatChartPane(this,
                               {GridColumn::text(QStringLiteral("TempMonthId"), QStringLiteral("月份")),
                                GridColumn::money(QStringLiteral("totoalMoney1"), amountTitle).withSum(),
                                GridColumn::integer(QStringLiteral("totalCount"), countTitle).withSum()},
                               QStringLiteral("TempMonthId"), chartTitle);
    BB_view = FormKit::button(this, "BB_view", QStringLiteral("查看明细(&V)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_view, BB_exit})
        b->setAutoDefault(false);
    PM_list = FormKit::menu(this, "PM_list");
    N_view = FormKit::action(PM_list, "N_view", QStringLiteral("查看明细"));

    m_filters = new QHBoxLayout;
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("统计日期"), this));
    dates->addWidget(DE_Begin);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(DE_End);
    dates->addWidget(m_periods);
    dates->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addLayout(m_filters);
    layout->addWidget(m_pane, 1);

    connect(btnStat, &QPushButton::clicked, this, &MonthStatDialog::query);
    connect(BB_view, &QPushButton::clicked, this, &MonthStatDialog::BB_viewClick);
    connect(N_view, &QAction::triggered, this, &MonthStatDialog::BB_viewClick);
    connect(m_pane->grid(), &GridView::doubleClicked, this, &MonthStatDialog::BB_viewClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
    connect(PM_list, &QMenu::aboutToShow, this,
            [this] { N_view->setEnabled(canShowMonth() && m_pane->model()->rowCount() > 0); });
    connect(m_pane->grid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(m_pane->grid()->viewport()->mapToGlobal(at)); });
}

void MonthStatDialog::query()
{
    for (OptionalDateEdit *box : {DE_Begin, DE_End}) {
        if (box->isEmpty()) {
            Prompt::warn(this, m_missingDate);
            box->setFocus();
            return;
        }
    }
    m_begin = DE_Begin->value();
    m_end = DE_End->value();
    const auto got = readMonths(m_begin, m_end);
    if (got.isFailed()) {
        Prompt::error(this, got.error());
        return;
    }
    QStringList labels;
    QList<std::optional<Decimal>> values;
    for (const SalesStatistics::MonthTotal &month : got.value()) {
        labels << month.month;
        values << month.money;
    }
    m_pane->show(SalesStatistics::toTable(got.value()), chartData(chartTitle(got.value()), labels, values));
}

void MonthStatDialog::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

QString MonthStatDialog::beginText() const
{
    return m_begin.toString(QStringLiteral("yyyy-MM-dd"));
}

QString MonthStatDialog::endText() const
{
    return m_end.toString(QStringLiteral("yyyy-MM-dd"));
}

void MonthStatDialog::BB_viewClick()
{
    const int row = m_pane->grid()->currentRecordRow();
    if (row < 0 || !canShowMonth())
        return;
    const auto month = SalesStatistics::monthDays(m_pane->model()->value(row, QStringLiteral("TempMonthId")).toString());
    if (month.begin.isValid())
        showMonth(month);
}

void MonthStatDialog::done(int)
{
    QDialog::done(2); // a statistic changes nothing: cancel, however it closes
}
