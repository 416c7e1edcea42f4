#pragma once

#include "core/ProgressSink.h"
#include "devices/AdbBridge.h"
#include "devices/RemoteDeviceApi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class WifiLink;

namespace Net {
class Stream;
}

// How the program reaches a phone to exchange data with it: an agent program on a Windows
// Mobile phone, a companion app on an Android phone on USB, or a Wi-Fi phone asked through the
// device hub; then the line dialogue with the app. Every exchange window uses one of these per
// run, on the thread of the task behind its progress dialog: the waits block that thread only,
// and the dialog's cancel flag comes through the ProgressSink.
class PhoneExchange
{
public:
    // What an exchange fetches or stores; it picks the agent, the app, the Wi-Fi command, the
    // file and the progress titles.
    enum class Use { PhoneBook, SimCard, Messages, UploadCheck, Upload };

    // A Windows Mobile agent: copied to the phone's root when missing there, started with the
    // storage-card folder in double quotes, it leaves resultFile in that folder.
    struct Agent {
        QString file;
        QString companion; // also copied, when not empty
        QString resultFile;
        int firstWaitMs = 0;
        int polls = 0;
    };
    static Agent agent(Use use);
    // The Android app of a use on USB.
    static AdbBridge::App app(Use use);
    // The Wi-Fi request of a use: the datagram command the phone answers 300+n or 500+n.
    static int wifiCommand(Use use);

    // The device hub's datagram side as an exchange on another thread asks it: actions run on
    // the hub's thread, the flags are read where the exchange runs.
    class WifiPhones
    {
    public:
        virtual ~WifiPhones() = default;
        virtual void findPhones() = 0;
        virtual bool isPhoneLinked() const = 0;
        virtual void resetAnswers(int command) = 0;
        virtual void broadcast(int command, const QString &msg) = 0;
        virtual bool isReady(int command) const = 0;
        virtual bool isRefused(int command) const = 0;
        virtual QString readyPhoneIp() const = 0;
    };
    static std::unique_ptr<WifiPhones> wifiPhones(WifiLink &link);

    // progress may be null (no dialog, never cancelled).
    explicit PhoneExchange(ProgressSink *progress, AdbBridge adb = AdbBridge(),
                           std::unique_ptr<RemoteDeviceApi> device = RemoteDeviceApi::create());
    ~PhoneExchange();

    // What the user must be told at once (a message box on the window's side).
    void setTell(std::function<void(const QString &)> tell) { m_tell = std::move(tell); }

    // Windows Mobile.
    QString findStorageCard();
    bool copyFileToDevice(const QString &pcPath, const QString &devicePath);
    bool copyFileFromDevice(const QString &pcPath, const QString &devicePath);
    // True when the use's result file now lies in the program folder; a phone that left none in
    // time gives false and agentSilentText().
    bool runDeviceAgent(Use use, QString &error);
    // tupwin.xml of the program folder stored by the upload agent; rows is the poll limit.
    bool runUploadAgent(int rows, QString &error);
    void closeDevice();
    RemoteDeviceApi &device() { return *m_device; }

    // Android on USB.
    bool prepareAndroidUsb(const AdbBridge::App &app, QString &code);
    bool uninstallAndroidApp(const QString &package, QString &code);

    // The line dialogue with a companion app.
    bool connectPhoneLink(int port, const QString &host, QString &code, QString &detail);
    // Reads the phone's records into file (GBK, CR LF) until "bye"; a cancel keeps what came.
    bool downloadPhoneLinkRecords(Use use, const QString &file, const QByteArray &firstLine, int port,
                                  const QString &host, QString &code, QString &detail);
    // encoded: URL form encoded, as the phone-book windows send it; the message download sends it plain.
    void sendPhoneLinkQuit(bool encoded);
    // Records of the last download, the cancelled one included.
    int recordsRead() const { return m_records; }
    // The records of the last download that were not well-formed and could not be mended, as
    // the user is told of them; the others are in the file.
    const QStringList &setAside() const { return m_setAside; }

    // Asks the Wi-Fi phones for the use's data and reads it into file. A refusal, silence or no
    // phone end with their text in message; a failed dialogue with code and detail; a cancel
    // with all three empty.
    bool requestWifiPhone(WifiPhones &phones, Use use, const QString &firstLineText, const QString &file,
                          QString &code, QString &detail, QString &message);

    // Sends one URL-encoded line per item to a storing app, each answered by a line that is
    // not read further; over Wi-Fi firstLine opens the connection. True when every line went or
    // the user cancelled.
    bool uploadPhoneLinkRecords(const QStringList &lines, const QByteArray &firstLine, int port, const QString &host,
                                QString &code, QString &detail);

    // A use's download from each kind of phone into its file, true when the file is there to
    // read; what the user must be told goes to warnings, in order.
    bool downloadByAgent(Use use, QStringList &warnings);
    bool downloadOverUsb(Use use, const QString &file, QStringList &warnings);
    bool downloadOverWifi(WifiPhones &phones, Use use, const QString &firstLineText, const QString &file,
                          QStringList &warnings);

    static QString agentSilentText() { return QStringLiteral("手机端没有返回结果。"); }
    static QString uploadFailedText() { return QStringLiteral("手机端没有完成上传。"); }
    static QString uploadCancelledText() { return QStringLiteral("上传已取消。"); }

private:
    bool canceled() const { return m_progress && m_progress->isCanceled(); }
    void prompt(const QString &text);
    void tell(const QString &text);
    bool removeFromDevice(const QString &path);
    // The phone connected and its storage card found.
    bool openDevice(QString &card, QString &error);
    // Copies the agent when the phone has none, and starts it on the card.
    bool startAgent(const QString &file, const QString &card, QString &error);
    void dropConnection();

    ProgressSink *m_progress;
    AdbBridge m_adb;
    std::unique_ptr<RemoteDeviceApi> m_device;
    std::unique_ptr<Net::Stream> m_stream;
    std::function<void(const QString &)> m_tell;
    int m_records = 0;
    QStringList m_setAside;
};
