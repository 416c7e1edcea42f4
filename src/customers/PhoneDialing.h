#pragma once

#include "common/DialSetupFile.h"

#include <QString>
#include <QStringList>

// Dialling a customer through an Android phone on Wi-Fi: which number, with which prefix,
// through which phone.
namespace PhoneDialing {

// The phone type of the device settings under which the customer windows talk to Wi-Fi phones.
QString wifiPhoneType();

// The number in a telephone box that may hold several, separated by blanks, ";" or ",": the
// first digit run longer than the area code (a run equal to it is the area code alone), without
// the area code in front; without an area code the first run longer than four digits. Empty
// when there is none.
QString numberFromTelephone(const QString &text, const QString &areaCode);

// What the phone dials: a local call as it is; a long-distance landline number with the
// customer's area code after the long-distance prefix; a mobile number of another area with
// the prefix and "0" only when a prefix is set; a number beginning with "+" as it is.
QString buildDialNumber(const QString &number, const QString &customerAreaCode, const DialSetup &setup);

// The one phone online, else the default phone when it is online, else the first; empty when
// none is online.
QString chooseDialPhone(const QString &defaultPhone, const QStringList &online);

QString dialNotice(const QString &phone, const QString &dialText);

} // namespace PhoneDialing
