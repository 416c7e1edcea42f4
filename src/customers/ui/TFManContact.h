#pragma once

#include <QDialog>

class CategoryTreeEditor;
class CategoryTreeModel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

// The category manager. Its result is Accepted once any category was written, so the opener
// reloads its own tree.
class TFManContact : public QDialog
{
    Q_OBJECT
public:
    explicit TFManContact(QWidget *parent = nullptr);

    CategoryTreeModel *treeModel() const { return m_model; }

    void done(int result) override;

private:
    void showDefaultClass();
    void N_defaultClassClick();
    void showCurrent();
    void markChanged() { m_changed = true; setResult(Accepted); }

    QTreeView *DBTreeView1;
    CategoryTreeModel *m_model;
    CategoryTreeEditor *m_editor;
    QLineEdit *edtClass;
    QLineEdit *DBEdit1;
    QMenu *m_popup;
    QPushButton *BB_addCur;
    QPushButton *BB_addChild;
    QPushButton *BB_edit;
    QPushButton *BB_delete;
    QPushButton *BB_exit;
    bool m_changed = false;
};
