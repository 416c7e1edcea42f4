/*
 * Edits one line of a saved purchase, either new or already stored. The caller starts with addLine
 * or editLine and then runs the dialog; the boxes are filled from the stored line or, through
 * m_goodsBox, from the chosen goods. Typing an amount or a price recomputes the money shown.
 * m_shown keeps the texts as filled, and btnSaveClick compares the present texts with it to build
 * the line for PurchaseSaver. One save attempt locks the boxes, and done reports whether a line
 * was stored.
 */
#include "TFModiBuyDetail.h"

#include "BookWindowKit.h"
#include "GoodsNumberBox.h"
#include "common/Money.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "trade/GoodsRepository.h"
#include "trade/PurchaseDraft.h"
#include "trade/PurchaseSaver.h"
#include "trade/SaleDraft.h"
#include "trade/SaleNumbers.h"
#include "trade/SavedSaleLines.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using SaleNumbers::stored;

// Reads the value at SaleNumbers::pricePlaces first and cuts it to the wanted places only when
// making the text.
QString numberText(const QVariant &value, int places)
{
    return stored(value, SaleNumbers::pricePlaces).toText(places);
}

} // namespace

TFModiBuyDetail::TFModiBuyDetail(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFModiBuyDetail"));
    setWindowTitle(QStringLiteral("修改入库明细"));
    buildWindow();
}

void TFModiBuyDetail::buildWindow()
{
    // The box calls back with the id of the goods chosen. False tells it that the goods could not
    // be loaded and the boxes were not filled.
    m_goodsBox = new GoodsNumberBox(this, [this](int goodsLibId) { return fillFromGoods(goodsLibId); });
    btnGoodsNo = m_goodsBox->numberEdit();
    btnPickGoods = m_goodsBox->pickButton();
    dbedtGoodsName = FormKit::edit(this, "dbedtGoodsName");
    DBEdit1 = FormKit::edit(this, "DBEdit1");
    dbedtGoodsUnit = FormKit::edit(this, "dbedtGoodsUnit");
    DBNumberEditEh4 = FormKit::edit(this, "DBNumberEditEh4");
    // These boxes only show figures of the goods and the line; without focus, Tab passes them by.
    for (QLineEdit *shown : {dbedtGoodsName, DBEdit1, dbedtGoodsUnit, DBNumberEditEh4}) {
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::NoFocus);
    }
    DBNE_Amount = FormKit::edit(this, "DBNE_Amount");
    DBNE_price = FormKit::edit(this, "DBNE_price");
    DBNumberEditEh1 = FormKit::edit(this, "DBNumberEditEh1");
    DBE_Remark = FormKit::edit(this, "DBE_Remark");
    btnSave = FormKit::button(this, "btnSave", QStringLiteral("保存(&S)"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)"));
    btnSave->setAutoDefault(false);
    btnClose->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("货号"), m_goodsBox->makeRow());
    form->addRow(QStringLiteral("产品名称"), dbedtGoodsName);
    form->addRow(QStringLiteral("规格型号"), DBEdit1);
    form->addRow(QStringLiteral("单位"), dbedtGoodsUnit);
    form->addRow(QStringLiteral("入库数量"), DBNE_Amount);
    form->addRow(QStringLiteral("进货单价"), DBNE_price);
    form->addRow(QStringLiteral("成本单价"), DBNumberEditEh1);
    form->addRow(QStringLiteral("入库金额"), DBNumberEditEh4);
    form->addRow(QStringLiteral("备注"), DBE_Remark);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({btnSave, btnClose}));

    // textEdited is sent for typing but not for setText, so filling the boxes from code computes
    // nothing. That is why fillFromGoods calls calcMoney itself.
    connect(DBNE_Amount, &QLineEdit::textEdited, this, &TFModiBuyDetail::calcMoney);
    connect(DBNE_price, &QLineEdit::textEdited, this, &TFModiBuyDetail::calcMoney);
    connect(btnSave, &QPushButton::clicked, this, &TFModiBuyDetail::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    BookWindowKit::enterMovesOn({btnGoodsNo, DBNE_Amount, DBNE_price, DBNumberEditEh1, DBE_Remark});
}

void TFModiBuyDetail::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

// Prepares a new line for the purchase buyNo and has to come before the dialog is run. The line id
// stays 0, as there is no stored line yet.
void TFModiBuyDetail::addLine(const QString &buyNo)
{
    m_adding = true;
    m_buyNo = buyNo;
    m_lineId = 0;
    m_goodsBox->setAdding(true);
}

// Loads a stored line into the boxes. When it cannot be read, the error is shown and the boxes
// stay unfilled, though the dialog is already switched to changing, so the caller should not run
// it after false.
bool TFModiBuyDetail::editLine(const QString &buySlaveId)
{
    m_adding = false;
    m_lineId = buySlaveId.toInt();
    const auto line = PurchaseSaver::loadLine(Database::connection(), m_lineId);
    if (!line) {
        Prompt::error(this, line.isFailed() ? line.error() : QStringLiteral("该商品不存在！"));
        return false;
    }
    const QSqlRecord &r = line.value();
    m_buyNo = r.value(QStringLiteral("BuyNo")).toString();
    m_goodsId = r.value(QStringLiteral("GoodsLibId")).toInt();
    // The format has to be known before the price text below is made, since its decimals come from
    // it.
    m_priceFormat = SavedSaleLines::priceFormatFor(r.value(QStringLiteral("IntDef1")));
    btnGoodsNo->setText(r.value(QStringLiteral("GoodsNo")).toString());
    dbedtGoodsName->setText(r.value(QStringLiteral("GoodsName")).toString());
    DBEdit1->setText(r.value(QStringLiteral("GoodsSize")).toString());
    dbedtGoodsUnit->setText(r.value(QStringLiteral("GoodsUnit")).toString());
    // A figure stored as no number shows as stored, and the save refuses it by its box's name.
    DBNE_Amount->setText(PurchaseSaver::storedAmountText(r.value(QStringLiteral("BuySlaveAmount"))));
    // A price stored finer than its format shows all of it: the money worked out here is then
    // the money the save stores.
    DBNE_price->setText(PurchaseSaver::storedBoxText(r.value(QStringLiteral("BuySlavePrice")), SaleDraft::decimalsOf(m_priceFormat)));
    DBNumberEditEh1->setText(PurchaseSaver::storedBoxText(r.value(QStringLiteral("BuyNowPrice")), 2));
    // The stored money is shown as it is; it is worked out anew only once the amount or the price
    // is typed.
    DBNumberEditEh4->setText(numberText(r.value(QStringLiteral("BuySlaveMoney")), 2));
    DBE_Remark->setText(r.value(QStringLiteral("BuySlaveRemark")).toString());
    // Taken after the last box is filled: a box still empty at this point would later look as if
    // the user had changed it.
    m_shown = shownTexts();
    m_goodsBox->setHasGoods(true);
    // The goods of a saved line stay.
    m_goodsBox->setAdding(false);
    return true;
}

// Fills the boxes from the goods and leaves the amount and the remark as they are. The goods are
// loaded before anything is touched, so a failure keeps the former goods and texts.
bool TFModiBuyDetail::fillFromGoods(int goodsLibId)
{
    const auto goods = GoodsRepository::load(Database::connection(), goodsLibId);
    if (!goods) {
        Prompt::warn(this, goods.isFailed() ? goods.error() : QStringLiteral("该商品不存在！"));
        return false;
    }
    const GoodsRow &row = goods.value();
    m_goodsId = goodsLibId;
    // Each goods shows and stores its price in its own decimals.
    m_priceFormat = SavedSaleLines::priceFormatFor(row.value(QStringLiteral("IntDef1")));
    btnGoodsNo->setText(row.value(QStringLiteral("GoodsNo")).toString());
    dbedtGoodsName->setText(row.value(QStringLiteral("GoodsName")).toString());
    DBEdit1->setText(row.value(QStringLiteral("StrDef1")).toString());
    dbedtGoodsUnit->setText(row.value(QStringLiteral("GoodsUnit")).toString());
    DBNE_price->setText(PurchaseSaver::storedBoxText(row.value(QStringLiteral("LastPrice")), SaleDraft::decimalsOf(m_priceFormat)));
    const QVariant cost = row.value(QStringLiteral("BuyNowPrice"));
    // Goods without a cost leave the box empty instead of showing a figure.
    DBNumberEditEh1->setText(cost.isNull() ? QString() : PurchaseSaver::storedBoxText(cost, 2));
    calcMoney();
    // The snapshot is renewed because the goods have just replaced the price and the cost.
    m_shown = shownTexts();
    return true;
}

// Both ways of picking goods end in takePicked of the goods box, so a picked goods and a typed
// number are handled by the same object.
void TFModiBuyDetail::setPickedGoodsId(const QString &goodsLibId)
{
    m_goodsBox->takePicked(goodsLibId.toInt());
}

void TFModiBuyDetail::setPickedGoods(const GoodsPick &goods)
{
    setPickedGoodsId(QString::number(goods.goodsLibId));
}

// A text that does not parse, such as an empty box, counts as a default Decimal, so half-filled
// boxes still give a money. A result that is not valid empties the money box, so no figure from an
// earlier key is left standing.
void TFModiBuyDetail::calcMoney()
{
    const Decimal money = PurchaseDraft::lineMoney(PurchaseDraft::parseAmount(DBNE_Amount->text()).value_or(Decimal()),
                                                   PurchaseDraft::parsePrice(DBNE_price->text()).value_or(Decimal()));
    DBNumberEditEh4->setText(money.isValid() ? money.toText(2) : QString());
}

// The values are placed by position: amount, price, cost, remark. The same method makes the
// snapshot and the texts to save, so the two can be compared field by field.
PurchaseSaver::LineTexts TFModiBuyDetail::shownTexts() const
{
    return {DBNE_Amount->text(), DBNE_price->text(), DBNumberEditEh1->text(), DBE_Remark->text()};
}

void TFModiBuyDetail::btnSaveClick()
{
    if (dbedtGoodsName->text().isEmpty()) {
        btnGoodsNo->setFocus();
        Prompt::warn(this, QStringLiteral("请选择入库商品！"), QStringLiteral("提示"));
        return;
    }
    if (DBNE_price->text().trimmed().isEmpty()) {
        DBNE_price->setFocus();
        Prompt::warn(this, QStringLiteral("请填写入库单价！"), QStringLiteral("提示"));
        return;
    }
    if (DBNE_Amount->text().trimmed().isEmpty()) {
        DBNE_Amount->setFocus();
        Prompt::warn(this, QStringLiteral("请填写入库数量！"), QStringLiteral("提示"));
        return;
    }
    const PurchaseSaver::LineTexts now = shownTexts();
    if (const auto problem = PurchaseSaver::checkLineTexts(now)) {
        // The problem's field serves as index, so this order must follow that of the enum: a field
        // of value 1 puts the focus on DBNE_price. Only these three boxes can be named.
        QLineEdit *boxes[] = {DBNE_Amount, DBNE_price, DBNumberEditEh1};
        boxes[int(problem->field)]->setFocus();
        Prompt::warn(this, problem->message, QStringLiteral("提示"));
        return;
    }
    // Only what the user changed is written: a box shows a stored number to its display places.
    PurchaseSaver::SavedLine line = PurchaseSaver::lineFromTexts(m_shown, now, m_adding);
    // These values are not among the compared texts and are set on every save, added or changed.
    line.buyNo = m_buyNo;
    line.goodsLibId = m_goodsId;
    line.size = DBEdit1->text();
    line.priceFormat = m_priceFormat;
    const PurchaseSaver::LineSaved saved = m_adding ? PurchaseSaver::saveAddedLine(Database::connection(), line)
                                                    : PurchaseSaver::saveChangedLine(Database::connection(), m_lineId, line);
    // Locked before the outcome is looked at, so the save button cannot store the same line a
    // second time.
    lockFields();
    if (!saved) {
        Prompt::error(this, PurchaseSaver::failureText(saved.error));
        return;
    }
    // Set only after a successful save; until then savedLineId gives 0 and the result stays
    // Unchanged.
    m_savedLineId = saved.lineId;
    m_resultCode = Stored;
    Prompt::info(this, QStringLiteral("保存完成！"));
}

void TFModiBuyDetail::lockFields()
{
    // The list type is spelled out because the pointers have different classes and could not be
    // deduced as one. btnClose is left out so that the dialog can still be closed.
    for (QWidget *w : std::initializer_list<QWidget *>{btnGoodsNo, btnPickGoods, DBNE_Amount, DBNE_price, DBNumberEditEh1,
                                                       DBE_Remark, btnSave})
        w->setEnabled(false);
}

// Whatever code closes the dialog, the caller gets Stored or Unchanged.
void TFModiBuyDetail::done(int)
{
    QDialog::done(m_resultCode);
}
