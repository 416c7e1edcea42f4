/*
 * Turns a customer's stored telephone texts into dialable numbers, then one such number into a
 * landline string and a mobile string. The area code links both steps: customerNumbers strips it
 * from the front of a number, and prepareDial puts it back for a landline number outside the local
 * area.
 */
#include "devices/DialPlan.h"

#include "common/DialString.h"

#include <QRegularExpression>

namespace DialPlan {

QStringList customerNumbers(const QString &contactTel, const QString &mobileNo, const QString &areaCode)
{
    static const QRegularExpression telephoneNumber(QStringLiteral("\\+[0-9][0-9 -]*[0-9]|[0-9]+(-[0-9]+)*"));
    const QString area = areaCode.trimmed();
    QStringList out;
    const auto add = [&](const QString &stored) {
        QString number = DialString::national(DialString::dialText(stored));
        if (number == area)
            return;
        // With area code 010, 01062345678 is offered as 62345678.
        if (!area.isEmpty() && number.size() > area.size() && number.startsWith(area))
            number = number.mid(area.size());
        out << number;
    };
    for (const QRegularExpressionMatch &match : telephoneNumber.globalMatch(contactTel))
        add(match.captured());
    if (!mobileNo.trimmed().isEmpty())
        add(mobileNo);
    return out;
}

DialStrings prepareDial(const QString &number, const QString &customerAreaCode, const DialSetup &setup)
{
    static const QRegularExpression mobileNumber(QRegularExpression::anchoredPattern(QStringLiteral("1(3|5|8)\\d{9}")));
    const QString local = setup.localAreaCode.trimmed();
    const QString outside = setup.landlineOutside.trimmed();
    const QString landlineLong = setup.landlineLong.trimmed();
    const QString mobileLong = setup.mobileLong.trimmed();
    const QString area = customerAreaCode.trimmed();

    if (!DialString::problem(number).isEmpty())
        return {number, number};
    // Two blank area codes also compare equal, so such a number counts as local.
    if (area == local || number.startsWith(u'+'))
        return {outside + number, number};
    // With outside prefix 9 and both long-distance prefixes empty, 13812345678 becomes
    // 9013812345678 for the landline and stays bare for the mobile.
    if (mobileNumber.match(number).hasMatch())
        return {outside + landlineLong + u'0' + number, mobileLong.isEmpty() ? number : mobileLong + u'0' + number};
    return {outside + landlineLong + area + number, mobileLong + area + number};
}

} // namespace DialPlan
