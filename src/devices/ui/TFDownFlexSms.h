#pragma once

#include <QDialog>

class PhoneKindChoice;
class QPushButton;

// "下载短信息": downloads the messages of a smartphone into the inbox by the phone type chosen.
// For "常规" it downloads nothing: its opener runs the AT download of the phone port.
class TFDownFlexSms : public QDialog
{
    Q_OBJECT
public:
    explicit TFDownFlexSms(QWidget *parent = nullptr);

    // After the window closes, the integer holds -1 (closed), or the index of the phone type
    // whose download ran (0: the opener's AT download).
    void setResultVar(int *result);

    // RG_SelectMobile's item: 0 "常规", 1 "NOKIA", 2 "Windows Mobile", 3 "安卓(2.0以上)", 4 "安卓(Wifi连接)".
    int itemIndex() const;
    void setItemIndex(int index);

private:
    void btnDownSmsClick();
    void download(int index);

    PhoneKindChoice *m_phoneTypes;
    QPushButton *m_download;
    QPushButton *m_close;
    int *m_result = nullptr;
};
