#pragma once

#include <QDialog>

class CategoryTreeModel;
class QHBoxLayout;
class QLineEdit;
class QTreeView;

// A dialog that asks for one category in the tree. It starts on the first stored category, so
// confirming without a click takes that one.
class CategoryPickDialog : public QDialog
{
    Q_OBJECT
public:
    CategoryTreeModel *treeModel() const { return m_model; }
    QTreeView *treeView() const { return DBTreeView1; }

protected:
    explicit CategoryPickDialog(QWidget *parent);

    // The chosen id as the hidden box holds it, trimmed; empty when none.
    QString chosenIdText() const;
    QString chosenName() const;
    QHBoxLayout *buttonRow() const { return m_buttons; }

private:
    void showCurrent();

    QTreeView *DBTreeView1;
    CategoryTreeModel *m_model;
    QLineEdit *DBEdit1;
    QLineEdit *DBE_nodeId;
    QHBoxLayout *m_buttons;
};
