/*
 * Describes the customer grid's columns, serves the settings, counts, ids and titles shown around
 * the list, and moves customers between categories. Nothing is kept between calls: each database
 * function works on the connection it is given, and a failed read hands on the error of its query.
 * The day limit travels as text, since enterMaxDays has CustomerMarks::daysOf judge the typed text
 * before writeMaxDays stores it, and readMaxDays puts the stored text through the same daysOf. A
 * stored day limit and a committed move are announced through DataEvents, and a failure announces
 * nothing.
 */
#include "customers/CustomerList.h"

#include "customers/CustomerFilter.h"
#include "core/Database.h"
#include "core/DataEvents.h"

#include <QSqlError>
#include <QSqlQuery>

namespace CustomerList {

QList<GridColumn> columns()
{
    using C = GridColumn;
    auto text = [](const char16_t *field, const char16_t *title) {
        return C::text(QString::fromUtf16(field), QString::fromUtf16(title));
    };
    auto centred = [&](const char16_t *field, const char16_t *title) { return text(field, title).centred(); };
    auto money = [](const char16_t *field, const char16_t *title) {
        return C::money(QString::fromUtf16(field), QString::fromUtf16(title));
    };
    // Centres every date made here; the CustomBirth entry below calls C::date directly and so does
    // not get that centring.
    auto date = [](const char16_t *field, const char16_t *title) {
        return C::date(QString::fromUtf16(field), QString::fromUtf16(title)).centred();
    };
    auto dateTime = [](const char16_t *field, const char16_t *title) {
        return C::dateTime(QString::fromUtf16(field), QString::fromUtf16(title));
    };
    // The order of the entries is the order of the grid's columns, so a new field goes in where it
    // should appear.
    QList<GridColumn> list{
        text(u"NodeName", u"所属目录"),        text(u"CustomProvince", u"省份"),
        text(u"CustomCity", u"城市"),          text(u"CUSTOMREGION", u"区县"),
        text(u"CustomName", u"姓名"),          centred(u"CustomSex", u"性别"),
        text(u"CustomAge", u"年龄"),           text(u"MyField10", u"昵称"),
        text(u"CustomNo", u"客户编号"),        text(u"CustomCompany", u"公司名称"),
        text(u"CustomPart", u"所在部门"),      text(u"CustomPosition", u"职务"),
        text(u"customType", u"客户类型"),      text(u"mobileNo", u"手机号码"),
        text(u"ContactTel", u"联系电话"),      date(u"curDate", u"登记日期"),
        money(u"NowPoint", u"当前积分"),       money(u"totalPoint", u"历史总积分"),
        text(u"ContactEmail", u"E-mail"),      text(u"CompanyAddress", u"公司地址"),
        text(u"CustomMemo", u"备注"),          date(u"AlarmDate", u"最近交流日期"),
        date(u"beginDate", u"入会开始日期"),   date(u"endDate", u"入会结束日期"),
        money(u"fee", u"费用"),                C::date(QStringLiteral("CustomBirth"), QStringLiteral("客户生日")),
        text(u"PersonId", u"身份证号码"),      text(u"userDefField1", u"OICQ"),
        text(u"userDefField2", u"MSN"),        text(u"userDefField3", u"电话区号"),
        text(u"customweb", u"网址"),           text(u"contactFax", u"公司传真"),
        text(u"CustomWork", u"归属业务员"),    text(u"postCode", u"邮政编码"),
        centred(u"MobileType", u"号码类型"),
    };
    // Stops at 9 because MyField10 and MyField11 have fixed titles of their own in the entries
    // before and after this loop.
    for (int i = 1; i <= 9; ++i)
        list << C::text(QStringLiteral("MyField%1").arg(i), QStringLiteral("自定义字段%1").arg(i));
    list << text(u"StrDef1", u"家庭地址") << text(u"MyField11", u"客户关注") << text(u"AlarmContent", u"会员卡类型")
         << money(u"RemainMoney", u"剩余金额") << C::integer(QStringLiteral("RemainCount"), QStringLiteral("剩余次数"))
         << money(u"realDef1", u"每次扣金额") << C::integer(QStringLiteral("intDef"), QStringLiteral("每次扣次数"))
         << dateTime(u"LastTraceDate", u"最后跟踪日期") << dateTime(u"LastSaleDate", u"最后销售日期")
         << dateTime(u"LastEmailDate", u"最后邮件日期") << dateTime(u"LastSmsDate", u"最后短信日期")
         << text(u"StrDef3", u"淘宝旺旺") << text(u"MyDbField3", u"其它目录");
    return list;
}

Fetched<int> readMaxDays(QSqlDatabase db)
{
    const auto stored = Sql::value(db, QStringLiteral("SELECT userDefField1 FROM S_ComSetup"));
    if (stored.isFailed())
        return Fetched<int>::failed(stored.error());
    // A missing row and a text without an integer both end as 0, while a failed query has already
    // returned as a failure. A stored "30" gives 30.
    const auto days = CustomerMarks::daysOf(stored.value().toString());
    return Fetched<int>::found(stored.isFound() && days ? *days : 0);
}

// Stores the text unchecked, and without a WHERE it goes into every row of S_ComSetup; the check
// for a whole number is made in enterMaxDays.
SqlResult writeMaxDays(QSqlDatabase db, const QString &text)
{
    const SqlResult written = Sql::exec(db, QStringLiteral("UPDATE S_ComSetup SET userDefField1 = ?"), {text});
    if (written)
        emit DataEvents::instance()->settingsChanged();
    return written;
}

MaxDaysEntry enterMaxDays(QSqlDatabase db, const QString &text)
{
    // When the text is no whole number, `stored` keeps its initial state because no write was
    // tried, so look at `days` before reading it. When the write fails, `days` still holds the
    // parsed number.
    MaxDaysEntry entry;
    entry.days = CustomerMarks::daysOf(text);
    if (entry.days)
        entry.stored = writeMaxDays(db, text);
    return entry;
}

Fetched<int> notContactedCount(QSqlDatabase db, int days, const QDate &today)
{
    // The limit is the start of a day and the comparison is strict. With today the 20th and 5
    // days, the limit is the 15th at 0:00: a contact on the 14th counts, one on the 15th does not.
    // A customer whose alarmDate is NULL is not counted, as NULL compares as not true.
    const auto count = Sql::value(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE alarmDate < ?"),
                                  {DbValue::dayStart(today.addDays(-days))});
    if (count.isFailed())
        return Fetched<int>::failed(count.error());
    return Fetched<int>::found(count.value().toInt());
}

QString notContactedText(int count)
{
    return QStringLiteral("天没联系的客户(%1)").arg(count);
}

Fetched<QList<int>> repeatIds(QSqlDatabase db)
{
    const auto rows = Sql::select(db, CustomerMarks::repeatMobilesStatement());
    if (rows.isFailed())
        return Fetched<QList<int>>::failed(rows.error());
    QList<int> ids;
    ids.reserve(rows.value().size());
    // Takes the first column as the customer's id, so the statement from CustomerMarks has to keep
    // the id in front.
    for (const QSqlRecord &row : rows.value())
        ids << row.value(0).toInt();
    return Fetched<QList<int>>::found(ids);
}

QString repeatText(int count)
{
    return QStringLiteral("红色标识为手机号码重复的客户(%1)").arg(count);
}

Fetched<QHash<QString, QString>> myFieldTitles(QSqlDatabase db)
{
    const auto rows = Sql::select(db, QStringLiteral("SELECT MyFieldName, MyFieldShow FROM S_MyField"));
    if (rows.isFailed())
        return Fetched<QHash<QString, QString>>::failed(rows.error());
    QHash<QString, QString> titles;
    // A name that occurs in two rows keeps the title of the row read last, because insert replaces
    // the earlier one.
    for (const QSqlRecord &row : rows.value())
        titles.insert(row.value(0).toString(), row.value(1).toString());
    return Fetched<QHash<QString, QString>>::found(titles);
}

SqlResult moveTo(QSqlDatabase db, const QList<int> &customIds, int classId)
{
    SqlResult result;
    // All moves share one transaction: the first id that fails returns before the commit, so no
    // part of the list is moved on its own.
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        result.error = transaction.error();
        return result;
    }
    QSqlQuery update(db);
    if (!update.prepare(QStringLiteral("UPDATE S_CustomInfo SET NodeId = ? WHERE CustomId = ?"))) {
        result.error = Database::errorText(update.lastError().text());
        return result;
    }
    for (int id : customIds) {
        // Values bind by position, the category first and the customer second, as in the prepared
        // statement that is reused for every id.
        update.addBindValue(classId);
        update.addBindValue(id);
        if (!update.exec()) {
            result.error = Database::errorText(update.lastError().text());
            return result;
        }
        // An id that no customer has adds 0 and is no error, so the sum can be smaller than the
        // list. It means something only when `ok` is set, since a failure can leave a partial sum
        // here.
        result.rowsAffected += update.numRowsAffected();
    }
    // Ends the statement first, so that it is no longer active on the connection when the commit
    // runs.
    update.finish();
    if (!transaction.commit()) {
        result.error = transaction.error();
        return result;
    }
    result.ok = true;
    // Sent only after the commit, so a listener that reads the customers again finds them in their
    // new category. An empty list gets here too, with 0 rows affected.
    emit DataEvents::instance()->customersChanged();
    return result;
}

} // namespace CustomerList
