/*
 * Turns phone book entries into customer rows and hands them to CustomerImport to be stored.
 * importEntries first drops entries that name nobody, then builds one row for each remaining
 * entry, and passes storedDuplicates along as the check for people already on file. The kept
 * entries and the rows share one index, so neither list may be filtered or reordered alone. A bad
 * birthday ends the import before anything is handed over.
 */
#include "PhoneBookImport.h"

#include "common/PhoneText.h"

#include <QJsonArray>

namespace PhoneBookImport {

using namespace PhoneBookPacket;

namespace {

// Entries a stored customer already has, looked up through the mobile and name indexes.
Fetched<QSet<int>> storedDuplicates(QSqlDatabase db, const QList<Row> &entries)
{
    // An empty text becomes JSON null, which json_extract returns as SQL NULL; an empty string
    // would pass the IS NOT NULL test and be looked up as a mobile number.
    const auto orNull = [](const QString &text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
    QJsonArray keys;
    for (const Row &entry : entries) {
        const QString mobile = entry.value(MobileNo);
        const QString name = entry.value(CustomName);
        const QString phone = entry.value(NomalTel).isEmpty() ? entry.value(WorkTel) : entry.value(NomalTel);
        // Name and phone count only together and only without a mobile. An entry lacking one of
        // them gets three nulls, which equal nothing in SQL, so it is no duplicate.
        const bool pair = mobile.isEmpty() && !name.isEmpty() && !phone.isEmpty();
        // A key is added even when it is all null, so that key positions stay equal to entry
        // positions.
        keys.append(QJsonArray{orNull(mobile), pair ? QJsonValue(name) : QJsonValue(), pair ? QJsonValue(phone) : QJsonValue()});
    }
    // With a mobile number the first lookup alone decides: an entry whose mobile is new is filed
    // even if its name and telephone match a customer.
    return CustomerImport::keysFound(
        db,
        QStringLiteral("CASE WHEN json_extract(k.value, '$[0]') IS NOT NULL "
                       "THEN EXISTS (SELECT 1 FROM S_CustomInfo WHERE mobileNo = json_extract(k.value, '$[0]')) "
                       "ELSE EXISTS (SELECT 1 FROM S_CustomInfo WHERE CustomName = json_extract(k.value, '$[1]') "
                       "AND instr(ContactTel, json_extract(k.value, '$[2]')) > 0) END"),
        keys);
}

} // namespace

QString hintText()
{
    return QStringLiteral("小提示：1、手机号码重复的记录不导入；2、姓名和电话号码相同的记录不导入；3、“备注”将导入到系统的“特别关注”字段。");
}

QString confirmQuestion(const QString &category)
{
    return QStringLiteral("确实要将手机通讯薄导入到目录\"") + category + QStringLiteral("\"中去吗？");
}

QString contactTel(const Row &entry)
{
    // With only a work phone the text is that number between two blanks.
    return entry.value(NomalTel) + u' ' + entry.value(WorkTel) + u' ' + entry.value(HomeTel);
}

bool namesSomeone(const Row &entry)
{
    // The fax number counts as well, but a company or an e-mail alone does not. Fields holding
    // only blanks are treated as empty.
    for (const Field field : {CustomName, MobileNo, NomalTel, WorkTel, HomeTel, CustomFax}) {
        if (!entry.value(field).trimmed().isEmpty())
            return true;
    }
    return false;
}

CustomerImport::Imported importEntries(QSqlDatabase db, const QList<Row> &given, int classId)
{
    // Positions in messages are those of the list the user sees.
    QList<Row> entries;
    // The 1-based place of each kept entry in the given list: if the second of three is dropped,
    // this holds 1 and 3, and a bad date in the last is reported as record 3.
    QList<int> places;
    for (int i = 0; i < given.size(); ++i) {
        if (namesSomeone(given.at(i))) {
            entries << given.at(i);
            places << i + 1;
        }
    }
    CustomerImport::NewCustomers customers;
    // The values appended below must follow this order, one for each column. The nickname goes to
    // MyField10 and the notes to MyField11.
    customers.columns = {QStringLiteral("NodeId"),         QStringLiteral("CustomBirth"),  QStringLiteral("CustomCompany"),
                         QStringLiteral("CustomPosition"), QStringLiteral("MyField10"),    QStringLiteral("CustomName"),
                         QStringLiteral("ContactTel"),     QStringLiteral("mobileNo"),     QStringLiteral("MobileType"),
                         QStringLiteral("contactFax"),     QStringLiteral("CompanyAddress"), QStringLiteral("CustomCity"),
                         QStringLiteral("CustomProvince"), QStringLiteral("ContactEmail"), QStringLiteral("customweb"),
                         QStringLiteral("MyField11")};
    customers.rows.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const Row &entry = entries.at(i);
        const QString birthday = entry.value(Birthday);
        // Stays null for an entry without a birthday, which is no reason to refuse.
        QVariant birth;
        if (!birthday.isEmpty()) {
            const QDateTime when = CustomerImport::parseDateTime(birthday.trimmed());
            if (!when.isValid()) {
                // Returned before insertCustomers is called, so the good entries ahead of this one
                // are not filed either.
                CustomerImport::Imported refused;
                refused.error = QStringLiteral("第%1条记录（%2）：").arg(places.at(i)).arg(entry.value(CustomName))
                                + CustomerImport::badDateLine(QStringLiteral("生日"), birthday);
                return refused;
            }
            birth = DbValue::date(when.date());
        }
        const QString mobile = entry.value(MobileNo);
        // The carrier is looked up only for a mobile number; without one MobileType is NULL.
        customers.rows << QVariantList{classId,
                                       birth,
                                       entry.value(CompanyName),
                                       entry.value(Position),
                                       entry.value(NickName),
                                       entry.value(CustomName),
                                       contactTel(entry),
                                       mobile,
                                       mobile.isEmpty() ? QVariant() : QVariant(CarrierOfNumber(mobile)),
                                       entry.value(CustomFax),
                                       entry.value(Street),
                                       entry.value(City),
                                       entry.value(State),
                                       entry.value(Email),
                                       entry.value(Web),
                                       entry.value(Notes)};
    }
    // The check refers to the filtered entries, not the given list, because its results have to
    // fit the positions in customers.rows.
    return CustomerImport::insertCustomers(db, customers,
                                           [&](QSqlDatabase db) { return storedDuplicates(db, entries); });
}

QString resultMessage(const CustomerImport::Imported &imported)
{
    QString text = QStringLiteral("导入记录数：") + QString::number(imported.imported);
    // The duplicates line is left out at zero.
    if (imported.duplicates > 0)
        text += QStringLiteral("\r\n\r\n重复记录") + QString::number(imported.duplicates) + QStringLiteral("条没有导入。");
    return text;
}

} // namespace PhoneBookImport
