#pragma once

#include "customers/CustomerCompanies.h"

#include <QDialog>
#include <QList>

class GridLayoutKeeper;
class GridView;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordTableModel;

// The companies of the customer table per category with their numbers of customers, and the
// customers of the chosen company: a further contact is added in the company's category with
// its address data; customers are edited and deleted (sales keep their customer).
class TFCompanyUser : public QDialog
{
    Q_OBJECT
public:
    explicit TFCompanyUser(QWidget *parent = nullptr);

    RecordTableModel *companyModel() const { return m_companies; }
    RecordTableModel *customerModel() const { return m_customers; }
    GridView *companyGrid() const { return DBGE_company; }
    GridView *customerGrid() const { return DBGE_list; }
    void chooseCompany(int row);

    void done(int result) override;

private:
    void queryCompanies();
    void showCompanies(int chosen);
    void loadCustomers();
    const CustomerCompanies::Row *currentCompany() const;
    void B_addClick();
    void BB_editClick();
    void BB_deleteClick();

    QLineEdit *E_company;
    QPushButton *btnQuery, *btnClear, *B_add, *BB_edit, *BB_delete, *BB_exit;
    QLabel *L_CompanyNum;
    GridView *DBGE_company, *DBGE_list;
    RecordTableModel *m_companies, *m_customers;
    GridLayoutKeeper *m_layout;
    QList<CustomerCompanies::Row> m_rows;
    int m_chosen = -1; // index into m_rows
    bool m_closing = false;
};
