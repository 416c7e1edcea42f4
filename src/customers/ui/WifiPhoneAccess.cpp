/*
 * Reaches the phones solely through callables registered in CustomerOpeners, fetched anew on each
 * use. Every one is tested before it is called, so an unset entry turns into a plain answer: not
 * linked, no names, no discovery, or a failed upload. The customer's data for an event text comes
 * from the database instead.
 */
#include "customers/ui/WifiPhoneAccess.h"

#include "core/Database.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/CalendarEventUpload.h"
#include "customers/PhoneDialing.h"
#include "customers/ui/CustomerOpeners.h"

namespace WifiPhoneAccess {

bool isWifiType()
{
    return DM_ADOConn().getPhoneType() == PhoneDialing::wifiPhoneType();
}

bool linked()
{
    const auto &isLinked = CustomerOpeners::instance().wifiPhoneLinked;
    return isLinked && isLinked();
}

QStringList online()
{
    const auto &names = CustomerOpeners::instance().onlineWifiPhones;
    return names ? names() : QStringList();
}

bool prepare(QWidget *owner)
{
    if (!isWifiType()) {
        Prompt::warn(owner, QStringLiteral("安卓Wifi连接才可以直接拨号。"));
        return false;
    }
    const auto &find = CustomerOpeners::instance().findWifiPhones;
    // A discovery runs only while nothing is linked, and the block ends the wait cursor before the
    // return.
    if (!linked() && find) {
        WaitCursor busy;
        find();
    }
    // True says only that the phone type fits. The discovery's outcome is not looked at, so a
    // caller that needs a phone still asks linked() or online().
    return true;
}

QString describeRecord(QWidget *owner, int customId, const QDate &recTime, const QString &subject, const QString &content)
{
    const Fetched<CalendarEventUpload::Customer> customer =
        CalendarEventUpload::readCustomer(Database::connection(), customId);
    if (!customer)
        Prompt::warn(owner, CalendarEventUpload::missingCustomerText());
    return CalendarEventUpload::description(recTime, subject, content,
                                            customer ? std::optional(customer.value()) : std::nullopt);
}

bool uploadEvent(const QString &equip, const QString &title, const QString &description, const QDateTime &nextTime,
                 QString &error)
{
    const QString line = CalendarEventUpload::eventLine(title, description, CalendarEventUpload::eventTimes(nextTime));
    const auto &upload = CustomerOpeners::instance().uploadCalendarEvent;
    if (!upload) {
        error = QStringLiteral("没有找到该手机：") + error;
        return false;
    }
    WaitCursor busy;
    return upload(equip, line, error);
}

} // namespace WifiPhoneAccess
