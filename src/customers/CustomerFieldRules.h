#pragma once

#include "customers/AreaFiles.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// What the customer editor's fields fill in or check in each other while the user types.
namespace CustomerFieldRules {

// One step of an area look-up: write `value` into `column`, after a Yes to `question` when
// the question is not empty.
struct AreaStep
{
    QString column;
    QString value;
    QString question;
};

// The city as looked up: trimmed, without any "市".
QString cityForLookup(const QString &typed);

// Area code, province and postcode from the city's row, in that order. Current values are
// compared trimmed; an equal one gives no step.
QList<AreaStep> stepsFromCity(const QString &city, const CityRow &row, const QString &areaCode,
                              const QString &province, const QString &postCode);
// City, province and postcode from the area code's row.
QList<AreaStep> stepsFromAreaCode(const QString &areaCode, const CityRow &row, const QString &city,
                                  const QString &province, const QString &postCode);

struct DefaultAreaStep
{
    QString column;
    QString value;
};
// The default area's non-empty values that differ from the record; the address only into an
// empty company address.
QList<DefaultAreaStep> stepsFromDefaultArea(const DefaultArea &area, const QString &city, const QString &province,
                                            const QString &areaCode, const QString &postCode,
                                            const QString &region, const QString &companyAddress);

// The birthday an identity number carries: 15 characters give 19yymmdd from characters 7-12,
// 18 give yyyymmdd from characters 7-14. `lengthOk` is false for any other length (the
// editor asks), `birthday` empty when there is no real date.
struct IdentityBirthday
{
    bool lengthOk = false;
    std::optional<QDate> birthday;
};
IdentityBirthday birthdayFromIdentity(const QString &number);

// A mobile number typed over the one the record was loaded with.
struct MobileChange
{
    QString carrier;          // always written to MobileType
    bool changed = false;     // differs from the loaded number: relinked at the save
    bool askLength = false;   // "手机号码通常为11位数字，是否需要再检查一下？"
    bool lookForTwins = false; // the duplicate list, in add mode only
};
MobileChange mobileChange(const QString &number, const QString &loadedNumber, bool addMode);

// A statement of customers that look like the one being typed, for the duplicate list.
struct TwinQuery
{
    QString sql;
    QVariantList args;
    bool isEmpty() const { return sql.isEmpty(); }
};
// Empty when the text is too short to look up (name and e-mail over 2 GBK bytes, telephone
// over 5, mobile 6 or more).
TwinQuery twinsByName(const QString &name);
TwinQuery twinsByTelephone(const QString &telephone);
TwinQuery twinsByMobile(const QString &mobile);
TwinQuery twinsByEmail(const QString &email);

// Companies that hold the typed name or are held in it, other than those of its length.
TwinQuery similarCompanies(const QString &company);
// The other contacts of the same company.
TwinQuery sameCompany(const QString &customerName, const QString &company);

} // namespace CustomerFieldRules
