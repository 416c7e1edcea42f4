#pragma once

#include <QDialog>

class GridView;
class QPushButton;
class RecordTableModel;

// The list of customer types. Its result is OK once a type was added, changed or deleted.
class TFManType : public QDialog
{
    Q_OBJECT
public:
    explicit TFManType(QWidget *parent = nullptr);

    RecordTableModel *model() const { return m_model; }

private:
    void loadList();
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();

    GridView *DBGE_list;
    RecordTableModel *m_model;
    QPushButton *BB_append, *BB_edit, *BB_delete, *BB_exit;
    int m_result = QDialog::Rejected;
};
