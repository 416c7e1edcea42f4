#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "公司名称编辑": the company row; saving renames the banner and the data module's company at once.
class TFEditComapny : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditComapny(QWidget *parent = nullptr);

    static QString savedText() { return QStringLiteral("保存完成！"); }
    static QString failedText() { return QStringLiteral("无法保存。\n\r\n\r保存出错。"); }

private:
    void BB_SaveClick();

    QLineEdit *DBE_CompanyName;
    QLineEdit *DBE_CompanyTel;
    QLineEdit *DBE_CompanyFax;
    QLineEdit *DBE_Email;
    QLineEdit *DBE_CompanyRemark;
    QLineEdit *DBE_CompanyAddress;
    QPushButton *BB_Save;
    QPushButton *BB_exit;
};
