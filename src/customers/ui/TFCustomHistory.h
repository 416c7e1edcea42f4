#pragma once

#include "customers/HistorySearch.h"

#include <QDialog>

class GridLayoutKeeper;
class GridView;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class RecordCustomersPane;
class RecordTableModel;

namespace HistoryGrids {
class RecordsModel;
}

// The contact records customer by customer: the customers on the left (all, one category's,
// or found by name), the records of the current one on the right.
class TFCustomHistory : public QDialog
{
    Q_OBJECT
public:
    explicit TFCustomHistory(QWidget *owner = nullptr);
    ~TFCustomHistory() override;

    GridView *customerGrid() const { return DBGE_list; }
    GridView *recordGrid() const { return DBGEh_his; }
    RecordTableModel *customerModel() const { return m_persons; }
    RecordTableModel *recordModel() const;
    // The customer new records go to; -1 while none is chosen.
    int currentCustomId() const { return m_customId; }
    // Lists the customers filed directly in the category, as a choice in the chooser does.
    void chooseCategory(int classId);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void loadRecords(const HistorySearch::Statement &statement);
    void reloadRecords(int row = -1);
    void allRecords();
    void addRecord();
    void editRecord();
    void deleteRecords();
    void clearRecords();
    void sendSms();
    void viewCustomer();
    void updateCommands();
    void setCurrentCustomer(int customId, const QString &name);

    int m_customId = -1;
    QString m_customName;

    RecordCustomersPane *m_customers;
    QPushButton *BB_allHis, *B_add, *BB_edit, *BB_delete, *BitBtn1;
    RecordTableModel *m_persons;
    HistoryGrids::RecordsModel *m_records;
    GridView *DBGE_list;
    GridView *DBGEh_his;
    GridLayoutKeeper *m_layout = nullptr;

    QMenu *PM_list;
    QAction *N_append, *N_edit, *N_delete, *N_clear, *N_sms;
};
