/*
 * Lists and deletes the entries of S_PrintCoverTemp and turns one listed row into the values an
 * envelope prints. The rows of listStatement, as hashes by field name, suit lacksAddress and
 * envelopeValues, which both read them through the same lookup without case. The deletions touch
 * the queue alone; the customers stay.
 */
#include "EnvelopeQueue.h"

namespace EnvelopeQueue {

namespace {

// A field that is not in the row gives an empty text, just as a null value does, so lacksAddress
// also reports a row without the CompanyAddress field.
QString field(const QVariantHash &row, const QString &name)
{
    // The list's fields come back in the case the table declares them; look up without case.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return {};
}

} // namespace

QString listStatement()
{
    // These are inner joins: an entry whose customer or category no longer exists stays in the
    // queue but is not listed. A customer queued twice appears twice, told apart by
    // PrintCoverTempID.
    return QStringLiteral("SELECT S_ClassType.NodeName, S_CustomInfo.*, S_PrintCoverTemp.PrintCoverTempID "
                          "FROM S_CustomInfo, S_ClassType, S_PrintCoverTemp "
                          "WHERE S_CustomInfo.NodeId = S_ClassType.ClassId AND S_CustomInfo.CustomId = S_PrintCoverTemp.customId "
                          "ORDER BY S_PrintCoverTemp.PrintCoverTempID");
}

QList<GridColumn> gridColumns()
{
    return {
        GridColumn::text(QStringLiteral("NodeName"), QStringLiteral("类别")),
        GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
        GridColumn::text(QStringLiteral("CustomSex"), QStringLiteral("性别")),
        GridColumn::text(QStringLiteral("CustomPosition"), QStringLiteral("职位")),
        GridColumn::text(QStringLiteral("CustomCompany"), QStringLiteral("公司名称")),
        GridColumn::text(QStringLiteral("CompanyAddress"), QStringLiteral("公司地址")),
        GridColumn::text(QStringLiteral("postCode"), QStringLiteral("邮政编码")),
        GridColumn::text(QStringLiteral("CustomPart"), QStringLiteral("部门")),
        GridColumn::text(QStringLiteral("customType"), QStringLiteral("客户类型")),
        GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机")),
        GridColumn::text(QStringLiteral("ContactTel"), QStringLiteral("电话")),
    };
}

bool lacksAddress(const QVariantHash &row)
{
    return field(row, QStringLiteral("CompanyAddress")).trimmed().isEmpty();
}

SqlResult remove(QSqlDatabase db, int printCoverTempId)
{
    // Goes by the entry's own id, so one of two entries for the same customer can be removed
    // alone.
    return Sql::exec(db, QStringLiteral("DELETE FROM S_PrintCoverTemp WHERE PrintCoverTempID = ?"), {printCoverTempId});
}

// Deletes by customer, so each entry of a customer without an address goes, including those the
// list leaves out for want of a category. ifnull makes a null address count as empty.
SqlResult removeWithoutAddress(QSqlDatabase db)
{
    // trim() of SQLite takes blanks only, as the window's test does for the red rows.
    return Sql::exec(db, QStringLiteral("DELETE FROM S_PrintCoverTemp WHERE customId IN "
                                        "(SELECT CustomId FROM S_CustomInfo WHERE trim(ifnull(CompanyAddress, '')) = '')"));
}

SqlResult clear(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("DELETE FROM S_PrintCoverTemp"));
}

const QStringList &salutationTexts()
{
    // The order must stay that of Salutation, so that a text's position matches its value: 0 None,
    // 1 Position, 2 MissOrMister.
    static const QStringList texts{QStringLiteral("无称呼"), QStringLiteral("职位"), QStringLiteral("小姐或先生")};
    return texts;
}

QString getPrefix(Salutation salutation, const QString &sex, const QString &position)
{
    // The sex is compared exactly; an empty or different text gives no salutation. The position is
    // returned as stored and may be empty.
    switch (salutation) {
    case Salutation::Position:
        return position;
    case Salutation::MissOrMister:
        if (sex == QStringLiteral("男"))
            return QStringLiteral("先生");
        if (sex == QStringLiteral("女"))
            return QStringLiteral("小姐");
        return {};
    case Salutation::None:
        break;
    }
    return {};
}

QHash<QString, QString> envelopeValues(const QVariantHash &row, Salutation salutation)
{
    // Only the postal code is trimmed, the other texts print as stored. For a customer with sex
    // "女", ch is "小姐" under MissOrMister, the position under Position and empty under None.
    return {
        {QStringLiteral("yzbm"), field(row, QStringLiteral("postCode")).trimmed()},
        {QStringLiteral("sjdz"), field(row, QStringLiteral("CompanyAddress"))},
        {QStringLiteral("sjgs"), field(row, QStringLiteral("CustomCompany"))},
        {QStringLiteral("sjr"), field(row, QStringLiteral("CustomName"))},
        {QStringLiteral("ch"), getPrefix(salutation, field(row, QStringLiteral("CustomSex")),
                                         field(row, QStringLiteral("CustomPosition")))},
        {QStringLiteral("sjrsj"), field(row, QStringLiteral("mobileNo"))},
        {QStringLiteral("sjrdh"), field(row, QStringLiteral("ContactTel"))},
    };
}

} // namespace EnvelopeQueue
