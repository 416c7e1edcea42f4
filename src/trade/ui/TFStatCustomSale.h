#pragma once

#include "common/DateRanges.h"
#include "core/ui/ShownFigures.h"
#include "customers/ui/CategoryReceivers.h"
#include "trade/SalesStatistics.h"

#include <QDialog>

class DateRangeButtons;
class GridFooter;
class GridHoverPanel;
class GridView;
class OptionalDateEdit;
class QAction;
class QMenu;
class QPushButton;
class RecordTableModel;
class TfrmCustomSaleStat;

// "客户销售统计": sales, money, receipts, outstanding money and profit of a period per customer;
// from a row the customer's sale lines, record, sales list, printed goods summary and a new sale;
// the chosen customers moved to another category or staged for a group SMS. Hovering a company
// shows the customer's goods totals. The modal result is 1 once a sale was saved from here, else 2.
class TFStatCustomSale : public QDialog, public MoveTargetOwner
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFStatCustomSale(QWidget *parent = nullptr);

    // 统计(&S), and the date buttons.
    void query();
    void pressPeriod(DateRanges::Period period);
    void setMoveClassId(int classId) override { m_moveClassId = classId; }

    // The context menu's commands.
    void showSaleLines();   // 查看销售明细
    void showCustomer();    // 查看客户信息
    void showSales();       // 查看客户销售单
    bool printSummary();    // 打印客户销售汇总; false when nothing was printed
    void moveCustomers();   // 移入其它目录(&M)
    void sendSms();         // 发短信(&S)
    void registerSale();    // 销售登记

    // What the hover panel does for the mouse over that grid cell (viewport position).
    void hoverAt(const QPoint &viewportPos);

    RecordTableModel *listModel() const { return m_model; }
    GridView *grid() const { return DBGE_list; }
    GridFooter *footer() const { return m_footer; }
    TfrmCustomSaleStat *goodsPanel() const { return frmCustomSaleStat1; }
    // Drawn in red: outstanding money of a cent or more either way.
    bool owes(int row) const;

    // The hover panel's bottom stays at or above this line of the list panel.
    static constexpr int panelBottomLimit = 481;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildMenu();
    // The last statistic run again with its own dates.
    void reload();
    void updateCommands();
    int currentCustomId() const; // 0 without a row
    int fillPanel(int row);

    OptionalDateEdit *DE_Begin;
    OptionalDateEdit *DE_End;
    DateRangeButtons *m_periods;
    QPushButton *btnStat;
    QWidget *m_listPanel;
    GridView *DBGE_list;
    GridFooter *m_footer;
    TfrmCustomSaleStat *frmCustomSaleStat1;
    GridHoverPanel *m_hover;
    QPushButton *BB_export;
    QPushButton *BB_print;
    QPushButton *BB_exit;
    QMenu *PM_custom;
    QAction *N_detail;
    QAction *N_customer;
    QAction *N_sales;
    QAction *N_printSum;
    QAction *N_move;
    QAction *N_sms;
    QAction *N_sale;

    RecordTableModel *m_model;
    // The dates of the last run, as days and as typed.
    SalesStatistics::Period m_kept;
    QString m_beginText;
    QString m_endText;
    int m_moveClassId = 0;
    int m_result = Unchanged;
    ShownFigures m_figures;
};
