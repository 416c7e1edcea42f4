/*
 * Recharges a member's card and brings the database balance into line with it. setCustomCard
 * supplies the customer and the stored balance, btnCheckClick identifies the card and reads what
 * is on it, and btnSavemoneyClick writes the new total to the card and then to the database, after
 * which btnPrintClick can preview a slip. The enabled state of the buttons enforces that order.
 * Edits to the card and recharge fields flow through textChanged into the totals, and the card
 * fields also drive the comparison with the database. Reader access goes through m_hold until
 * done() releases it.
 */
#include "TFSaveMoney.h"

#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/Money.h"
#include "common/ReportTemplate.h"
#include "core/CompanyData.h"
#include "core/Database.h"
#include "core/MainWindowTexts.h"
#include "core/ui/FormKit.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "customers/ui/CardNumberEdit.h"
#include "core/ui/ReportPrinter.h"
#include "devices/CardReader.h"
#include "devices/CardRecharge.h"

#include <QDateEdit>
#include <QDoubleValidator>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QLineEdit *field(QWidget *parent, const char *name, bool readOnly)
{
    QLineEdit *edit = FormKit::edit(parent, name);
    edit->setReadOnly(readOnly);
    return edit;
}

// Money shows "0.00" and counts whole numbers, each from -999999999 to 999999999.
QLineEdit *number(QWidget *parent, const char *name, bool money, bool readOnly)
{
    auto *edit = new CardNumberEdit(parent, name, money ? 2 : 0, false, CardNumberLimit);
    edit->setReadOnly(readOnly);
    return edit;
}

// The new form comes back through the reference, so the constructor reuses one variable for box
// after box. Rows for a box have to be added before the next call replaces the pointer.
QGroupBox *group(QWidget *parent, const QString &title, QFormLayout *&form)
{
    auto *box = new QGroupBox(title, parent);
    form = new QFormLayout(box);
    return box;
}

} // namespace

TFSaveMoney::TFSaveMoney(QWidget *parent, CardReader *reader)
    : QDialog(parent)
    , m_hold(reader)
{
    setObjectName(QStringLiteral("TFSaveMoney"));
    setWindowTitle(QStringLiteral("会员卡充值"));
    auto *layout = new QVBoxLayout(this);

    auto *header = new QFormLayout;
    edtCustomNo = FormKit::row(header, QStringLiteral("客户编号"), field(this, "edtCustomNo", true));
    edtCustomName = FormKit::row(header, QStringLiteral("客户姓名"), field(this, "edtCustomName", true));
    edtMobileNo = FormKit::row(header, QStringLiteral("手机号码"), field(this, "edtMobileNo", true));
    layout->addLayout(header);

    QFormLayout *form = nullptr;
    QGroupBox *cardBox = group(this, QStringLiteral("卡数据"), form);
    CE_RemainMoney = FormKit::row(form, QStringLiteral("目前卡中所剩金额"), number(cardBox, "CE_RemainMoney", true, true));
    CE_RemainCounter = FormKit::row(form, QStringLiteral("目前卡中所剩次数"), number(cardBox, "CE_RemainCounter", false, true));
    edtLastExpiredDate = FormKit::row(form, QStringLiteral("卡过期日期"), field(cardBox, "edtLastExpiredDate", true));
    edtLastSaveDate = FormKit::row(form, QStringLiteral("上次充值日期"), field(cardBox, "edtLastSaveDate", true));
    layout->addWidget(cardBox);

    QGroupBox *dbBox = group(this, QStringLiteral("数据库中的数据"), form);
    CE_DBMoney = FormKit::row(form, QStringLiteral("数据库中所剩金额"), number(dbBox, "CE_DBMoney", true, true));
    CE_DBCounter = FormKit::row(form, QStringLiteral("数据库中所剩次数"), number(dbBox, "CE_DBCounter", false, true));
    edtDBExpiredDate = FormKit::row(form, QStringLiteral("数据库中过期日期"), field(dbBox, "edtDBExpiredDate", true));
    // These hints compare card and database, so they stay hidden until btnCheckClick has read a
    // card.
    lblMoney = new QLabel(dbBox);
    lblMoney->setObjectName(QStringLiteral("lblMoney"));
    lblCounter = new QLabel(dbBox);
    lblCounter->setObjectName(QStringLiteral("lblCounter"));
    auto *hints = new QHBoxLayout;
    hints->addWidget(lblMoney);
    hints->addWidget(lblCounter);
    form->addRow(QStringLiteral("提示："), hints);
    lblMoney->hide();
    lblCounter->hide();
    layout->addWidget(dbBox);

    QGroupBox *nowBox = group(this, QStringLiteral("本次充值数据"), form);
    CE_NowSaveMoney = FormKit::row(form, QStringLiteral("本次充值金额"), number(nowBox, "CE_NowSaveMoney", true, false));
    CE_NowSaveCounter = FormKit::row(form, QStringLiteral("本次充值次数"), number(nowBox, "CE_NowSaveCounter", false, false));
    DE_ExpiredDate = OptionalDateEdit::empty(nowBox, "DE_ExpiredDate");
    form->addRow(QStringLiteral("卡过期日期"), DE_ExpiredDate);
    form->addRow(new QLabel(QStringLiteral("注：不填写过期日期则为无限期"), nowBox));
    layout->addWidget(nowBox);

    QGroupBox *afterBox = group(this, QStringLiteral("充值后的卡数据"), form);
    // The recharge day is set when the window is built, and the disabled field keeps the user from
    // changing it.
    DE_SaveDate = new QDateEdit(Clock::today(), afterBox);
    DE_SaveDate->setObjectName(QStringLiteral("DE_SaveDate"));
    DE_SaveDate->setEnabled(false);
    form->addRow(QStringLiteral("充值日期"), DE_SaveDate);
    CE_SaveMoney = FormKit::row(form, QStringLiteral("充值后卡金额"), number(afterBox, "CE_SaveMoney", true, true));
    CE_SaveCounter = FormKit::row(form, QStringLiteral("充值后卡次数"), number(afterBox, "CE_SaveCounter", false, true));
    layout->addWidget(afterBox);

    // Never shown: it keeps the serial of the checked card, which btnSavemoneyClick compares with
    // the card on the reader before writing.
    edtCardNo = field(this, "edtCardNo", true);
    edtCardNo->hide();

    btnCheck = FormKit::button(this, "btnCheck", QStringLiteral("检测会员卡"));
    btnSavemoney = FormKit::button(this, "btnSavemoney", QStringLiteral("开始充值(&S)"));
    btnPrint = FormKit::button(this, "btnPrint", QStringLiteral("打印充值单"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)"));
    // With autoDefault off, Enter on a focused button is passed up to keyPressEvent, which moves
    // the focus instead of starting a recharge.
    for (QPushButton *button : {btnCheck, btnSavemoney, btnPrint, btnClose})
        button->setAutoDefault(false);
    btnSavemoney->setEnabled(false);
    btnPrint->setEnabled(false);
    layout->addLayout(FormKit::buttonRow({btnCheck, btnSavemoney, btnPrint, btnClose}));

    connect(btnCheck, &QPushButton::clicked, this, &TFSaveMoney::btnCheckClick);
    connect(btnSavemoney, &QPushButton::clicked, this, &TFSaveMoney::btnSavemoneyClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFSaveMoney::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The total fields themselves are not connected, so showTotals does not trigger itself when it
    // fills them.
    for (QLineEdit *edit : {CE_RemainMoney, CE_NowSaveMoney, CE_RemainCounter, CE_NowSaveCounter})
        connect(edit, &QLineEdit::textChanged, this, &TFSaveMoney::showTotals);
    // The database side stays fixed after setCustomCard, so only the card fields can change the
    // comparison.
    connect(CE_RemainMoney, &QLineEdit::textChanged, this, &TFSaveMoney::showMatch);
    connect(CE_RemainCounter, &QLineEdit::textChanged, this, &TFSaveMoney::showMatch);
}

TFSaveMoney::~TFSaveMoney() = default;

// Has to run before the card check, which needs the customer id and the registered serial stored
// here.
void TFSaveMoney::setCustomCard(int customId, int remainCount, double balance, const QString &cardSerial,
                                const QString &expiryDate, const QString &customName, const QString &mobileNo,
                                const QString &customNo)
{
    m_customId = customId;
    m_registered = cardSerial;
    // The money and count from the opening stay unchanged as the base for the later save. Opened
    // at 100.00 with a new card total of 150.00, the change is 50.00; if another station has
    // meanwhile brought the row down to 80.00, it ends at 130.00.
    m_dbMoney = roundMoney(balance);
    m_dbCount = remainCount;
    CE_DBMoney->setText(CardBlocks::fieldText(CardBlocks::centsOf(balance)));
    CE_DBCounter->setText(QString::number(remainCount));
    edtDBExpiredDate->setText(expiryDate);
    edtCustomNo->setText(customNo);
    edtCustomName->setText(customName);
    edtMobileNo->setText(mobileNo);
    const QString refusal = m_hold.check();
    if (!refusal.isEmpty()) {
        Prompt::warn(this, refusal);
        // btnSavemoney is enabled at the end of btnCheckClick, so without a usable reader the
        // window only displays the stored data.
        btnCheck->setEnabled(false);
    }
}

void TFSaveMoney::btnCheckClick()
{
    CardReader *reader = m_hold.reader();
    QString error;
    reader->sendCardCommand(QStringLiteral("0115"), 2, error);
    Prompt::info(this, QStringLiteral("请放上卡"));
    QString serial;
    if (!reader->readCardSerial(serial, error)) {
        Prompt::warn(this, QStringLiteral("读卡错误：") + error);
        return;
    }
    // A failed query and a refusal are different outcomes, but both end the check before any card
    // data is shown.
    const Fetched<QString> refusal = CardRecharge::serialRefusal(Database::connection(), m_customId, m_registered, serial);
    if (refusal.isFailed() || !refusal.value().isEmpty()) {
        Prompt::warn(this, refusal.isFailed() ? refusal.error() : refusal.value());
        return;
    }
    // Kept before the data is read. If that read fails, btnSavemoney is still disabled, so the
    // serial alone does not open the way to a recharge.
    edtCardNo->setText(serial);
    QString dates, stamp, balance;
    if (!reader->readCard(dates, stamp, balance, error)) {
        Prompt::warn(this, error);
        return;
    }
    edtLastSaveDate->setText(CardBlocks::saveDayText(dates));
    edtLastExpiredDate->setText(CardBlocks::expiryText(dates));
    // A balance block that yields no value counts as 0 money and 0 uses, so the recharge then
    // starts from zero.
    const std::optional<CardBlocks::Balance> card = CardBlocks::readBalance(balance);
    CE_RemainMoney->setText(card ? CardBlocks::fieldText(card->cents) : QStringLiteral("0"));
    CE_RemainCounter->setText(card ? QString::number(card->count) : QStringLiteral("0"));
    lblMoney->show();
    lblCounter->show();
    // Called directly because textChanged is not emitted when the new text equals the old one; a
    // card whose figures match what the fields already hold would otherwise leave the hints
    // without text.
    showMatch();
    // One successful check per window: from here on, the figures shown belong to the serial in
    // edtCardNo.
    btnCheck->setEnabled(false);
    btnSavemoney->setEnabled(true);
    reader->cardBeep(9);
}

// Money and uses are added separately, and a sum that cannot be formed leaves its own field blank
// without touching the other. With 20.00 on the card and 30.00 typed, the total reads 50.00.
void TFSaveMoney::showTotals()
{
    const std::optional<qint64> cents = CardRecharge::totalCents(CE_RemainMoney->text(), CE_NowSaveMoney->text());
    const std::optional<qint64> count = CardRecharge::totalCount(CE_RemainCounter->text(), CE_NowSaveCounter->text());
    CE_SaveMoney->setText(cents ? CardBlocks::fieldText(*cents) : QString());
    CE_SaveCounter->setText(count ? QString::number(*count) : QString());
}

void TFSaveMoney::showMatch()
{
    const auto paint = [this](QLabel *label, const QString &text, bool match) {
        label->setText(text);
        QPalette colours = label->palette();
        // The normal colour comes from the dialog's palette, not the label's, which may still be
        // red from an earlier mismatch.
        colours.setColor(QPalette::WindowText, match ? palette().color(QPalette::WindowText) : QColor(Qt::red));
        label->setPalette(colours);
    };
    bool match = false;
    const QString money = CardRecharge::moneyMatchText(m_dbMoney, CE_RemainMoney->text(), &match);
    paint(lblMoney, money, match);
    const QString count = CardRecharge::countMatchText(m_dbCount, CE_RemainCounter->text(), &match);
    paint(lblCounter, count, match);
}

// Works in a fixed order: plan, question, card identity, card write, database. Until writeCard is
// called, each return leaves both card and database unchanged. The card goes first, so the
// database is not credited for a write that failed.
void TFSaveMoney::btnSavemoneyClick()
{
    CardRecharge::Form form;
    form.cardMoney = CE_RemainMoney->text();
    form.cardCount = CE_RemainCounter->text();
    form.nowMoney = CE_NowSaveMoney->text();
    form.nowCount = CE_NowSaveCounter->text();
    form.saveDay = DE_SaveDate->date();
    // An empty field becomes an invalid QDate, which stands for no expiry and reaches the database
    // call as an empty string.
    form.expiry = DE_ExpiredDate->isEmpty() ? QDate() : DE_ExpiredDate->value();
    if (!form.saveDay.isValid()) {
        Prompt::warn(this, QStringLiteral("请填写充值日期。"), QStringLiteral("提示"));
        DE_SaveDate->setFocus();
        return;
    }
    QString refusal;
    // Planned from the figures on screen; the card's balance is not read again, which is why the
    // serial has to be verified below.
    const std::optional<CardRecharge::Plan> plan = CardRecharge::plan(form, Clock::now(), &refusal);
    if (!plan) {
        Prompt::warn(this, refusal, QStringLiteral("提示"));
        return;
    }
    if (Prompt::ask(this, plan->question, QStringLiteral("提示")) != Prompt::Yes)
        return;
    CardReader *reader = m_hold.reader();
    QString serial, error;
    // Read again after the question, because the card may have been exchanged since the check.
    // Writing this plan to another card would replace its balance with figures from the first one.
    if (!reader->readCardSerial(serial, error)) {
        Prompt::warn(this, QStringLiteral("读卡错误：") + error);
        return;
    }
    if (serial != edtCardNo->text()) {
        Prompt::warn(this, QStringLiteral("不是同一张卡！"));
        return;
    }
    const bool written = reader->writeCard(plan->dates, plan->balance, plan->stamp, true, error);
    // Disabled whether or not the write succeeded, and before the return, so the same amount
    // cannot be added twice. As btnCheck is disabled too, another attempt needs a new window.
    btnSavemoney->setEnabled(false);
    if (!written) {
        Prompt::warn(this, error);
        return;
    }
    // The database takes the card's new total as a change from what it held when this window
    // opened, so a change another station made since then is kept.
    const bool saved = reader->saveCardBalance(m_customId, m_dbCount, plan->total.count, CardBlocks::centsOf(m_dbMoney),
                                               plan->total.cents,
                                               form.expiry.isValid() ? form.expiry.toString(Qt::ISODate) : QString(),
                                               serial, plan->logFlag);
    // Set as soon as the card is written, even if saving to the database failed, because the card
    // already carries the new total. The slip becomes available for the same reason.
    m_result = 1;
    reader->cardBeep(9);
    btnPrint->setEnabled(true);
    if (saved)
        Prompt::info(this, CardRecharge::writtenText(true));
    else
        Prompt::warn(this, CardRecharge::writtenText(false));
}

void TFSaveMoney::btnPrintClick()
{
    const QString path = AppPaths::file(QStringLiteral("cardreport/充值小票.html"));
    if (!QFile::exists(path)) {
        Prompt::warn(this, QStringLiteral("不存在报表文件，请到官方网站下载完整版软件安装到原目录。"));
        return;
    }
    // Shared by two failures, loading the template and printing, so both show the same hint
    // followed by their own error.
    const auto printerProblem = [this](const QString &error) {
        Prompt::warn(this, QStringLiteral("您可能没有正确安装打印机！") + QStringLiteral("\r\n") + error,
                     QStringLiteral("提示"));
    };
    QString error;
    const std::optional<ReportTemplate> report = ReportTemplate::load(path, &error);
    if (!report) {
        printerProblem(error);
        return;
    }
    const Fetched<CompanyData> company = CompanyStore::load(Database::connection());
    // Company data that cannot be loaded does not stop the slip; default values take its place.
    const CompanyBillTexts texts = CompanyStore::billTexts(company.valueOr(CompanyData()));
    ReportTemplate::Data data;
    // The template's names do not follow the widget names: SaveMoney is the amount added now,
    // while NowMoney is the total from CE_SaveMoney. For 20.00 on the card and 30.00 added,
    // RemainMoney is 20.00, SaveMoney 30.00 and NowMoney 50.00. The counters are mapped the same
    // way.
    data.variables = {
        {QStringLiteral("CompanyName"), texts.name},
        {QStringLiteral("CompanyAddress"), texts.address},
        {QStringLiteral("CompanyTel"), texts.telephone + texts.fax},
        {QStringLiteral("SaveTime"), MainWindowTexts::shortDate(DE_SaveDate->date())},
        {QStringLiteral("ExpiredTime"), DE_ExpiredDate->isEmpty() ? QString() : MainWindowTexts::shortDate(DE_ExpiredDate->value())},
        {QStringLiteral("CustomNo"), edtCustomNo->text()},
        {QStringLiteral("CustomName"), edtCustomName->text()},
        {QStringLiteral("CustomMobile"), edtMobileNo->text()},
        {QStringLiteral("RemainMoney"), CE_RemainMoney->text()},
        {QStringLiteral("SaveMoney"), CE_NowSaveMoney->text()},
        {QStringLiteral("NowMoney"), CE_SaveMoney->text()},
        {QStringLiteral("RemainCounter"), CE_RemainCounter->text()},
        {QStringLiteral("SaveCounter"), CE_NowSaveCounter->text()},
        {QStringLiteral("NowCounter"), CE_SaveCounter->text()},
    };
    if (!ReportPrinter::print(this, *report, data, ReportPrinter::Mode::Preview, windowTitle(), &error))
        printerProblem(error);
}

// The result passed in is ignored. The close button rejects the dialog, yet after a written card
// the caller must still get 1, so m_result is returned instead.
void TFSaveMoney::done(int)
{
    m_hold.release();
    QDialog::done(m_result);
}

void TFSaveMoney::keyPressEvent(QKeyEvent *event)
{
    // Enter moves on to the next field, as the shop's cashiers type figure after figure.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = focusWidget();
    // Multi-line editors keep Enter for line breaks. Everywhere else, also when nothing has the
    // focus, the key is used up here and does not reach QDialog, which could press a default
    // button.
    if (enter && !qobject_cast<QPlainTextEdit *>(focus) && !qobject_cast<QTextEdit *>(focus)) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
