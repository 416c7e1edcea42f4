/*
 * Collects conditions on customer rows together with the values bound to them, and turns them into
 * count, list and batch statements. The static functions start a filter; the const ones return a
 * narrowed copy and leave the original as it was, so calls can be chained. Conditions and
 * arguments sit in two lists that must grow in step, because the placeholders are filled by
 * position. The helpers at the end decide how a customer is marked in a list and read the day
 * counts behind that.
 */
#include "customers/CustomerFilter.h"

#include "core/BelongList.h"
#include "core/Sql.h"

namespace {

// A count of 3 gives "?,?,?".
QString placeholders(qsizetype count)
{
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// The parentheses keep an OR inside its own condition: "a OR b" and "c" become " WHERE (a OR b)
// AND (c)". Without conditions there is no WHERE, and every row passes.
QString whereOf(const QStringList &conditions)
{
    if (conditions.isEmpty())
        return {};
    return QStringLiteral(" WHERE (") + conditions.join(QStringLiteral(") AND (")) + QLatin1Char(')');
}

// The ESCAPE clause belongs to the backslashes that containsPattern adds, so the bound value
// should come from there. The column becomes part of the SQL text and must be a fixed name, never
// user input.
QString likeTest(const QString &column)
{
    return QStringLiteral("S_CustomInfo.%1 LIKE ? ESCAPE '\\'").arg(column);
}

} // namespace

// "%" and "_" stay plain characters inside the LIKE pattern.
QString CustomerFilter::containsPattern(const QString &text)
{
    QString escaped = text;
    // Backslashes go first; later, the ones added before "%" and "_" would be doubled as well.
    // "5%_a" ends up as "%5\%\_a%".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

CustomerFilter CustomerFilter::all()
{
    return {};
}

// A customer matches by its own category or by its list of further ones in MyDbField3. That list
// is tested for the clicked category only, not for the covered ones. Clicked 5 with 7 and 8
// covered gives three placeholders for 5, 7 and 8, then one for the list item of 5.
CustomerFilter CustomerFilter::category(int clickedId, const QList<int> &coveredIds)
{
    CustomerFilter filter;
    QList<int> ids = coveredIds;
    // Keeps the IN list from being empty and the clicked category from appearing twice.
    if (!ids.contains(clickedId))
        ids.prepend(clickedId);
    filter.m_conditions << QStringLiteral("S_CustomInfo.NodeId IN (%1) OR instr(S_CustomInfo.MyDbField3, ?) > 0")
                               .arg(placeholders(ids.size()));
    for (int id : std::as_const(ids))
        filter.m_args << id;
    filter.m_args << BelongList::item(clickedId);
    return filter;
}

// With 30 days and today the 31st, the bound is the start of the 1st: a contact on the 1st is not
// yet listed, one on the day before is. Rows without a date do not match.
CustomerFilter CustomerFilter::notContactedFor(int days, const QDate &today)
{
    CustomerFilter filter;
    filter.m_conditions << QStringLiteral("S_CustomInfo.alarmDate < ?");
    filter.m_args << DbValue::dayStart(today.addDays(-days));
    return filter;
}

// Having no reminder can be stored as NULL, as empty text or as 不提醒, so all three are tested.
CustomerFilter CustomerFilter::withoutBirthdayReminder() const
{
    CustomerFilter filter = *this;
    filter.m_conditions << QStringLiteral("S_CustomInfo.userDefField5 IS NULL OR length(S_CustomInfo.userDefField5) = 0 "
                                          "OR S_CustomInfo.userDefField5 = ?");
    filter.m_args << QStringLiteral("不提醒");
    return filter;
}

// The text is used untrimmed and unescaped, as instr has no wildcards. Each column adds its test
// and its argument in the same pass, which keeps their number equal.
CustomerFilter CustomerFilter::containingText(const QString &text) const
{
    if (text.isEmpty())
        return *this;
    CustomerFilter filter = *this;
    static const QStringList columns{QStringLiteral("CustomName"),     QStringLiteral("CustomCompany"),
                                     QStringLiteral("mobileNo"),       QStringLiteral("ContactTel"),
                                     QStringLiteral("CompanyAddress"), QStringLiteral("customMemo")};
    QStringList tests;
    for (const QString &column : columns) {
        tests << QStringLiteral("instr(S_CustomInfo.%1, ?) > 0").arg(column);
        filter.m_args << text;
    }
    filter.m_conditions << tests.join(QStringLiteral(" OR "));
    return filter;
}

// An end date of today has not expired yet.
CustomerFilter CustomerFilter::expiredBefore(const QDate &today)
{
    CustomerFilter filter;
    filter.m_conditions << QStringLiteral("S_CustomInfo.Enddate < ?");
    filter.m_args << DbValue::dayStart(today);
    return filter;
}

CustomerFilter CustomerFilter::searched(const CustomerSearchBoxes &boxes, const QHash<int, QString> &categoryNames) const
{
    return withBoxes(boxes, categoryNames, Boxes::Search);
}

CustomerFilter CustomerFilter::fieldSearched(const CustomerSearchBoxes &boxes, const QHash<int, QString> &categoryNames) const
{
    return withBoxes(boxes, categoryNames, Boxes::FieldSearch);
}

// The first text belongs to MyField1 and so on up to MyField9. Blank texts set no condition, and
// texts past the ninth are ignored.
CustomerFilter CustomerFilter::withUserFields(const QStringList &texts) const
{
    CustomerFilter filter = *this;
    for (int n = 1; n <= 9 && n <= texts.size(); ++n) {
        const QString x = texts.at(n - 1).trimmed();
        if (x.isEmpty())
            continue;
        filter.m_conditions << likeTest(QStringLiteral("MyField%1").arg(n));
        filter.m_args << containsPattern(x);
    }
    return filter;
}

// Age is counted by calendar year, not by birthday. In the year 2000, at least 30 means born
// before 1 January 1971 and at most 40 means born from 1 January 1960 on, so together they cover
// the birth years 1960 to 1970.
CustomerFilter CustomerFilter::bornForAges(std::optional<int> atLeast, std::optional<int> atMost, const QDate &today) const
{
    CustomerFilter filter = *this;
    if (atLeast) {
        filter.m_conditions << QStringLiteral("S_CustomInfo.CustomBirth < ?");
        filter.m_args << DbValue::dayStart(QDate(today.year() - *atLeast + 1, 1, 1));
    }
    if (atMost) {
        filter.m_conditions << QStringLiteral("S_CustomInfo.CustomBirth >= ?");
        filter.m_args << DbValue::dayStart(QDate(today.year() - *atMost, 1, 1));
    }
    return filter;
}

// Customers without a company form a group of their own, whether the column is NULL or empty. Only
// the customer's own category counts here, not the list in MyDbField3.
CustomerFilter CustomerFilter::company(int classId, const QString &company)
{
    CustomerFilter filter;
    filter.m_conditions << QStringLiteral("S_CustomInfo.NodeId = ?");
    filter.m_args << classId;
    if (company.isEmpty()) {
        filter.m_conditions << QStringLiteral("S_CustomInfo.CustomCompany IS NULL OR length(S_CustomInfo.CustomCompany) = 0");
    } else {
        filter.m_conditions << QStringLiteral("S_CustomInfo.CustomCompany = ?");
        filter.m_args << company;
    }
    return filter;
}

// Serves both searches; kind decides how the company and the last registration day are compared
// and whether notice and wangwang count. Blank boxes set no condition, and the filled ones must
// all match.
CustomerFilter CustomerFilter::withBoxes(const CustomerSearchBoxes &boxes, const QHash<int, QString> &categoryNames,
                                         Boxes kind) const
{
    const bool fieldSearch = kind == Boxes::FieldSearch;
    CustomerFilter filter = *this;
    auto contains = [&](const QString &box, const char *column) {
        const QString x = box.trimmed();
        if (x.isEmpty())
            return;
        filter.m_conditions << likeTest(QString::fromLatin1(column));
        filter.m_args << containsPattern(x);
    };
    if (const QString x = boxes.phone.trimmed(); !x.isEmpty()) {
        // One condition with two placeholders, so the pattern is bound twice.
        filter.m_conditions << likeTest(QStringLiteral("mobileNo")) + QStringLiteral(" OR ") + likeTest(QStringLiteral("contactTel"));
        filter.m_args << containsPattern(x) << containsPattern(x);
    }
    if (const QString x = boxes.company.trimmed(); !x.isEmpty() && fieldSearch) {
        filter.m_conditions << likeTest(QStringLiteral("CustomCompany"));
        filter.m_args << containsPattern(x);
    } else if (!x.isEmpty()) {
        // Bound as typed, since instr would take the escaping backslashes as part of the text.
        filter.m_conditions << QStringLiteral("instr(S_CustomInfo.CustomCompany, ?) > 0");
        filter.m_args << x;
    }
    contains(boxes.companyAddress, "CompanyAddress");
    contains(boxes.city, "CustomCity");
    contains(boxes.customType, "CustomType");
    contains(boxes.email, "ContactEmail");
    contains(boxes.position, "CustomPosition");
    contains(boxes.whoSale, "CustomWork");
    contains(boxes.province, "CustomProvince");
    // Matches the name of the customer's own category or any category in its list whose name holds
    // the text. The arguments are added while the test is still being built, so no other condition
    // may be added before it is complete.
    if (const QString x = boxes.nodeName.trimmed(); !x.isEmpty()) {
        QString test = QStringLiteral("S_ClassType.NodeName LIKE ? ESCAPE '\\'");
        filter.m_args << containsPattern(x);
        QList<int> ids = categoryNames.keys();
        // The hash has no fixed key order; sorting gives the same statement for the same input.
        std::sort(ids.begin(), ids.end());
        for (int id : std::as_const(ids)) {
            if (!categoryNames.value(id).contains(x))
                continue;
            test += QStringLiteral(" OR instr(S_CustomInfo.MyDbField3, ?) > 0");
            filter.m_args << BelongList::item(id);
        }
        filter.m_conditions << test;
    }
    contains(boxes.name, "CustomName");
    contains(boxes.customNo, "CustomNo");
    contains(boxes.remark, "CustomMemo");
    if (boxes.registeredFrom.isValid()) {
        filter.m_conditions << QStringLiteral("S_CustomInfo.curDate >= ?");
        filter.m_args << DbValue::dayStart(boxes.registeredFrom);
    }
    if (boxes.registeredTo.isValid()) {
        // The user-field search compares with the day's midnight, so that day's later
        // registrations fall outside it.
        filter.m_conditions << QString::fromLatin1(fieldSearch ? "S_CustomInfo.curDate <= ?" : "S_CustomInfo.curDate < ?");
        // The general search takes in the whole last day: up to the 10th means before the start of
        // the 11th.
        filter.m_args << DbValue::dayStart(fieldSearch ? boxes.registeredTo : boxes.registeredTo.addDays(1));
    }
    contains(boxes.qq, "userDefField1");
    contains(boxes.msn, "userDefField2");
    if (const QString x = boxes.sex.trimmed(); !x.isEmpty()) {
        filter.m_conditions << QStringLiteral("S_CustomInfo.customSex = ?");
        filter.m_args << x;
    }
    if (!fieldSearch) {
        contains(boxes.notice, "MyField11");
        contains(boxes.wangwang, "StrDef3");
    }
    return filter;
}

CustomerFilter CustomerFilter::cardSerial(const QString &serial)
{
    CustomerFilter filter;
    filter.m_conditions << QStringLiteral("S_CustomInfo.MyField12 = ?");
    filter.m_args << serial;
    return filter;
}

CustomerFilter CustomerFilter::mobileNumber(const QString &number)
{
    CustomerFilter filter;
    filter.m_conditions << QStringLiteral("S_CustomInfo.mobileNo = ?");
    filter.m_args << number;
    return filter;
}

// The length of NULL is NULL, so this one test drops both missing and empty numbers.
CustomerFilter CustomerFilter::withMobile() const
{
    CustomerFilter filter = *this;
    filter.m_conditions << QStringLiteral("length(S_CustomInfo.mobileNo) > 0");
    return filter;
}

CustomerFilter CustomerFilter::withEmail() const
{
    CustomerFilter filter = *this;
    filter.m_conditions << QStringLiteral("length(S_CustomInfo.ContactEmail) > 0");
    return filter;
}

// Both lists are appended in the same order, so each argument still meets its own placeholder.
CustomerFilter CustomerFilter::both(const CustomerFilter &other) const
{
    CustomerFilter filter = *this;
    filter.m_conditions << other.m_conditions;
    filter.m_args << other.m_args;
    return filter;
}

// Shares its join and conditions with listStatement, so the count agrees with the rows listed. The
// join leaves out customers whose NodeId has no S_ClassType row.
QString CustomerFilter::countStatement() const
{
    return QStringLiteral("SELECT count(*) FROM S_CustomInfo "
                          "JOIN S_ClassType ON S_CustomInfo.NodeId = S_ClassType.ClassId")
           + whereOf(m_conditions);
}

QString CustomerFilter::listStatement() const
{
    return QStringLiteral("SELECT S_ClassType.NodeName, S_CustomInfo.* FROM S_CustomInfo "
                          "JOIN S_ClassType ON S_CustomInfo.NodeId = S_ClassType.ClassId")
           + whereOf(m_conditions);
}

// Reads S_CustomInfo alone, so customers without a category row are included. A condition that
// names S_ClassType needs the joined statements instead.
QString CustomerFilter::batchStatement() const
{
    return QStringLiteral("SELECT * FROM S_CustomInfo") + whereOf(m_conditions);
}

namespace CustomerMarks {

// A day count of 0 or less turns the check off, and a customer without a last contact is not
// overdue. With 7 days and a contact on the 1st, the 8th is still in time and the 9th is overdue.
bool isOverdue(const QDate &lastContact, int days, const QDate &today)
{
    return days > 0 && lastContact.isValid() && today > lastContact.addDays(days);
}

// Overdue wins when a customer is both overdue and repeated.
Mark markOf(bool repeated, const QDate &lastContact, int days, const QDate &today)
{
    if (isOverdue(lastContact, days, today))
        return Mark::Overdue;
    return repeated ? Mark::Repeated : Mark::None;
}

// The outer length test keeps customers with an empty number from counting as repeats of each
// other. The order puts equal numbers side by side.
QString repeatMobilesStatement()
{
    return QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE length(mobileNo) > 0 AND mobileNo IN "
                          "(SELECT mobileNo FROM S_CustomInfo GROUP BY mobileNo HAVING count(mobileNo) > 1) "
                          "ORDER BY mobileNo");
}

QString belongNames(const QString &belongList, const std::function<QString(int)> &nameOf)
{
    QStringList names;
    for (int id : BelongList::decode(belongList))
        names << nameOf(id);
    return names.join(QLatin1Char('/'));
}

// An empty or non-whole entry such as "1.5" gives no value, which differs from a typed 0.
std::optional<int> daysOf(const QString &text)
{
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return days;
}

// Besides digits and the dot this lets through # $ % & ' and the opening parenthesis. A text of
// accepted characters can therefore still be refused by daysOf.
bool isDaysCharacter(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= u'0' && code <= u'9') || code == u'.' || (code >= u'#' && code <= u'(');
}

} // namespace CustomerMarks
