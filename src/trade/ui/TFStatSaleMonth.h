#pragma once

#include "MonthStatDialog.h"
#include "trade/GoodsPickTarget.h"

class QLabel;
class QLineEdit;

// "月份销售统计": sales per month of a period, optionally of one goods item (name, number and size
// matched exactly), with chart printing and the chart, or one chart per goods item, exported to a
// .docx. Runs 今年 at creation; the goods picker opened from its labels hands its goods here.
class TFStatSaleMonth : public MonthStatDialog, public GoodsPickTarget
{
    Q_OBJECT
    Q_INTERFACES(GoodsPickTarget)
public:
    explicit TFStatSaleMonth(QWidget *parent = nullptr);

    QLineEdit *goodsName() const { return edtGoodsName; }
    QLineEdit *goodsNo() const { return edtGoodsNo; }
    QLineEdit *goodsSize() const { return edtSize; }
    // The goods list's 月份销售统计: the goods' statistic for this year.
    void showGoods(const SalesStatistics::GoodsFilter &goods);

    void setPickedGoods(const GoodsPick &goods) override;

    // 导出该图表到word and 导出所有产品到word; the file written (opened through ShellOpen), or
    // empty when nothing was written.
    QString exportChart();
    QString exportAllGoods();
    QMenu *chartMenu() const { return PM_chart; }

protected:
    Fetched<QList<SalesStatistics::MonthTotal>> readMonths(const QDate &begin, const QDate &end) override;
    QString chartTitle(const QList<SalesStatistics::MonthTotal> &months) const override;
    void showMonth(const SalesStatistics::Period &month) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pickGoods();
    void setGoods(const SalesStatistics::GoodsFilter &goods);
    // The document's file as the user chose it, empty when cancelled.
    QString chooseDocument();
    QString writeDocument(const QList<QImage> &charts, const QString &path);

    QLineEdit *edtGoodsName;
    QLineEdit *edtGoodsNo;
    QLineEdit *edtSize;
    QList<QLabel *> m_pickLabels;
    QPushButton *BB_print;
    QPushButton *BB_printChart;
    QMenu *PM_chart;
    QAction *N_wordOne;
    QAction *N_wordAll;
    SalesStatistics::GoodsFilter m_goods; // of the last run
};
