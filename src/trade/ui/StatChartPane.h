#pragma once

#include "core/GridColumn.h"
#include "core/ui/ChartKit.h"
#include "core/ui/ShownFigures.h"
#include "trade/SalesStatistics.h"

#include <QWidget>

class GridFooter;
class GridView;
class QLabel;
class QRadioButton;
class RecordTableModel;

// A statistic's grid with its footer and count "记录数：" beside its chart, with the choice of
// 柱状图 (the default) or 饼形图, applied again after every run.
class StatChartPane : public QWidget
{
    Q_OBJECT
public:
    // captionField: the column whose footer cell reads "合计"; chartTitle: before the first run.
    StatChartPane(QWidget *parent, const QList<GridColumn> &columns, const QString &captionField, const QString &chartTitle);

    // Shows the rows, then the chart over labels and values.
    void show(const SalesStatistics::Table &table, const Chart::Data &chart);
    // Clears the rows, sums, count and chart of the last run.
    void clear() const { m_figures.clear(); }
    // clear(), then says why this run failed.
    void fail(QWidget *window, const QString &explanation) const { m_figures.fail(window, explanation); }

    RecordTableModel *model() const { return m_model; }
    GridView *grid() const { return m_grid; }
    GridFooter *footer() const { return m_footer; }
    QLabel *countLabel() const { return m_count; }
    // Nothing when the chart module could not be loaded.
    Chart::View *chart() const { return m_chart; }
    Chart::Kind kind() const;
    // The chart drawn at its own size on white, or a null image without a chart.
    QImage chartImage() const;

private:
    // The grid as wide as its columns: the splitter cut the last one.
    void fitGridWidth();

    QWidget *m_left;
    RecordTableModel *m_model;
    GridView *m_grid;
    GridFooter *m_footer;
    QLabel *m_count;
    QRadioButton *m_bar;
    QRadioButton *m_pie;
    Chart::View *m_chart = nullptr;
    ShownFigures m_figures;
};

// A chart over months or items: the bar takes the value where there is one, the pie every value.
Chart::Data chartData(const QString &title, const QStringList &labels, const QList<std::optional<Decimal>> &values);
