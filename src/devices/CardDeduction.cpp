/*
 * Takes money and counts from a customer's balance for a sale, with or without a card. customer()
 * loads the stored balance, cardRefusal() compares it with the blocks read from the card, and
 * deduct() works out the step or says why it is refused. commit() then writes the balance and the
 * sale's totals in one transaction. The remaining functions word the outcome, including the case
 * where the card was charged but the database was not saved.
 */
#include "devices/CardDeduction.h"

#include "common/Decimal.h"
#include "core/DataEvents.h"
#include "devices/CardReader.h"

#include <QSqlRecord>

namespace CardDeduction {

QString cardType()
{
    return QStringLiteral("销售时手动扣卡金额和次数");
}

QString noCardType()
{
    return QStringLiteral("销售时手动扣金额和次数(无卡)");
}

Fetched<Customer> customer(QSqlDatabase db, int customId)
{
    const Fetched<QSqlRecord> row = Sql::record(
        db, QStringLiteral("SELECT RemainMoney, RemainCount, MyField12 FROM S_CustomInfo WHERE CustomId = ?"), {customId});
    if (row.isFailed())
        return Fetched<Customer>::failed(row.error());
    // A missing customer is turned into a failure with its own message, so callers get either a
    // found customer or an error text.
    if (row.isNotFound())
        return Fetched<Customer>::failed(QStringLiteral("没有客户记录！"));
    Customer out;
    out.customId = customId;
    out.cents = CardBlocks::centsOf(row.value().value(0).toDouble());
    out.count = row.value().value(1).toLongLong();
    out.serial = row.value().value(2).toString();
    return Fetched<Customer>::found(out);
}

QString cardRefusal(const Customer &customer, const QString &dates, const QString &balance, const QDate &today,
                    CardBlocks::Balance *card)
{
    // An expiry that is no date is not checked.
    const std::optional<QDate> expiry = CardBlocks::expiryOf(dates);
    // The expiry day itself still counts: a card with 261231 is accepted on 31 December 2026 and
    // refused the day after. A card that never expires has no value here and skips the test.
    if (expiry && expiry->isValid() && today > *expiry)
        return QStringLiteral("该卡已过期！");
    QString error;
    const std::optional<CardBlocks::Balance> read = CardBlocks::readBalance(balance, &error);
    if (!read)
        return error;
    QString lines;
    // Both differences are collected before returning, so one message shows money and count
    // together. Whole cents make the exact comparison possible.
    if (read->cents != customer.cents)
        lines += QStringLiteral("数据库中的目前金额：") + CardBlocks::centsText(customer.cents)
            + QStringLiteral("，卡中金额：") + CardBlocks::moneyText(balance) + QStringLiteral("\r\n\r\n");
    if (read->count != customer.count)
        lines += QStringLiteral("数据库中的目前次数：") + QString::number(customer.count) + QStringLiteral("，卡中次数：")
            + QString::number(read->count) + QStringLiteral("\r\n\r\n");
    if (!lines.isEmpty())
        return QStringLiteral("数据库中的数据与卡的数据不一致，请核对！\r\n\r\n") + lines;
    // *card is filled only when every check has passed; an empty return text means that the card
    // is accepted.
    if (card)
        *card = *read;
    return {};
}

std::optional<Step> deduct(const CardBlocks::Balance &before, const CardBlocks::Balance &taken, QString *refusal)
{
    // Taking exactly what is left is allowed: 1000 cents and 3 counts less 1000 and 1 leave 0 and
    // 2. When both fall short, only the money is named. *refusal is emptied on success.
    const Step step{before, taken, {before.cents - taken.cents, before.count - taken.count}};
    QString why;
    if (step.after.cents < 0)
        why = QStringLiteral("余额不够！");
    else if (step.after.count < 0)
        why = QStringLiteral("余次数不够！");
    if (!why.isEmpty())
        why += QStringLiteral("\r\n\r\n目前余额：") + CardBlocks::centsText(before.cents) + QStringLiteral("，余次数：")
            + QString::number(before.count);
    if (refusal)
        *refusal = why;
    if (!why.isEmpty())
        return std::nullopt;
    return step;
}

QString doneText(const Step &step)
{
    QString text = QStringLiteral("扣值完成。\r\n");
    // A part of which nothing was taken gets no line, so a deduction of counts alone does not
    // mention money.
    if (step.taken.cents != 0)
        text += QStringLiteral("\r\n扣金额：") + CardBlocks::centsText(step.taken.cents) + QStringLiteral("，余额：")
            + CardBlocks::centsText(step.after.cents);
    if (step.taken.count != 0)
        text += QStringLiteral("\r\n扣次数：") + QString::number(step.taken.count) + QStringLiteral("，余次数： ")
            + QString::number(step.after.count);
    return text;
}

Committed commit(QSqlDatabase db, const Customer &customer, const Step &step, int logFlag, const QString &saleNo)
{
    Committed out;
    const auto failed = [&out](const QString &error) {
        out.result = Committed::Result::Failed;
        out.text = error;
        return out;
    };
    // Every return before transaction.commit() leaves the work uncommitted, so the balance and the
    // sale change together or not at all.
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return failed(transaction.error());
    // The balance as stored now, under the write lock: another station's deduction or recharge
    // since this one read it is kept, never overwritten.
    const Fetched<CardBlocks::Balance> stored = CardReader::storedBalance(db, customer.customId);
    if (!stored)
        return failed(stored.error());
    // Without a card, the stored balance decides, so it is checked again: if the window saw 5000
    // cents, another station took 4000 and this step takes 2000, the 1000 left lead to Refused.
    // With other flags this check is skipped and the amount is taken from what is stored.
    if (logFlag == CardReader::NoCardDeduct) {
        QString refusal;
        if (!deduct(stored.value(), step.taken, &refusal)) {
            out.result = Committed::Result::Refused;
            out.text = refusal;
            return out;
        }
    }
    // Built from the stored balance and step.taken, not from step.before or step.after. If a step
    // planned 5000 to 3000 and a recharge has since made it 6000, the new balance is 4000 and the
    // recharge survives.
    CardReader::BalanceChange change;
    change.customId = customer.customId;
    change.oldCount = stored.value().count;
    change.newCount = stored.value().count - step.taken.count;
    change.oldCents = stored.value().cents;
    change.newCents = stored.value().cents - step.taken.cents;
    change.serial = customer.serial;
    change.logFlag = logFlag;
    CardBlocks::Balance after;
    const SqlResult balance = CardReader::writeBalance(db, change, &after);
    if (!balance)
        return failed(balance.error);

    const Fetched<QSqlRecord> sale = Sql::record(
        db, QStringLiteral("SELECT DecMoney, DecCounter FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo});
    if (!sale)
        return failed(sale.isFailed() ? sale.error() : QStringLiteral("没有销售单：") + saleNo);
    // Adds to what the sale already carries, so repeated deductions accumulate: a DecMoney of
    // 10.00 and 500 cents taken give 15.00. The sum is made in cents and only then turned back
    // into a double.
    const qint64 decCents = CardBlocks::centsOf(sale.value().value(0).toDouble()) + step.taken.cents;
    const qint64 decCount = sale.value().value(1).toLongLong() + step.taken.count;
    const SqlResult updated = Sql::update(db, QStringLiteral("S_SaleMaster"),
                                          {{QStringLiteral("DecMoney"), CardBlocks::moneyOf(decCents)},
                                           {QStringLiteral("DecCounter"), decCount},
                                           {QStringLiteral("IsDecOK"), -1}},
                                          QStringLiteral("SaleNo = ?"), {saleNo});
    if (!updated)
        return failed(updated.error);
    if (!transaction.commit())
        return failed(transaction.error());
    // Emitted only after the commit, so listeners that read again see the saved rows, and a
    // failure announces nothing.
    emit DataEvents::instance()->customersChanged();
    emit DataEvents::instance()->salesChanged();
    out.result = Committed::Result::Done;
    // The step returned holds the balances found and written here, which can differ from the step
    // passed in; doneText then shows the true remainder.
    out.step = {stored.value(), step.taken, after};
    return out;
}

QString chargedNotSavedText(const Step &step, const QString &error)
{
    // Needs the step that was applied to the card, since its after values are shown as the card's
    // balance; a failed commit() does not fill in its own step.
    return QStringLiteral("卡中已扣款，余额：") + CardBlocks::centsText(step.after.cents) + QStringLiteral("，余次数：")
        + QString::number(step.after.count) + QStringLiteral("；但数据库没有保存（客户余额、会员日志和本销售单都没有改变）。\r\n\r\n")
        + error;
}

} // namespace CardDeduction
