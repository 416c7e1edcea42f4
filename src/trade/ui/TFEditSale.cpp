/*
 * Edits one sale record of a customer. The caller either opens a stored record with EditState or
 * sets a customer and calls BB_appendClick; both fill m_record, set m_editing and show the record.
 * BB_saveClick reads the form back over a copy of m_record and, when the write succeeds, makes
 * that copy the new m_record, so the dialog stays open for further saves. The product descriptions
 * offered come from a file and grow with what is typed.
 */
#include "TFEditSale.h"

#include "BookWindowKit.h"
#include "ServiceSaleRecords.h"
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/FormKit.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int remarkLimit = 16000;

QString productListPath()
{
    return AppPaths::file(ServiceSales::productListFile());
}

} // namespace

TFEditSale::TFEditSale(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditSale"));
    setWindowTitle(QStringLiteral("编辑客户销售记录"));

    auto *form = new QFormLayout;
    lblCustom = FormKit::button(this, "lblCustom", QStringLiteral("客户姓名"));
    lblCustom->setFlat(true);
    lblCustom->setAutoDefault(false);
    DBLCB_custom = FormKit::comboBox(this, "DBLCB_custom");
    form->addRow(lblCustom, DBLCB_custom);
    DBDE_saleDate = FormKit::row(form, QStringLiteral("销售日期"), new OptionalDateEdit(this));
    DBDE_saleDate->setObjectName(QStringLiteral("DBDE_saleDate"));
    DBE_salePrice = FormKit::row(form, QStringLiteral("销售价格"), FormKit::edit(this, "DBE_salePrice"));
    DBE_saleAmount = FormKit::row(form, QStringLiteral("销售数量"), FormKit::edit(this, "DBE_saleAmount"));
    DBE_saleMoney = FormKit::row(form, QStringLiteral("销售金额"), FormKit::edit(this, "DBE_saleMoney"));
    DBE_infactMoney = FormKit::row(form, QStringLiteral("实际销售金额"), FormKit::edit(this, "DBE_infactMoney"));
    DBE_discount = FormKit::row(form, QStringLiteral("返点"), FormKit::edit(this, "DBE_discount"));
    cbbProduct = FormKit::row(form, QStringLiteral("产品描述"), FormKit::comboBox(this, "cbbProduct"));
    // Has to come before lineEdit() below, which is null for a combo box that is not editable.
    cbbProduct->setEditable(true);
    cbbProduct->setInsertPolicy(QComboBox::NoInsert);
    DBE_productNote = FormKit::row(form, QStringLiteral("产品说明"), FormKit::edit(this, "DBE_productNote"));
    for (QLineEdit *edit : {DBE_productNote, cbbProduct->lineEdit()})
        edit->setMaxLength(255);
    DBM_remark = FormKit::row(form, QStringLiteral("备注"), new QPlainTextEdit(this));
    DBM_remark->setObjectName(QStringLiteral("DBM_remark"));
    // setPlainText raises textChanged again, but the second pass ends it: 16005 units are cut to
    // 16000, and 16000 is not above the limit.
    connect(DBM_remark, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = DBM_remark->toPlainText();
        if (text.size() > remarkLimit)
            DBM_remark->setPlainText(text.left(remarkLimit));
    });

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_save = FormKit::button(this, "BB_save", QStringLiteral("保存(&S)"));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_append, BB_save, BB_close})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_save, BB_close}));
    // The memo keeps Enter for its line breaks.
    BookWindowKit::enterMovesOn({DBLCB_custom, DBDE_saleDate, DBE_salePrice, DBE_saleAmount, DBE_saleMoney,
                                 DBE_infactMoney, DBE_discount, cbbProduct, DBE_productNote});

    connect(lblCustom, &QPushButton::clicked, this, [this] { ServiceSaleRecords::viewCustomer(this, m_customId); });
    connect(BB_append, &QPushButton::clicked, this, &TFEditSale::BB_appendClick);
    connect(BB_save, &QPushButton::clicked, this, &TFEditSale::BB_saveClick);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);

    loadCustomers();
    m_products = ServiceSales::loadProducts(productListPath());
    cbbProduct->addItems(m_products);
    // Filling an empty combo box selects its first entry, so the text is cleared to leave a new
    // form without a product.
    cbbProduct->setEditText(QString());
}

// Runs detachChildren while the members still exist; QWidget itself would delete the child widgets
// only after they are gone.
TFEditSale::~TFEditSale()
{
    FormKit::detachChildren(this);
}

void TFEditSale::loadCustomers()
{
    const auto names = ServiceSales::customerNames(Database::connection());
    if (names.isFailed())
        Prompt::error(this, names.error());
    for (const auto &[id, name] : names.value())
        DBLCB_custom->addItem(name, id);
    // The first item added became current; -1 leaves no customer chosen.
    DBLCB_custom->setCurrentIndex(-1);
}

bool TFEditSale::EditState(int customSaleId)
{
    const auto loaded = ServiceSales::load(Database::connection(), customSaleId);
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    if (!loaded)
        return false;
    m_record = loaded.value();
    m_customId = m_record.customId;
    // m_newRecord is left alone: unless 新增 ran before, it is false and saves carry no stamp.
    m_editing = true;
    BB_append->hide();
    showRecord();
    return true;
}

void TFEditSale::BB_appendClick()
{
    m_record = ServiceSales::Record{};
    m_record.customId = m_customId;
    m_record.saleDate = Clock::today();
    // Stays true after the save, so each later save of this record stamps again.
    m_newRecord = true;
    m_editing = true;
    showRecord();
    DBDE_saleDate->setFocus();
}

void TFEditSale::showRecord()
{
    // An id that is not in the list gives -1 and an empty choice; readForm then keeps the record's
    // own customer.
    DBLCB_custom->setCurrentIndex(DBLCB_custom->findData(m_record.customId));
    DBDE_saleDate->setValue(m_record.saleDate);
    DBE_salePrice->setText(m_record.salePrice);
    DBE_saleAmount->setText(m_record.saleAmount);
    DBE_saleMoney->setText(m_record.saleMoney);
    DBE_infactMoney->setText(m_record.infactMoney);
    DBE_discount->setText(m_record.discount);
    cbbProduct->setEditText(m_record.product);
    DBE_productNote->setText(m_record.productNote);
    DBM_remark->setPlainText(m_record.remark);
}

ServiceSales::Record TFEditSale::readForm() const
{
    // Starts from m_record so that what the form does not show is carried along unchanged.
    ServiceSales::Record record = m_record;
    const QVariant customer = DBLCB_custom->currentData();
    // No choice gives an invalid QVariant. Record customer 7, missing from the list, thus stays 7
    // instead of turning into 0.
    record.customId = customer.isValid() ? customer.toInt() : m_record.customId;
    record.saleDate = DBDE_saleDate->value();
    record.salePrice = DBE_salePrice->text();
    record.saleAmount = DBE_saleAmount->text();
    record.saleMoney = DBE_saleMoney->text();
    record.infactMoney = DBE_infactMoney->text();
    record.discount = DBE_discount->text();
    record.product = cbbProduct->currentText();
    record.productNote = DBE_productNote->text();
    record.remark = DBM_remark->toPlainText();
    return record;
}

void TFEditSale::BB_saveClick()
{
    if (!m_editing)
        return;
    ServiceSales::Record record = readForm();
    // The stamp is the customer held before this save, even when another has been picked in the
    // list; m_customId follows the record only after the write.
    const std::optional<int> stamp = m_newRecord ? std::optional<int>(m_customId) : std::nullopt;
    if (ServiceSales::save(Database::connection(), record, stamp, Clock::today(), DM_ADOConn().isDiscountNumeric(),
                           &m_record)) {
        m_record = record;
        m_resultCode = Saved;
        m_customId = record.customId;
        Prompt::info(this, QStringLiteral("保存完成！"));
    } else {
        Prompt::error(this, ServiceSales::saveFailedText());
    }
    // Taken first because clear() also empties the edit text. This part runs whether or not the
    // record was saved.
    const QString typed = cbbProduct->currentText();
    if (ServiceSales::addProduct(productListPath(), typed, m_products)) {
        cbbProduct->clear();
        cbbProduct->addItems(m_products);
        cbbProduct->setEditText(typed);
    }
}

// Drops the argument, so Escape, 关闭 and the window's close button all return 1 once a save has
// succeeded.
void TFEditSale::done(int)
{
    QDialog::done(m_resultCode);
}
