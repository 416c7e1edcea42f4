#pragma once

#include "trade/PurchaseBook.h"

#include <QDialog>

namespace BookWindowKit {
class ListPane;
}
class GridFooter;
class GridView;
class QLabel;
class RecordTableModel;

// "商品入库明细查询": purchase lines with their order date, supplier and goods, of one goods or
// under the purchase list's filter. A double click opens the line's order in the purchase
// editor. The modal result is 1 when an order opened from it was changed, else 2.
class TFSearchGoodsBuy : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFSearchGoodsBuy(QWidget *parent = nullptr);

    void showGoodsBuys(const QString &goodsLibId);
    void showBuysWhere(const PurchaseBook::ListFilter &filter);

    RecordTableModel *listModel() const { return m_model; }
    GridView *grid() const { return DBGE_list; }
    int resultCode() const { return m_resultCode; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openOrder();

    GridView *DBGE_list;
    GridFooter *m_footer;
    QLabel *lblCount;
    RecordTableModel *m_model;
    BookWindowKit::ListPane *m_pane;
    int m_resultCode = Unchanged;
};
