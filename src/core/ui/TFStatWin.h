#pragma once

#include <QDialog>

class QPushButton;

// "销售统计": a row of buttons, each opening one statistics window.
class TFStatWin : public QDialog
{
    Q_OBJECT
public:
    explicit TFStatWin(QWidget *parent = nullptr);

private:
    QPushButton *SpeedButton1;
    QPushButton *SpeedButton2;
    QPushButton *SpeedButton3;
    QPushButton *SpeedButton5;
    QPushButton *SpeedButton6;
    QPushButton *SpeedButton4;
};
