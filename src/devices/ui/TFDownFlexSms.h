#pragma once

#include "PhoneDownloadWindow.h"

// "下载短信息": downloads the messages of a smartphone into the inbox by the phone type chosen in
// RG_SelectMobile (0 "常规", 1 "NOKIA", 2 "Windows Mobile", 3 "安卓(2.0以上)", 4 "安卓(Wifi连接)").
class TFDownFlexSms : public PhoneDownloadWindow
{
    Q_OBJECT
public:
    explicit TFDownFlexSms(QWidget *parent = nullptr);

private:
    void download(int index) override;
};
