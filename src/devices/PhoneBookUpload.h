#pragma once

#include "common/PhoneBookPacket.h"
#include "core/ProgressSink.h"
#include "devices/PhoneExchange.h"
#include "devices/PhoneSuiteBridge.h"

#include <QList>
#include <QString>
#include <QStringList>

// Writing chosen customers (upnookpbxml.xml) into a phone's phone book: the phone's book read
// first into tdownpb.xml, the rows it already holds dropped, then each transport's upload, and
// the date of the last good upload in lastup.ini.
namespace PhoneBookUpload {

using Row = PhoneBookPacket::Row;

QString listFileName(); // upnookpbxml.xml

// The transports, as the upload submenu numbers them.
enum Mode { SuiteBridge = 0, WindowsMobile = 1, AndroidUsb = 2, AndroidWifi = 3 };
// The field that, with the name, tells a phone contact without mobile number from a row.
PhoneBookPacket::Field duplicateKey(int mode);

// What the upload shows the user: boxes in order, information or warning.
struct Box
{
    bool information = false;
    QString text;
};

// Reads the phone's book into tdownpb.xml as the mode reaches the phone; false when the upload
// must end, with its boxes. phones: the Wi-Fi phones (mode 3 only).
bool readPhoneBook(int mode, PhoneExchange &exchange, PhoneExchange::WifiPhones *phones, ProgressSink *progress,
                   QList<Box> &boxes);

struct Check
{
    bool ran = false;
    int removed = 0;
    QString problem; // the box when the check could not use the phone's book
};
// Drops the rows whose mobile number a phone contact has, or, for a contact without one, whose
// name and key field equal the contact's (all four texts non-empty). The check cannot be
// cancelled: progress only shows how far it got.
Check removePhoneDuplicates(QList<Row> &rows, PhoneBookPacket::Field key, ProgressSink *progress);
inline QString duplicateCheckTitle() { return QStringLiteral("正在检查手机通讯薄中已存在的记录，请稍候......"); }
// The Yes/No question after the check; rows: what is left.
QString question(const Check &check, int rows);

// The upload proper, after the user agreed.
struct Outcome
{
    QList<Box> boxes;
    bool ran = false;      // the bridge's writing loop ran
    bool recorded = false; // lastup.ini written
    QString openFile;      // uperror.txt, to be shown to the user
};
Outcome uploadThroughBridge(PhoneSuiteBridge &bridge, const QList<Row> &rows, ProgressSink *progress);
Outcome uploadByAgent(PhoneExchange &exchange, const QList<Row> &rows);
Outcome uploadOverUsb(PhoneExchange &exchange, const QList<Row> &rows);
Outcome uploadOverWifi(PhoneExchange &exchange, const QString &phoneAddress, const QList<Row> &rows);

// One contact for the bridge: name split into family (first character) and given name.
PhoneSuiteBridge::ContactRecord contactRecord(const Row &row);
bool writeBridgeContact(PhoneSuiteBridge &bridge, PhoneSuiteBridge::Handle handle, const Row &row, QString &error);
// tupwin.xml for the Windows Mobile agent.
QStringList tupwinLines(const QList<Row> &rows);
// One contact line for the storing app.
QString contactLine(const Row &row);

// "上次上传时间：" and the date of lastup.ini; empty without the file.
QString lastUploadText();
void recordUpload();

} // namespace PhoneBookUpload
