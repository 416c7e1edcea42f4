#pragma once

#include "core/Sql.h"
#include "devices/CardBlocks.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The recharge of a membership card: which card may be recharged, the totals from the typed
// texts and the blocks to write. Amounts are cents read from the texts, never sums of doubles.
namespace CardRecharge {

// Why the card read may not be recharged for the customer, or empty: a customer without a card
// takes any card nobody else has registered; one with a card only that card.
Fetched<QString> serialRefusal(QSqlDatabase db, int customId, const QString &registered, const QString &read);

// The figures of the recharge window as typed or read.
struct Form {
    QString cardMoney, cardCount; // what the card holds
    QString nowMoney, nowCount;   // what is recharged now
    QDate saveDay;
    QDate expiry; // invalid: never expires
};

// A total of card and recharge; nothing for a text that is no number.
std::optional<qint64> totalCents(const QString &cardMoney, const QString &nowMoney);
std::optional<qint64> totalCount(const QString &cardCount, const QString &nowCount);

// "与卡金额一致，" or "与卡金额不一致！"; true in match when they agree.
QString moneyMatchText(double dbMoney, const QString &cardMoney, bool *match = nullptr);
QString countMatchText(qint64 dbCount, const QString &cardCount, bool *match = nullptr);

struct Plan {
    int logFlag = 0; // 2, or 6 when money or count recharged is negative
    CardBlocks::Balance card, now, total;
    QString dates, balance, stamp;
    QString question;
};
// The blocks and the question, or nothing with *refusal: a text that is no number, or a total
// the card cannot hold (refused before anything is asked).
std::optional<Plan> plan(const Form &form, const QDateTime &now, QString *refusal);

// What the window says after the card was written: done, or where the money stands when the
// database could not follow the card.
QString writtenText(bool databaseSaved);

} // namespace CardRecharge
