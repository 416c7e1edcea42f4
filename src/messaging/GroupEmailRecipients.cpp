/*
 * Manages the queue of customers chosen for a group mail and turns customer rows into recipients.
 * The queue table holds customer ids, and the addresses are read from the customer table through
 * joins. sendableAddress is the one test of an address: removing invalid entries, listing skipped
 * customers and building a recipient all rest on it, so they agree on who can be mailed.
 */
#include "messaging/GroupEmailRecipients.h"

#include "messaging/GroupMailRules.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace GroupEmailRecipients {

namespace {

// Field names as the statement spells them; matched without regard to case.
QVariantHash lowerCaseKeys(const QVariantHash &values)
{
    QVariantHash row;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.insert(it.key().toLower(), it.value());
    return row;
}

bool isMailbox(const QString &address)
{
    // Dot-string or quoted local part; a domain of letter-digit-hyphen labels or an address
    // literal; within the lengths servers accept.
    static const QRegularExpression mailbox(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(([A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*|"([\x20\x21\x23-\x5B\x5D-\x7E]|\\[\x20-\x7E])*")@)"
        R"(([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*|\[[0-9.:A-Za-z]+\]))")));
    // The last @ is the separator, because a quoted local part may contain one itself. Its index
    // equals the length of the local part, which must be 1 to 64 characters; the domain may have
    // up to 253 and the whole address up to 254.
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    return address.size() <= 254 && at > 0 && at <= 64 && address.size() - at - 1 <= 253
        && mailbox.match(address).hasMatch();
}

} // namespace

QString listStatement()
{
    // These are inner joins, so a queued entry whose customer or category row is missing does not
    // appear in the list, although it is still in the queue.
    return QStringLiteral("SELECT s_classType.nodeName, s_customInfo.*, s_groupEmailTemp.GroupEmailTempID "
                          "FROM s_customInfo, s_classType, s_groupEmailTemp "
                          "WHERE s_customInfo.nodeId = s_classType.ClassId AND s_customInfo.customId = s_groupEmailTemp.customId "
                          "ORDER BY s_groupEmailTemp.GroupEmailTempID");
}

SqlResult remove(QSqlDatabase db, const QVariant &groupEmailTempId)
{
    return Sql::exec(db, QStringLiteral("DELETE FROM S_GroupEmailTemp WHERE GroupEmailTempID = ?"), {groupEmailTempId});
}

SqlResult removeInvalid(QSqlDatabase db)
{
    QString error;
    // The LEFT JOIN keeps entries whose customer no longer exists. Their address is NULL, reads as
    // an empty string and counts as unusable, so they are removed too.
    const QList<QSqlRecord> rows = Sql::rows(db, QStringLiteral("SELECT t.GroupEmailTempID, c.ContactEmail FROM S_GroupEmailTemp t "
                                                                "LEFT JOIN S_CustomInfo c ON c.customId = t.customId"),
                                             {}, &error);
    // An empty list alone could also mean an empty queue; the error text tells the two apart.
    if (!error.isEmpty())
        return SqlResult::failure(error);
    for (const QSqlRecord &row : rows) {
        if (isUsableAddress(row.value(1).toString()))
            continue;
        const SqlResult removed = remove(db, row.value(0));
        // Stops at the first failed delete. Entries removed before it stay removed unless the
        // caller runs this within a transaction.
        if (!removed)
            return removed;
    }
    return SqlResult::success();
}

SqlResult clear(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("DELETE FROM S_GroupEmailTemp"));
}

QString sendableAddress(const QString &contactEmail)
{
    QString address = contactEmail.trimmed();
    // Takes the part in angle brackets, so "Name <user@host>" gives "user@host". Text after the
    // closing bracket prevents the match, and the whole string then fails the mailbox test, as do
    // several addresses separated by commas.
    static const QRegularExpression named(QRegularExpression::anchoredPattern(QStringLiteral(R"([^<>]*<([^<>]*)>)")));
    const auto match = named.match(address);
    if (match.hasMatch())
        address = match.captured(1).trimmed();
    return isMailbox(address) ? address : QString();
}

bool isUsableAddress(const QString &contactEmail)
{
    return !sendableAddress(contactEmail).isEmpty();
}

QStringList skippedCustomers(const QList<QVariantHash> &rows)
{
    QStringList skipped;
    for (const QVariantHash &values : rows) {
        const QVariantHash row = lowerCaseKeys(values);
        const QString address = row.value(QStringLiteral("contactemail")).toString();
        // simplified() turns line breaks inside the address into blanks, so a broken address does
        // not spread over several lines in skippedText.
        if (!isUsableAddress(address))
            skipped << row.value(QStringLiteral("customname")).toString() + QStringLiteral("：") + address.simplified();
    }
    return skipped;
}

QString skippedText(const QStringList &customers)
{
    return QStringLiteral("以下客户的邮件地址无效，已跳过，不会发送：\n") + customers.join(QLatin1Char('\n'));
}

GroupRecipient recipientOf(const QVariantHash &values, const Choice &choice)
{
    const QVariantHash row = lowerCaseKeys(values);
    // The keys were lowered above, so field names passed here must be in lower case; any other
    // spelling finds nothing and gives an empty text.
    const auto text = [&row](const char *field) { return row.value(QLatin1String(field)).toString(); };
    const QString name = text("customname");
    const QString position = text("customposition");
    const QString sex = text("customsex");
    const QString company = text("customcompany");
    GroupRecipient recipient;
    recipient.customId = row.value(QStringLiteral("customid"));
    // An address no server takes stays empty and is not queued.
    recipient.address = sendableAddress(text("contactemail"));
    // Body and subject have separate choices, so one can carry a salutation or the company while
    // the other does not. A company that was not chosen is left empty.
    recipient.bodySalutation = GroupMailRules::makeSalutation(choice.bodySalutation, name, position, sex);
    recipient.subjectSalutation = GroupMailRules::makeSalutation(choice.subjectSalutation, name, position, sex);
    recipient.subjectCompany = choice.subjectCompany ? company : QString();
    recipient.bodyCompany = choice.bodyCompany ? company : QString();
    return recipient;
}

} // namespace GroupEmailRecipients
