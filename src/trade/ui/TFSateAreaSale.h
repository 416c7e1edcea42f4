#pragma once

#include "common/DateRanges.h"
#include "core/ui/ShownFigures.h"
#include "trade/SalesStatistics.h"

#include <QDialog>

class DateRangeButtons;
class GridFooter;
class GridView;
class OptionalDateEdit;
class QLabel;
class QPushButton;
class RecordTableModel;

// "省份销售统计": customers who bought, sales and money of a period by the customers' province,
// and by city for one province (the first, or the one clicked) under the period of the last run.
class TFSateAreaSale : public QDialog
{
    Q_OBJECT
public:
    explicit TFSateAreaSale(QWidget *parent = nullptr);

    // 统计(&S), and the date buttons.
    void query();
    void pressPeriod(DateRanges::Period period);
    // The cities of the province of that row of the province grid.
    void showCities(int provinceRow);

    RecordTableModel *provinceModel() const { return m_provinces; }
    RecordTableModel *cityModel() const { return m_cities; }
    GridFooter *provinceFooter() const { return m_provinceFooter; }
    GridFooter *cityFooter() const { return m_cityFooter; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    OptionalDateEdit *DE_Begin;
    OptionalDateEdit *DE_End;
    DateRangeButtons *m_periods;
    QPushButton *btnStat;
    GridView *DBGE_province;
    GridView *DBGE_city;
    GridFooter *m_provinceFooter;
    GridFooter *m_cityFooter;
    QLabel *lblProvince;
    QPushButton *BB_exit;
    RecordTableModel *m_provinces;
    RecordTableModel *m_cities;
    // The period of the last 统计: a click on a province lists its cities under it.
    SalesStatistics::Period m_kept;
    // Every figure of a run, and the cities of one province alone.
    ShownFigures m_figures;
    ShownFigures m_cityFigures;
};
