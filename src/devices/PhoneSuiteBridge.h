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

    // A phone-book contact as TV_GetPBItem fills its 36-byte record and TV_WritePBItem takes
    // it: the 20-byte entries of its four groups, each a field code and its value.
    enum ContactGroup { Names = 1, Numbers = 2, Places = 3, Notes = 4 };
    enum ContactField {
        GivenName = 2, FamilyName = 4, Company = 7, Position = 8, Birthday = 9, Nickname = 11,
        CommonTel = 32, HomeTel = 33, WorkTel = 34, Mobile = 64, Fax = 80,
        Address = 256, Email = 259, Web = 272, Note = 512,
    };
    struct ContactEntry {
        int group = 0;
        int code = 0;
        QString text;                 // a text field's value
        QByteArray date;              // Birthday: the 20-byte date record
        QString street, city, state;  // Address: the 32-byte address record's texts
    };
    // Entries of one group stay together, the groups in their order.
    struct ContactRecord {
        QList<ContactEntry> entries;
    };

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
    virtual int getContact(Handle handle, const QByteArray &id, ContactRecord &record) = 0; // TV_GetPBItem
    virtual int freeContact(int kind, ContactRecord &record) = 0;     // TV_FreePBData
    // TV_WritePBItem with the ID record {24, 0, 0, 1}; commit() makes it permanent.
    virtual int writeContact(Handle handle, const ContactRecord &record) = 0;
    virtual int endDoPb(Handle handle) = 0;                     // EndDoPb
    virtual int closeStore(int kind) = 0;                       // TV_DAClosePB
    virtual int disconnect() = 0;                               // TV_DisConnect

    // A line for the log when this backend can never reach a phone; empty for a real one.
    virtual QString unreachableLine() const { return {}; }

    static constexpr int sentFolder = 3;

    static std::unique_ptr<PhoneSuiteBridge> create();
    static QString bytesToHex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }
};
