#pragma once

#include <QDialog>

class GridView;
class QPushButton;
class RecordTableModel;

// "支出项目维护": the expense items with add, edit and delete. The modal result is 1 when an
// item was added, changed or deleted, else 2.
class TFManPayoutName : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFManPayoutName(QWidget *parent = nullptr);

    RecordTableModel *listModel() const { return m_model; }
    GridView *grid() const { return DBGE_list; }

public slots:
    void done(int result) override;

private:
    void openList();
    int currentItemId() const;
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();

    GridView *DBGE_list;
    QPushButton *BB_append;
    QPushButton *BB_edit;
    QPushButton *BB_delete;
    QPushButton *BB_exit;
    RecordTableModel *m_model;
    int m_resultCode = Unchanged;
};
