/*
 * Lets the user edit the retail and wholesale defaults, the Ctrl+F9 customer and the SMS template,
 * and writes them back on OK. The constructor loads one RetailConfig and fills the controls from
 * it, with two helpers building the text and report lists that both groups use. From then on the
 * controls hold the edits, except for the customer, whose id lives in m_customId while the
 * read-only box shows the name. BB_OKClick gathers all this into a freshly loaded config, saves it
 * and closes with 1.
 */
#include "TFRetailSetup.h"

#include "common/AppPaths.h"
#include "common/PickList.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/ui/TFSearchPerson.h"
#include "trade/BillStyles.h"
#include "trade/RetailConfig.h"
#include "trade/SaleDraft.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Offers the entries of the pick file but also accepts other text. The configured text goes in
// after the items, because filling an empty combo box selects its first entry, which would
// otherwise show instead. The 50-character limit also cuts text already present: a stored value of
// 60 characters shows as its first 50, and OK saves those.
QComboBox *editableList(QWidget *parent, QAnyStringView name, const QString &file, const QString &text)
{
    QComboBox *combo = FormKit::comboBox(parent, name);
    combo->setEditable(true);
    combo->addItems(PickList::load(PickList::resolve(AppPaths::file(file))));
    combo->setEditText(text);
    combo->lineEdit()->setMaxLength(50);
    return combo;
}

// Selects a style by its position in the list, which is also what OK stores. A position outside
// the list leaves the box blank (-1) instead of on the first style: with three styles, 2 selects
// the last and 3 selects nothing. That -1 is saved unless the user picks a style.
QComboBox *styleList(QWidget *parent, QAnyStringView name, const QStringList &styles, int selected)
{
    QComboBox *combo = FormKit::comboBox(parent, name);
    combo->addItems(styles);
    combo->setCurrentIndex(selected >= 0 && selected < styles.size() ? selected : -1);
    return combo;
}

} // namespace

TFRetailSetup::TFRetailSetup(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("零售和批发默认设置"));
    const RetailConfig config = RetailConfig::load();
    // Both report boxes get these names in the same order, so an index means the same style in
    // each.
    const QStringList styles = BillStyles::load().settingsNames();

    auto *retail = new QGroupBox(QStringLiteral("零售"), this);
    auto *retailForm = new QFormLayout(retail);
    cbbRetailSend = FormKit::row(retailForm, QStringLiteral("默认送货方式"),
                                 editableList(retail, "cbbRetailSend", QStringLiteral("saleSend.ini"), config.retail.send));
    cbbRetailPay = FormKit::row(retailForm, QStringLiteral("默认付款方式"),
                                editableList(retail, "cbbRetailPay", QStringLiteral("salePay.ini"), config.retail.pay));
    cbbRetailStyle = FormKit::row(retailForm, QStringLiteral("默认零售报表"),
                                  styleList(retail, "cbbRetailStyle", styles, config.retail.defaultStyle));
    auto *whole = new QGroupBox(QStringLiteral("批发"), this);
    auto *wholeForm = new QFormLayout(whole);
    cbbWholeSend = FormKit::row(wholeForm, QStringLiteral("默认送货方式"),
                                editableList(whole, "cbbWholeSend", QStringLiteral("saleSend.ini"), config.whole.send));
    cbbWholePay = FormKit::row(wholeForm, QStringLiteral("默认付款方式"),
                               editableList(whole, "cbbWholePay", QStringLiteral("salePay.ini"), config.whole.pay));
    cbbWholeStyle = FormKit::row(wholeForm, QStringLiteral("默认批发报表"),
                                 styleList(whole, "cbbWholeStyle", styles, config.whole.defaultStyle));

    auto *other = new QFormLayout;
    cbbAmountDec = FormKit::comboBox(this, "cbbAmountDec");
    cbbAmountDec->addItems({QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3")});
    // Looked up by text, not by position: 2 is found at index 1 and 3 at index 2. For a value not
    // offered, such as 1, findText gives -1 and qMax makes it index 0, so the box shows 0 and OK
    // saves 0.
    cbbAmountDec->setCurrentIndex(qMax(0, cbbAmountDec->findText(QString::number(config.amountDec))));
    other->addRow(QStringLiteral("销售数量的小数位数"), cbbAmountDec);
    chkProfit = FormKit::checkBox(this, "chkProfit", QStringLiteral("销售的商品成本单价为0不警告"));
    chkProfit->setChecked(config.profitChk);
    other->addRow(chkProfit);
    edtCustomName = FormKit::edit(this, "edtCustomName");
    // Read-only because typing a name here would not change m_customId, which is what gets saved.
    edtCustomName->setReadOnly(true);
    auto *btnSetCustom = FormKit::button(this, "btnSetCustom", QStringLiteral("设置"));
    auto *customRow = new QHBoxLayout;
    customRow->addWidget(edtCustomName, 1);
    customRow->addWidget(btnSetCustom);
    other->addRow(QStringLiteral("按CTRL+F9销售登记默认的客户"), customRow);

    auto *sms = new QGroupBox(QStringLiteral("短信模板"), this);
    auto *smsLayout = new QVBoxLayout(sms);
    chkUseSms = FormKit::checkBox(sms, "chkUseSms", QStringLiteral("使用短信模板"));
    chkUseSms->setChecked(config.isUseSms);
    cbbNameType = FormKit::comboBox(sms, "cbbNameType");
    cbbNameType->addItems(RetailConfig::salutationTypes());
    // An out-of-range type falls back to the first entry, unlike the report styles, which go
    // blank.
    cbbNameType->setCurrentIndex(config.nameType >= 0 && config.nameType < cbbNameType->count() ? config.nameType : 0);
    mmTemplate = new QPlainTextEdit(RetailConfig::smsTemplate(), sms);
    mmTemplate->setObjectName(QStringLiteral("mmTemplate"));
    auto *btnRestore = FormKit::button(sms, "btnRestore", QStringLiteral("恢复原始模板"));
    auto *smsTop = new QHBoxLayout;
    smsTop->addWidget(chkUseSms);
    smsTop->addWidget(new QLabel(QStringLiteral("称呼类型"), sms));
    smsTop->addWidget(cbbNameType);
    smsTop->addStretch();
    smsTop->addWidget(btnRestore);
    smsLayout->addLayout(smsTop);
    smsLayout->addWidget(mmTemplate);
    smsLayout->addWidget(new QLabel(QStringLiteral("[称呼]：客户的称呼；[金额]：本次消费金额；[积分]：本次积分；"
                                                   "[目前积分]：客户的总积分；[产品明细]：销售的商品和数量"),
                                    sms));

    auto *ok = FormKit::button(this, "BB_OK", QStringLiteral("确定(&O)"));
    auto *cancel = FormKit::button(this, "BB_cancel", QStringLiteral("取消(&C)"));
    auto *groups = new QHBoxLayout;
    groups->addWidget(retail);
    groups->addWidget(whole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(other);
    layout->addWidget(sms);
    layout->addLayout(FormKit::buttonRow({ok, cancel}));

    connect(ok, &QPushButton::clicked, this, &TFRetailSetup::BB_OKClick);
    // Escape goes through QDialog::reject and gives 0 instead of 2, so a caller should test for 1.
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    // Changes the text box only; the stored template stays as it is until OK.
    connect(btnRestore, &QPushButton::clicked, this, [this] { mmTemplate->setPlainText(RetailConfig::originalSmsTemplate()); });
    connect(btnSetCustom, &QPushButton::clicked, this, &TFRetailSetup::btnSetCustomClick);
    // Comes last because it writes to edtCustomName and may open an error prompt over this dialog.
    setDefaultCustom(config.defaultCustom);
}

// Takes an id from the config or the picker and keeps it only if the customer is found. Blank
// input clears id and name together. After a failed load or an unknown id the previous customer
// stays, so id and name remain a pair; only the failure is reported. " 12 " is trimmed and loaded
// as 12, while "12a" counts as not found without a query.
void TFRetailSetup::setDefaultCustom(const QString &customId)
{
    const QString id = customId.trimmed();
    if (id.isEmpty()) {
        m_customId.clear();
        edtCustomName->clear();
        return;
    }
    bool number = false;
    const int value = id.toInt(&number);
    const auto customer = number ? SaleCustomer::load(Database::connection(), value) : Fetched<SaleCustomer>::notFound();
    if (customer.isFailed()) {
        Prompt::error(this, customer.error());
        return;
    }
    if (customer.isFound()) {
        m_customId = id;
        edtCustomName->setText(customer.value().name);
    }
}

// The result of exec is not used: a picked customer arrives through takePickedCustomer. The
// present customer, if there is one, is preselected.
void TFRetailSetup::btnSetCustomClick()
{
    TFSearchPerson picker(this);
    if (!m_customId.isEmpty())
        picker.selectCustomer(m_customId);
    picker.exec();
}

void TFRetailSetup::BB_OKClick()
{
    // Loaded again so that any setting without a control here keeps the value it has in the file
    // now.
    RetailConfig config = RetailConfig::load();
    // The braces fill the fields by position: send, pay, style. Send and pay are both text, so
    // swapping them would still compile.
    config.retail = {cbbRetailSend->currentText(), cbbRetailPay->currentText(), cbbRetailStyle->currentIndex()};
    config.whole = {cbbWholeSend->currentText(), cbbWholePay->currentText(), cbbWholeStyle->currentIndex()};
    config.amountDec = cbbAmountDec->currentText().toInt();
    config.profitChk = chkProfit->isChecked();
    config.defaultCustom = m_customId;
    config.isUseSms = chkUseSms->isChecked();
    config.nameType = cbbNameType->currentIndex();
    QString error;
    // A failed save leaves the dialog open with the edits intact, and the template is not written.
    if (!config.save(RetailConfig::filePath(), &error)) {
        Prompt::error(this, error);
        return;
    }
    Prompt::info(this, QStringLiteral("保存完成。"), QStringLiteral("提示"));
    RetailConfig::saveSmsTemplate(mmTemplate->toPlainText());
    done(1);
}
