#pragma once

#include "core/ui/ShownFigures.h"
#include "trade/SalesStatistics.h"

#include <QDialog>

namespace Chart {
class View;
}
class GridFooter;
class GridView;
class QLabel;
class QPushButton;
class RecordTableModel;

// "客户销售明细查询": one customer's sale lines of a period, unpaid ones in red, and a line of the
// money per sale day.
class TFSearchCustomSale : public QDialog
{
    Q_OBJECT
public:
    explicit TFSearchCustomSale(QWidget *parent = nullptr);

    // Fills the window; the caller shows it. An invalid date sets no bound.
    void showCustomSaleLines(const QString &customId, const QDate &begin, const QDate &end);

    // Drawn in red: the line's sale is not paid in full.
    bool isUnpaidRow(int row) const;

    RecordTableModel *listModel() const { return m_model; }
    GridFooter *footer() const { return m_footer; }
    // Nothing when the chart module could not be loaded.
    Chart::View *chart() const { return m_chart; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showChart(int customId, const SalesStatistics::Period &period);

    GridView *DBGE_list;
    GridFooter *m_footer;
    RecordTableModel *m_model;
    QLabel *lblCount;
    QPushButton *BB_exit;
    Chart::View *m_chart = nullptr;
    // The lines with their sums and count, and the chart; the chart alone.
    ShownFigures m_figures;
    ShownFigures m_chartFigures;
};
