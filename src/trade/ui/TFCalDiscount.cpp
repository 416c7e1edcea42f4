/*
 * Converts between a new total and a discount on a fixed old total. The caller sets the old total
 * with setOldMoney(); after that typing in either box recalculates the other through
 * newMoneyEdited() or discountEdited(). The members hold the values and the boxes only show them,
 * so newTotal() can carry more decimals than the two on screen.
 */
#include "TFCalDiscount.h"

#include "core/ui/FormKit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int places = 4;

// Blank text gives the caller's value for an empty box, and text that is no valid number gives a
// default Decimal.
Decimal typedValue(const QString &text, const Decimal &empty)
{
    if (text.trimmed().isEmpty())
        return empty;
    const auto parsed = Decimal::parse(text);
    return parsed && parsed->isValid() ? parsed->rounded(places) : Decimal();
}

} // namespace

TFCalDiscount::TFCalDiscount(QWidget *parent)
    : QDialog(parent)
    , CE_OldMoney(FormKit::edit(this, "CE_OldMoney"))
    , CE_NewMoney(FormKit::edit(this, "CE_NewMoney"))
    , CE_DisCount(FormKit::edit(this, "CE_DisCount"))
    , BB_ok(FormKit::button(this, "BB_ok", QStringLiteral("确定(&O)")))
    , bb_exit(FormKit::button(this, "bb_exit", QStringLiteral("关闭(&X)")))
{
    setWindowTitle(QStringLiteral("折扣换算"));
    CE_OldMoney->setEnabled(false);
    CE_DisCount->setText(QStringLiteral("1.00"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    FormKit::row(form, QStringLiteral("原金额"), CE_OldMoney);
    FormKit::row(form, QStringLiteral("现金额"), CE_NewMoney);
    FormKit::row(form, QStringLiteral("折扣"), CE_DisCount);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({BB_ok, bb_exit}));

    // textEdited fires for typing only, so one rule setting the other's box never loops back.
    connect(CE_NewMoney, &QLineEdit::textEdited, this, &TFCalDiscount::newMoneyEdited);
    connect(CE_DisCount, &QLineEdit::textEdited, this, &TFCalDiscount::discountEdited);
    connect(BB_ok, &QPushButton::clicked, this, &TFCalDiscount::BB_okClick);
    connect(bb_exit, &QPushButton::clicked, this, &TFCalDiscount::reject);
}

// Old and new total start equal, which fits the initial discount of 1. setText() does not emit
// textEdited, so m_discount is left as it is.
void TFCalDiscount::setOldMoney(const Decimal &total)
{
    m_oldMoney = total;
    m_newMoney = total;
    CE_OldMoney->setText(total.toText(2));
    CE_NewMoney->setText(total.toText(2));
}

void TFCalDiscount::newMoneyEdited(const QString &text)
{
    m_newMoney = typedValue(text, Decimal());
    // An old total of zero cannot be divided by and counts as discount 1. Otherwise 150 of 200
    // gives 0.75, and 1 of 3 gives 0.3333 while the new total stays 1 as typed.
    m_discount = m_oldMoney.isZero() ? Decimal::fromInt(1) : m_newMoney.divided(m_oldMoney, places);
    CE_DisCount->setText(m_discount.shortestText());
}

void TFCalDiscount::discountEdited(const QString &text)
{
    // An emptied discount box means no discount: the factor is 1 and the old total returns. With
    // 0.8 a total of 200 becomes 160.
    m_discount = typedValue(text, Decimal::fromInt(1));
    m_newMoney = (m_oldMoney * m_discount).rounded(places);
    CE_NewMoney->setText(m_newMoney.toText(2));
}

void TFCalDiscount::BB_okClick()
{
    // A new total of zero is treated as a cancelled dialog, so a caller never gets 1 together with
    // zero.
    if (m_newMoney.isZero()) {
        reject();
        return;
    }
    done(1);
}

// Esc and the title bar also end here, so they return 2 like the close button.
void TFCalDiscount::reject()
{
    done(2);
}
