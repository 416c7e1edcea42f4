#pragma once

#include "devices/ComSetup.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// The device settings window (caption "通讯设置") over the single S_ComSetup row. Nothing is
// written before "保存(&S)"; a save reloads the settings cache and restarts the device hub.
class TFComSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TFComSetup(QWidget *parent = nullptr);

    ComSetupForm readForm() const;
    // True when the phone, card and caller-ID ports may be used together; warns otherwise.
    bool portsDistinct();

    void BB_saveClick();
    void SB_MobileTestClick();
    void SB_TestIncallClick();
    void DBCB_equipChange();
    void SpeedButton1Click();
    void BB_EquipClick();

    static QString savedText() { return QStringLiteral("保存完成！"); }

private:
    void fillForm(const ComSetupForm &form);
    void showProblem(const ComSetupProblem &problem);
    void updateWifiBox();
    void showMappedDevice(QComboBox *ports, QLabel *device);

    ComSetupForm m_loaded;
    bool m_hasRow = false;
    QComboBox *DBCB_port, *DBE_rate, *DBComboBox1, *DBCB_incallPort, *DBE_incallRate, *DBCB_equip, *DBCB_Port2;
    QLineEdit *DBEdit_Wifi, *DBEdit1, *DBEdit2;
    QLabel *lbl_wifi;
    QCheckBox *DBCB_ShowTel, *DBCB_autoRecieve, *DBCB_NoPre, *cxDBCheckBox1, *DBCB_errorBeep;
};
