#pragma once

#include "common/DialSetupFile.h"

#include <QString>
#include <QStringList>

// The dialling window's rules: which numbers a customer offers and what a landline and a
// mobile phone dial for one of them under the dialling settings.
namespace DialPlan {

struct DialStrings {
    QString landline;
    QString mobile;
};

// The digit runs of the telephone and the mobile number, in order; a run that is the area code
// alone is passed over, and a run that begins with it loses it.
QStringList customerNumbers(const QString &contactTel, const QString &mobileNo, const QString &areaCode);
DialStrings prepareDial(const QString &number, const QString &customerAreaCode, const DialSetup &setup);
// Only digits, ",", "*" and "#".
bool isDialable(const QString &text);
// The check of a dial string before any device is asked: empty when it may be dialled.
QString dialStringProblem(const QString &text);

inline QString noNumberText() { return QStringLiteral("请选择要拨打的号码。"); }
inline QString notDialableText() { return QStringLiteral("拨打的号码只能为数字，逗号，*，#"); }

} // namespace DialPlan
