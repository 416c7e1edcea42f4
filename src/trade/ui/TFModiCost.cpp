/*
 * Sets a new unit cost for one goods in the sales of a date range. The caller names the goods with
 * setGoodsId before running the dialog. btnModiClick checks the cost, asks for consent, collects
 * the numbers of the sales concerned and then applies the cost sale by sale. The early exits leave
 * the dialog open for another try; after the run it closes with 1.
 */
#include "TFModiCost.h"

#include "common/Decimal.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "trade/GoodsRepository.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFModiCost::TFModiCost(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("修改成本单价"));
    edtCost = FormKit::edit(this, "edtCost");
    edtCost->setPlaceholderText(QStringLiteral("0.000"));
    // Holds typing to numbers from 0 with at most three decimals. Standard notation keeps out
    // exponents such as 1e5, and the C locale makes the point the decimal sign whatever the system
    // uses.
    auto *validator = new QDoubleValidator(0, 1e12, 3, edtCost);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    edtCost->setValidator(validator);
    dtpBegin = new OptionalDateEdit(this);
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpEnd = new OptionalDateEdit(this);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("成本单价"), edtCost);
    form->addRow(QStringLiteral("销售日期自"), dtpBegin);
    form->addRow(QStringLiteral("至"), dtpEnd);
    auto *modi = FormKit::button(this, "btnModi", QStringLiteral("开始修改"));
    auto *close = FormKit::button(this, "btnClose", QStringLiteral("关闭(&X)"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({modi, close}));
    connect(modi, &QPushButton::clicked, this, &TFModiCost::btnModiClick);
    // The button returns 2, while Esc and the window's close box return QDialog::Rejected, which
    // is 0; callers should test for 1.
    connect(close, &QPushButton::clicked, this, [this] { done(2); });
}

// Text that is no number gives goods id 0.
void TFModiCost::setGoodsId(const QString &goodsLibId)
{
    m_goodsLibId = goodsLibId.trimmed().toInt();
}

void TFModiCost::btnModiClick()
{
    // The validator lets an empty box stand, so the text is still parsed here.
    const auto cost = Decimal::parse(edtCost->text());
    if (!cost) {
        Prompt::warn(this, QStringLiteral("请填写成本单价！"));
        edtCost->setFocus();
        return;
    }
    if (Prompt::ask(this, QStringLiteral("确定要将该时间段的该商品的成本单价修改为新值吗？"), QStringLiteral("提示"))
        != Prompt::Yes)
        return;
    QSqlDatabase db = Database::connection();
    // The numbers are collected before the first update, so the loop runs over a fixed list. A
    // failed query is told apart from a range without sales.
    const auto sales = GoodsRepository::salesOfGoods(db, m_goodsLibId, dtpBegin->value(), dtpEnd->value());
    if (sales.isFailed()) {
        Prompt::error(this, sales.error());
        return;
    }
    if (sales.value().isEmpty()) {
        Prompt::info(this, QStringLiteral("没有记录！"));
        return;
    }
    // Each sale in a transaction of its own: a failed one is told and the others go on.
    for (const QString &saleNo : sales.value()) {
        // The cost is brought to three decimals, as many as the box accepts.
        const SaleCostUpdate update =
            GoodsRepository::applyCostToSale(db, saleNo, m_goodsLibId, cost->rounded(3), GoodsRepository::CostScope::AllLines);
        if (!update.ok)
            Prompt::error(this, update.message);
    }
    Prompt::info(this, QStringLiteral("操作完成，更新的销售单数：") + QString::number(sales.value().size()));
    done(1);
}
