#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

// The customer windows' way to the Android phones on Wi-Fi, through the entries the device
// windows register; without them no phone is ever linked.
namespace WifiPhoneAccess {

// The phone type of the settings is the Wi-Fi phone's.
bool isWifiType();
bool linked();
QStringList online();

// Before a direct action on a phone: a warning when the phone type is another, else, while no
// phone is linked, a discovery waited for under the hourglass. False after the warning.
bool prepare(QWidget *owner);

// The event description of a record of the customer; the record's own lines alone, after a
// message, when the customer cannot be read.
QString describeRecord(QWidget *owner, int customId, const QDate &recTime, const QString &subject, const QString &content);

// The follow-up's next contact into the phone's calendar, under the hourglass; false with the
// reason in error.
bool uploadEvent(const QString &equip, const QString &title, const QString &description, const QDateTime &nextTime,
                 QString &error);

} // namespace WifiPhoneAccess
