#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

// The phone maker's desktop-suite bridge to a Symbian phone, as typed calls: each returns the
// bridge's status, 0 for success. Records the bridge exchanges as structures; their byte
// layouts matter only to the bridge library, which does not exist on this platform. The
// backend is the simulated phone when the setting simulatedPhoneFolder names a folder.
class PhoneSuiteBridge
{
public:
    using Handle = qint64;

    // One message written into the phone's message store.
    struct MessageItem {
        QString number;
        QString text;
        QDateTime time;
    };

    // A stored message as TV_GetPBItem fills its 44-byte record: the flags, the text as UTF-16
    // bytes (none: the message has no text), the address entries and the 20-byte time record.
    struct MessageRecord {
        struct Address {
            qint32 kind = 0;
            QString number;
        };
        quint32 flags = 0;
        QByteArray text;
        QList<Address> addresses;
        QByteArray time;
    };
    static constexpr int phoneBookKind = 0;
    static constexpr int messageKind = 1;

    virtual ~PhoneSuiteBridge() = default;

    virtual int connect(int &out) = 0;                          // TV_Connect
    virtual int beforeGetId(int &out, int kind) = 0;            // BeforeGetID
    virtual int beginDoPb(Handle &handle, int kind) = 0;        // BeginDoPb
    virtual int writeItem(Handle handle, const MessageItem &item) = 0; // TV_WritePBItem
    // The ids of the items the commit stored, in the bridge's order.
    virtual int commit(Handle handle, QList<QByteArray> &ids) = 0;    // TV_Commit
    virtual int freeItem(int kind, const MessageItem &item) = 0;      // TV_FreePBData
    virtual int smsIdList(QList<QByteArray> &ids, int folder) = 0;    // GetSmsIdList
    virtual int getIdList(QList<QByteArray> &ids, int kind) = 0;      // GetIdList
    virtual int getMessage(Handle handle, const QByteArray &id, MessageRecord &record) = 0; // TV_GetPBItem
    virtual int freeMessage(int kind, MessageRecord &record) = 0;     // TV_FreePBData
    virtual int endDoPb(Handle handle) = 0;                     // EndDoPb
    virtual int closeStore(int kind) = 0;                       // TV_DAClosePB
    virtual int disconnect() = 0;                               // TV_DisConnect

    // A line for the log when this backend can never reach a phone; empty for a real one.
    virtual QString unreachableLine() const { return {}; }

    static constexpr int sentFolder = 3;

    static std::unique_ptr<PhoneSuiteBridge> create();
    static QString bytesToHex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }
};
