#pragma once

#include "BookWindowKit.h"
#include "common/Decimal.h"

#include <QDialog>

class GridFooter;
class GridView;
class QLabel;
class QPushButton;
class RecordTableModel;

// "收款明细": the receipts of one sale with what is due and what is still open. Each change
// writes the sale's header with it. The modal result is 1 after any change, else 2.
class TFRecieveList : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFRecieveList(QWidget *parent = nullptr);

    // The sale and its money (rounded to cents).
    void setSale(const QString &saleNo, double amountDue);

    RecordTableModel *listModel() const { return m_model; }
    GridView *grid() const { return DBGE_list; }

public slots:
    void done(int result) override;

private:
    void openList();
    void showFigures();
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();

    QLabel *lblSaleMoney;
    QLabel *lblRemainMoney;
    GridView *DBGE_list;
    GridFooter *m_footer;
    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnClose;
    RecordTableModel *m_model;
    BookWindowKit::ListPane *m_pane;

    QString m_saleNo;
    Decimal m_due;
    int m_resultCode = Unchanged;
};
