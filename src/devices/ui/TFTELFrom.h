#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

// Where a number comes from: a web search for it in the browser, by the engine GoogleFlag.txt
// chooses.
class TFTELFrom : public QDialog
{
    Q_OBJECT
public:
    explicit TFTELFrom(QWidget *owner = nullptr);

    void btnQueryClick();

private:
    QRadioButton *rb_google, *rbBaidu;
    QLineEdit *edtTEL;
    QPushButton *btnQuery;
};
