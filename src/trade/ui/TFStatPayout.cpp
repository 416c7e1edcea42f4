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
#include "core/ui/Prompt.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString dayText(const QDate &day)
{
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

TFStatPayout::TFStatPayout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFStatPayout"));
    setWindowTitle(QStringLiteral("支出项目统计"));
    resize(960, 560);

    DE_Begin = new OptionalDateEdit(this);
    DE_Begin->setObjectName(QStringLiteral("DE_Begin"));
    DE_End = new OptionalDateEdit(this);
    DE_End->setObjectName(QStringLiteral("DE_End"));
    m_periods = new DateRangeButtons(DE_Begin, DE_End, this);
    using P = DateRanges::Period;
    m_periods->add(P::ThisYear, "SB_ThisYear", QStringLiteral("今年"));
    m_periods->add(P::ThisMonth, "SB_Month");
    m_periods->add(P::LastMonth, "SB_PreMonth");
    connect(m_periods, &DateRangeButtons::applied, this, [this] { query(); });
    btnStat = FormKit::button(this, "btnStat", QStringLiteral("统计(&S)"));

    m_pane = new StatChartPane(this,
                               {GridColumn::text(QStringLiteral("payoutname"), QStringLiteral("支出项目")),
                                GridColumn::money(QStringLiteral("totalMoney"), QStringLiteral("支出金额")).withSum(),
                                GridColumn::integer(QStringLiteral("countPay"), QStringLiteral("支出次数"))},
                               QStringLiteral("payoutname"), QStringLiteral("支出项目统计图"));

    BB_view = FormKit::button(this, "BB_view", QStringLiteral("查看明细(&V)"));
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_view, BB_print, BB_exit})
        b->setAutoDefault(false);
    PM_list = FormKit::menu(this, "PM_list");
    N_view = FormKit::action(PM_list, "N_view", QStringLiteral("查看明细"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("支出日期"), this));
    filters->addWidget(DE_Begin);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(DE_End);
    filters->addWidget(m_periods);
    filters->addWidget(btnStat);
    filters->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_pane, 1);
    layout->addLayout(FormKit::buttonRow({BB_view, BB_print, BB_exit}));

    connect(btnStat, &QPushButton::clicked, this, &TFStatPayout::query);
    connect(BB_view, &QPushButton::clicked, this, &TFStatPayout::BB_viewClick);
    connect(N_view, &QAction::triggered, this, &TFStatPayout::BB_viewClick);
    connect(m_pane->grid(), &GridView::doubleClicked, this, &TFStatPayout::BB_viewClick);
    connect(BB_print, &QPushButton::clicked, this, &TFStatPayout::BB_printClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
    connect(PM_list, &QMenu::aboutToShow, this, [this] { N_view->setEnabled(m_pane->model()->rowCount() > 0); });
    connect(m_pane->grid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(m_pane->grid()->viewport()->mapToGlobal(at)); });

    query();
}

QString TFStatPayout::title() const
{
    return dayText(m_begin) + QStringLiteral("至") + dayText(m_end) + QStringLiteral("支出项目统计");
}

void TFStatPayout::query()
{
    m_begin = DE_Begin->value();
    m_end = DE_End->value();
    const auto got = SalesStatistics::expensesByItem(Database::connection(), {m_begin, m_end});
    if (got.isFailed()) {
        Prompt::error(this, got.error());
        return;
    }
    QStringList labels;
    QList<std::optional<Decimal>> values;
    for (const SalesStatistics::ItemTotal &item : got.value()) {
        labels << item.item;
        values << item.money;
    }
    m_pane->show(SalesStatistics::toTable(got.value()), chartData(title(), labels, values));
}

void TFStatPayout::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

void TFStatPayout::BB_viewClick()
{
    const int row = m_pane->grid()->currentRecordRow();
    if (row < 0)
        return;
    TFManPayoutList list(this);
    list.setWindowTitle(QStringLiteral("查看支出明细"));
    if (m_begin.isValid())
        list.beginDate()->setValue(m_begin);
    if (m_end.isValid())
        list.endDate()->setValue(m_end);
    list.itemFilter()->setText(m_pane->model()->value(row, QStringLiteral("payoutname")).toString());
    list.query();
    if (list.exec() == TFManPayoutList::Changed)
        query();
}

void TFStatPayout::BB_printClick()
{
    GridPrinter::preview(this, *m_pane->model(), m_pane->grid()->shownColumns(), title());
}

void TFStatPayout::done(int)
{
    QDialog::done(2); // a statistic changes nothing: cancel, however it closes
}
