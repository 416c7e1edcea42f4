/*
 * Edits the serial port, phone, caller-ID and card settings in one form. The constructor builds
 * the fields, loads the stored row, fills the form and reads it back into m_loaded as the baseline
 * for detecting changes. Saving validates the form, stores the device path behind each port,
 * writes the row if needed, then reloads the settings cache and restarts the devices, in that
 * order. The two test buttons work on what the form shows, without saving it.
 */
#include "TFComSetup.h"

#include "core/TDM_ADOConn.h"
#include "core/ui/FileDialog.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "devices/ComPortMap.h"
#include "devices/DeviceHub.h"
#include "devices/SerialKit.h"
#include "devices/DeviceService.h"
#include "devices/ui/TFTestIncall.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Qt selects the first entry when items are added to an empty box. The index is reset to -1 so
// that a field without a stored value shows blank and not the first choice.
QComboBox *list(QWidget *parent, const char *name, const QStringList &items)
{
    QComboBox *box = FormKit::comboBox(parent, name);
    box->addItems(items);
    box->setCurrentIndex(-1);
    return box;
}

// Shows the stored text; a value outside the list reads as empty.
void select(QComboBox *box, const QString &text)
{
    // findText gives -1 for text not in the list, and that clears the selection. The match is
    // exact and case-sensitive, and readForm will then return an empty string for this field.
    box->setCurrentIndex(box->findText(text));
}


} // namespace

TFComSetup::TFComSetup(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FComSetup"));
    setWindowTitle(QStringLiteral("通讯设置"));
    auto *layout = new QVBoxLayout(this);

    // Beside each port: the device COMn stands for here, and the ports the system sees.
    auto portRow = [this](QFormLayout *form, const QString &label, QComboBox *ports, const char *deviceName) {
        // Builds one port row: the list of port names and, next to it, the box for the device
        // path. BB_saveClick looks the device box up again by deviceName, so the names here and
        // there must agree.
        auto *row = new QHBoxLayout;
        row->addWidget(ports);
        auto *device = FormKit::comboBox(this, deviceName);
        // Editable, so a path the system does not list at the moment can be typed in.
        device->setEditable(true);
        // The entries are read once, when the window is built; a device plugged in later does not
        // appear until the window is opened again.
        for (const Serial::PortInfo &port : Serial::ports())
            device->addItem(Serial::portLabel(port), port.path);
        device->setMinimumWidth(160);
        row->addWidget(device, 1);
        form->addRow(label, row);
        // Follows the port list, including when fillForm sets it. A port number of 0 means no
        // port, so the device box is emptied and disabled; for port number 3 it shows the path
        // currently mapped to 3.
        connect(ports, &QComboBox::currentTextChanged, device, [device](const QString &port) {
            const int n = ComPortMap::portNumber(port);
            device->setEnabled(n != 0);
            device->setEditText(n ? ComPortMap::devicePath(n) : QString());
        });
    };

    auto *phone = new QGroupBox(QStringLiteral("手机"), this);
    auto *phoneForm = new QFormLayout(phone);
    DBCB_port = list(this, "DBCB_port", ComSetup::portChoices());
    portRow(phoneForm, QStringLiteral("手机连接端口"), DBCB_port, "phoneDevice");
    DBE_rate = FormKit::row(phoneForm, QStringLiteral("手机通讯速率"), list(this, "DBE_rate", ComSetup::rates()));
    DBComboBox1 = FormKit::row(phoneForm, QStringLiteral("手机类型"), list(this, "DBComboBox1", ComSetup::phoneTypes()));
    lbl_wifi = new QLabel(QStringLiteral("Wifi认证码"), this);
    lbl_wifi->setObjectName(QStringLiteral("lbl_wifi"));
    DBEdit_Wifi = FormKit::edit(this, "DBEdit_Wifi");
    phoneForm->addRow(lbl_wifi, DBEdit_Wifi);
    auto *mobileTest = FormKit::button(this, "SB_MobileTest", QStringLiteral("手机测试"));
    auto *wifiHelp = FormKit::button(this, "SB_WifiHelp", QStringLiteral("手机Wifi如何连接"));
    phoneForm->addRow(FormKit::buttonRow({mobileTest, wifiHelp}));
    layout->addWidget(phone);

    auto *incall = new QGroupBox(QStringLiteral("座机来电"), this);
    auto *incallForm = new QFormLayout(incall);
    DBCB_incallPort = list(this, "DBCB_incallPort", ComSetup::portChoices());
    portRow(incallForm, QStringLiteral("座机来电端口"), DBCB_incallPort, "incallDevice");
    DBE_incallRate = FormKit::row(incallForm, QStringLiteral("座机来电速率"), list(this, "DBE_incallRate", ComSetup::rates()));
    DBCB_equip = FormKit::row(incallForm, QStringLiteral("座机来电设备"), list(this, "DBCB_equip", ComSetup::telDevices()));
    DBCB_ShowTel = FormKit::checkBox(this, "DBCB_ShowTel", QStringLiteral("陌生来电提示来路信息"));
    DBCB_autoRecieve = FormKit::checkBox(this, "DBCB_autoRecieve", QStringLiteral("陌生来电自动添加新记录"));
    DBCB_NoPre = FormKit::checkBox(this, "DBCB_NoPre", QStringLiteral("去掉来电号码第一位数字"));
    cxDBCheckBox1 = FormKit::checkBox(this, "cxDBCheckBox1", QStringLiteral("来电自动调出录音窗口"));
    DBCB_errorBeep = FormKit::checkBox(this, "DBCB_errorBeep", QStringLiteral("发送错误响铃"));
    // Hidden but still filled and read, so the stored value passes through a save unchanged.
    DBCB_errorBeep->hide();
    for (QCheckBox *box : {DBCB_ShowTel, DBCB_autoRecieve, DBCB_NoPre, cxDBCheckBox1})
        incallForm->addRow(box);
    auto *folderRow = new QHBoxLayout;
    DBEdit1 = FormKit::edit(this, "DBEdit1");
    auto *folderButton = FormKit::button(this, "SpeedButton1", QStringLiteral("录音文件夹"));
    folderRow->addWidget(folderButton);
    folderRow->addWidget(DBEdit1, 1);
    folderRow->addWidget(new QLabel(QStringLiteral("(可选)"), this));
    incallForm->addRow(folderRow);
    auto *incallTest = FormKit::button(this, "SB_TestIncall", QStringLiteral("来电测试"));
    incallForm->addRow(FormKit::buttonRow({incallTest}));
    layout->addWidget(incall);

    auto *card = new QGroupBox(QStringLiteral("会员卡"), this);
    auto *cardForm = new QFormLayout(card);
    DBCB_Port2 = list(this, "DBCB_Port2", ComSetup::portChoices());
    portRow(cardForm, QStringLiteral("会员卡端口"), DBCB_Port2, "cardDevice");
    DBEdit2 = FormKit::edit(this, "DBEdit2");
    // For display only: readForm does not read this box.
    DBEdit2->setReadOnly(true);
    DBEdit2->setMaxLength(2);
    cardForm->addRow(QString(), DBEdit2);
    layout->addWidget(card);

    auto *equip = FormKit::button(this, "BB_Equip", QStringLiteral("设备管理器"));
    auto *save = FormKit::button(this, "BB_save", QStringLiteral("保存(&S)"));
    auto *close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&C)"));
    layout->addLayout(FormKit::buttonRow({equip, save, close}));

    connect(save, &QPushButton::clicked, this, &TFComSetup::BB_saveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(mobileTest, &QPushButton::clicked, this, &TFComSetup::SB_MobileTestClick);
    connect(incallTest, &QPushButton::clicked, this, &TFComSetup::SB_TestIncallClick);
    connect(folderButton, &QPushButton::clicked, this, &TFComSetup::SpeedButton1Click);
    connect(equip, &QPushButton::clicked, this, &TFComSetup::BB_EquipClick);
    connect(wifiHelp, &QPushButton::clicked, this, [this] {
        Prompt::info(this, QStringLiteral("手机通过Wifi连接，点\"保存\"后查看主界面底部状态提示条即可。"));
    });
    // activated fires only when the user picks an entry. With currentTextChanged, fillForm's
    // selection of the device would also trigger the handler, which sets a rate of its own.
    connect(DBCB_equip, &QComboBox::activated, this, &TFComSetup::DBCB_equipChange);
    connect(DBComboBox1, &QComboBox::currentTextChanged, this, &TFComSetup::updateWifiBox);

    // A failed load is reported and the window still opens, with default values. When no row is
    // found, m_hasRow stays false, and the first save then writes the row even if nothing was
    // changed.
    const auto stored = ComSetup::load();
    if (stored.isFailed())
        Prompt::error(this, stored.error());
    m_hasRow = stored.isFound();
    m_loaded = stored.valueOr(ComSetupForm{});
    fillForm(m_loaded);
    // What the row holds after the window's own defaults, so that only a user's change counts.
    m_loaded = readForm();
}

// The baud rate, port and type lists show only values they offer, so what the form holds
// afterwards can differ from f. That is why the constructor reads the form back after calling
// this.
void TFComSetup::fillForm(const ComSetupForm &f)
{
    select(DBCB_port, f.comPort);
    select(DBE_rate, f.comRate);
    select(DBComboBox1, f.phoneType);
    DBEdit_Wifi->setText(f.wifiCode);
    select(DBCB_incallPort, f.telPort);
    select(DBE_incallRate, f.telRate);
    select(DBCB_equip, f.telDevice);
    DBCB_ShowTel->setChecked(f.showTel);
    DBCB_autoRecieve->setChecked(f.autoRecieve);
    DBCB_NoPre->setChecked(f.dropFirstDigit);
    cxDBCheckBox1->setChecked(f.autoRecordWin);
    DBEdit1->setText(f.recordFolder);
    select(DBCB_Port2, f.cardPort);
    DBEdit2->setText(QString::number(f.faceNum));
    DBCB_errorBeep->setChecked(f.beepError);
    // Called explicitly because the type list sends no signal when its text did not change, for
    // example when it was blank and stays blank.
    updateWifiBox();
}

ComSetupForm TFComSetup::readForm() const
{
    // Starts from the loaded values so that fields not read below, such as faceNum, keep their
    // stored value and do not count as a change.
    ComSetupForm f = m_loaded;
    f.comPort = DBCB_port->currentText();
    f.comRate = DBE_rate->currentText();
    f.phoneType = DBComboBox1->currentText();
    f.wifiCode = DBEdit_Wifi->text();
    f.telPort = DBCB_incallPort->currentText();
    f.telRate = DBE_incallRate->currentText();
    f.telDevice = DBCB_equip->currentText();
    f.showTel = DBCB_ShowTel->isChecked();
    f.autoRecieve = DBCB_autoRecieve->isChecked();
    f.dropFirstDigit = DBCB_NoPre->isChecked();
    f.autoRecordWin = cxDBCheckBox1->isChecked();
    f.recordFolder = DBEdit1->text();
    f.cardPort = DBCB_Port2->currentText();
    f.beepError = DBCB_errorBeep->isChecked();
    return f;
}

void TFComSetup::showProblem(const ComSetupProblem &problem)
{
    // The Warning style is left entirely to FormKit and returns. The other two show a message
    // here, Plain with an empty caption, and then move the focus to the field named in the
    // problem.
    switch (problem.style) {
    case ComSetupProblem::Warning:
        FormKit::showProblem(this, problem.problem);
        return;
    case ComSetupProblem::Information:
        Prompt::info(this, problem.problem.text);
        break;
    case ComSetupProblem::Plain:
        Prompt::info(this, problem.problem.text, QString());
        break;
    }
    if (QWidget *field = findChild<QWidget *>(problem.problem.field))
        field->setFocus();
}

bool TFComSetup::portsDistinct()
{
    // Checks the values now on screen, not the saved ones; the result is empty when there is no
    // clash.
    if (const auto clash = ComSetup::portsDistinct(readForm())) {
        showProblem(*clash);
        return false;
    }
    return true;
}

void TFComSetup::updateWifiBox()
{
    // The code is only editable for the Wi-Fi phone type. Disabling the box keeps its text, and
    // readForm still returns it, so switching the type back and forth loses nothing.
    const bool wifi = DBComboBox1->currentText() == QStringLiteral("安卓(Wifi)");
    DBEdit_Wifi->setEnabled(wifi);
    lbl_wifi->setEnabled(wifi);
}

void TFComSetup::DBCB_equipChange()
{
    // Picking a device replaces the rate, including one chosen by hand before. A rate the list
    // does not offer leaves the rate field blank.
    const QString rate = ComSetup::rateForDevice(DBCB_equip->currentText());
    select(DBE_incallRate, rate);
}

void TFComSetup::SpeedButton1Click()
{
    // The dialog starts in the current folder and returns an empty string on cancel, in which case
    // the old folder stays.
    const QString folder = FileDialog::getExistingDirectory(this, QStringLiteral("请选择一个文件夹"), DBEdit1->text().trimmed());
    if (!folder.isEmpty())
        DBEdit1->setText(folder);
}

void TFComSetup::BB_EquipClick()
{
    // Queries the ports again at each click, so this list can be newer than the entries in the
    // device boxes.
    QStringList ports;
    for (const Serial::PortInfo &port : Serial::ports())
        ports << Serial::portLabel(port);
    Prompt::info(this, ports.isEmpty() ? QStringLiteral("系统中没有找到串口。")
                                       : QStringLiteral("系统中的串口：\n") + ports.join(QLatin1Char('\n')));
}

void TFComSetup::BB_saveClick()
{
    // One snapshot serves the check, the comparison and the save, so they judge the same values.
    const ComSetupForm form = readForm();
    if (const auto problem = ComSetup::checkSave(form)) {
        showProblem(*problem);
        return;
    }
    // The device each port in use stands for.
    for (const auto &[ports, device] : {std::pair{DBCB_port, "phoneDevice"}, std::pair{DBCB_incallPort, "incallDevice"},
                                        std::pair{DBCB_Port2, "cardDevice"}}) {
        // The mapping is stored only for a selected port, a non-empty path and an actual
        // difference. If port 3 already maps to the path shown, nothing is written; with no port
        // selected, n is 0 and the device box is ignored.
        const int n = ComPortMap::portNumber(ports->currentText());
        const QString path = Serial::pathOf(findChild<QComboBox *>(QString::fromLatin1(device))->currentText());
        if (n && !path.isEmpty() && path != ComPortMap::devicePath(n))
            ComPortMap::setDevicePath(n, path);
    }
    // An unchanged form skips the write if the row exists. The steps below still run, because a
    // device path alone may have changed, and that is kept outside the form.
    if (!m_hasRow || !(form == m_loaded)) {
        const SqlResult saved = ComSetup::save(form);
        // On failure the window stays open with the user's entries, and neither the cache nor the
        // devices are touched.
        if (!saved) {
            Prompt::error(this, QStringLiteral("无法保存设置信息。\n\r\n\r保存出错。"));
            return;
        }
        m_hasRow = true;
    }
    // The cache is reloaded before the restart so that it already holds the new settings when the
    // devices start again.
    DM_ADOConn().loadComSetup();
    if (DeviceHub *h = DeviceService::activeHub())
        h->restartDevices();
    Prompt::info(this, savedText());
    accept();
}

void TFComSetup::SB_MobileTestClick()
{
    // The check returns either a problem to show or the port and rate to use, so an incomplete
    // form never reaches the phone.
    const ComSetup::PortTest test = ComSetup::checkPhoneTest(readForm());
    if (test.problem) {
        showProblem(*test.problem);
        return;
    }
    DeviceHub *h = DeviceService::activeHub();
    // Without an active hub no test is possible, and the user gets the same failure message as for
    // a failed connection.
    if (h && h->testPhonePort(test.port, test.rate))
        Prompt::info(this, QStringLiteral("连接成功。"));
    else
        Prompt::warn(this, QStringLiteral("连接失败！\r请检查端口设置、手机设置等。"));
}

void TFComSetup::SB_TestIncallClick()
{
    const ComSetup::PortTest test = ComSetup::checkCidTest(readForm());
    if (test.problem) {
        showProblem(*test.problem);
        return;
    }
    // The test window runs modally with the port and rate from the check and the device name on
    // screen, so a setup can be tried before it is saved.
    TFTestIncall window(this);
    window.setTestPort(test.port, test.rate, DBCB_equip->currentText());
    window.exec();
}
