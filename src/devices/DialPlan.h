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

// The numbers of the telephone and then the mobile number, each read as it is dialled
// (DialString). The telephone may hold several, parted by blanks, ";" or ","; hyphens join the
// parts of one number, and blanks too after a leading "+". The mobile number is one number, read
// whole, so what no phone can dial stays in it to be refused by name. A number that is the area
// code alone is passed over, and one that begins with it loses it.
QStringList customerNumbers(const QString &contactTel, const QString &mobileNo, const QString &areaCode);
// A number no phone can dial gets no prefixes, so the dial buttons name it as it was stored; one
// with a "+" carries its own country code and gets only the landline's outside prefix.
DialStrings prepareDial(const QString &number, const QString &customerAreaCode, const DialSetup &setup);
} // namespace DialPlan
