/*
 * Fills the callback slots of the CustomerOpeners singleton, so that the customer windows can
 * reach the Wi-Fi phones without knowing the device service. The phone callbacks that need the
 * link look it up at each call instead of capturing it, so they follow whichever hub is active
 * then. The call log entry goes to the database and needs no link.
 */
#include "devices/ui/WifiPhoneOpeners.h"

#include "core/Database.h"
#include "customers/CalendarEventUpload.h"
#include "customers/ui/CustomerOpeners.h"
#include "devices/AtSession.h"
#include "devices/CallerId.h"
#include "devices/DeviceService.h"
#include "devices/TimingProfile.h"
#include "devices/WifiLink.h"
#include "devices/ui/TFSelectOneMobile.h"

namespace WifiPhoneOpeners {

namespace {

constexpr int discoveryWait = 800; // eight pumps of 100 ms for the phones' answers

// Null while no hub is active, so callers test the result before using it.
WifiLink *wifi()
{
    DeviceHub *hub = DeviceService::activeHub();
    return hub ? &hub->wifi() : nullptr;
}

} // namespace

void registerOpeners()
{
    CustomerOpeners &customers = CustomerOpeners::instance();
    customers.wifiPhoneLinked = [] {
        WifiLink *link = wifi();
        return link && link->isPhoneLinked();
    };
    // The answers come in after findPhones returns. The pause gives them time to arrive, so a
    // caller can read onlineWifiPhones right afterwards; without a link there is no wait.
    customers.findWifiPhones = [] {
        if (WifiLink *link = wifi()) {
            link->findPhones();
            AtSession::pause(discoveryWait);
        }
    };
    // The list is empty both when no link exists and when no phone is online.
    customers.onlineWifiPhones = [] {
        QStringList names;
        if (WifiLink *link = wifi()) {
            for (const OnlinePhoneModel::Phone &phone : link->onlinePhones().phones())
                names << phone.equip;
        }
        return names;
    };
    customers.chooseWifiPhone = [](QWidget *owner, const QStringList &names) {
        return TFSelectOneMobile::choose(owner, names);
    };
    customers.uploadCalendarEvent = [](const QString &equip, const QString &eventLine, QString &error) {
        // Without a link the phone's address stays empty and the upload is still called, so its
        // result and error text are what the caller gets.
        WifiLink *link = wifi();
        CalendarEventUpload::Phone phone{equip, link ? link->phoneAddress(equip) : QString(), WifiLink::port};
        CalendarEventUpload::Limits limits;
        limits.connectMs = TimingProfile::scaledLimit(TimingProfile::phoneConnect);
        limits.readMs = TimingProfile::scaledLimit(TimingProfile::linkRead);
        return CalendarEventUpload::uploadAway(phone, eventLine, limits, error);
    };
    customers.dialThroughPhone = [](const QString &equip, const QString &number) {
        WifiLink *link = wifi();
        return link && link->sendDialRequest(equip, number);
    };
    customers.logCall = [](int customId, const QString &number, const QString &kind, QString &error) {
        const SqlResult logged =
            CallerId::addCallRecord(Database::connection(), customId, QString(), QString(), QString(), number, kind);
        // Assigned on success too, so a text left in the caller's variable is replaced.
        error = logged.error;
        return logged.ok;
    };
}

} // namespace WifiPhoneOpeners
