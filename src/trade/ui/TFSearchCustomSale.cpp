/*
 * Shows one customer's sale lines for a period, with totals, a row count and a line chart of money
 * per day. showCustomSaleLines does the whole run: it loads the grid, refreshes footer and count,
 * then calls showChart, which queries the daily totals separately. Both queries take the same
 * customer and period, so list and chart match. The chart is created only when a chart kit is
 * available, and the list works without it.
 */
#include "TFSearchCustomSale.h"

#include "BookWindowKit.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/ui/ChartKit.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TFSearchCustomSale::TFSearchCustomSale(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFSearchCustomSale"));
    setWindowTitle(QStringLiteral("客户销售明细查询"));
    resize(960, 640);

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::date(QStringLiteral("SaleDate"), QStringLiteral("销售日期")),
                         GridColumn::text(QStringLiteral("CustomShow"), QStringLiteral("客户名称")),
                         GridColumn::text(QStringLiteral("GoodsName"), QStringLiteral("产品名称")),
                         GridColumn::text(QStringLiteral("StrDef1"), QStringLiteral("规格型号")),
                         GridColumn::money(QStringLiteral("SaleSlaveAmount"), QStringLiteral("销售数量")).withSum(),
                         GridColumn::price(QStringLiteral("SaleSlavePrice"), QStringLiteral("销售价格")),
                         GridColumn::money(QStringLiteral("SaleSlaveMoney"), QStringLiteral("销售金额")).withSum(),
                         GridColumn::text(QStringLiteral("HowSend"), QStringLiteral("送货方式")),
                         GridColumn::text(QStringLiteral("HowPay"), QStringLiteral("付款方式")),
                         GridColumn::date(QStringLiteral("SendDate"), QStringLiteral("收款日期"))});
    m_model->setKeyField(QStringLiteral("SaleSlaveID"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    DBGE_list->setItemDelegate(new BookWindowKit::RedRowDelegate(this, [this](int row) { return isUnpaidRow(row); }));
    m_footer = new GridFooter(DBGE_list, this);
    m_footer->setCaption(QStringLiteral("合计"), QStringLiteral("GoodsName"));
    lblCount = new QLabel(QStringLiteral("记录数："), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    BB_exit->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_list, 3);
    layout->addWidget(m_footer);
    layout->addWidget(lblCount);
    QString error;
    // Without a kit the dialog has no chart widget. showChart still queries the days then, so a
    // failed sum or a period without days is reported all the same.
    if (Chart::Kit *kit = Chart::kit(&error)) {
        m_chart = kit->create(this);
        m_chart->setKind(Chart::Kind::Line);
        layout->addWidget(m_chart->widget(), 2);
    }
    m_figures.add(m_model).add(m_footer).add(lblCount, lblCount->text());
    // The chart belongs to both groups: m_figures covers all that a failed run must not leave
    // standing, m_chartFigures the chart alone for a period without days. Clearing it means giving
    // it empty data.
    if (m_chart) {
        for (ShownFigures *figures : {&m_figures, &m_chartFigures})
            figures->add(m_chart->widget(), [this] { m_chart->setData({}); });
    }
    layout->addLayout(FormKit::buttonRow({BB_exit}));
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

// The order matters: footer and count are taken from the rows just loaded, and the chart comes
// last because a failure there fails the lines as well. A failed load returns before any of these
// steps.
void TFSearchCustomSale::showCustomSaleLines(const QString &customId, const QDate &begin, const QDate &end)
{
    const int id = customId.toInt();
    const SalesStatistics::Period period{begin, end};
    const SalesStatistics::Statement lines = SalesStatistics::customerLinesStatement(id, period);
    const auto loaded = m_model->load(Database::connection(), lines.sql, lines.args);
    if (!loaded) {
        m_figures.fail(this, loaded.error);
        return;
    }
    m_footer->refresh();
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
    showChart(id, period);
}

// A line counts as unpaid while SendDate, the column titled 收款日期, is null.
bool TFSearchCustomSale::isUnpaidRow(int row) const
{
    return m_model->value(row, QStringLiteral("SendDate")).isNull();
}

void TFSearchCustomSale::showChart(int customId, const SalesStatistics::Period &period)
{
    const auto days = SalesStatistics::dailyTotals(Database::connection(), customId, period);
    // The lines' money could not be summed: the list's own 合计 would count the line that broke
    // the sum as some other figure, so the lines go with the chart.
    if (days.isFailed()) {
        m_figures.fail(this, days.error());
        return;
    }
    // The axis tops out at the largest day: without days there is no maximum to set, and the
    // line of an earlier run is not this one's.
    if (days.value().isEmpty()) {
        m_chartFigures.clear();
        Prompt::info(this, SalesStatistics::chartMaximumErrorText());
        return;
    }
    // Days and values are appended in pairs, so the same position in both lists is the same day.
    // The maximum is raised along the way: from a start of 0, totals of 120, 300 and 80 take it to
    // 120, then 300, where it stays.
    Chart::Data data;
    data.title = QStringLiteral("销售金额示意图");
    data.titleColor = QColor(Qt::blue);
    for (const SalesStatistics::DayTotal &day : days.value()) {
        data.lineDays << day.day;
        data.lineValues << day.money.toDouble();
        data.lineMaximum = std::max(data.lineMaximum, day.money.toDouble());
    }
    if (m_chart)
        m_chart->setData(data);
}

void TFSearchCustomSale::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

// The dialog only looks sales up, so each way of closing it reports 2.
void TFSearchCustomSale::done(int)
{
    QDialog::done(2);
}
