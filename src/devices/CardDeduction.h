#pragma once

#include "core/Sql.h"
#include "devices/CardBlocks.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// A sale's deduction from a membership card, or from the balance kept without a card. The
// card is written first and cannot be taken back, so the database side (customer, log row and
// the sale's deducted columns) is one transaction, and a failure says where the money stands.
namespace CardDeduction {

QString cardType();   // "销售时手动扣卡金额和次数"
QString noCardType(); // "销售时手动扣金额和次数(无卡)"

struct Customer {
    int customId = 0;
    qint64 cents = 0;
    qint64 count = 0;
    QString serial; // MyField12
};
// "没有客户记录！" as the error of a customer not found.
Fetched<Customer> customer(QSqlDatabase db, int customId);

// Why the card's blocks may not be deducted from: expired, unreadable, or not what the database
// holds (every difference listed); empty when they may, with the card's balance in *card.
QString cardRefusal(const Customer &customer, const QString &dates, const QString &balance, const QDate &today,
                    CardBlocks::Balance *card);

struct Step {
    CardBlocks::Balance before, taken, after;
};
// "余额不够！" or "余次数不够！" followed by the balance before as *refusal when the deduction
// would go below zero.
std::optional<Step> deduct(const CardBlocks::Balance &before, const CardBlocks::Balance &taken, QString *refusal);
// "扣值完成。" and a line for the money and one for the count deducted, each only when not 0.
QString doneText(const Step &step);

struct Committed {
    enum class Result { Done, Refused, Failed };
    Result result = Result::Failed;
    QString text; // the refusal, or the database's error
    Step step;    // the balance as stored before and after the deduction
    explicit operator bool() const { return result == Result::Done; }
};
// In one write transaction: the customer's balance as stored now less step.taken, its log row
// (LogFlag 4 or 5) and the sale's DecMoney, DecCounter and IsDecOK; all or nothing. A deduction
// without a card that would take the stored balance below zero is refused, the text saying what
// the balance is now; a card already charged is booked whatever another station did meanwhile.
Committed commit(QSqlDatabase db, const Customer &customer, const Step &step, int logFlag, const QString &saleNo);
// The card was charged and the database not.
QString chargedNotSavedText(const Step &step, const QString &error);

} // namespace CardDeduction
