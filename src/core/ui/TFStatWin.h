#pragma once

#include <QDialog>

class QPushButton;

// "销售统计": a row of buttons, each opening one statistics window.
class TFStatWin : public QDialog
{
    Q_OBJECT
public:
    explicit TFStatWin(QWidget *parent = nullptr);

    // The openers of the statistics windows in CommandOpeners, each given this window; a button
    // whose window nothing opens yet stays off.
    static QString goodsSalesCommand() { return QStringLiteral("TFStatWin/商品销售统计"); }
    static QString customerSalesCommand() { return QStringLiteral("TFStatWin/客户销售统计"); }
    static QString monthlySalesCommand() { return QStringLiteral("TFStatWin/月份销售统计"); }
    static QString cardCommand() { return QStringLiteral("TFStatWin/会员卡统计"); }
    static QString areaSalesCommand() { return QStringLiteral("TFStatWin/省份销售统计"); }

private:
    QPushButton *SpeedButton1;
    QPushButton *SpeedButton2;
    QPushButton *SpeedButton3;
    QPushButton *SpeedButton5;
    QPushButton *SpeedButton6;
    QPushButton *SpeedButton4;
};
