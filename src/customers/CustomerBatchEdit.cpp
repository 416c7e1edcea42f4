/*
 * Collects edits of customer rows in memory and writes them to S_CustomInfo in one transaction.
 * columns() is the shared rule book: storedValue() looks a field up there to decide whether it may
 * be edited and how the typed input is read. The converted value then goes to setValue(), which
 * keeps one value per customer and field, while markDeleted() replaces a customer's changes with a
 * deletion. save() is const and leaves both collections as they are, so the caller runs clear()
 * once the outcome is ok.
 */
#include "customers/CustomerBatchEdit.h"

#include "common/Money.h"
#include "core/DataEvents.h"
#include "customers/CustomerDeletion.h"

namespace {

// Ignores case because the column names are spelled unevenly, such as "customType" beside
// "CUSTOMREGION".
bool isField(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<GridColumn> CustomerBatchEdit::columns()
{
    using C = GridColumn;
    auto text = [](const char16_t *field, const char16_t *title) {
        return C::text(QString::fromUtf16(field), QString::fromUtf16(title)).editable();
    };
    auto money = [](const char16_t *field, const char16_t *title) {
        return C::money(QString::fromUtf16(field), QString::fromUtf16(title)).editable();
    };
    // Leaves out editable(), so these dates stay read-only and storedValue() refuses input for
    // them.
    auto fixedDate = [](const char16_t *field, const char16_t *title) {
        return C::date(QString::fromUtf16(field), QString::fromUtf16(title)).centred();
    };
    QList<GridColumn> list{
        text(u"CustomProvince", u"省份"),   text(u"CustomCity", u"城市"),          text(u"CUSTOMREGION", u"区县"),
        text(u"CustomName", u"姓名"),       text(u"CustomSex", u"性别").centred(), text(u"CustomAge", u"年龄"),
        text(u"MyField10", u"昵称"),        text(u"CustomNo", u"客户编号"),        text(u"CustomCompany", u"公司名称"),
        text(u"CustomPart", u"所在部门"),   text(u"CustomPosition", u"职务"),      text(u"customType", u"客户类型"),
        text(u"mobileNo", u"手机号码"),     text(u"ContactTel", u"联系电话"),      fixedDate(u"curDate", u"登记日期"),
        text(u"MyInt1", u"销售价类型"),     money(u"NowPoint", u"当前积分"),       money(u"totalPoint", u"历史总积分"),
        text(u"ContactEmail", u"E-mail"),   text(u"CompanyAddress", u"公司地址"),  text(u"CustomMemo", u"备注"),
        fixedDate(u"AlarmDate", u"最后交流日期"),
        C::date(QStringLiteral("beginDate"), QStringLiteral("入会开始日期")).centred().editable(),
        fixedDate(u"endDate", u"入会结束日期"),
        money(u"fee", u"费用"),             C::date(QStringLiteral("CustomBirth"), QStringLiteral("客户生日")),
        text(u"PersonId", u"身份证号码"),   text(u"userDefField1", u"OICQ"),       text(u"userDefField2", u"MSN"),
        text(u"userDefField3", u"电话区号"), text(u"customweb", u"网址"),          text(u"contactFax", u"公司传真"),
        text(u"CustomWork", u"归属业务员"), text(u"postCode", u"邮政编码"),        text(u"MobileType", u"号码类型").centred(),
    };
    // Stops at 9 because MyField10 already stands in the list above under a title of its own.
    for (int i = 1; i <= 9; ++i)
        list << C::text(QStringLiteral("MyField%1").arg(i), QStringLiteral("自定义字段%1").arg(i)).editable();
    list << text(u"StrDef3", u"淘宝旺旺");
    return list;
}

QStringList CustomerBatchEdit::priceTypeNames()
{
    return {QStringLiteral("零售价"), QStringLiteral("批发价")};
}

// The stored number is an index into priceTypeNames(): 1 gives "批发价". A null gives an empty text,
// and a number outside the list, such as 5, is shown as it is.
QString CustomerBatchEdit::priceTypeName(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    const int type = stored.toInt();
    return type >= 0 && type < priceTypeNames().size() ? priceTypeNames().at(type) : stored.toString();
}

// The way back from priceTypeName(): the index of the name, or a null value when the name is not
// in the list.
QVariant CustomerBatchEdit::priceTypeOf(const QString &name)
{
    const qsizetype type = priceTypeNames().indexOf(name);
    return type < 0 ? QVariant() : QVariant(int(type));
}

Fetched<QVariant> CustomerBatchEdit::storedValue(const QString &field, const QVariant &typed)
{
    const QList<GridColumn> all = columns();
    const auto column = std::find_if(all.cbegin(), all.cend(),
                                     [&](const GridColumn &c) { return c.field.compare(field, Qt::CaseInsensitive) == 0; });
    if (column == all.cend() || column->readOnly)
        return Fetched<QVariant>::failed(QStringLiteral("字段%1不能修改。").arg(field));
    const QString text = typed.toString().trimmed();
    // Must come before the general text case, because the column is declared as text but stores a
    // number. A text is taken as a name and looked up; a value of another type passes through
    // unchanged.
    if (isField(field, "MyInt1"))
        return Fetched<QVariant>::found(typed.typeId() == QMetaType::QString ? priceTypeOf(text) : typed);
    if (column->format == GridFormat::Date) {
        // An emptied date is no error: it becomes a null value, which clears the column.
        if (text.isEmpty())
            return Fetched<QVariant>::found(QVariant());
        // Three readings in turn: a QDate as it is, then DbValue::toDate, then year-month-day with
        // single digits allowed, so "2024-3-5" is accepted.
        QDate day = typed.typeId() == QMetaType::QDate ? typed.toDate() : DbValue::toDate(typed);
        if (!day.isValid())
            day = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
        if (!day.isValid())
            return Fetched<QVariant>::failed(QStringLiteral("“%1”不是有效的日期。").arg(text));
        return Fetched<QVariant>::found(DbValue::date(day));
    }
    if (column->isNumeric()) {
        if (text.isEmpty())
            return Fetched<QVariant>::found(QVariant());
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok)
            return Fetched<QVariant>::failed(QStringLiteral("“%1”不是有效的数值。").arg(text));
        return Fetched<QVariant>::found(roundMoney(number));
    }
    // Returns the input untrimmed; the trimmed copy above serves the tests and the conversions
    // only.
    return Fetched<QVariant>::found(typed.toString());
}

// Matching without case keeps a column from standing twice in one UPDATE: "fee" followed by "FEE"
// overwrites the first value and keeps its place in the order.
void CustomerBatchEdit::setValue(int customId, const QString &field, const QVariant &stored)
{
    SqlValues &values = m_changes[customId];
    for (auto &value : values) {
        if (value.first.compare(field, Qt::CaseInsensitive) == 0) {
            value.second = stored;
            return;
        }
    }
    values.append({field, stored});
}

void CustomerBatchEdit::markDeleted(int customId)
{
    // Drops the pending changes so that save() does not update a row it is about to delete; the
    // check below keeps an id from being deleted twice.
    m_changes.remove(customId);
    if (!m_deleted.contains(customId))
        m_deleted << customId;
}

// A null answer can mean two things: no edit is pending for the field, or the pending edit clears
// it.
QVariant CustomerBatchEdit::pendingValue(int customId, const QString &field) const
{
    for (const auto &value : m_changes.value(customId)) {
        if (value.first.compare(field, Qt::CaseInsensitive) == 0)
            return value.second;
    }
    return {};
}

CustomerBatchEdit::Outcome CustomerBatchEdit::save(QSqlDatabase db) const
{
    Outcome outcome;
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        outcome.error = transaction.error();
        return outcome;
    }
    // Goes through the customers by ascending id, the key order of the map. Each customer gets one
    // UPDATE with the changed fields only.
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
        const SqlResult written = Sql::update(db, QStringLiteral("S_CustomInfo"), it.value(),
                                              QStringLiteral("CustomId = ?"), {it.key()});
        if (!written) {
            outcome.error = written.error;
            return outcome;
        }
    }
    CustomerDeletion::Outcome deletion;
    for (int customId : m_deleted) {
        // The first customer that is not deleted ends the save. After a refusal, error is empty
        // and refusals names that customer, so a caller has to look at both.
        if (CustomerDeletion::removeWithin(db, customId, deletion) != CustomerDeletion::Step::Deleted) {
            outcome.error = deletion.error;
            outcome.refusals = deletion.refusals;
            return outcome;
        }
    }
    if (!transaction.commit()) {
        outcome.error = transaction.error();
        return outcome;
    }
    outcome.ok = true;
    // Sent after the commit, so that windows reading the table again find the new rows.
    emit DataEvents::instance()->customersChanged();
    return outcome;
}

void CustomerBatchEdit::clear()
{
    m_changes.clear();
    m_deleted.clear();
}
