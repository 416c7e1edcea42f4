/*
 * Builds the dialling dialog, turns a chosen number into one landline and one mobile dial string,
 * and hands each dial to a DialUpSession made for that attempt. setCustomer() fills the list and
 * inserts the call row first; choosing a number runs prepareDial(), and the dial buttons send
 * whatever then stands in the two fields. A successful dial marks the row and sets m_dialled,
 * which the destructor reads when it decides whether the row may go. The setting fields are the
 * live copy of the dial setup: loaded in the constructor, read through readSetup(), and written
 * back in done() once m_settingsChanged is set. Handset events reach the same code by clicking the
 * same buttons.
 */
#include "TFDialUp.h"

#include "CallRecordPanel.h"
#include "common/AppPaths.h"
#include "common/DialString.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/FormKit.h"
#include "customers/ui/TFEditHis.h"
#include "devices/CallRow.h"
#include "devices/DeviceHub.h"
#include "devices/DialPlan.h"
#include "devices/DialUpSession.h"
#include "devices/WifiLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

// Compared character for character with getPhoneType() in fillWifiList(), so it must stay
// identical to the stored phone type; otherwise the Wi-Fi list is never filled.
const QString wifiPhoneType = QStringLiteral("安卓(Wifi)");

QLabel *namedLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The allowed characters are placed inside a regular expression class, so "0-9#*," becomes
// [0-9#*,]* and an empty field passes too. The validator holds back only what the user types or
// pastes: setText() puts in any text, which is why the dial methods check the number again.
QLineEdit *filteredEdit(QWidget *parent, const char *name, const QString &allowed)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Other keys are dropped; the clipboard keys still work.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[") + allowed + QStringLiteral("]*")), edit));
    return edit;
}

} // namespace

// The hub may be null; the dialog still opens, and the dial methods then answer with a line in the
// memo.
TFDialUp::TFDialUp(DeviceHub *hub, QWidget *owner)
    : QDialog(owner)
    , m_hub(hub)
{
    setObjectName(QStringLiteral("TFDialUp"));
    setWindowTitle(QStringLiteral("自动拨号"));

    lblCustomName = namedLabel(this, "lblCustomName");
    lblSex = namedLabel(this, "lblSex");
    lblPostion = namedLabel(this, "lblPostion");
    lblCompanyName = namedLabel(this, "lblCompanyName");
    lblTelCode = namedLabel(this, "lblTelCode");
    lblMobleNo = namedLabel(this, "lblMobleNo");
    lblTelNo = namedLabel(this, "lblTelNo");
    lstTel = new QListWidget(this);
    lstTel->setObjectName(QStringLiteral("lstTel"));
    edtDialTel = filteredEdit(this, "edtDialTel", QStringLiteral("0-9#*,"));
    edtDialMobile = filteredEdit(this, "edtDialMobile", QStringLiteral("0-9#*,"));
    btnDialTel = FormKit::button(this, "btnDialTel", QStringLiteral("座机拨打"));
    btnDialMobile = FormKit::button(this, "btnDialMobile", QStringLiteral("手机拨打"));
    btnOffHook = FormKit::button(this, "btnOffHook", QStringLiteral("挂机"));
    // Enabled only by btnDialMobileClick(), when the session reports a call that can be hung up.
    btnOffHook->setEnabled(false);
    cbbWifiList = new QComboBox(this);
    cbbWifiList->setObjectName(QStringLiteral("cbbWifiList"));
    cbbWifiList->setEnabled(false);
    lblDefaultDial = new QLabel(QStringLiteral("默认拨号手机(Wifi)"), this);
    lblDefaultDial->setObjectName(QStringLiteral("lblDefaultDial"));
    lblDefaultDial->setEnabled(false);
    edtTelCode = filteredEdit(this, "edtTelCode", QStringLiteral("0-9,"));
    edtDefaultMobile = filteredEdit(this, "edtDefaultMobile", QStringLiteral("0-9#*,"));
    // The remembered phone's name is no dial string: it is kept as written.
    edtDefaultMobile->setValidator(nullptr);
    // A hidden field rather than a member variable, so that readSetup(), loadDialSetup() and the
    // change tracking treat the remembered phone like the other settings.
    edtDefaultMobile->hide();
    edtPreDial = filteredEdit(this, "edtPreDial", QStringLiteral("0-9#*,"));
    edtPreLong = filteredEdit(this, "edtPreLong", QStringLiteral("0-9#*,"));
    edtMobileLong = filteredEdit(this, "edtMobileLong", QStringLiteral("0-9#*,"));
    chkIsCDMA = new QCheckBox(QStringLiteral("CDMA手机"), this);
    chkIsCDMA->setObjectName(QStringLiteral("chkIsCDMA"));
    chkIsFwt = new QCheckBox(QStringLiteral("CDMA无线固话"), this);
    chkIsFwt->setObjectName(QStringLiteral("chkIsFwt"));
    chkIsFwtGSM = new QCheckBox(QStringLiteral("GSM无线固话"), this);
    chkIsFwtGSM->setObjectName(QStringLiteral("chkIsFwtGSM"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    BitBtn1 = FormKit::button(this, "BitBtn1", QStringLiteral("添加交流记录"));

    CallRecordPanel::Style style;
    style.restartStops = true;
    // The panel writes into this dialog's memo; Memo1 is created above, so the callback has its
    // target from the start.
    style.memo = [this](const QString &line) { memo(line); };
    PRecord = new CallRecordPanel(style, this);
    // Recording stays shut until a landline dial asks for it in btnDialTelClick().
    PRecord->btnRecord->setEnabled(false);
    PRecord->enableSummary(false);

    auto *customer = new QFormLayout;
    customer->addRow(QStringLiteral("姓名"), lblCustomName);
    customer->addRow(QStringLiteral("性别"), lblSex);
    customer->addRow(QStringLiteral("职务"), lblPostion);
    customer->addRow(QStringLiteral("单位"), lblCompanyName);
    customer->addRow(QStringLiteral("区号"), lblTelCode);
    customer->addRow(QStringLiteral("电话"), lblTelNo);
    customer->addRow(QStringLiteral("手机"), lblMobleNo);
    auto *numbers = new QGroupBox(QStringLiteral("号码列表"), this);
    (new QVBoxLayout(numbers))->addWidget(lstTel);
    auto *dial = new QGridLayout;
    dial->addWidget(edtDialTel, 0, 0);
    dial->addWidget(btnDialTel, 0, 1);
    dial->addWidget(edtDialMobile, 1, 0);
    dial->addWidget(btnDialMobile, 1, 1);
    dial->addWidget(btnOffHook, 1, 2);
    dial->addWidget(lblDefaultDial, 2, 0);
    dial->addWidget(cbbWifiList, 2, 1, 1, 2);
    auto *settings = new QFormLayout;
    settings->addRow(QStringLiteral("本地电话区号"), edtTelCode);
    settings->addRow(QStringLiteral("座机拨打外线先拨"), edtPreDial);
    settings->addRow(QStringLiteral("座机拨打长途电话先拨"), edtPreLong);
    settings->addRow(QStringLiteral("手机拨打长途电话先拨"), edtMobileLong);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(chkIsCDMA);
    boxes->addWidget(chkIsFwt);
    boxes->addWidget(chkIsFwtGSM);
    settings->addRow(boxes);
    auto *layout = new QGridLayout(this);
    layout->addLayout(customer, 0, 0);
    layout->addWidget(numbers, 0, 1);
    layout->addLayout(dial, 1, 0, 1, 2);
    layout->addLayout(settings, 2, 0, 1, 2);
    layout->addWidget(PRecord, 3, 0, 1, 2);
    layout->addWidget(Memo1, 4, 0, 1, 2);
    layout->addWidget(BitBtn1, 5, 1, Qt::AlignRight);
    layout->addWidget(edtDefaultMobile, 5, 0);

    // A number chosen by mouse or by keys; a click on the chosen one prepares it again.
    connect(lstTel, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { prepareDial(numberOf(item)); });
    // Clearing the list makes the current item null, and numberOf() would dereference it.
    connect(lstTel, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            prepareDial(numberOf(item));
    });
    connect(btnDialTel, &QPushButton::clicked, this, &TFDialUp::btnDialTelClick);
    connect(btnDialMobile, &QPushButton::clicked, this, &TFDialUp::btnDialMobileClick);
    connect(btnOffHook, &QPushButton::clicked, this, &TFDialUp::btnOffHookClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFDialUp::BitBtn1Click);
    for (QLineEdit *edit : {edtTelCode, edtPreDial, edtPreLong, edtMobileLong, edtDefaultMobile})
        connect(edit, &QLineEdit::textChanged, this, &TFDialUp::settingChanged);
    // Ticking one box clears the other two, but all three may be off. If CDMA is on and the GSM
    // box is ticked, the handler unticks CDMA; that emits toggled(false), which skips the loop, so
    // the handlers do not chase each other.
    const QList<QCheckBox *> exclusive{chkIsCDMA, chkIsFwt, chkIsFwtGSM};
    for (QCheckBox *box : exclusive) {
        connect(box, &QCheckBox::toggled, this, [this, box, exclusive](bool on) {
            if (on) {
                for (QCheckBox *other : exclusive) {
                    if (other != box)
                        other->setChecked(false);
                }
            }
            settingChanged();
        });
    }

    // QDialog makes its push buttons auto-default, so Enter in a number or setting field could
    // press one and start a dial. The search is recursive and covers the recording panel's buttons
    // too.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // The order matters: fillWifiList() looks up the remembered phone in edtDefaultMobile, which
    // loadDialSetup() fills.
    loadDialSetup();
    fillWifiList();
    // From here on handsetChanged() and incomingCall() may arrive, so all widgets they touch must
    // exist by now.
    DialUpLink::attach(this);
    // Runs once the event loop turns again, after construction; with the dialog as context it is
    // dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [] { refreshNoticeWin(); });
}

// Detaches here as well, for a dialog destroyed without passing through done(). The recording is
// finished before the row is judged: the row is offered for removal only if it was inserted, no
// number was dialled and no recording was used.
TFDialUp::~TFDialUp()
{
    DialUpLink::detach(this);
    PRecord->finish();
    if (m_telRecordId >= 0 && !m_dialled && !PRecord->recordingUsed())
        CallRow::removeIfUnused(Database::connection(), m_telRecordId);
}

QString TFDialUp::dialSetupPath()
{
    return AppPaths::file(QStringLiteral("DialSetup.xml"));
}

// Does nothing for other phone types, which leaves the combo box empty and disabled and the mobile
// button usable.
void TFDialUp::fillWifiList()
{
    if (DM_ADOConn().getPhoneType() != wifiPhoneType)
        return;
    // With a Wi-Fi phone configured but none linked there is nothing to dial through, so the
    // mobile button is shut for the life of the dialog.
    if (!m_hub || !m_hub->wifi().isPhoneLinked()) {
        btnDialMobile->setEnabled(false);
        return;
    }
    QStringList phones;
    for (const auto &phone : m_hub->wifi().onlinePhones().phones())
        phones << phone.equip;
    cbbWifiList->addItems(phones);
    // A single phone is already current in the disabled box, and btnDialMobileClick() still passes
    // its name. With phones A, B, C and C remembered, indexOf gives 2 and C is chosen; a
    // remembered name that is not online gives -1 and the first phone is taken.
    if (phones.size() > 1) {
        const int remembered = int(phones.indexOf(edtDefaultMobile->text()));
        cbbWifiList->setCurrentIndex(remembered >= 0 ? remembered : 0);
        cbbWifiList->setEnabled(true);
        lblDefaultDial->setEnabled(true);
    }
}

// Must run before a dial, since it supplies the area code for prepareDial() and the row that a
// dial marks.
void TFDialUp::setCustomer(const QString &name, const QString &position, const QString &company, const QString &sex,
                           const QString &customId, const QString &contactTel, const QString &mobileNo,
                           const QString &areaCode)
{
    m_areaCode = areaCode.trimmed();
    m_customId = customId;
    lblCustomName->setText(name);
    lblPostion->setText(position);
    lblCompanyName->setText(company);
    lblSex->setText(sex);
    lblTelCode->setText(m_areaCode);
    lblTelNo->setText(contactTel);
    lblMobleNo->setText(mobileNo);
    lstTel->clear();
    for (const QString &number : DialPlan::customerNumbers(contactTel, mobileNo, m_areaCode)) {
        // Shown with its line breaks written out; prepareDial gets the number as stored.
        auto *item = new QListWidgetItem(DialString::shown(number), lstTel);
        item->setData(Qt::UserRole, number);
    }

    // The row is inserted before any dial so that the call and its recording have an id to refer
    // to. If the insert fails, the error goes to the memo and a fresh dialog keeps -1, which the
    // destructor takes as no row to remove.
    const SqlResult added = CallRow::addForCustomer(Database::connection(), customId.toInt());
    if (added)
        m_telRecordId = added.lastInsertId.toInt();
    else
        memo(added.error);
    PRecord->setCall(m_telRecordId, customId);

    if (lstTel->count() > 0) {
        // Selecting the row normally prepares the number through currentItemChanged; the direct
        // call also covers the case where row 0 is already current and no signal comes.
        lstTel->setCurrentRow(0);
        prepareDial(numberOf(lstTel->item(0)));
    }
}

// Works from the settings as they stand in the fields, saved or not. A setting changed later does
// not touch strings already prepared; the number has to be chosen again. Anything typed by hand
// into the two dial fields is overwritten.
void TFDialUp::prepareDial(const QString &number)
{
    const DialPlan::DialStrings strings = DialPlan::prepareDial(number, m_areaCode, readSetup());
    edtDialTel->setText(strings.landline);
    edtDialMobile->setText(strings.mobile);
}

QString TFDialUp::numberOf(const QListWidgetItem *item)
{
    return item->data(Qt::UserRole).toString();
}

bool TFDialUp::isDialable(const QString &text)
{
    return DialString::isDialable(text);
}

DialSetup TFDialUp::readSetup() const
{
    DialSetup setup;
    setup.localAreaCode = edtTelCode->text();
    setup.defaultMobile = edtDefaultMobile->text();
    setup.landlineOutside = edtPreDial->text();
    setup.landlineLong = edtPreLong->text();
    setup.mobileLong = edtMobileLong->text();
    setup.cdma = chkIsCDMA->isChecked();
    setup.fwt = chkIsFwt->isChecked();
    setup.fwtGsm = chkIsFwtGSM->isChecked();
    return setup;
}

// Filling the fields fires settingChanged(), which ignores it while the window is hidden. The
// boxes are set in turn with their exclusion already connected, so if the file has both CDMA and
// the CDMA fixed phone set, the second unticks the first and only it remains.
void TFDialUp::loadDialSetup()
{
    const DialSetup setup = DialSetupFile::read(dialSetupPath());
    edtTelCode->setText(setup.localAreaCode);
    edtDefaultMobile->setText(setup.defaultMobile);
    edtPreDial->setText(setup.landlineOutside);
    edtPreLong->setText(setup.landlineLong);
    edtMobileLong->setText(setup.mobileLong);
    chkIsCDMA->setChecked(setup.cdma);
    chkIsFwt->setChecked(setup.fwt);
    chkIsFwtGSM->setChecked(setup.fwtGsm);
}

// A failed write is only reported in the memo; closing goes on regardless.
void TFDialUp::saveDialSetup()
{
    QString error;
    if (!DialSetupFile::write(dialSetupPath(), readSetup(), &error))
        memo(error);
}

// Visibility separates the user's edits from the values loaded during construction, so opening and
// closing the dialog alone writes no file.
void TFDialUp::settingChanged()
{
    if (isVisible())
        m_settingsChanged = true;
}

void TFDialUp::memo(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TFDialUp::btnDialTelClick()
{
    // A line break is no blank to trim away: the device would refuse it, so it is refused here.
    const QString number = DialString::dialText(edtDialTel->text());
    // While the button is off, a handset lift that arrives during the dial finds it disabled in
    // handsetChanged() and starts no second dial.
    btnDialTel->setEnabled(false);
    DialUpSession::Landline result;
    if (m_hub) {
        result = DialUpSession(*m_hub).dialLandline(number, m_handsetLifted);
    } else {
        // A fault in the number itself is reported ahead of the missing device.
        result.lines << (DialString::problem(number).isEmpty() ? QStringLiteral("请将专用猫和座机并联后连接至电脑。")
                                                                      : DialString::problem(number));
    }
    for (const QString &line : std::as_const(result.lines))
        memo(line);
    btnDialTel->setEnabled(true);
    // Three outcomes: dialled marks the row and may start recording; waiting for the handset
    // leaves the record button as it is, and lifting the handset clicks the dial button again; any
    // other result shuts the record button.
    if (result.dialled) {
        m_dialled = true;
        CallRow::markDialled(Database::connection(), m_telRecordId, number, QStringLiteral("座机去电"));
        if (result.startRecording) {
            // Enabled before the click method is called, so the panel is in its ready state when
            // recording starts.
            PRecord->btnRecord->setEnabled(true);
            PRecord->btnRecordClick();
        }
    } else if (!result.waitsForHandset) {
        PRecord->btnRecord->setEnabled(false);
    }
}

void TFDialUp::btnDialMobileClick()
{
    const QString number = DialString::dialText(edtDialMobile->text());
    // The record button is for landline calls; a mobile dial shuts it even if the dial then fails.
    PRecord->btnRecord->setEnabled(false);
    DialUpSession::Mobile result;
    if (m_hub)
        result = DialUpSession(*m_hub).dialMobile(number, DM_ADOConn().getPhoneType(), readSetup(), cbbWifiList->currentText());
    else
        result.lines << (DialString::problem(number).isEmpty() ? QStringLiteral("您没有连接手机。")
                                                                      : DialString::problem(number));
    for (const QString &line : std::as_const(result.lines))
        memo(line);
    // Set after each attempt, so a failed dial also withdraws a hang-up left enabled by an earlier
    // one.
    btnOffHook->setEnabled(result.canHangUp);
    if (!result.newDefaultPhone.isEmpty()) {
        edtDefaultMobile->setText(result.newDefaultPhone);
        // Set directly, because settingChanged() would miss the new phone if the window were
        // hidden or the text the same. done() writes it to the file.
        m_settingsChanged = true;
    }
    if (result.dialled) {
        m_dialled = true;
        CallRow::markDialled(Database::connection(), m_telRecordId, number, QStringLiteral("手机去电"));
        PRecord->enableSummary(true);
    }
}

void TFDialUp::btnOffHookClick()
{
    if (!m_hub)
        return;
    for (const QString &line : DialUpSession(*m_hub).hangUp())
        memo(line);
}

void TFDialUp::BitBtn1Click()
{
    TFEditHis his(this);
    his.setWindowTitle(QStringLiteral("添加客户跟踪记录"));
    his.setCustomId(m_customId.toInt());
    his.startNew();
    // Modal; the result is not looked at, as nothing in this dialog depends on it.
    his.exec();
}

// Lifting the handset acts as a press of the dial button, and putting it down ends the recording
// if one can be stopped.
void TFDialUp::handsetChanged(bool offHook)
{
    // Stored before the click, because btnDialTelClick() passes it to dialLandline().
    m_handsetLifted = offHook;
    if (offHook) {
        if (btnDialTel->isEnabled())
            btnDialTel->click();
        // Has to follow the click: btnDialTelClick() enables the button again at its end, and it
        // must stay off until the handset is put down.
        btnDialTel->setEnabled(false);
    } else {
        btnDialTel->setEnabled(true);
        if (PRecord->btnStop->isEnabled())
            PRecord->btnStop->click();
    }
}

// Gives way to the incoming call. reject() runs through done(), so changed settings are still
// saved and the receiver is detached.
void TFDialUp::incomingCall()
{
    reject();
}

// The closing work runs once even if done() is called again, as when an incoming call arrives
// while the dialog is already closing; the base class is called each time.
void TFDialUp::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        if (m_settingsChanged)
            saveDialSetup();
        m_settingsChanged = false;
        DialUpLink::detach(this);
    }
    QDialog::done(result);
}
