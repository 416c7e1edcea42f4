#pragma once

#include <QDialog>

class CategoryTreeModel;
class QModelIndex;
class QPushButton;
class QTreeView;

// Ticks the further categories a customer belongs to. Closes with ResultChosen only when the
// tree was touched, so confirming an untouched tree changes nothing.
class TFSelectBelongTree : public QDialog
{
    Q_OBJECT
public:
    enum { ResultChosen = 1, ResultCancelled = 2 };

    explicit TFSelectBelongTree(QWidget *owner = nullptr);

    // Ticks the node of every item of the belonging list; ids without a node are passed over.
    void setBelongList(const QString &list);
    // The belonging list of the ticked nodes, in tree order.
    void getBelongList(QString &list) const;
    void checkNodeById(int classId);
    void setNodeChecked(const QModelIndex &node, bool on);
    bool isNodeChecked(const QModelIndex &node) const;
    bool isTouched() const { return m_touched; }

public slots:
    void reject() override;

private:
    CategoryTreeModel *m_model;
    bool m_touched = false;
    QTreeView *DBTreeView1;
    QPushButton *BB_import;
    QPushButton *BB_exit;
};
