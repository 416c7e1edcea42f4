#pragma once

#include "common/DateRanges.h"
#include "trade/SaleLineQuery.h"

#include <QColor>
#include <QDialog>

class DateRangeButtons;
class GridFooter;
class GridLayoutKeeper;
class GridView;
class OptionalDateEdit;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class RecordTableModel;

// "商品销售明细查询": sale lines with their sale, goods and customer, filtered by dates and texts,
// unpaid sales in red and lines sold without a cost in green; opens the customer, the sale and
// the cost correction of a goods item, prints and exports the list and keeps the grid's layout.
// Lists every line at creation. The modal result is 1 once a sale or a cost was changed from it,
// else 2.
class TFSearchGoodsSale : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFSearchGoodsSale(QWidget *parent = nullptr);
    ~TFSearchGoodsSale() override;

    // One goods item's lines, between the dates when given (each written into its box); the next
    // 查询 lists by the window's own boxes again.
    void showGoodsSales(int goodsLibId, const QDate &begin = {}, const QDate &end = {});
    // The boxes filled from the filter (the others emptied), then 查询.
    void showSales(const SaleLineQuery::Filter &filter);

    // 查询(&F), 清除(&C), 只显示绿色标识行 and the date buttons.
    void query();
    void clearQuery();
    void showWithoutCost();
    void pressPeriod(DateRanges::Period period);

    RecordTableModel *listModel() const { return m_model; }
    GridView *grid() const { return DBGE_list; }
    GridFooter *footer() const { return m_footer; }
    QMenu *listMenu() const { return PM_list; }
    int resultCode() const { return m_resultCode; }
    SaleLineQuery::Mark lineMark(int row) const;
    // The text colour of a cell of the row as drawn; invalid for the window's own.
    QColor lineTextColour(int row, bool selected) const;

    static QString layoutFileName() { return QStringLiteral("GLSearchGoodsSale.ini"); }
    static QString layoutSection() { return QStringLiteral("Sec_GoodsSale"); }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void buildMenu();
    SaleLineQuery::Filter readFilter() const;
    void open(const SaleLineQuery::Statement &statement);
    void reopenOnSale(const QString &saleNo);
    void updateCommands();
    QString currentValue(const QString &field) const;

    void openCustomer(const QString &caption);
    void N_viewSaleClick();
    void N_modiCostClick();
    void BB_printClick();
    void BB_exportClick();

    OptionalDateEdit *DE_Begin;
    OptionalDateEdit *DE_End;
    DateRangeButtons *m_periods;
    QLineEdit *edtSaleRemark;
    QLineEdit *edtGoodsName;
    QLineEdit *edtSlaveRemark;
    QLineEdit *edtGoodsNo;
    QLineEdit *edtCustomName;
    QLineEdit *edtCompany;
    QLineEdit *edtTel;
    QLineEdit *edtMobile;
    QPushButton *btnStat;
    QPushButton *btnClear;
    GridView *DBGE_list;
    GridFooter *m_footer;
    QLabel *lblCount;
    QPushButton *BB_print;
    QPushButton *BB_export;
    QPushButton *BB_exit;
    QMenu *PM_list;
    QAction *N_customer;
    QAction *N_viewSale;
    QAction *N_modiCost;
    QAction *N_showGreen;

    RecordTableModel *m_model;
    GridLayoutKeeper *m_layout;
    SaleLineQuery::Statement m_statement;
    int m_resultCode = Unchanged;
};
