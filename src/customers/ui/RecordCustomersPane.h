#pragma once

#include "core/GridColumn.h"

#include <QList>
#include <QWidget>

#include <optional>

class CategoryTreeModel;
class QComboBox;
class GridView;
class QLineEdit;
class QPushButton;
class RecordTableModel;

// The customer list a record browser keeps beside the records: every customer, those filed
// directly in one category (the picker starts at "请选择目录"), or the one found by its exact
// name. Moving to a customer, or clicking one after 所有人员, chooses it.
class RecordCustomersPane : public QWidget
{
    Q_OBJECT
public:
    RecordCustomersPane(QWidget *parent, const QList<GridColumn> &columns);

    GridView *grid() const { return DBGE_list; }
    RecordTableModel *model() const { return m_persons; }
    QPushButton *findButton() const { return btnQuery; }

    // Every customer, the first one chosen.
    void showAll();
    void chooseCategory(int classId);
    // Moves to that customer; false when it is not listed.
    bool locate(int customId);
    // The customer under the cursor: id and name; -1 without a row.
    int currentCustomId() const;
    QString currentName() const;

signals:
    void customerChosen(int customId, const QString &name);
    // 所有人员 listed every customer: none is chosen until the user picks one.
    void allListed();
    // The category chosen holds no customer.
    void categoryEmpty();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadCategories();
    void load(std::optional<int> classId);
    void choose();
    void findByName();

    bool m_reloading = false;
    int m_chosen = -1;

    QLineEdit *edtCustomName;
    QPushButton *btnQuery, *B_allPerson;
    QComboBox *DBLTV_cat;
    CategoryTreeModel *m_categories;
    RecordTableModel *m_persons;
    GridView *DBGE_list;
};
