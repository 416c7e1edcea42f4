#pragma once

#include "customers/CustomerTypes.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// One customer type edited, or several added one after another. Its result is OK once a save
// succeeded.
class TFEditType : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditType(QWidget *parent = nullptr);

    bool EditState(const QString &typeId);
    // A new, empty entry to fill in, as "新增" starts one.
    void startNew();

private:
    void BB_SaveClick();
    void takeFields();
    void showRow();

    QLineEdit *DBE_NationFrom, *DBEdit1, *DBE_remark;
    QPushButton *BB_append, *BB_Save, *BB_exit;
    QList<CustomerTypes::Type> m_rows; // every row of this window, saved or not
    int m_current = -1;
    int m_result = QDialog::Rejected;
};
