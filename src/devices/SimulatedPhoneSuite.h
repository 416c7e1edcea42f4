#pragma once

#include "devices/PhoneSuiteBridge.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

// A Symbian phone behind its suite, kept in a folder: committed messages are appended to
// messages.jsonl with their ids, every call to bridge.log. phone.ini there scripts the faults:
//   [bridge] connect=n connectOut=n getId=n begin=n write=n commit=n free=n list=n end=n
//            close=n disconnect=n      the status each call returns (0 when not set)
//            commitEmpty=true          a commit that returns no entry
//            listedAtLook=n            a committed id shows in the sent list from the n-th
//                                      look after its commit on (1 when not set, 0 never)
//            idList=n getItem=n        GetIdList's and TV_GetPBItem's statuses
//            getIdOut=n                the status BeforeGetID reports (no phone on the cable)
//            writeFrom=n               only the n-th and later TV_WritePBItem return write's status
// The phone's stored messages are inbox.json there: an array of {"flags", "text" (absent: no
// text), "addresses": [{"kind", "number"}], "time": "yyyy-MM-ddTHH:mm:ss", "offset" minutes}.
// Its phone book is phonebook.json there: an array of contacts as contactToJson writes them;
// committed contacts are appended to it.
class SimulatedPhoneSuite : public PhoneSuiteBridge
{
public:
    explicit SimulatedPhoneSuite(QString folder);

    int connect(int &out) override;
    int beforeGetId(int &out, int kind) override;
    int beginDoPb(Handle &handle, int kind) override;
    int writeItem(Handle handle, const MessageItem &item) override;
    int commit(Handle handle, QList<QByteArray> &ids) override;
    int freeItem(int kind, const MessageItem &item) override;
    int smsIdList(QList<QByteArray> &ids, int folder) override;
    int getIdList(QList<QByteArray> &ids, int kind) override;
    int getMessage(Handle handle, const QByteArray &id, MessageRecord &record) override;
    int freeMessage(int kind, MessageRecord &record) override;
    int getContact(Handle handle, const QByteArray &id, ContactRecord &record) override;
    int freeContact(int kind, ContactRecord &record) override;
    int writeContact(Handle handle, const ContactRecord &record) override;
    int endDoPb(Handle handle) override;
    int closeStore(int kind) override;
    int disconnect() override;

    // {"entries": [{"group", "code", "text" | "date": "yyyy-MM-dd" | "street", "city", "state"}]}
    static QJsonObject contactToJson(const ContactRecord &record);
    static ContactRecord contactFromJson(const QJsonObject &object);
    static QJsonArray phoneBook(const QString &folder);
    static void setPhoneBook(const QString &folder, const QJsonArray &contacts);

private:
    int status(const QString &call, const QString &logLine);
    QVariant script(const QString &key) const;

    struct Stored {
        QByteArray id;
        int looks = 0;
    };
    QString m_folder;
    QHash<Handle, QList<MessageItem>> m_pending;
    QHash<Handle, QList<ContactRecord>> m_pendingContacts;
    int m_contactWrites = 0;
    QList<Stored> m_sent;
    Handle m_next = 1;
    quint32 m_nextId = 0x1A2B0001;
};
