#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;
class QSpinBox;

// The screen-lock settings: lock after so many minutes without input, or never by itself.
class TFLockMain : public QDialog
{
    Q_OBJECT
public:
    explicit TFLockMain(QWidget *parent = nullptr);

    static QString caption() { return QStringLiteral("锁定界面设置"); }

private:
    void btnOKClick();

    QRadioButton *rbLock;
    QRadioButton *rbNotLock;
    QSpinBox *SE_Lock;
    QPushButton *btnOK;
    QPushButton *btnClose;
};
