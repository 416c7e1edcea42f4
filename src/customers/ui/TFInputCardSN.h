#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "输入会员卡号": a member number typed or swiped; exec() returns 1 with cardNo() set.
class TFInputCardSN : public QDialog
{
    Q_OBJECT
public:
    explicit TFInputCardSN(QWidget *parent = nullptr);

    QString cardNo() const { return m_cardNo; }

private:
    QString m_cardNo;
    QLineEdit *edtCardSN;
    QPushButton *btnOK;
};
