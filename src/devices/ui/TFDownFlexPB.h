#pragma once

#include "PhoneDownloadWindow.h"

// "下载手机通讯录": downloads a smartphone's phone book by the phone type chosen in RG_Select
// (0 "常规", 1 "NOKIA", 2 "Windows Mobile", 3 "Windows Mobile(仅SIM卡)", 4 "安卓(2.0以上)",
// 5 "安卓(Wifi连接)") and opens the import window over it.
class TFDownFlexPB : public PhoneDownloadWindow
{
    Q_OBJECT
public:
    explicit TFDownFlexPB(QWidget *parent = nullptr);

private:
    void download(int index) override;
};
