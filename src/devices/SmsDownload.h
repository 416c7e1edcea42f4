#pragma once

#include "core/ProgressSink.h"
#include "devices/BridgeStore.h"
#include "devices/PhoneExchange.h"
#include "devices/PhoneInbox.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

class PhoneSuiteBridge;

// Downloading a smartphone's messages into the inbox: the files the bridge, the agents and
// the apps leave (testdownsms.xml, resultsms.lst), the request to a Wi-Fi phone, the filing
// in Receive_sms and the report.
namespace SmsDownload {

QString exchangeFileName(); // testdownsms.xml
QString agentFileName();    // resultsms.lst

// Where testdownsms.xml came from: the bridge writes the text's GBK bytes in Base64, the apps
// its UTF-8 bytes.
enum class Form { Bridge, App };

struct FileRead
{
    QList<PhoneInbox::ListedMessage> messages;
    // Texts for a box, in order: an undecodable text, a time that is no time.
    QStringList notices;
    // Why nothing was read: "数据格式有误！", "没有数据！" or the reader's error; empty otherwise.
    QString problem;
};
FileRead readExchangeFile(const QString &path, Form form);
FileRead readAgentFile(const QString &path);

// A number as the bridge or an app gives it, without the country code of a mobile number.
QString fileSender(const QString &number);
// The number of a Windows Mobile sender: "+86 139 1234 5678", "\"Name\" <13912345678>".
QString agentSender(const QString &sender);
// A phone's time text as the inbox stores it (yyyy-MM-dd HH:mm:ss); nullopt when it is none.
std::optional<QString> storedTime(const QString &text);

// The first line asked of a Wi-Fi phone for the days chosen (a null date: open on that side).
QString wifiFirstLine(const QDate &begin, const QDate &end);

struct Filed
{
    int inserted = 0;
    int duplicates = 0;
    // "insert error:\n\r" and the reason, per message that could not be stored.
    QStringList errors;
};
Filed fileMessages(QSqlDatabase db, const QList<PhoneInbox::ListedMessage> &messages);
QString report(const Filed &filed);

// The bridge's message store into testdownsms.xml, bridge form.
using BridgeRead = BridgeStore::Read;
BridgeRead readBridgeMessages(PhoneSuiteBridge &bridge, const QString &path, ProgressSink *progress);
// Connect, read, close and disconnect; true when the file is there to read. What went wrong
// goes to notices, a box each.
bool downloadFromBridge(PhoneSuiteBridge &bridge, const QString &path, ProgressSink *progress, QStringList &notices);

// The download of each phone type: what it left in the program folder to read, and the boxes
// it has for the user (warnings, in order).
enum class Left { Nothing, BridgeFile, AppFile, AgentFile };
struct PathRun
{
    Left left = Left::Nothing;
    QStringList warnings;
};
PathRun runBridge(ProgressSink *progress);
PathRun runWindowsMobile(PhoneExchange &exchange);
PathRun runUsb(PhoneExchange &exchange);
// Null dates: no limit on that side.
PathRun runWifi(PhoneExchange &exchange, PhoneExchange::WifiPhones &phones, const QDate &begin, const QDate &end);

// Reads what a download left and files its messages.
struct Result
{
    // Why nothing was filed, when so: a box of its own.
    QString problem;
    // The boxes while reading and filing (texts that do not decode, failed inserts).
    QStringList notices;
    Filed filed;
};
Result fileDownload(QSqlDatabase db, Left left);

} // namespace SmsDownload
