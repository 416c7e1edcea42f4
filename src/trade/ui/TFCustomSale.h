#pragma once

#include <QDialog>

class GridView;
class QPushButton;
class RecordCustomersPane;
class RecordTableModel;
class ServiceSaleRecords;

// "客户销售记录": the customers (all, one category's, or found by name) beside the service-sale
// records of the current one. The modal result is 1 when a record was added, changed or
// deleted here, else 2.
class TFCustomSale : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFCustomSale(QWidget *owner = nullptr);
    ~TFCustomSale() override;

    // Moves the customer list to that customer, which shows its records.
    void showSaleHis(int customId);
    // Lists the customers filed directly in the category, as a choice in the picker does.
    void chooseCategory(int classId);

    GridView *customerGrid() const;
    RecordTableModel *customerModel() const;
    ServiceSaleRecords *records() const { return m_records; }
    // The customer new records go to; -1 while none is chosen.
    int currentCustomId() const { return m_customId; }

    void done(int result) override;

private:
    void allRecords();
    void addRecord();
    void sendSms();

    int m_customId = -1;
    int m_resultCode = Unchanged;
    bool m_closing = false;

    RecordCustomersPane *m_customers;
    QPushButton *BB_allHis, *B_add, *BB_edit, *BB_delete, *BitBtn1;
    ServiceSaleRecords *m_records;
};
