/*
 * Turns chosen customers into phone-book rows and saves them as a file. writeList runs the whole
 * path: readCustomers fetches the columns, buildRows drops the customers a phone cannot take and
 * maps the others onto the packet's fields, and PhoneBookPacket::save writes the result. buildRows
 * looks the values up by column name, so a column it needs must also be in the SELECT of
 * readCustomers.
 */
#include "CustomerUpload.h"

#include "core/Database.h"
#include "core/MainWindowTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace CustomerUpload {

using namespace PhoneBookPacket;

namespace {

// A date column as the program shows it: the short date, with the time when it is not midnight.
QString dateText(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    const QDateTime when = DbValue::toDateTime(stored);
    // A stored text that is no date is shown as it stands instead of being lost.
    if (!when.isValid())
        return stored.toString();
    const QString day = MainWindowTexts::shortDate(when.date());
    return when.time() == QTime(0, 0) ? day : day + u' ' + when.time().toString(QStringLiteral("H:mm:ss"));
}

// Takes the text by value, so the caller's string stays unchanged.
QString withoutAny(QString text, QStringView characters)
{
    for (const QChar c : characters)
        text.remove(c);
    return text;
}

} // namespace

QString fileName()
{
    return QStringLiteral("upnookpbxml.xml");
}

QString captionOf(int kind)
{
    // The texts stand in the order of Kind, which serves as the index. A kind outside the list
    // adds nothing to the caption.
    static const QStringList phones{QStringLiteral("Nokia塞班手机"), QStringLiteral("Windows Mobile手机"),
                                    QStringLiteral("安卓手机(USB连接)"), QStringLiteral("安卓手机(Wifi连接)")};
    return QStringLiteral("将客户资料上传到手机---") + phones.value(kind);
}

std::optional<PhoneNumbers> splitPhoneNumbers(const QString &tel, const QString &areaCode)
{
    // The word boundaries make a run count only as a whole: 16 digits in a row give no number, not
    // a cut one.
    static const QRegularExpression number(QStringLiteral("\\b\\d{5,15}\\b"));
    // The signs are removed, not replaced by blanks, so the parts of one number grow together.
    // With area code 012, "012-345678/234567" becomes "012345678/234567" and yields 012345678 and,
    // with the code put in front, 012234567.
    const QString digits = withoutAny(tel, u"()-_+");
    QStringList found;
    for (auto it = number.globalMatch(digits); it.hasNext() && found.size() < 3;) {
        QString one = it.next().captured();
        if (!areaCode.isEmpty() && one.at(0) >= u'2' && one.at(0) <= u'9')
            one.prepend(areaCode);
        found << one;
    }
    if (found.isEmpty())
        return std::nullopt;
    return PhoneNumbers{found.value(0), found.value(1), found.value(2)};
}

Fetched<QList<QVariantHash>> readCustomers(QSqlDatabase db, const QList<int> &customIds)
{
    // The ids travel as one JSON text, such as [3,7], which json_each unfolds into rows. The
    // statement therefore needs a single bound value however many customers are chosen, and an
    // empty list simply finds nothing.
    QJsonArray ids;
    for (int id : customIds)
        ids.append(id);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral(
            "SELECT CustomId, CustomName, CustomBirth, CustomCompany, CustomPosition, MyField10, ContactTel, mobileNo, "
            "contactFax, CompanyAddress, CustomCity, CustomProvince, ContactEmail, customweb, MyField11, curDate, "
            "userDefField3 FROM S_CustomInfo WHERE CustomId IN (SELECT value FROM json_each(?))")))
        return Fetched<QList<QVariantHash>>::failed(Database::errorText(query.lastError().text()));
    query.addBindValue(QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
    if (!query.exec())
        return Fetched<QList<QVariantHash>>::failed(Database::errorText(query.lastError().text()));
    // IN promises no order, so the rows are collected by id first and then lined up after
    // customIds. An id given twice yields its customer twice.
    QHash<int, QVariantHash> byId;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantHash values;
        for (int i = 0; i < record.count(); ++i)
            values.insert(record.fieldName(i), record.value(i));
        byId.insert(values.value(QStringLiteral("CustomId")).toInt(), values);
    }
    // next() returns false at the end and on an error alike; without this test a broken read would
    // pass as a complete, shorter list.
    if (query.lastError().isValid())
        return Fetched<QList<QVariantHash>>::failed(Database::errorText(query.lastError().text()));
    QList<QVariantHash> customers;
    for (int id : customIds) {
        if (byId.contains(id))
            customers << byId.value(id);
    }
    return Fetched<QList<QVariantHash>>::found(customers);
}

Rows buildRows(const QList<QVariantHash> &customers, int kind)
{
    Rows built;
    for (const QVariantHash &customer : customers) {
        const auto text = [&](const char *column) { return customer.value(QLatin1String(column)).toString(); };
        const QString name = text("CustomName");
        const QString tel = text("ContactTel");
        const QString mobile = text("mobileNo");
        // The name is trimmed for this test only and is written as stored.
        if (name.trimmed().isEmpty() || (tel.isEmpty() && mobile.isEmpty())) {
            ++built.skipped;
            continue;
        }
        // A telephone text without a recognisable number does not drop the customer: the row then
        // gets three empty numbers and keeps its mobile.
        const PhoneNumbers numbers = splitPhoneNumbers(tel, text("userDefField3").trimmed()).value_or(PhoneNumbers{});
        Row row(FieldCount);
        row[Birthday] = dateText(customer.value(QStringLiteral("CustomBirth")));
        row[CompanyName] = text("CustomCompany");
        row[Position] = text("CustomPosition");
        row[NickName] = text("MyField10");
        row[CustomName] = name;
        if (kind == AndroidUsb || kind == AndroidWifi) {
            row[WorkTel] = numbers.first;
            row[HomeTel] = numbers.second;
        } else {
            row[NomalTel] = numbers.first;
            row[WorkTel] = numbers.second;
            row[HomeTel] = numbers.third;
        }
        row[MobileNo] = mobile;
        // Only brackets and hyphens go here, a "+" stays, unlike in the telephone numbers:
        // "+12(345)678-90" becomes "+1234567890".
        row[CustomFax] = withoutAny(text("contactFax"), u"()-");
        row[Street] = text("CompanyAddress");
        row[City] = text("CustomCity");
        row[State] = text("CustomProvince");
        row[Email] = text("ContactEmail");
        row[Web] = text("customweb");
        const QString registered = dateText(customer.value(QStringLiteral("curDate")));
        row[Notes] = text("MyField11")
                     + (registered.isEmpty() ? QString() : QStringLiteral("[登记日期：") + registered + u']');
        built.rows << row;
    }
    return built;
}

Written writeList(QSqlDatabase db, const QList<int> &customIds, int kind, const QString &path)
{
    Written written;
    const Fetched<QList<QVariantHash>> customers = readCustomers(db, customIds);
    // A failed read returns with ok still false and before save is called, so the file at path is
    // not touched.
    if (customers.isFailed()) {
        written.error = customers.error();
        return written;
    }
    const Rows built = buildRows(customers.value(), kind);
    // Both counts are set before saving, so they are filled in even when the write fails; ok and
    // error tell how the write went.
    written.rows = int(built.rows.size());
    written.skipped = built.skipped;
    written.ok = PhoneBookPacket::save(path, built.rows, &written.error);
    return written;
}

QString skippedMessage(int skipped)
{
    return QStringLiteral("有") + QString::number(skipped) + QStringLiteral("条姓名为空或者电话、手机为空的记录，已被忽略。");
}

} // namespace CustomerUpload
