/*
 * Decides whether a membership card may be recharged and works out what goes on it. The window's
 * texts are turned into whole cents and counts by CardBlocks and added here; plan carries the sums
 * on into the balance, dates and stamp texts and the question put to the user. Nothing here writes
 * to the card or the database, and no state is kept between calls; serialRefusal only reads
 * S_CustomInfo. A text that cannot be parsed comes back as an empty optional, a database error as
 * a failed Fetched.
 */
#include "devices/CardRecharge.h"

#include "common/Money.h"
#include "core/MainWindowTexts.h"

namespace CardRecharge {

Fetched<QString> serialRefusal(QSqlDatabase db, int customId, const QString &registered, const QString &read)
{
    // A registered serial settles the matter by exact comparison and the query is not run. An
    // empty found text means allowed, so a caller has to test for failure before it reads the
    // text.
    if (!registered.isEmpty()) {
        return Fetched<QString>::found(registered == read ? QString()
                                                          : QStringLiteral("该会员使用的不是这张卡！"));
    }
    // The customer's own row is left out of the count, so one holder or more means somebody else
    // has the card.
    const Fetched<QVariant> holders = Sql::value(
        db, QStringLiteral("SELECT count(*) AS cardNum FROM S_CustomInfo WHERE MyField12 = ? AND CustomId <> ?"),
        {read, customId});
    if (holders.isFailed())
        return Fetched<QString>::failed(holders.error());
    return Fetched<QString>::found(holders.value().toInt() > 0 ? QStringLiteral("该卡已经被别的用户使用！") : QString());
}

std::optional<qint64> totalCents(const QString &cardMoney, const QString &nowMoney)
{
    const auto card = CardBlocks::typedCents(cardMoney);
    const auto now = CardBlocks::typedCents(nowMoney);
    if (!card || !now)
        return std::nullopt;
    return *card + *now;
}

std::optional<qint64> totalCount(const QString &cardCount, const QString &nowCount)
{
    const auto card = CardBlocks::typedCount(cardCount);
    const auto now = CardBlocks::typedCount(nowCount);
    if (!card || !now)
        return std::nullopt;
    return *card + *now;
}

QString moneyMatchText(double dbMoney, const QString &cardMoney, bool *match)
{
    const std::optional<qint64> card = CardBlocks::typedCents(cardMoney);
    // Compared in cents, not as doubles. A card text that is no number counts as a mismatch, and
    // testing card first keeps the empty optional from being dereferenced.
    const bool same = card && CardBlocks::centsOf(dbMoney) == *card;
    if (match)
        *match = same;
    return same ? QStringLiteral("与卡金额一致，") : QStringLiteral("与卡金额不一致！");
}

QString countMatchText(qint64 dbCount, const QString &cardCount, bool *match)
{
    const std::optional<qint64> card = CardBlocks::typedCount(cardCount);
    const bool same = card && *card == dbCount;
    if (match)
        *match = same;
    return same ? QStringLiteral("与卡次数一致，") : QStringLiteral("与卡次数不一致！");
}

std::optional<Plan> plan(const Form &form, const QDateTime &now, QString *refusal)
{
    const auto fail = [refusal](const QString &text) -> std::optional<Plan> {
        if (refusal)
            *refusal = text;
        return std::nullopt;
    };
    const auto cardCents = CardBlocks::typedCents(form.cardMoney);
    const auto nowCents = CardBlocks::typedCents(form.nowMoney);
    if (!cardCents || !nowCents)
        return fail(QStringLiteral("无效的金额"));
    const auto cardCount = CardBlocks::typedCount(form.cardCount);
    const auto nowCount = CardBlocks::typedCount(form.nowCount);
    if (!cardCount || !nowCount)
        return fail(QStringLiteral("无效的次数"));

    Plan out;
    out.card = {*cardCents, *cardCount};
    out.now = {*nowCents, *nowCount};
    out.total = {*cardCents + *nowCents, *cardCount + *nowCount};
    // One negative figure is enough for 6: 5000 cents with a count of -1 gives 6, while zero for
    // both gives 2.
    out.logFlag = *nowCents >= 0 && *nowCount >= 0 ? 2 : 6;
    QString error;
    // The total is formatted before the question is built, so a balance that is refused ends the
    // plan with its own reason.
    const std::optional<QString> balance = CardBlocks::formatBalance(out.total, &error);
    if (!balance)
        return fail(error);
    out.balance = *balance;
    out.dates = CardBlocks::formatDates(form.saveDay, form.expiry);
    out.stamp = CardBlocks::stampOf(now);

    using CardBlocks::fieldText;
    const QString crlf = QStringLiteral("\r\n");
    out.question = QStringLiteral("卡余金额：") + fieldText(out.card.cents) + QStringLiteral("  现充金额：")
        + fieldText(out.now.cents) + QStringLiteral("  总计金额：") + fieldText(out.total.cents) + crlf
        + QStringLiteral("卡余次数：") + QString::number(out.card.count) + QStringLiteral("  现充次数：")
        + QString::number(out.now.count) + QStringLiteral("  总计次数：") + QString::number(out.total.count) + crlf
        + QStringLiteral("过期日期：") + (form.expiry.isValid() ? MainWindowTexts::shortDate(form.expiry) : QString())
        + crlf + crlf + QStringLiteral("确定要充值吗？");
    // Cleared on success, so a text from an earlier refusal is not mistaken for a new one.
    if (refusal)
        refusal->clear();
    return out;
}

QString writtenText(bool databaseSaved)
{
    if (databaseSaved)
        return QStringLiteral("充值完成。");
    return QStringLiteral("卡中已写入充值后的金额和次数，但数据库没有保存。\r\n请在客户资料编辑窗口把金额、次数改为卡中的数据！");
}

} // namespace CardRecharge
