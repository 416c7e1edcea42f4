/*
 * Puts a statistic's grid, sum footer and record count on the left of a splitter and its chart on
 * the right. show() replaces the rows first and then refreshes what depends on them, the footer
 * and the count, before the chart gets its data. Everything a run fills is registered in
 * m_figures, through which clear() and fail() empty the pane. The chart is optional: without a
 * chart kit m_chart stays null, and each use of it after construction checks for that. chartData()
 * prepares the values that callers hand to show().
 */
#include "StatChartPane.h"

#include "core/RecordTableModel.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

StatChartPane::StatChartPane(QWidget *parent, const QList<GridColumn> &columns, const QString &captionField,
                             const QString &chartTitle)
    : QWidget(parent)
{
    m_model = new RecordTableModel(this);
    m_model->setColumns(columns);
    m_grid = new GridView(this);
    m_grid->setObjectName(QStringLiteral("DBGE_list"));
    m_grid->setRecordModel(m_model);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_footer = new GridFooter(m_grid, this);
    m_footer->setCaption(QStringLiteral("合计"), captionField);
    m_count = new QLabel(QStringLiteral("记录数："), this);
    m_count->setObjectName(QStringLiteral("lblCount"));
    // The count is registered with its present text, the caption without a number, so that
    // clearing brings back exactly that. A new element that show() fills has to be registered too,
    // or it would keep old figures after a failed run.
    m_figures.add(m_model).add(m_footer).add(m_count, m_count->text());

    m_bar = new QRadioButton(QStringLiteral("柱状图"), this);
    m_bar->setObjectName(QStringLiteral("rbBar"));
    m_bar->setChecked(true);
    m_pie = new QRadioButton(QStringLiteral("饼形图"), this);
    m_pie->setObjectName(QStringLiteral("rbPie"));
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(m_bar);
    kinds->addButton(m_pie);

    auto *left = m_left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_grid, 1);
    leftLayout->addWidget(m_footer);
    leftLayout->addWidget(m_count);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *choice = new QHBoxLayout;
    choice->addWidget(m_bar);
    choice->addWidget(m_pie);
    choice->addStretch();
    rightLayout->addLayout(choice);
    QString error;
    // Without a kit the reason takes the chart's place as a label, and the grid works on as usual.
    if (Chart::Kit *charts = Chart::kit(&error)) {
        m_chart = charts->create(right);
        m_chart->widget()->setObjectName(QStringLiteral("DBChart1"));
        m_chart->setData({chartTitle, {}, {}, {}});
        rightLayout->addWidget(m_chart->widget(), 1);
        // Back to the chart before the first run: its title of a run carries the run's total.
        m_figures.add(m_chart->widget(), [this, chartTitle] { m_chart->setData({chartTitle, {}, {}, {}}); });
    } else {
        rightLayout->addWidget(new QLabel(error, right), 1);
    }

    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    // Extra width goes to the chart; the grid side has no stretch of its own.
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // The group is exclusive, so one switch toggles two buttons and this runs twice; kind() gives
    // the new choice both times.
    connect(kinds, &QButtonGroup::buttonToggled, this, [this] {
        if (m_chart)
            m_chart->setKind(kind());
    });
    // Needs the model, its columns and m_left in place, so it comes last.
    fitGridWidth();
}

void StatChartPane::fitGridWidth()
{
    int width = 2 * m_grid->frameWidth() + m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid);
    // Room for row numbers of four digits, so that the chart keeps its size as rows come.
    if (!m_grid->verticalHeader()->isHidden())
        width += m_grid->verticalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12;
    // Hidden columns count nothing, and a column narrower than its title needs counts with the
    // title's width: 60 wide with a title of 75 adds 75.
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (!m_grid->isColumnHidden(column))
            width += qMax(m_grid->columnWidth(column), m_grid->horizontalHeader()->sectionSizeHint(column));
    }
    m_left->setMinimumWidth(width);
}

// This overload hides QWidget::show() for callers holding a StatChartPane, who need
// setVisible(true) to make the pane visible.
void StatChartPane::show(const SalesStatistics::Table &table, const Chart::Data &chart)
{
    // The sort of the former run is dropped before the new rows arrive, so they appear in the
    // order of the table.
    m_model->clearSort();
    m_model->setRows(table.fields, table.rows);
    if (m_model->rowCount() > 0)
        m_grid->selectRecordRow(0);
    m_footer->refresh();
    m_count->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
    if (m_chart) {
        m_chart->setData(chart);
        // The choice of the radio buttons is applied again after the new data, as it may have been
        // made during an earlier run.
        m_chart->setKind(kind());
    }
}

Chart::Kind StatChartPane::kind() const
{
    return m_pie->isChecked() ? Chart::Kind::Pie : Chart::Kind::Bar;
}

QImage StatChartPane::chartImage() const
{
    return m_chart ? m_chart->image() : QImage();
}

Chart::Data chartData(const QString &title, const QStringList &labels, const QList<std::optional<Decimal>> &values)
{
    Chart::Data data;
    data.title = title;
    data.labels = labels;
    // Both lists get one entry per value, so positions keep matching the labels. With 12.346 and a
    // missing value the bars get 12.35 and a gap, the pie 12.35 and 0.0.
    for (const std::optional<Decimal> &value : values) {
        data.barValues << (value ? std::optional<double>(value->rounded(2).toDouble()) : std::nullopt);
        data.pieValues << (value ? value->rounded(2).toDouble() : 0.0);
    }
    return data;
}
