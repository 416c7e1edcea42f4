#pragma once

#include <QDialog>

class PhoneKindChoice;
class QPushButton;

// "下载手机通讯录": downloads a smartphone's phone book by the phone type chosen and opens the
// import window over it. For "常规" it downloads nothing: its opener runs the AT download.
class TFDownFlexPB : public QDialog
{
    Q_OBJECT
public:
    explicit TFDownFlexPB(QWidget *parent = nullptr);

    // After the window closes, the integer holds -1 (closed), or the index of the phone type
    // whose download ran (0: the opener's AT download).
    void setResultVar(int *result);

    // RG_Select's item: 0 "常规", 1 "NOKIA", 2 "Windows Mobile", 3 "Windows Mobile(仅SIM卡)",
    // 4 "安卓(2.0以上)", 5 "安卓(Wifi连接)".
    int itemIndex() const;
    void setItemIndex(int index);

private:
    void btnBeginDownClick();
    void download(int index);

    PhoneKindChoice *m_phoneTypes;
    QPushButton *m_download;
    QPushButton *m_close;
    int *m_result = nullptr;
};
