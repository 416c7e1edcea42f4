/*
 * Turns the rows of a shop's order export into customers. missingTitleText checks the table's
 * headings; importRows then reads each chosen row with buyerAt, looks the buyer up with
 * findShopCustomer, and either inserts a new customer or, on request, fills blanks in the known
 * one. Counts and error texts gather in one Outcome, which resultMessage turns into the closing
 * message. Rows are handled one by one with no transaction around the loop, so a failed row does
 * not undo those before it.
 */
#include "ShopBuyers.h"

#include "AreaFiles.h"
#include "common/CsvReader.h"
#include "core/DataEvents.h"

#include <QRegularExpression>

namespace ShopBuyers {

// Expects three parts each ended by a whitespace character, then the street and a bracketed
// postcode, whose digits may be absent. "浙江省 杭州市 西湖区 文三路 1号(310000)" gives the street "文三路 1号" and
// the code 310000. The street match is greedy, so spaces and earlier brackets stay in it. Text of
// another shape returns an empty Address.
Address splitAddress(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("(.*?)\\s(.*?)\\s(.*?)\\s(.*)\\((\\d*)\\)"));
    Address a;
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return a;
    a.province = m.captured(1).trimmed();
    a.city = m.captured(2).trimmed();
    a.district = m.captured(3).trimmed();
    a.street = m.captured(4).trimmed();
    a.postCode = m.captured(5).trimmed();
    if (a.street.isEmpty())
        return a;
    // A street that already names province, city and district is used alone, so they are not
    // repeated in the full address. The city is compared without 市, so a street that says just 杭州
    // also counts as naming 杭州市.
    QString city = a.city;
    city.remove(u'市');
    if (a.street.contains(a.province) && a.street.contains(city) && a.street.contains(a.district))
        a.full = a.street;
    else
        a.full = a.province + a.city + a.district + a.street;
    return a;
}

Fetched<int> findShopCustomer(QSqlDatabase db, const QString &name, const QString &mobile, const QString &tel)
{
    Fetched<QVariant> found = Fetched<QVariant>::notFound();
    // A mobile number decides alone: when it is given but unknown, name and telephone are not
    // tried.
    if (!mobile.isEmpty()) {
        found = Sql::value(db, QStringLiteral("SELECT CustomID FROM S_CustomInfo WHERE MobileNo = ?"), {mobile});
    } else {
        // The area code up to the first dash is dropped, so "0571-87654321" is searched as
        // "87654321" and matches a number stored with or without the code. Name and local part
        // must both be present, because an empty local part would be contained in any stored
        // number.
        const qsizetype dash = tel.indexOf(u'-');
        const QString local = dash < 0 ? tel : tel.mid(dash + 1);
        if (name.isEmpty() || local.isEmpty())
            return Fetched<int>::notFound();
        // A contains test like LIKE's, without its wildcards: lower() folds the same ASCII letters.
        found = Sql::value(db, QStringLiteral("SELECT CustomID FROM S_CustomInfo WHERE CustomName = ? "
                                              "AND instr(lower(ContactTel), lower(?)) > 0"),
                           {name, local});
    }
    if (found.isFailed())
        return Fetched<int>::failed(found.error());
    if (!found.isFound())
        return Fetched<int>::notFound();
    return Fetched<int>::found(found.value().toInt());
}

QString missingTitleText(const CsvReader::Table &table)
{
    // Reports the first absent heading in this order; an empty result means that these six are
    // present. The trailing spaces in two of them are part of the heading and must stay the same
    // in buyerAt.
    for (const char16_t *title : {u"买家会员名", u"买家支付宝账号", u"收货地址 ", u"收货人姓名", u"联系电话 ", u"联系手机"}) {
        const QString text = QString::fromUtf16(title);
        if (table.columnOf(text) < 0)
            return QStringLiteral("导入的CSV文件不存在标题：") + text;
    }
    return {};
}

namespace {

// Fills the known customer's empty e-mail and 旺旺 name; false with the error on a failed write.
bool fillRepeat(QSqlDatabase db, int customId, const QString &email, const QString &wangwang, Outcome &outcome)
{
    const Fetched<QSqlRecord> stored =
        Sql::record(db, QStringLiteral("SELECT ContactEmail, StrDef3 FROM S_CustomInfo WHERE CustomId = ?"), {customId});
    if (stored.isFailed()) {
        outcome.errors << QStringLiteral("更新Email和旺旺账号出错！\r\n") + stored.error();
        return false;
    }
    if (!stored.isFound())
        return true;
    SqlValues values;
    // A stored value made of spaces counts as empty, and a value with content is never
    // overwritten. The counters rise only after the update has succeeded.
    const bool fillEmail = stored.value().value(0).toString().trimmed().isEmpty() && !email.isEmpty();
    const bool fillWangwang = stored.value().value(1).toString().trimmed().isEmpty() && !wangwang.isEmpty();
    if (fillEmail)
        values.append({QStringLiteral("ContactEmail"), email});
    if (fillWangwang)
        values.append({QStringLiteral("StrDef3"), wangwang});
    if (values.isEmpty())
        return true;
    const SqlResult written = Sql::update(db, QStringLiteral("S_CustomInfo"), values, QStringLiteral("CustomId = ?"), {customId});
    if (!written) {
        outcome.errors << QStringLiteral("更新Email和旺旺账号出错！\r\n") + written.error;
        return false;
    }
    outcome.emailsFilled += fillEmail ? 1 : 0;
    outcome.wangwangFilled += fillWangwang ? 1 : 0;
    return true;
}

} // namespace

Buyer buyerAt(const CsvReader::Table &table, int row)
{
    const auto cell = [&](const char16_t *title) { return table.cell(row, QString::fromUtf16(title)).trimmed(); };
    Buyer buyer;
    buyer.orderNo = cell(u"订单编号");
    buyer.wangwang = cell(u"买家会员名");
    const QString account = cell(u"买家支付宝账号");
    // The payment account serves as the e-mail only when it contains an @; any other account name
    // leaves the e-mail empty.
    buyer.email = account.contains(u'@') ? account : QString();
    buyer.receiver = cell(u"收货人姓名");
    buyer.address = splitAddress(cell(u"收货地址 "));
    // Apostrophes are removed before the number is used, since the same text is both compared with
    // stored numbers and written to a new customer.
    buyer.mobile = cell(u"联系手机").remove(u'\'');
    buyer.tel = cell(u"联系电话 ").remove(u'\'');
    return buyer;
}

SqlValues newCustomerValues(const Buyer &buyer, int classId, const CityTable &cities)
{
    SqlValues values{{QStringLiteral("NodeId"), classId}};
    // Empty values are left out of the insert, so those columns take the database's default
    // instead of an empty string.
    const auto add = [&](const char *column, const QString &value) {
        if (!value.isEmpty())
            values.append({QString::fromLatin1(column), value});
    };
    add("StrDef3", buyer.wangwang);
    add("ContactEmail", buyer.email);
    add("CustomName", buyer.receiver);
    add("MobileNo", buyer.mobile);
    add("ContactTel", buyer.tel);
    add("CustomProvince", buyer.address.province);
    add("CustomCity", buyer.address.city);
    if (const auto city = cities.byCity(buyer.address.city); city && !buyer.address.city.isEmpty())
        add("userDefField3", city->areaCode);
    add("CUSTOMREGION", buyer.address.district);
    add("postCode", buyer.address.postCode);
    add("CompanyAddress", buyer.address.full);
    return values;
}

Outcome importRows(QSqlDatabase db, const CsvReader::Table &table, const QList<int> &rows, int classId,
                   bool fillRepeats, const CityTable &cities)
{
    Outcome outcome;
    outcome.listed = int(rows.size());
    outcome.failureList = QStringLiteral("以下记录导出失败：");
    for (int row : rows) {
        const Buyer buyer = buyerAt(table, row);
        // The lookup sees rows inserted earlier in this loop: two orders with the same new mobile
        // number give one imported and one repeated. Each row ends as imported, repeated or
        // failed; an error while filling blanks is added to errors but leaves the row counted as
        // repeated.
        const Fetched<int> known = findShopCustomer(db, buyer.receiver, buyer.mobile, buyer.tel);
        if (known.isFound()) {
            ++outcome.repeated;
            if (fillRepeats)
                fillRepeat(db, known.value(), buyer.email, buyer.wangwang, outcome);
            continue;
        }
        SqlResult written;
        // After a failed lookup nothing is inserted, because the buyer may already be stored; the
        // lookup's error is reported in place of an insert's.
        if (known.isFailed())
            written.error = known.error();
        else
            written = Sql::insert(db, QStringLiteral("S_CustomInfo"), newCustomerValues(buyer, classId, cities));
        if (written) {
            ++outcome.imported;
            continue;
        }
        ++outcome.failed;
        outcome.errors << QStringLiteral("保存出错！\r\n") + written.error;
        outcome.failureList += QStringLiteral("\r\n订单编号：") + buyer.orderNo + QStringLiteral("，会员名：")
                               + buyer.wangwang + QStringLiteral("，姓名：") + buyer.receiver + QStringLiteral("，手机：")
                               + buyer.mobile;
    }
    // One signal after the loop covers the whole import, and none is sent when no customer was
    // added or filled.
    if (outcome.imported > 0 || outcome.emailsFilled > 0 || outcome.wangwangFilled > 0)
        emit DataEvents::instance()->customersChanged();
    return outcome;
}

QString resultMessage(const Outcome &outcome)
{
    QString text = QStringLiteral("CSV文件共有记录 %1 条。").arg(outcome.listed) + QStringLiteral("\r\n\r\n")
                   + QStringLiteral("导入的有效记录 %1 条。").arg(outcome.imported);
    // The fill counts sit inside this branch because blanks are filled only for repeated buyers.
    if (outcome.repeated > 0) {
        text += QStringLiteral("\r\n\r\n") + QStringLiteral("未导入的重复记录 %1 条。").arg(outcome.repeated);
        if (outcome.emailsFilled > 0)
            text += QStringLiteral("\r\n\r\n") + QStringLiteral("重复记录中填充的Email %1 条。").arg(outcome.emailsFilled);
        if (outcome.wangwangFilled > 0)
            text += QStringLiteral("\r\n\r\n") + QStringLiteral("重复记录中填充的旺旺账户 %1 条。").arg(outcome.wangwangFilled);
    }
    if (outcome.failed > 0)
        text += QStringLiteral("\r\n\r\n") + QStringLiteral("导入不成功的记录 %1 条。").arg(outcome.failed);
    return text;
}

} // namespace ShopBuyers
