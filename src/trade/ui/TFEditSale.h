#pragma once

#include "customers/ServiceSales.h"

#include <QDialog>
#include <QStringList>

class OptionalDateEdit;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "编辑客户销售记录": one service-sale record. A new record is for the customer set before
// 新增; its saves stamp that customer's last contact. The modal result is 1 after a save,
// else 2.
class TFEditSale : public QDialog
{
    Q_OBJECT
public:
    enum Result { Saved = 1, Unchanged = 2 };

    explicit TFEditSale(QWidget *parent = nullptr);
    ~TFEditSale() override;

    // The customer of a new record.
    void setCustomId(int customId) { m_customId = customId; }
    // Opens that record and takes its customer; no 新增. False (said) when it cannot be read.
    bool EditState(int customSaleId);
    void BB_appendClick();
    void BB_saveClick();

    int customId() const { return m_customId; }

    void done(int result) override;

private:
    void showRecord();
    ServiceSales::Record readForm() const;
    void loadCustomers();

    int m_customId = -1;
    bool m_newRecord = false;
    bool m_editing = false;
    int m_resultCode = Unchanged;
    ServiceSales::Record m_record;
    QStringList m_products;

    QPushButton *lblCustom;
    QComboBox *DBLCB_custom;
    OptionalDateEdit *DBDE_saleDate;
    QLineEdit *DBE_salePrice, *DBE_saleAmount, *DBE_saleMoney, *DBE_infactMoney, *DBE_discount, *DBE_productNote;
    QComboBox *cbbProduct;
    QPlainTextEdit *DBM_remark;
    QPushButton *BB_append, *BB_save, *BB_close;
};
