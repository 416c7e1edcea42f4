/*
 * Picks the number to dial out of a customer's telephone text, adds the long-distance prefix where
 * needed, and chooses the phone that places the call. The functions hold no state;
 * numberFromTelephone may return an empty string, which buildDialNumber does not check for.
 */
#include "customers/PhoneDialing.h"

#include <QRegularExpression>

namespace PhoneDialing {

QString wifiPhoneType()
{
    return QStringLiteral("安卓(Wifi)");
}

QString numberFromTelephone(const QString &text, const QString &areaCode)
{
    static const QRegularExpression digits(QStringLiteral("([0-9]+)"));
    // The area code "0571" asks for at least five digits, the same as no area code.
    const qsizetype shortest = areaCode.isEmpty() ? 5 : areaCode.size() + 1;
    for (const QRegularExpressionMatch &run : digits.globalMatch(text)) {
        const QString number = run.captured(1);
        if (number == areaCode || number.size() < shortest)
            continue;
        // With area code "0571", both "0571-87654321" and "057187654321" give "87654321": the
        // first skips the lone area code, the second has it cut off.
        if (!areaCode.isEmpty() && number.startsWith(areaCode))
            return number.mid(areaCode.size());
        return number;
    }
    return {};
}

QString buildDialNumber(const QString &number, const QString &customerAreaCode, const DialSetup &setup)
{
    // A number with "+" carries its own country code: no prefix goes before it.
    if (customerAreaCode.isEmpty() || customerAreaCode == setup.localAreaCode || number.startsWith(QLatin1Char('+')))
        return number;
    static const QRegularExpression mobile(QRegularExpression::anchoredPattern(QStringLiteral("1(3|5|8)\\d{9}")));
    const QString &prefix = setup.mobileLong;
    // Eleven digits starting with 13, 15 or 18 count as mobile; others take the landline form.
    // With prefix "9" a mobile gets "90" in front, and "87654321" from "0571" becomes
    // "9057187654321".
    if (mobile.match(number).hasMatch())
        return prefix.isEmpty() ? number : prefix + QLatin1Char('0') + number;
    return prefix + customerAreaCode + number;
}

QString chooseDialPhone(const QString &defaultPhone, const QStringList &online)
{
    if (online.isEmpty())
        return {};
    // A single phone online is used even when it is not the default.
    if (online.size() > 1 && online.contains(defaultPhone))
        return defaultPhone;
    return online.first();
}

QString dialNotice(const QString &phone, const QString &dialText)
{
    return QStringLiteral("正在通过手机%1拨打电话:%2").arg(phone, dialText);
}

} // namespace PhoneDialing
