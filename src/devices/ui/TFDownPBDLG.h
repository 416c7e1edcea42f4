#pragma once

#include <QDialog>

class DeviceHub;
class QPushButton;
class QRadioButton;

// "下载手机号码薄": which memory to read the phone book from. Ctrl+1 switches the hub's name
// reading to UTF-8 first, for phones whose names come out garbled.
class TFDownPBDLG : public QDialog
{
    Q_OBJECT
public:
    explicit TFDownPBDLG(DeviceHub *hub, QWidget *parent = nullptr);

    // 1 for the SIM card, 2 for the phone, -1 when the user cancelled.
    int source() const { return m_source; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OKBtnClick();

    DeviceHub *m_hub;
    int m_source = -1;
    QRadioButton *rbSIM, *rbPhone;
    QPushButton *OKBtn, *CancelBtn;
};
