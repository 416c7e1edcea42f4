#pragma once

#include <QDialog>

class GridView;
class QPushButton;
class RecordTableModel;

// "短信类别管理": the categories of the template library by name, with add, edit and delete.
// The modal result is 1 when a category was added, changed or deleted, else 2.
class TFManSMSType : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFManSMSType(QWidget *parent = nullptr);

    RecordTableModel *listModel() const { return m_model; }

public slots:
    void done(int result) override;

private:
    void openList();
    int currentClassId() const;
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
