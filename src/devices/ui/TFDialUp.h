#pragma once

#include "common/DialSetupFile.h"
#include "devices/DialUpLink.h"

#include <QDialog>

class CallRecordPanel;
class DeviceHub;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

// Dialling one customer ("自动拨号", modal): the customer's numbers turned into what a landline
// and a mobile dial, the dial through the caller-ID line, the phone port or a Wi-Fi phone, the
// call's row and its recording. While open it hears the caller-ID line's handset.
class TFDialUp : public QDialog, public DialUpReceiver
{
    Q_OBJECT
public:
    explicit TFDialUp(DeviceHub *hub, QWidget *owner = nullptr);
    ~TFDialUp() override;

    void setCustomer(const QString &name, const QString &position, const QString &company, const QString &sex,
                     const QString &customId, const QString &contactTel, const QString &mobileNo,
                     const QString &areaCode);
    void prepareDial(const QString &number);
    static bool isDialable(const QString &text);
    void loadDialSetup();
    void saveDialSetup();
    static QString dialSetupPath();

    void btnDialTelClick();
    void btnDialMobileClick();
    void btnOffHookClick();
    void BitBtn1Click();

    void handsetChanged(bool offHook) override;
    void incomingCall() override;

    int telRecordId() const { return m_telRecordId; }
    CallRecordPanel &panel() { return *PRecord; }

    void done(int result) override;

private:
    static QString numberOf(const QListWidgetItem *item);
    DialSetup readSetup() const;
    void memo(const QString &line);
    void settingChanged();
    void fillWifiList();

    DeviceHub *m_hub;
    QString m_customId;
    QString m_areaCode;
    int m_telRecordId = -1;
    bool m_dialled = false;
    bool m_settingsChanged = false;
    bool m_handsetLifted = false;
    bool m_closed = false;

    QLabel *lblCustomName, *lblSex, *lblPostion, *lblCompanyName, *lblTelCode, *lblMobleNo, *lblTelNo, *lblDefaultDial;
    QListWidget *lstTel;
    QLineEdit *edtDialTel, *edtDialMobile, *edtTelCode, *edtDefaultMobile, *edtPreDial, *edtPreLong, *edtMobileLong;
    QCheckBox *chkIsCDMA, *chkIsFwt, *chkIsFwtGSM;
    QPushButton *btnDialTel, *btnDialMobile, *btnOffHook, *BitBtn1;
    QComboBox *cbbWifiList;
    QPlainTextEdit *Memo1;
    CallRecordPanel *PRecord;
};
