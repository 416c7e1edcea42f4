/*
 * Builds the SQL text, bound values and grid columns for the card log, the card statistics and the
 * membership fee list, and deletes log rows. The statement functions collect date and customer
 * conditions together with their arguments, so the question marks and the values stay in the same
 * order. The column functions name fields that the matching SELECT must deliver. One set of key
 * lists feeds both the CASE expressions in the SQL and the texts looked up in C++. When the
 * statistic fails on an amount that can't be summed, a second query looks for the first row
 * responsible.
 */
#include "customers/CardLogQueries.h"

#include "core/SqlSums.h"
#include "core/UnsummableText.h"

#include <QSqlRecord>

namespace CardLogQueries {

namespace {

// A fixed key list as SQL: the keys and their texts are this file's, never typed.
QString caseOf(const QString &column, const QList<std::pair<int, QString>> &keys)
{
    // There is no ELSE branch, so a code outside the list comes back as NULL from the query, while
    // textOf shows such a code as its number. The texts go between quotes unescaped, so a text
    // added to a list must not contain a single quote.
    QString out = QStringLiteral("CASE ") + column;
    for (const auto &[key, text] : keys)
        out += QStringLiteral(" WHEN %1 THEN '%2'").arg(key).arg(text);
    return out + QStringLiteral(" END");
}

const QList<std::pair<int, QString>> &flags()
{
    static const QList<std::pair<int, QString>> list{
        {-1, QStringLiteral("注销")},         {1, QStringLiteral("直接修改数据库")}, {2, QStringLiteral("充值")},
        {3, QStringLiteral("自动扣值")},       {4, QStringLiteral("手动扣卡值")},     {5, QStringLiteral("手动扣值（无卡）")},
        {6, QStringLiteral("充值扣款")},
    };
    return list;
}

const QList<std::pair<int, QString>> &cardTypes()
{
    static const QList<std::pair<int, QString>> list{
        {0, QStringLiteral("不使用会员卡功能")},         {1, QStringLiteral("会员卡仅用于身份识别")},
        {2, QStringLiteral("刷卡自动扣金额和次数")},     {3, QStringLiteral("销售时手动扣卡金额和次数")},
        {4, QStringLiteral("销售时手动扣金额和次数(无卡)")},
    };
    return list;
}

// Falls back to the number itself, so flagText(9) gives "9" and a message can still tell which
// code the row holds.
QString textOf(const QList<std::pair<int, QString>> &keys, int key)
{
    for (const auto &[k, text] : keys) {
        if (k == key)
            return text;
    }
    return QString::number(key);
}

// A day range on a timestamp column: from the first day's start to before the day after the last.
void addDays(QString &conditions, QVariantList &args, const QString &column, const QDate &from, const QDate &to)
{
    // An invalid date adds neither condition nor argument, which leaves that side open. Condition
    // and value must be added together, since the values are bound by position.
    if (from.isValid()) {
        conditions += QStringLiteral(" AND ") + column + QStringLiteral(" >= ?");
        args << DbValue::dayStart(from);
    }
    if (to.isValid()) {
        conditions += QStringLiteral(" AND ") + column + QStringLiteral(" < ?");
        // With 31 March as the last day the bound is "before 1 April", so a row logged at 23:59:59
        // on the 31st is still included.
        args << DbValue::dayStart(to.addDays(1));
    }
}

// Each amount summed exactly as stored, then one less the other: subtracted first, text in
// either column would count as 0 without a word.
QString cardMoneySum()
{
    return Sql::exactSumLessProducts(QStringLiteral("NewMoney"), QStringLiteral("OldMoney"), QStringLiteral("1"));
}

QString cardMoneySummable()
{
    // Takes the same three operands as cardMoneySum, so that the row search tests what the
    // statistic tried to add up. If one changes, the other must follow. The L prefix ties it to a
    // query that gives S_MoneyLog that alias, as explainStatFailure does.
    return QStringLiteral("exact_summable(L.NewMoney, L.OldMoney, 1)");
}

} // namespace

QString flagText(int logFlag)
{
    return textOf(flags(), logFlag);
}

QString cardTypeText(int code)
{
    return textOf(cardTypes(), code);
}

Statement logStatement(const LogFilter &filter)
{
    Statement out;
    QString conditions;
    // The dates are bound first and the customer after them, in the order their conditions are
    // joined to the text.
    addDays(conditions, out.args, QStringLiteral("L.LogTime"), filter.begin, filter.end);
    if (!filter.allCustomers) {
        conditions += QStringLiteral(" AND C.CustomId = ?");
        out.args << filter.customId;
    }
    // These two flags fill saveMoney and leave spendMoney NULL, and the other flags do the
    // reverse. A recharge from 100 to 150 shows 50 saved; a deduction from 150 to 120 shows 30
    // spent. A hand edit from 100 down to 80 shows as -20 saved.
    const QString saved = QStringLiteral("L.LogFlag IN (1, 2)");
    // The inner join leaves out log rows whose customer no longer exists. WHERE 1 = 1 lets the
    // conditions start with AND, whichever of them are present. MoneyLogId settles the order of
    // rows with the same LogTime.
    out.sql = QStringLiteral("SELECT L.MoneyLogId, L.LogTime, C.CustomNo, C.CustomName, ")
        + caseOf(QStringLiteral("L.LogFlag"), flags()) + QStringLiteral(" AS LogFlag, L.OldMoney, CASE WHEN ") + saved
        + QStringLiteral(" THEN NULL ELSE L.OldMoney - L.NewMoney END AS spendMoney, CASE WHEN ") + saved
        + QStringLiteral(" THEN L.NewMoney - L.OldMoney END AS saveMoney, L.NewMoney, L.OldPoint, L.NewPoint, "
                         "L.OldCounter, L.NewCounter, ")
        + caseOf(QStringLiteral("L.OldCardType"), cardTypes()) + QStringLiteral(" AS OldCardType, ")
        + caseOf(QStringLiteral("L.newCardType"), cardTypes())
        + QStringLiteral(" AS newCardType, L.OldEndDate, L.newEndDate, C.CustomSex, C.mobileNo, C.ContactTel "
                         "FROM S_CustomInfo C JOIN S_MoneyLog L ON C.CustomId = L.CustomId WHERE 1 = 1")
        + conditions + QStringLiteral(" ORDER BY L.LogTime DESC, L.MoneyLogId DESC");
    return out;
}

QList<GridColumn> logColumns()
{
    // The field names must match the columns and aliases selected in logStatement. Sums are kept
    // to the spent and saved amounts, because adding up the balances before and after successive
    // operations would count the same money repeatedly.
    return {GridColumn::dateTime(QStringLiteral("LogTime"), QStringLiteral("操作时间")),
            GridColumn::text(QStringLiteral("CustomNo"), QStringLiteral("客户编号")),
            GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("客户姓名")),
            GridColumn::text(QStringLiteral("LogFlag"), QStringLiteral("操作类型")),
            GridColumn::money(QStringLiteral("OldMoney"), QStringLiteral("原金额")),
            GridColumn::money(QStringLiteral("spendMoney"), QStringLiteral("消费金额")).withSum(),
            GridColumn::money(QStringLiteral("saveMoney"), QStringLiteral("充值金额")).withSum(),
            GridColumn::money(QStringLiteral("NewMoney"), QStringLiteral("剩余金额")),
            GridColumn::money(QStringLiteral("OldPoint"), QStringLiteral("原积分")),
            GridColumn::money(QStringLiteral("NewPoint"), QStringLiteral("现积分")),
            GridColumn::integer(QStringLiteral("OldCounter"), QStringLiteral("原次数")),
            GridColumn::integer(QStringLiteral("NewCounter"), QStringLiteral("现次数")),
            GridColumn::text(QStringLiteral("OldCardType"), QStringLiteral("原会员卡类型")),
            GridColumn::text(QStringLiteral("newCardType"), QStringLiteral("现会员卡类型")),
            GridColumn::date(QStringLiteral("OldEndDate"), QStringLiteral("原过期日期")),
            GridColumn::date(QStringLiteral("newEndDate"), QStringLiteral("现过期日期")),
            GridColumn::text(QStringLiteral("CustomSex"), QStringLiteral("性别")),
            GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机号码")),
            GridColumn::text(QStringLiteral("ContactTel"), QStringLiteral("联系电话"))};
}

SqlResult deleteLogRows(QSqlDatabase db, const QList<qint64> &ids)
{
    // The early returns in the loop leave before commit, so a failure on a later id must not keep
    // the earlier deletions. An empty list still commits and succeeds with 0.
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    for (const qint64 id : ids) {
        const SqlResult deleted = Sql::exec(db, QStringLiteral("DELETE FROM S_MoneyLog WHERE MoneyLogId = ?"), {id});
        if (!deleted)
            return deleted;
    }
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    // The number reported is the length of the list, so an id that matched no row is counted too.
    return SqlResult::success(int(ids.size()));
}

// Reads S_MoneyLog without a join, so rows whose customer is gone are counted here although
// logStatement leaves them out. Amounts are new less old: a deduction from 100 to 80 adds -20 to
// cardMoney, and a use that takes the counter from 10 to 9 adds -1 to cardCounter.
Statement statStatement(const QDate &begin, const QDate &end)
{
    Statement out;
    QString conditions;
    addDays(conditions, out.args, QStringLiteral("LogTime"), begin, end);
    out.sql = QStringLiteral("SELECT ") + caseOf(QStringLiteral("LogFlag"), flags())
        + QStringLiteral(" AS logflag, count(*) AS OperateCount, ") + cardMoneySum()
        + QStringLiteral(" AS cardMoney, sum(NewCounter - OldCounter) AS cardCounter FROM S_MoneyLog WHERE 1 = 1")
        + conditions + QStringLiteral(" GROUP BY LogFlag ORDER BY LogFlag");
    return out;
}

QString explainStatFailure(QSqlDatabase db, const QDate &begin, const QDate &end, const QString &error)
{
    // Other errors have nothing to do with a particular row, so they are handed back without a
    // second query.
    if (!Sql::isExactSumRangeError(error))
        return error;
    QString conditions;
    QVariantList args;
    // The same range as the failed statistic, so the row named is one that the statistic had to
    // read.
    addDays(conditions, args, QStringLiteral("L.LogTime"), begin, end);
    // The left join keeps a row whose customer is missing, since the statistic reads such rows as
    // well. The earliest one by time, then by id, is enough to start correcting from.
    const auto row = Sql::record(db,
                                 QStringLiteral("SELECT L.LogTime, C.CustomName, L.LogFlag FROM S_MoneyLog L "
                                                "LEFT JOIN S_CustomInfo C ON C.CustomId = L.CustomId WHERE NOT ")
                                     + cardMoneySummable() + conditions + QStringLiteral(" ORDER BY L.LogTime, L.MoneyLogId LIMIT 1"),
                                 args);
    QString where;
    // If the search fails or finds nothing, where stays empty and the explanation is built from
    // the dates and the closing hint. The first ten characters of a time such as "2024-03-05
    // 14:20:00" are its date.
    if (row.isFound()) {
        const QSqlRecord &r = row.value();
        where = r.value(0).toString().left(10) + QStringLiteral("客户") + UnsummableText::quoted(r.value(1))
            + QStringLiteral("的会员卡记录（") + flagText(r.value(2).toInt()) + QStringLiteral("）的原金额和剩余金额");
    }
    return UnsummableText::explained(begin, end, where, QStringLiteral("请检查这段日期内的会员卡记录。"));
}

QList<GridColumn> statColumns()
{
    // The groups don't overlap, so the columns can be summed. Since the amounts carry their signs,
    // the money total is the net change over the period, not the turnover.
    return {GridColumn::text(QStringLiteral("logflag"), QStringLiteral("操作类型")),
            GridColumn::integer(QStringLiteral("OperateCount"), QStringLiteral("操作次数")).withSum(),
            GridColumn::money(QStringLiteral("cardMoney"), QStringLiteral("充值与消费金额")).withSum(),
            GridColumn::integer(QStringLiteral("cardCounter"), QStringLiteral("充值消费次数")).withSum()};
}

Statement feeStatement(const FeeFilter &filter)
{
    Statement out;
    QString conditions;
    // A customer without a begin date drops out once a bound on beginDate is set, because a
    // comparison with NULL is not true; endDate behaves the same way. With the four dates invalid
    // the whole table is listed.
    addDays(conditions, out.args, QStringLiteral("beginDate"), filter.beginFrom, filter.beginTo);
    addDays(conditions, out.args, QStringLiteral("endDate"), filter.endFrom, filter.endTo);
    out.sql = QStringLiteral("SELECT * FROM S_CustomInfo WHERE 1 = 1") + conditions;
    return out;
}

QList<GridColumn> feeColumns()
{
    // feeStatement selects every column of S_CustomInfo, so a further field of that table needs an
    // entry here and no change to the SQL.
    return {GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
            GridColumn::text(QStringLiteral("CustomSex"), QStringLiteral("性别")),
            GridColumn::text(QStringLiteral("CustomBirth"), QStringLiteral("年龄")),
            GridColumn::text(QStringLiteral("CustomNo"), QStringLiteral("客户编号")),
            GridColumn::text(QStringLiteral("customType"), QStringLiteral("客户类型")),
            GridColumn::date(QStringLiteral("beginDate"), QStringLiteral("入会开始日期")),
            GridColumn::date(QStringLiteral("endDate"), QStringLiteral("入会结束日期")),
            GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用")).withSum(),
            GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机号码")),
            GridColumn::text(QStringLiteral("MobileType"), QStringLiteral("号码类型")),
            GridColumn::text(QStringLiteral("ContactTel"), QStringLiteral("联系电话")),
            GridColumn::text(QStringLiteral("ContactEmail"), QStringLiteral("E-mail")),
            GridColumn::text(QStringLiteral("CustomMemo"), QStringLiteral("备注"))};
}

} // namespace CardLogQueries
