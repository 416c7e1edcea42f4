#include "devices/DialPlan.h"

#include <QRegularExpression>

namespace DialPlan {

QStringList customerNumbers(const QString &contactTel, const QString &mobileNo, const QString &areaCode)
{
    static const QRegularExpression digits(QStringLiteral("([0-9]+)"));
    const QString area = areaCode.trimmed();
    QStringList out;
    auto it = digits.globalMatch(contactTel + u' ' + mobileNo);
    while (it.hasNext()) {
        QString run = it.next().captured(1);
        if (run == area)
            continue;
        if (!area.isEmpty() && run.size() > area.size() && run.startsWith(area))
            run = run.mid(area.size());
        out << run;
    }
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

    if (area == local)
        return {outside + number, number};
    if (mobileNumber.match(number).hasMatch())
        return {outside + landlineLong + u'0' + number, mobileLong.isEmpty() ? number : mobileLong + u'0' + number};
    return {outside + landlineLong + area + number, mobileLong + area + number};
}

} // namespace DialPlan
