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
} // namespace DialPlan
