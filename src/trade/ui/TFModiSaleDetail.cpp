/*
 * Edits one line of a saved sale, new or already stored. The caller sets the price mode, starts
 * with addLine or editLine and runs the dialog. Amount, price and discount determine the money,
 * while a typed money works back to the discount; flags keep the two directions apart. Stored
 * figures that cannot be read are shown raw, with the reason kept in m_storedRefused or
 * m_priceRefused until replaced. BB_saveClick passes the boxes through a chain of checks, writes
 * through SavedSaleLines and locks the window after its one attempt.
 */
#include "TFModiSaleDetail.h"

#include "BookWindowKit.h"
#include "GoodsNumberBox.h"
#include "common/Clock.h"
#include "common/Money.h"
#include "trade/SaleDraft.h"
#include "trade/SaleNumbers.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "trade/GoodsRepository.h"
#include "trade/GoodsRules.h"
#include "trade/RetailConfig.h"
#include "trade/SaleSaver.h"
#include "trade/SavedSaleLines.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString crlf2 = QStringLiteral("\n\r\n\r");

using SaleNumbers::stored;

// A stored number as the box shows it; empty for none.
QString numberText(const QVariant &value, int places = 2)
{
    // Without this a missing value would go through stored and show as a figure.
    if (value.isNull())
        return {};
    return stored(value, SaleNumbers::pricePlaces).toText(places);
}

} // namespace

TFModiSaleDetail::TFModiSaleDetail(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFModiSaleDetail"));
    setWindowTitle(QStringLiteral("修改销售明细"));
    buildWindow();
    // Comes after buildWindow because it writes to the label created there.
    setPriceMode(0);
}

void TFModiSaleDetail::buildWindow()
{
    // Called with the id of the goods chosen; false says that they could not be loaded and the
    // boxes kept their texts.
    m_goodsBox = new GoodsNumberBox(this, [this](int goodsLibId) { return fillFromGoods(goodsLibId); });
    btnGoodsNo = m_goodsBox->numberEdit();
    btnPickGoods = m_goodsBox->pickButton();
    edtGoodsName = FormKit::edit(this, "edtGoodsName");
    edtUnit = FormKit::edit(this, "edtUnit");
    edtSize = FormKit::edit(this, "edtSize");
    for (QLineEdit *shown : {edtGoodsName, edtUnit, edtSize}) {
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::NoFocus);
    }
    DBNE_Amount = FormKit::edit(this, "DBNE_Amount");
    DBNE_price = FormKit::edit(this, "DBNE_price");
    edtDiscount = FormKit::edit(this, "edtDiscount");
    DBE_Money = FormKit::edit(this, "DBE_Money");
    DBE_Point = FormKit::edit(this, "DBE_Point");
    DBE_Remark = FormKit::edit(this, "DBE_Remark");
    lblWholeRetail = new QLabel(this);
    lblWholeRetail->setObjectName(QStringLiteral("lblWholeRetail"));
    lblWholeRetail->setStyleSheet(QStringLiteral("color: blue"));
    BB_save = FormKit::button(this, "BB_save", QStringLiteral("保存(&S)"));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&C)"));
    BB_save->setAutoDefault(false);
    BB_close->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("货号"), m_goodsBox->makeRow());
    form->addRow(QStringLiteral("产品名称"), edtGoodsName);
    form->addRow(QStringLiteral("单位"), edtUnit);
    form->addRow(QStringLiteral("规格型号"), edtSize);
    form->addRow(QStringLiteral("销售数量"), DBNE_Amount);
    form->addRow(QStringLiteral("销售价"), DBNE_price);
    form->addRow(QStringLiteral("折扣"), edtDiscount);
    form->addRow(QStringLiteral("销售金额"), DBE_Money);
    form->addRow(QStringLiteral("积分"), DBE_Point);
    form->addRow(QStringLiteral("备注"), DBE_Remark);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblWholeRetail);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({BB_save, BB_close}));

    // The price is missing here because its refusal is kept apart in m_priceRefused, which
    // priceChanged clears.
    for (QLineEdit *figure : {DBNE_Amount, edtDiscount, DBE_Money, DBE_Point})
        connect(figure, &QLineEdit::textEdited, this, [this, figure] { clearRefused(figure); });
    // textEdited is sent for typing and not for setText, so these handlers can write into each
    // other's boxes without setting off a chain of recomputing.
    connect(DBNE_Amount, &QLineEdit::textEdited, this, &TFModiSaleDetail::amountChanged);
    connect(DBNE_price, &QLineEdit::textEdited, this, &TFModiSaleDetail::priceChanged);
    connect(edtDiscount, &QLineEdit::textEdited, this, &TFModiSaleDetail::discountChanged);
    connect(DBE_Money, &QLineEdit::textEdited, this, &TFModiSaleDetail::moneyChanged);
    connect(BB_save, &QPushButton::clicked, this, &TFModiSaleDetail::BB_saveClick);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);
    BookWindowKit::enterMovesOn({btnGoodsNo, DBNE_Amount, DBNE_price, edtDiscount, DBE_Money, DBE_Point, DBE_Remark});
}

void TFModiSaleDetail::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

// Any mode but 1 becomes 0, retail. The mode decides which goods price fillFromGoods reads, and a
// price already in the box is not fetched again, so it has to be set before goods are picked.
void TFModiSaleDetail::setPriceMode(int mode)
{
    m_priceMode = mode == 1 ? 1 : 0;
    lblWholeRetail->setText(m_priceMode == 1 ? QStringLiteral("【批发】") : QStringLiteral("【零售】"));
}

// Prepares a new line for the sale and has to come before the dialog is run. The line id stays 0,
// as nothing is stored yet.
void TFModiSaleDetail::addLine(const QString &saleNo)
{
    m_adding = true;
    m_saleNo = saleNo;
    m_lineId = 0;
    m_goodsBox->setAdding(true);
}

// Loads a stored line into the boxes. On failure the error is shown and the boxes stay unfilled,
// though the dialog is already switched to changing, so the caller should not run it after false.
bool TFModiSaleDetail::editLine(const QString &saleSlaveId)
{
    m_adding = false;
    m_lineId = saleSlaveId.toInt();
    const auto line = SavedSaleLines::loadLine(Database::connection(), m_lineId);
    if (!line) {
        Prompt::error(this, line.isFailed() ? line.error() : QStringLiteral("该商品不存在！"));
        return false;
    }
    const QSqlRecord &r = line.value();
    using Box = SavedSaleLines::Box;
    // While this is set, the change handlers return without recomputing, so the stored money,
    // discount and points are shown as they are.
    m_filling = true;
    // Refusals of a former fill must go before showStored enters those of this line.
    m_storedRefused.clear();
    m_saleNo = r.value(QStringLiteral("SaleNo")).toString();
    m_goodsId = r.value(QStringLiteral("GoodsLibId")).toInt();
    m_goodsBox->setHasGoods(true);
    btnGoodsNo->setText(r.value(QStringLiteral("GoodsNo")).toString());
    edtGoodsName->setText(r.value(QStringLiteral("GoodsName")).toString());
    edtUnit->setText(r.value(QStringLiteral("GoodsUnit")).toString());
    edtSize->setText(r.value(QStringLiteral("StrDef1")).toString());
    // Has to follow the name and size boxes: a refusal of the goods' points is worded with the
    // texts they hold.
    takeGoodsPoint(r.value(QStringLiteral("GoodsPoint")));
    takeCost(r.value(QStringLiteral("srefDef1"))); // the line's own, in the profit the change moves
    // Must precede the price text below, which takes its number of decimals from m_priceFormat.
    setPriceDecimals(r.value(QStringLiteral("IntDef1")));
    const QVariant amount = r.value(QStringLiteral("SaleSlaveAmount"));
    showStored(DBNE_Amount, amount, SavedSaleLines::label(Box::Amount), stored(amount).shortestText());
    // A price stored finer than its format shows all of it, so changing only the amount keeps it.
    const QVariant price = r.value(QStringLiteral("SaleSlavePrice"));
    // The price's refusal has a field of its own because it also travels with the line into the
    // save.
    m_priceRefused = GoodsRules::readStored(price).refused;
    DBNE_price->setText(m_priceRefused.isEmpty() ? SaleNumbers::storedPriceText(price, SaleDraft::decimalsOf(m_priceFormat))
                                                 : price.toString());
    const QVariant discount = r.value(QStringLiteral("SaleSlaveDisCount"));
    // A discount of zero is shown as an empty box, the same as none. The save then leaves the
    // line's discount unset instead of writing a typed 0.
    showStored(edtDiscount, discount, SavedSaleLines::label(Box::Discount),
               discount.isNull() || stored(discount).isZero() ? QString() : stored(discount).shortestText());
    const QVariant money = r.value(QStringLiteral("SaleSlaveMoney"));
    showStored(DBE_Money, money, SavedSaleLines::label(Box::Money), numberText(money));
    const QVariant points = r.value(QStringLiteral("SaleSlavePoint"));
    showStored(DBE_Point, points, SavedSaleLines::label(Box::Points), stored(points).shortestText());
    DBE_Remark->setText(r.value(QStringLiteral("SaleSlaveRemark")).toString());
    m_filling = false;
    // The goods of a saved line stay.
    m_goodsBox->setAdding(false);
    return true;
}

// A goods without a number of decimals keeps the format already in force.
void TFModiSaleDetail::setPriceDecimals(const QVariant &decimals)
{
    if (decimals.isNull())
        return;
    m_priceFormat = SavedSaleLines::priceFormatFor(decimals);
}

// Keeps both the value and the reason it could not be read, since the save receives both. The
// parameter hides the function stored of the using line above, so the value is read through
// GoodsRules.
void TFModiSaleDetail::takeCost(const QVariant &stored)
{
    const GoodsRules::StoredFigure cost = GoodsRules::readStored(stored);
    m_unitCost = cost.value;
    m_costRefused = cost.refused;
}

// First takes the bare reason, then widens it to a message that names the goods and the field,
// ready to be shown by the save. An empty reason stays empty, and the other methods test it to
// learn whether m_goodsPoint can be used.
void TFModiSaleDetail::takeGoodsPoint(const QVariant &goodsPoint)
{
    m_goodsPointRefused = GoodsRules::readStored(goodsPoint).refused;
    m_goodsPoint = stored(goodsPoint);
    if (!m_goodsPointRefused.isEmpty())
        m_goodsPointRefused = GoodsRules::goodsRefusal(edtGoodsName->text(), edtSize->text(),
                                                       GoodsRules::fieldLabel(QStringLiteral("GoodsPoint")) + m_goodsPointRefused);
}

// A readable value appears as the prepared text. One that cannot be read appears as stored, and
// its reason is filed under the box, where BB_saveClick finds it and stops. Callers may therefore
// prepare the text without checking the value first.
void TFModiSaleDetail::showStored(QLineEdit *box, const QVariant &value, const QString &label, const QString &shown)
{
    const QString refused = GoodsRules::readStored(value).refused;
    if (refused.isEmpty()) {
        box->setText(shown);
        return;
    }
    box->setText(value.toString());
    m_storedRefused.insert(box, label + refused);
}

// Fills the boxes for one piece of the chosen goods. The goods are loaded before anything is
// touched, so a failure keeps the former goods and texts. The amount, discount, money, points and
// remark are all replaced, including what was typed before.
bool TFModiSaleDetail::fillFromGoods(int goodsLibId)
{
    const auto goods = GoodsRepository::load(Database::connection(), goodsLibId);
    if (!goods) {
        Prompt::warn(this, goods.isFailed() ? goods.error() : QStringLiteral("该商品不存在！"));
        return false;
    }
    const GoodsRow &row = goods.value();
    m_filling = true;
    // Reasons filed for the former goods or line no longer match the texts about to be shown.
    m_storedRefused.clear();
    m_goodsId = goodsLibId;
    btnGoodsNo->setText(row.value(QStringLiteral("GoodsNo")).toString());
    edtGoodsName->setText(row.value(QStringLiteral("GoodsName")).toString());
    edtUnit->setText(row.value(QStringLiteral("GoodsUnit")).toString());
    edtSize->setText(row.value(QStringLiteral("StrDef1")).toString());
    takeGoodsPoint(row.value(QStringLiteral("GoodsPoint")));
    // Takes the goods' present cost, where editLine takes the cost kept in the line itself.
    takeCost(row.value(QStringLiteral("BuyNowPrice")));
    setPriceDecimals(row.value(QStringLiteral("IntDef1")));
    // Wholesale reads RealDef1 and retail reads GoodsPrice.
    const QVariant storedPrice = row.value(m_priceMode == 1 ? QStringLiteral("RealDef1") : QStringLiteral("GoodsPrice"));
    const GoodsRules::StoredFigure read = GoodsRules::readStored(storedPrice);
    m_priceRefused = read.refused;
    // A price that cannot be read counts as a default Decimal from here on; the raw text is shown
    // further down.
    const Decimal price = read.value.value_or(Decimal());
    DBNE_Amount->setText(QStringLiteral("1"));
    // Shown as the sale editor shows it, every stored decimal kept. One that is no number shows as
    // stored, and the save refuses it by name until it is typed over.
    DBNE_price->setText(m_priceRefused.isEmpty() ? SaleNumbers::priceText(price, SaleDraft::decimalsOf(m_priceFormat))
                                                 : storedPrice.toString());
    edtDiscount->clear();
    // With an amount of 1 and no discount the money is just the rounded price: 12.5 shows as
    // 12.50. The points of one piece are the goods' own points for the same reason.
    DBE_Money->setText(roundMoney(price).toText(2));
    if (m_goodsPointRefused.isEmpty()) {
        DBE_Point->setText(m_goodsPoint.shortestText());
    } else {
        DBE_Point->setText(row.value(QStringLiteral("GoodsPoint")).toString());
        m_storedRefused.insert(DBE_Point, m_goodsPointRefused);
    }
    DBE_Remark->setText(row.value(QStringLiteral("StrDef2")).toString());
    m_filling = false;
    return true;
}

void TFModiSaleDetail::setPickedGoodsId(const QString &goodsLibId)
{
    // A picked goods takes the way through the goods box, which also handles the typed number, so
    // both end in the same object.
    m_goodsBox->takePicked(goodsLibId.toInt());
}

void TFModiSaleDetail::setPickedGoods(const GoodsPick &goods)
{
    setPickedGoodsId(QString::number(goods.goodsLibId));
}

// Recomputes the money and then the points. Points typed by hand are overwritten here as soon as
// the amount is edited again.
void TFModiSaleDetail::amountChanged()
{
    if (m_filling)
        return;
    showLineMoney();
    if (!m_goodsPointRefused.isEmpty()) {
        // The points of the amount cannot be worked out: they wait for typed ones.
        m_storedRefused.insert(DBE_Point, m_goodsPointRefused);
        return;
    }
    // With 2 points for the goods and an amount of 3, the line gets 6 points. An amount that does
    // not parse counts as a default Decimal.
    const Decimal quantity = SaleDraft::parseCurrency(DBNE_Amount->text()).value_or(Decimal());
    const Decimal points = roundMoney(m_goodsPoint * quantity);
    if (points.isValid()) {
        DBE_Point->setText(points.shortestText());
        // The box now holds a computed figure, so a reason filed for its former content must not
        // block the save.
        clearRefused(DBE_Point);
        return;
    }
    // Points past any figure are never left at what an earlier key made of them.
    DBE_Point->clear();
    m_storedRefused.insert(DBE_Point, SavedSaleLines::label(SavedSaleLines::Box::Points) + GoodsRules::tooBigText());
}

void TFModiSaleDetail::priceChanged()
{
    m_priceRefused.clear(); // typed over the goods' own
    if (m_filling)
        return;
    showLineMoney();
}

// Checks the typed discount and recomputes the money from it. One out of range is told and
// replaced by 1, and the money then follows from that 1.
void TFModiSaleDetail::discountChanged()
{
    if (m_filling || m_settingDiscount)
        return;
    if (!SavedSaleLines::discountInRange(SavedSaleLines::typedDiscount(edtDiscount->text()))) {
        Prompt::warn(this, QStringLiteral("折扣必须是0和1之间的小数！"));
        edtDiscount->setText(QStringLiteral("1"));
    }
    // Marks the money as written by the program, so that moneyChanged does not work a discount
    // back out of it.
    m_settingMoney = true;
    showLineMoney();
    m_settingMoney = false;
}

// Computes the money from the amount, price and discount texts, for whichever of them was edited.
// A money typed before is overwritten.
void TFModiSaleDetail::showLineMoney()
{
    const Decimal money = SavedSaleLines::lineMoney(DBNE_Amount->text(), DBNE_price->text(), edtDiscount->text());
    // Until the boxes make a money that fits, 保存 refuses the line rather than store a wrong
    // amount; the warning comes once, not at every further key.
    m_discountOutOfRange = false;
    // The former state is read before it is replaced, as it decides whether the warning has
    // already been given.
    const bool wasTooLarge = m_moneyTooLarge;
    m_moneyTooLarge = !money.isValid();
    if (m_moneyTooLarge) {
        DBE_Money->clear();
        if (!wasTooLarge)
            Prompt::warn(this, SaleDraft::tooLargeText());
        return;
    }
    DBE_Money->setText(money.toText(2));
    // The computed money replaces a stored one that could not be read, and its reason goes with
    // it.
    clearRefused(DBE_Money);
}

// Works back from a typed money to the discount that explains it. The typed money itself is never
// altered here; only the discount box is set, cleared or kept.
void TFModiSaleDetail::moneyChanged()
{
    if (m_filling || m_settingMoney)
        return;
    // What the user types takes the place of the computed money that did not fit; the save still
    // checks the typed text on its own.
    m_moneyTooLarge = false;
    const auto implied = SavedSaleLines::discountForMoney(DBNE_Amount->text(), DBNE_price->text(), DBE_Money->text());
    using Kind = SavedSaleLines::DiscountFromMoney::Kind;
    m_settingDiscount = true;
    // A money the discount cannot explain leaves no discount from an earlier key behind; the
    // warning comes once until the money fits a discount again.
    const bool wasOutOfRange = m_discountOutOfRange;
    m_discountOutOfRange = implied.kind == Kind::OutOfRange;
    // In every case but Keep the discount box gets new content, so a reason filed for the old one
    // no longer applies.
    if (implied.kind != Kind::Keep)
        clearRefused(edtDiscount);
    switch (implied.kind) {
    case Kind::OutOfRange:
        edtDiscount->clear();
        if (!wasOutOfRange)
            Prompt::warn(this, QStringLiteral("根据您输入的金额计算的折扣已超出范围。\r\n\r\n折扣必须是0和1之间的小数。"));
        break;
    case Kind::Clear:
        edtDiscount->clear();
        break;
    case Kind::Set:
        edtDiscount->setText(implied.discount.shortestText());
        break;
    case Kind::Keep:
        break;
    }
    m_settingDiscount = false;
}

// Runs the checks in a fixed order and stops at the first that fails: missing entries, unreadable
// stored figures, limits of the texts, the money, then limits of the finished line. Nothing is
// written or locked before all have passed, so the user can correct a box and save again.
void TFModiSaleDetail::BB_saveClick()
{
    if (edtGoodsName->text().isEmpty()) {
        btnGoodsNo->setFocus();
        Prompt::warn(this, QStringLiteral("请选择销售商品！"));
        return;
    }
    if (DBNE_price->text().trimmed().isEmpty()) {
        DBNE_price->setFocus();
        Prompt::warn(this, QStringLiteral("请填写销售价！"));
        return;
    }
    if (DBNE_Amount->text().trimmed().isEmpty()) {
        Prompt::warn(this, QStringLiteral("请填写销售数量！"));
        DBNE_Amount->setFocus();
        return;
    }
    // Stops on a stored figure that could not be read and has not been replaced since. A box
    // without an entry gives an empty text and passes.
    for (QLineEdit *box : {DBNE_Amount, DBNE_price, edtDiscount, DBE_Money, DBE_Point}) {
        const QString refused = box != DBNE_price         ? m_storedRefused.value(box)
                                : m_priceRefused.isEmpty() ? QString()
                                                           : SavedSaleLines::label(SavedSaleLines::Box::Price) + m_priceRefused;
        if (!refused.isEmpty()) {
            box->setFocus();
            Prompt::warn(this, refused);
            return;
        }
    }
    // The texts are passed by position: amount, price, discount, money, points. The refusal names
    // its box by the enum, and the mapping below falls to the points box when no other matches.
    if (const auto refusal = SavedSaleLines::checkLimits(
            QStringList{DBNE_Amount->text(), DBNE_price->text(), edtDiscount->text(), DBE_Money->text(), DBE_Point->text()})) {
        using Box = SavedSaleLines::Box;
        QLineEdit *box = refusal->box == Box::Amount     ? DBNE_Amount
                         : refusal->box == Box::Price    ? DBNE_price
                         : refusal->box == Box::Discount ? edtDiscount
                         : refusal->box == Box::Money    ? DBE_Money
                                                         : DBE_Point;
        box->setFocus();
        Prompt::warn(this, refusal->message);
        return;
    }
    const QString moneyText = DBE_Money->text().trimmed();
    // An empty money box is accepted and counts as a default Decimal. Text that does not parse
    // gives no value and is refused below together with a money marked as too large.
    const auto money = moneyText.isEmpty() ? std::optional<Decimal>(Decimal()) : SaleDraft::parseCurrency(moneyText);
    if (!money || m_moneyTooLarge) {
        DBE_Money->setFocus();
        Prompt::warn(this, SaleDraft::tooLargeText());
        return;
    }
    SavedSaleLines::Line line;
    line.saleNo = m_saleNo;
    line.goodsId = m_goodsId;
    line.quantity = SaleDraft::parseCurrency(DBNE_Amount->text()).value_or(Decimal());
    line.price = SaleDraft::parsePrice(DBNE_price->text()).value_or(Decimal());
    const QString discount = edtDiscount->text().trimmed();
    // An empty box leaves the discount at the line's default, so no discount is kept apart from a
    // typed one.
    if (!discount.isEmpty())
        line.discount = SaleDraft::parseCurrency(discount).value_or(Decimal());
    line.money = *money;
    line.points = SaleDraft::parseCurrency(DBE_Point->text()).value_or(Decimal());
    line.remark = DBE_Remark->text();
    line.size = edtSize->text();
    // Cost, its refusal and the price format have no box; they come from the last fill and reach
    // the save only through these fields.
    line.unitCost = m_unitCost;
    line.costRefused = m_costRefused;
    line.priceRefused = m_priceRefused;
    line.priceFormat = m_priceFormat;
    // The goods' unit cost goes into the line unseen: it is held to the same limits.
    if (const auto refusal = SavedSaleLines::checkLimits(line)) {
        Prompt::warn(this, refusal->message);
        return;
    }
    // The goods' cost goes into an added line unseen: one it lacks is told as the sale editor tells it.
    if (m_adding && m_costRefused.isEmpty() && !RetailConfig::load().profitChk) {
        if (const QString warning = SaleSaver::costWarning(edtGoodsName->text(), edtSize->text(), m_unitCost); !warning.isEmpty())
            Prompt::warn(this, warning);
    }
    const SavedSaleLines::Result saved = m_adding
                                             ? SavedSaleLines::saveAddedLine(Database::connection(), line, Clock::today())
                                             : SavedSaleLines::saveChangedLine(Database::connection(), m_lineId, line, Clock::today());
    // Comes before the result is looked at, so after a failure too the save button cannot send the
    // line again.
    lock();
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存。") + crlf2 + Database::errorText(saved.error));
        return;
    }
    // Set only after a successful save, so a refused or failed one leaves the result as it was.
    m_savedLineId = saved.lineId;
    m_resultCode = Stored;
    Prompt::info(this, QStringLiteral("保存完成！"));
}

void TFModiSaleDetail::lock()
{
    // The casts give the list one element type, without which the loop could not deduce it.
    // BB_close is left out so that the window can still be closed.
    for (QWidget *w : {static_cast<QWidget *>(btnGoodsNo), static_cast<QWidget *>(btnPickGoods), static_cast<QWidget *>(DBNE_Amount),
                       static_cast<QWidget *>(DBNE_price), static_cast<QWidget *>(edtDiscount), static_cast<QWidget *>(DBE_Money),
                       static_cast<QWidget *>(DBE_Point), static_cast<QWidget *>(DBE_Remark), static_cast<QWidget *>(BB_save)})
        w->setEnabled(false);
}

// The argument is ignored so that each way of closing, Esc included, reports whether a line was
// stored.
void TFModiSaleDetail::done(int)
{
    QDialog::done(m_resultCode);
}
