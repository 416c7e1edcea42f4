#include "customers/DuplicateRules.h"

namespace DuplicateRules {

namespace {

// Every customer whose column value occurs more than once; empty values never repeat, and
// count() skips nulls.
QString repeatedColumn(const char *column)
{
    return QStringLiteral("SELECT * FROM S_CustomInfo WHERE %1 IN (SELECT %1 FROM S_CustomInfo GROUP BY %1 "
                          "HAVING count(%1) > 1) AND length(%1) > 0 ORDER BY %1")
        .arg(QLatin1String(column));
}

} // namespace

QString caption(Rule rule)
{
    switch (rule) {
    case Rule::Mobile:
        return QStringLiteral("手机号码重复");
    case Rule::NameAndTelephone:
        return QStringLiteral("姓名和联系电话同时重复");
    case Rule::Name:
        return QStringLiteral("姓名重复");
    case Rule::Telephone:
        return QStringLiteral("联系电话重复");
    case Rule::Email:
        return QStringLiteral("电子邮件重复");
    }
    return {};
}

QString statement(Rule rule)
{
    switch (rule) {
    case Rule::Mobile:
        return repeatedColumn("mobileNo");
    case Rule::NameAndTelephone:
        // The joined text is compared, so empty names with empty telephones repeat, and a null
        // in either makes the whole text null, which never repeats.
        return QStringLiteral("SELECT * FROM S_CustomInfo WHERE (CustomName || ContactTel) COLLATE NOCASE IN "
                              "(SELECT (CustomName || ContactTel) COLLATE NOCASE FROM S_CustomInfo "
                              "GROUP BY (CustomName || ContactTel) COLLATE NOCASE HAVING count(*) > 1)");
    case Rule::Name:
        return repeatedColumn("CustomName");
    case Rule::Telephone:
        return repeatedColumn("ContactTel");
    case Rule::Email:
        return repeatedColumn("ContactEmail");
    }
    return {};
}

QStringList sortFields(Rule rule)
{
    switch (rule) {
    case Rule::Mobile:
        return {QStringLiteral("mobileNo")};
    case Rule::NameAndTelephone:
        return {QStringLiteral("CustomName"), QStringLiteral("ContactTel")};
    case Rule::Name:
        return {QStringLiteral("CustomName")};
    case Rule::Telephone:
        return {QStringLiteral("ContactTel")};
    case Rule::Email:
        return {QStringLiteral("ContactEmail")};
    }
    return {};
}

bool isSlow(Rule rule)
{
    return rule == Rule::Mobile || rule == Rule::NameAndTelephone || rule == Rule::Email;
}

} // namespace DuplicateRules
