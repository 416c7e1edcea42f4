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

// "商品销售统计": quantity, money and gross profit of each goods item sold in a period, the best
// item by each, print, export and the summary report grouped by goods name. Runs over all sales
// at creation; the modal result is 2.
class TFStatGoodsSale : public QDialog
{
    Q_OBJECT
public:
    explicit TFStatGoodsSale(QWidget *parent = nullptr);

    // 统计(&S), and the date buttons.
    void query();
    void pressPeriod(DateRanges::Period period);
    // 汇总(&T): the summary in its preview; false when nothing was shown.
    bool showSummary();

    RecordTableModel *listModel() const { return m_model; }
    GridView *grid() const { return DBGE_list; }
    GridFooter *footer() const { return m_footer; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    OptionalDateEdit *DE_Begin;
    OptionalDateEdit *DE_End;
    DateRangeButtons *m_periods;
    QPushButton *btnStat;
    GridView *DBGE_list;
    GridFooter *m_footer;
    QLabel *lblBenMoney;
    QLabel *lblSaleMoney;
    QLabel *lblSaleNum;
    QPushButton *BB_print;
    QPushButton *BB_export;
    QPushButton *BB_sum;
    QPushButton *BB_exit;
    RecordTableModel *m_model;
    QList<SalesStatistics::GoodsTotal> m_goods;
    // The date texts of the last run, for the summary's title.
    QString m_beginText;
    QString m_endText;
    ShownFigures m_figures;
};
