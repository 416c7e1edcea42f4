#pragma once

#include "core/GridColumn.h"

#include <QDialog>

class GridView;
class QPushButton;
class RecordTableModel;

// A list of categories with add, edit and delete, as the libraries of the program keep them.
// The modal result is 1 when a category was added, changed or deleted, else 2.
class CategoryListDialog : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    RecordTableModel *listModel() const { return m_model; }

public slots:
    void done(int result) override;

protected:
    // Rows of listStatement, told apart by keyField.
    CategoryListDialog(QWidget *parent, const QList<GridColumn> &columns, const QString &keyField,
                       const QString &listStatement);

    // The editor for a new category (id 0) or for that one; the id saved, 0 when nothing was.
    virtual int runEditor(int id) = 0;
    // Deletes the category, or tells the user why it cannot; true when it is gone.
    virtual bool removeCategory(int id) = 0;

private:
    void openList();
    int currentId() const;
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();

    GridView *DBGE_list;
    QPushButton *BB_append;
    QPushButton *BB_edit;
    QPushButton *BB_delete;
    QPushButton *BB_exit;
    RecordTableModel *m_model;
    QString m_listStatement;
    int m_resultCode = Unchanged;
};
