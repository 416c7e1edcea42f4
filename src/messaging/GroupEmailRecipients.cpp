#include "messaging/GroupEmailRecipients.h"

#include "messaging/GroupMailRules.h"

namespace GroupEmailRecipients {

QString listStatement()
{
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
    return Sql::exec(db, QStringLiteral("DELETE FROM S_GroupEmailTemp WHERE customId IN (SELECT customId FROM S_CustomInfo "
                                        "WHERE instr(ifnull(ContactEmail, ''), '@') = 0)"));
}

SqlResult clear(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("DELETE FROM S_GroupEmailTemp"));
}

bool isUsableAddress(const QString &contactEmail)
{
    return contactEmail.contains(QLatin1Char('@'));
}

GroupRecipient recipientOf(const QVariantHash &values, const Choice &choice)
{
    // Field names as the statement spells them; matched without regard to case.
    QVariantHash row;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.insert(it.key().toLower(), it.value());
    const auto text = [&row](const char *field) { return row.value(QLatin1String(field)).toString(); };
    const QString name = text("customname");
    const QString position = text("customposition");
    const QString sex = text("customsex");
    const QString company = text("customcompany");
    GroupRecipient recipient;
    recipient.customId = row.value(QStringLiteral("customid"));
    recipient.address = text("contactemail");
    recipient.bodySalutation = GroupMailRules::makeSalutation(choice.bodySalutation, name, position, sex);
    recipient.subjectSalutation = GroupMailRules::makeSalutation(choice.subjectSalutation, name, position, sex);
    recipient.subjectCompany = choice.subjectCompany ? company : QString();
    recipient.bodyCompany = choice.bodyCompany ? company : QString();
    return recipient;
}

} // namespace GroupEmailRecipients
