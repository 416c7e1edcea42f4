#pragma once

#include "BookWindowKit.h"

#include <QDialog>

class GridFooter;
class GridView;
class QPushButton;
class RecordTableModel;

// "费用": the fee rows of one sale, entered through the expense editor. Each change writes the
// sale's fee total with it. The modal result is 1 after any change, else 2.
class TFSalePay : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFSalePay(QWidget *parent = nullptr);

    void setSale(const QString &saleNo);

    RecordTableModel *listModel() const { return m_model; }
    GridView *grid() const { return DBGE_list; }
    GridFooter *footer() const { return m_footer; }
    bool isUnpaidRow(int row) const;

public slots:
    void done(int result) override;

private:
    bool editFee(const QString &caption, int payoutListId);
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();

    GridView *DBGE_list;
    GridFooter *m_footer;
    QPushButton *BB_append;
    QPushButton *BB_edit;
    QPushButton *BB_delete;
    QPushButton *BB_exit;
    RecordTableModel *m_model;
    BookWindowKit::ListPane *m_pane;

    QString m_saleNo;
    int m_resultCode = Unchanged;
};
