#pragma once

#include "core/ProgressSink.h"
#include "devices/BridgeStore.h"
#include "devices/PhoneExchange.h"
#include "devices/PhoneSuiteBridge.h"

#include <QString>
#include <QStringList>

// Downloading a smartphone's phone book: the exchange file tdownpb.xml as the bridge, the
// agents and the apps leave it, and its conversion into the data packet pbclientxml.xml that
// the import window shows.
namespace PhoneBookDownload {

QString exchangeFileName(); // tdownpb.xml
QString packetFileName();   // pbclientxml.xml

// One contact's lines of tdownpb.xml: family and given name always written as customname.
QStringList contactToPbrec(const PhoneSuiteBridge::ContactRecord &record);

// The bridge's phone book into path. cancellable: the download window's read, which the
// user may stop (what was read is kept); the upload's check reads to the end.
BridgeStore::Read readBridgePhoneBook(PhoneSuiteBridge &bridge, const QString &path, ProgressSink *progress,
                                      bool cancellable);
// Connect, read, close and disconnect; true when the file is there to read.
bool downloadFromBridge(PhoneSuiteBridge &bridge, const QString &path, ProgressSink *progress, bool cancellable,
                        QStringList &notices);

// tdownpb.xml of the program folder as pbclientxml.xml; false with the box's text in problem
// ("数据格式有误！", "没有数据！", "Fail:" and the reader's error). Records the file holds that
// could not be read are named in setAside's box, the others converted; the box also tells of
// bytes the file's encoding cannot hold.
bool convertPhoneBookFile(QString &problem, QString *setAside = nullptr);

// The phone types of the download window, by their index there.
enum Kind { GenericPhone = 0, SuiteBridge = 1, WindowsMobile = 2, WindowsMobileSim = 3, AndroidUsb = 4, AndroidWifi = 5 };

// One download: whether tdownpb.xml was read, and the boxes for the user, in order.
struct PathRun
{
    bool read = false;
    QStringList warnings;
};
PathRun runBridge(ProgressSink *progress);
PathRun runWindowsMobile(PhoneExchange &exchange, bool simOnly);
PathRun runUsb(PhoneExchange &exchange);
PathRun runWifi(PhoneExchange &exchange, PhoneExchange::WifiPhones &phones);

} // namespace PhoneBookDownload
