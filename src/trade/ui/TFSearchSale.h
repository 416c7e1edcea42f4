#pragma once

#include <QDialog>

class OptionalDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class ServiceSaleRecords;

// "客户销售记录查询": every service-sale record, narrowed by category, customer, company,
// product note and sale dates. Lists every record when it opens.
class TFSearchSale : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFSearchSale(QWidget *owner = nullptr);
    ~TFSearchSale() override;

    ServiceSaleRecords *records() const { return m_records; }
    void BB_findClick();

    void done(int result) override;

private:
    void clearQuery();

    int m_resultCode = Unchanged;
    bool m_closing = false;

    QLineEdit *E_cat, *E_name, *E_company, *E_product;
    OptionalDateEdit *DTP_begin, *DTP_end;
    QPushButton *BB_find, *BB_clearQuery, *BB_print, *BB_export, *BB_close;
    QLabel *lblCount;
    ServiceSaleRecords *m_records;
};
