/*
 * Works out what one typed customer field means for the others and hands it back as plain values:
 * steps to write, findings about a number, or a statement with its bound arguments. Nothing here
 * writes a field, asks the user or runs a query; that is left to the caller. The functions keep no
 * state between calls, so the current field contents have to come in as parameters.
 */
#include "customers/CustomerFieldRules.h"

#include "common/DialString.h"
#include "common/Gbk.h"
#include "common/PhoneText.h"

#include <algorithm>

namespace CustomerFieldRules {

namespace {

QString tail(const QString &current)
{
    return QStringLiteral("\n\r您填写的是：") + current + QStringLiteral("\n\r使用系统读取的吗？");
}

// The current content decides between three results: a blank field gets a step without a question,
// an equal one gets no step, and a different one gets a step that asks first. With the value 020,
// a field holding " 020 " yields nothing, while 021 yields a question showing both numbers. Only
// the current text is trimmed, not the value.
void addStep(QList<AreaStep> &steps, const QString &column, const QString &value, const QString &current,
             const QString &question)
{
    const QString now = current.trimmed();
    if (now.isEmpty())
        steps.append({column, value, {}});
    else if (now != value)
        steps.append({column, value, question + value + tail(now)});
}

// Ends in "where ", so a condition has to follow it.
const QString allCustomers = QStringLiteral("select * from S_CustomInfo where ");

} // namespace

// For example, " 广州市 " becomes 广州. A lone 市 comes back empty.
QString cityForLookup(const QString &typed)
{
    QString city = typed.trimmed();
    city.remove(QStringLiteral("市"));
    return city;
}

// The city itself only words the questions; the values come from its row. The area code is kept in
// the column userDefField3.
QList<AreaStep> stepsFromCity(const QString &city, const CityRow &row, const QString &areaCode,
                              const QString &province, const QString &postCode)
{
    QList<AreaStep> steps;
    addStep(steps, QStringLiteral("userDefField3"), row.areaCode, areaCode, city + QStringLiteral("的区号从系统中读取的是："));
    addStep(steps, QStringLiteral("CustomProvince"), row.province, province,
            city + QStringLiteral("所属的省份从系统中读取的是："));
    addStep(steps, QStringLiteral("postCode"), row.postCode, postCode, city + QStringLiteral("的邮政编码从系统中读取的是："));
    return steps;
}

QList<AreaStep> stepsFromAreaCode(const QString &areaCode, const CityRow &row, const QString &city,
                                  const QString &province, const QString &postCode)
{
    const QString prefix = QStringLiteral("区号") + areaCode;
    QList<AreaStep> steps;
    addStep(steps, QStringLiteral("CustomCity"), row.city, city, prefix + QStringLiteral("所属的城市从系统中读取的是："));
    addStep(steps, QStringLiteral("CustomProvince"), row.province, province,
            prefix + QStringLiteral("所属的省份从系统中读取的是："));
    addStep(steps, QStringLiteral("postCode"), row.postCode, postCode,
            prefix + QStringLiteral("所属的城市邮政编码从系统中读取的是："));
    return steps;
}

// Unlike the two look-ups above, these steps carry no question, and the texts are compared
// untrimmed: an entry of "广州 " differs from a default of 广州 and gets a step.
QList<DefaultAreaStep> stepsFromDefaultArea(const DefaultArea &area, const QString &city, const QString &province,
                                            const QString &areaCode, const QString &postCode,
                                            const QString &region, const QString &companyAddress)
{
    QList<DefaultAreaStep> steps;
    const auto fill = [&](const QString &column, const QString &value, const QString &current) {
        if (!value.isEmpty() && value != current)
            steps.append({column, value});
    };
    fill(QStringLiteral("CustomCity"), area.city, city);
    fill(QStringLiteral("CustomProvince"), area.province, province);
    fill(QStringLiteral("userDefField3"), area.areaCode, areaCode);
    fill(QStringLiteral("postCode"), area.postCode, postCode);
    fill(QStringLiteral("CUSTOMREGION"), area.region, region);
    if (companyAddress.isEmpty() && !area.address.isEmpty())
        steps.append({QStringLiteral("CompanyAddress"), area.address});
    return steps;
}

// The length and the date are judged apart: 18 characters with month 13 give lengthOk but no
// birthday. With 15 characters, 800229 becomes 19800229, a real leap day, while 810229 gives
// nothing. The characters outside the date are not looked at, so a final X does no harm.
IdentityBirthday birthdayFromIdentity(const QString &number)
{
    IdentityBirthday result;
    result.lengthOk = number.size() == 15 || number.size() == 18;
    QString digits;
    if (number.size() == 15)
        digits = QStringLiteral("19") + number.mid(6, 6);
    else if (number.size() == 18)
        digits = number.mid(6, 8);
    const QDate date = QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
    // fromString accepts signs and blanks in a number field; the digits must be digits.
    const bool allDigits = !digits.isEmpty()
                           && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (allDigits && date.isValid())
        result.birthday = date;
    return result;
}

MobileChange mobileChange(const QString &number, const QString &loadedNumber, bool addMode)
{
    MobileChange change;
    // Read as it is dialled: "+86 139-1234 5678" is a mobile of 移动 with eleven digits.
    const QString dialled = DialString::dialText(number);
    // Set before the early return, so an unchanged number still reports its carrier.
    change.carrier = CarrierOfNumber(dialled);
    // The raw texts are compared, so the same number typed with a new dash counts as changed.
    if (number == loadedNumber)
        return change;
    change.changed = true;
    const QString national = DialString::national(dialled);
    const bool elevenDigits = national.size() == 11
                              && std::all_of(national.cbegin(), national.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // A cleared number is a change too, but there is no length to ask about.
    change.askLength = !number.isEmpty() && !elevenDigits;
    // The limit matches the one in twinsByMobile, so a flagged number also gets a query there.
    // Both measure the typed text, separators included.
    change.lookForTwins = addMode && Gbk::byteLength(number) >= 6;
    return change;
}

// A Chinese character takes two bytes in GBK, so a single one is too short to look up and two are
// enough.
TwinQuery twinsByName(const QString &name)
{
    if (Gbk::byteLength(name) <= 2)
        return {};
    return {allCustomers + QStringLiteral("CustomName = ?"), {name}};
}

// Finds the typed text anywhere in the stored one: 12345678 finds 010-12345678, but not the other
// way round.
TwinQuery twinsByTelephone(const QString &telephone)
{
    if (Gbk::byteLength(telephone) <= 5)
        return {};
    return {allCustomers + QStringLiteral("instr(ContactTel, ?) > 0"), {telephone}};
}

TwinQuery twinsByMobile(const QString &mobile)
{
    if (Gbk::byteLength(mobile) < 6)
        return {};
    return {allCustomers + QStringLiteral("instr(mobileNo, ?) > 0"), {mobile}};
}

TwinQuery twinsByEmail(const QString &email)
{
    if (Gbk::byteLength(email) <= 2)
        return {};
    return {allCustomers + QStringLiteral("ContactEmail = ?"), {email}};
}

// An empty text would be held in every name, hence the early return. Typing ABC finds "ABC Trade"
// and "AB" but not "ABC": a name of equal length that holds the other is the same name, and the
// length test drops it. The three arguments follow the order of the placeholders.
TwinQuery similarCompanies(const QString &company)
{
    if (company.isEmpty())
        return {};
    // instr is case-sensitive, as the exact comparison of the old query was.
    return {QStringLiteral("select distinct CustomCompany from S_CustomInfo where length(CustomCompany) > 0 "
                           "and (instr(CustomCompany, ?) > 0 or instr(?, CustomCompany) > 0) "
                           "and length(CustomCompany) <> ?"),
            {company, company, company.size()}};
}

// The arguments are bound company first, the reverse of the parameter order. The customer is left
// out by name, not by id.
TwinQuery sameCompany(const QString &customerName, const QString &company)
{
    return {allCustomers + QStringLiteral("CustomCompany = ? and CustomName <> ?"), {company, customerName}};
}

} // namespace CustomerFieldRules
