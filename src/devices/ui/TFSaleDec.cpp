/*
 * Takes a sale's money and uses either from the card on the reader or from the customer's stored
 * balance. setSaleDeduction fills the form and shows the button that fits the card type; the click
 * handlers then load the customer, work out a CardDeduction::Step from the old balance and the
 * typed figures, and commit it. With a card, the card is written before the database; without one,
 * only the database changes. Reader access goes through m_hold until done() releases it.
 */
#include "TFSaleDec.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/ui/CardNumberEdit.h"
#include "devices/CardBlocks.h"
#include "devices/CardDeduction.h"
#include "devices/CardReader.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFSaleDec::TFSaleDec(QWidget *parent, CardReader *reader)
    : QDialog(parent)
    , m_hold(reader)
{
    setObjectName(QStringLiteral("TFSaleDec"));
    setWindowTitle(QStringLiteral("销售扣款"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtCardType = FormKit::row(form, QStringLiteral("会员卡类型"), FormKit::edit(this, "edtCardType"));
    edtCardType->setReadOnly(true);
    CE_DecMoney = FormKit::row(form, QStringLiteral("扣金额"), new CardNumberEdit(this, "CE_DecMoney", 2, false, CardNumberLimit));
    CE_DecCounter = FormKit::row(form, QStringLiteral("扣次数"), new CardNumberEdit(this, "CE_DecCounter", 0, false, CardNumberLimit));
    layout->addLayout(form);
    btnDecCardMoney = FormKit::button(this, "btnDecCardMoney", QStringLiteral("扣会员卡款（有卡）"));
    btnDecDbMoney = FormKit::button(this, "btnDecDbMoney", QStringLiteral("扣数据库款（无卡）"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)"));
    // Both stay hidden until setSaleDeduction knows the card type; a type that matches neither
    // leaves only the close button.
    btnDecCardMoney->hide();
    btnDecDbMoney->hide();
    layout->addLayout(FormKit::buttonRow({btnDecCardMoney, btnDecDbMoney, btnClose}));
    connect(btnDecCardMoney, &QPushButton::clicked, this, &TFSaleDec::btnDecCardMoneyClick);
    connect(btnDecDbMoney, &QPushButton::clicked, this, &TFSaleDec::btnDecDbMoneyClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFSaleDec::setSaleDeduction(const QString &cardType, int customId, double amount, const QString &saleNo)
{
    m_customId = customId;
    m_saleNo = saleNo;
    // Only a proposal: the handlers read back whatever stands in the field when the button is
    // pressed.
    CE_DecMoney->setText(CardBlocks::fieldText(CardBlocks::centsOf(amount)));
    edtCardType->setText(cardType);
    if (cardType == CardDeduction::cardType())
        btnDecCardMoney->show();
    // This route never touches the reader, so it returns before the reader check below.
    if (cardType == CardDeduction::noCardType()) {
        btnDecDbMoney->show();
        return;
    }
    const QString refusal = m_hold.check();
    if (!refusal.isEmpty())
        Prompt::warn(this, refusal);
}

// The outputs are assigned only after both fields have parsed, so on false the caller's values are
// unchanged. Each failure has already been shown to the user.
bool TFSaleDec::readTaken(qint64 &cents, qint64 &count)
{
    const std::optional<qint64> money = CardBlocks::typedCents(CE_DecMoney->text());
    if (!money) {
        Prompt::warn(this, QStringLiteral("无效的金额"));
        return false;
    }
    const std::optional<qint64> uses = CardBlocks::typedCount(CE_DecCounter->text());
    if (!uses) {
        Prompt::warn(this, QStringLiteral("无效的次数"));
        return false;
    }
    cents = *money;
    count = *uses;
    return true;
}

void TFSaleDec::btnDecCardMoneyClick()
{
    // Loaded on each click, so the serial and balance are those in the database now, not those
    // from when the window opened.
    const Fetched<CardDeduction::Customer> customer = CardDeduction::customer(Database::connection(), m_customId);
    if (!customer) {
        Prompt::warn(this, customer.error());
        return;
    }
    if (customer.value().serial.isEmpty()) {
        Prompt::warn(this, QStringLiteral("该用户没有发放卡！"));
        return;
    }
    // The card is matched with the serial on record before its data is read, so no balance is
    // taken from a card that fails the match.
    if (!m_hold.checkRegisteredCard(this, customer.value().serial))
        return;
    CardReader *reader = m_hold.reader();
    QString error;
    QString dates, stamp, balance;
    if (!reader->readCard(dates, stamp, balance, error)) {
        Prompt::warn(this, error);
        return;
    }
    CardBlocks::Balance card;
    // One call both judges the card and fills in its balance; card is used only once the refusal
    // is empty.
    const QString refusal = CardDeduction::cardRefusal(customer.value(), dates, balance, Clock::today(), &card);
    if (!refusal.isEmpty()) {
        Prompt::warn(this, refusal);
        return;
    }
    reader->cardBeep(9);
    deductFromCard(customer.value(), card.cents, card.count);
}

// Starts from the balance read off the card, not from the one in customer. Typing errors, a
// refused deduction and a balance that cannot be formatted all return before writeCard, leaving
// the card as it was.
void TFSaleDec::deductFromCard(const CardDeduction::Customer &customer, qint64 cardCents, qint64 cardCount)
{
    qint64 cents = 0, count = 0;
    if (!readTaken(cents, count))
        return;
    QString refusal;
    const std::optional<CardDeduction::Step> step = CardDeduction::deduct({cardCents, cardCount}, {cents, count}, &refusal);
    if (!step) {
        Prompt::warn(this, refusal);
        return;
    }
    CardReader *reader = m_hold.reader();
    const std::optional<QString> block = CardBlocks::formatBalance(step->after, &refusal);
    if (!block) {
        Prompt::warn(this, refusal);
        return;
    }
    QString error;
    // A failed write returns before the commit, so the database does not record a deduction the
    // card refused.
    if (!reader->writeCard(QString(), *block, CardBlocks::stampOf(Clock::now()), false, error)) {
        Prompt::warn(this, error);
        return;
    }
    const CardDeduction::Committed saved =
        CardDeduction::commit(Database::connection(), customer, *step, CardReader::CardDeduct, m_saleNo);
    if (saved)
        Prompt::info(this, CardDeduction::doneText(*step), QStringLiteral("扣值提示"));
    else
        Prompt::error(this, CardDeduction::chargedNotSavedText(*step, saved.text));
    // The card is charged either way: a second click must not charge it again.
    done(1);
}

void TFSaleDec::btnDecDbMoneyClick()
{
    const Fetched<CardDeduction::Customer> customer = CardDeduction::customer(Database::connection(), m_customId);
    if (!customer) {
        Prompt::warn(this, customer.error());
        return;
    }
    qint64 cents = 0, count = 0;
    if (!readTaken(cents, count))
        return;
    QString refusal;
    // Same calculation as for a card, but starting from the money and count stored in the
    // database.
    const std::optional<CardDeduction::Step> step =
        CardDeduction::deduct({customer.value().cents, customer.value().count}, {cents, count}, &refusal);
    if (!step) {
        Prompt::warn(this, refusal);
        return;
    }
    const CardDeduction::Committed saved =
        CardDeduction::commit(Database::connection(), customer.value(), *step, CardReader::NoCardDeduct, m_saleNo);
    // Both failures below keep the window open for another try, since no card has been charged.
    // The card route closes even when saving fails.
    if (saved.result == CardDeduction::Committed::Result::Refused) {
        Prompt::warn(this, saved.text);
        return;
    }
    if (!saved) {
        Prompt::error(this, QStringLiteral("保存出错！") + QStringLiteral("\r\n") + saved.text);
        return;
    }
    Prompt::info(this, QStringLiteral("扣值完成。"));
    done(1);
}

// Runs for a finished deduction as well as for the close button, so the reader is released on
// either way out.
void TFSaleDec::done(int result)
{
    m_hold.release();
    QDialog::done(result);
}
