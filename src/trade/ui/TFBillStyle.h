#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;

// "报表文件样式名称与文件": the names of the eight bill styles and the reports of the two free
// ones, kept in BillStyle.ini. Returns 1 after saving.
class TFBillStyle : public QDialog
{
    Q_OBJECT
public:
    explicit TFBillStyle(QWidget *owner = nullptr);

private:
    void btnOKClick();

    QList<QLineEdit *> m_names;  // Edit1 … Edit8
    QList<QComboBox *> m_files;  // the fixed reports read-only, then cbbBill7, cbbBill8
};
