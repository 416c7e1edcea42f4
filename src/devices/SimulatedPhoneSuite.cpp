/*
 * Answers phone suite calls from a folder: the statuses are scripted in phone.ini and logged, the
 * data lives in JSON files and in memory. Writing runs from beginDoPb through writeItem or
 * writeContact to commit and endDoPb; items wait in memory under their handle and reach the files
 * only at commit. Two kinds of id are in use and can't be exchanged: commit hands out four-byte
 * numbers that smsIdList reports later, while getIdList gives array positions that getMessage and
 * getContact turn back into an index.
 */
#include "devices/SimulatedPhoneSuite.h"

#include "common/PhoneText.h"


#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtEndian>

SimulatedPhoneSuite::SimulatedPhoneSuite(QString folder)
    : m_folder(std::move(folder))
{
}

// Opens phone.ini anew for each lookup and keeps no value in this object. A key that isn't there
// gives an invalid QVariant, which lets smsIdList tell "not set" from an explicit 0.
QVariant SimulatedPhoneSuite::script(const QString &key) const
{
    QSettings file(QDir(m_folder).filePath(QStringLiteral("phone.ini")), QSettings::IniFormat);
    return file.value(QStringLiteral("bridge/") + key);
}

// Each bridge call takes its status from here. An unset key converts to 0, so without a script the
// calls succeed. With begin=5, beginDoPb for kind 2 logs "BeginDoPb 2 -> 5" and returns 5. A log
// that can't be opened doesn't change the status.
int SimulatedPhoneSuite::status(const QString &call, const QString &logLine)
{
    const int value = script(call).toInt();
    QFile log(QDir(m_folder).filePath(QStringLiteral("bridge.log")));
    if (log.open(QIODevice::Append))
        log.write((logLine + QStringLiteral(" -> ") + QString::number(value) + QLatin1Char('\n')).toUtf8());
    return value;
}

// Two separate results: out comes from connectOut, the return value from connect. out is filled
// even when the returned status is a failure; beforeGetId works the same way with getIdOut and
// getId.
int SimulatedPhoneSuite::connect(int &out)
{
    out = script(QStringLiteral("connectOut")).toInt();
    return status(QStringLiteral("connect"), QStringLiteral("TV_Connect"));
}

int SimulatedPhoneSuite::beforeGetId(int &out, int kind)
{
    out = script(QStringLiteral("getIdOut")).toInt();
    return status(QStringLiteral("getId"), QStringLiteral("BeforeGetID ") + QString::number(kind));
}

// A handle is given out only on status 0; otherwise the caller's handle is left as it was. Handles
// count up from 1 and are not reused within this object.
int SimulatedPhoneSuite::beginDoPb(Handle &handle, int kind)
{
    const int result = status(QStringLiteral("begin"), QStringLiteral("BeginDoPb ") + QString::number(kind));
    if (result == 0) {
        handle = m_next++;
        m_pending.insert(handle, {});
    }
    return result;
}

int SimulatedPhoneSuite::writeItem(Handle handle, const MessageItem &item)
{
    const int result = status(QStringLiteral("write"), QStringLiteral("TV_WritePBItem"));
    if (result == 0)
        m_pending[handle].append(item);
    return result;
}

int SimulatedPhoneSuite::commit(Handle handle, QList<QByteArray> &ids)
{
    const int result = status(QStringLiteral("commit"), QStringLiteral("TV_Commit"));
    // take() empties the handle whatever the status is, so after a failed commit the items must be
    // written again before another try.
    const QList<MessageItem> items = m_pending.take(handle);
    const QList<ContactRecord> contacts = m_pendingContacts.take(handle);
    if (result == 0 && !contacts.isEmpty()) {
        // Contacts are stored ahead of the commitEmpty test, so that setting holds back messages
        // and their ids but not contacts.
        QJsonArray book = phoneBook(m_folder);
        for (const ContactRecord &contact : contacts)
            book.append(contactToJson(contact));
        setPhoneBook(m_folder, book);
    }
    // With commitEmpty the status stays 0 while ids gets nothing and the messages are dropped: the
    // caller sees a commit that succeeded without an entry.
    if (result != 0 || script(QStringLiteral("commitEmpty")).toString() == QLatin1String("true"))
        return result;
    QFile store(QDir(m_folder).filePath(QStringLiteral("messages.jsonl")));
    store.open(QIODevice::Append);
    for (const MessageItem &item : items) {
        QByteArray id(4, '\0');
        // Big-endian, so the first id, 0x1A2B0001, is the bytes 1A 2B 00 01 on any host. The same
        // bytes go to the caller, to m_sent and, as hex, to the file.
        qToBigEndian(m_nextId++, id.data());
        ids.append(id);
        m_sent.append({id, 0});
        const QJsonObject record{{QStringLiteral("id"), bytesToHex(id)},
                                 {QStringLiteral("number"), item.number},
                                 {QStringLiteral("text"), item.text},
                                 {QStringLiteral("time"), item.time.toString(Qt::ISODate)}};
        store.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
    }
    return result;
}

int SimulatedPhoneSuite::freeItem(int kind, const MessageItem &)
{
    return status(QStringLiteral("free"), QStringLiteral("TV_FreePBData ") + QString::number(kind));
}

// Lists only what this object has committed, from m_sent and not from messages.jsonl. folder is
// logged but doesn't filter.
int SimulatedPhoneSuite::smsIdList(QList<QByteArray> &ids, int folder)
{
    const int result = status(QStringLiteral("list"), QStringLiteral("GetSmsIdList ") + QString::number(folder));
    if (result != 0)
        return result;
    // An unset key means 1, listed at the first look. An explicit 0 has to stay 0, since it means
    // never listed.
    const QVariant at = script(QStringLiteral("listedAtLook"));
    const int listedAt = at.isValid() ? at.toInt() : 1;
    for (Stored &stored : m_sent) {
        // Looks are counted per message, and only in calls whose status is 0. With listedAtLook=2
        // a message is at 1 in the first look and left out, at 2 in the second and listed, and it
        // stays listed from then on.
        ++stored.looks;
        if (listedAt > 0 && stored.looks >= listedAt)
            ids.append(stored.id);
    }
    return result;
}

// Drops what was written under the handle but not committed, even when the scripted status is a
// failure. After a commit there is nothing left to drop.
int SimulatedPhoneSuite::endDoPb(Handle handle)
{
    m_pending.remove(handle);
    m_pendingContacts.remove(handle);
    return status(QStringLiteral("end"), QStringLiteral("EndDoPb"));
}

int SimulatedPhoneSuite::closeStore(int kind)
{
    return status(QStringLiteral("close"), QStringLiteral("TV_DAClosePB ") + QString::number(kind));
}

int SimulatedPhoneSuite::disconnect()
{
    return status(QStringLiteral("disconnect"), QStringLiteral("TV_DisConnect"));
}

namespace {

// A missing file and one that holds no JSON array both give an empty array, so the phone then
// simply has no messages.
QJsonArray storedMessages(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("inbox.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

} // namespace

// An id is the item's position as decimal text: three stored messages give "0", "1" and "2". A
// kind other than messageKind counts the phone book. The ids hold only as long as the order in the
// file does.
int SimulatedPhoneSuite::getIdList(QList<QByteArray> &ids, int kind)
{
    const int result = status(QStringLiteral("idList"), QStringLiteral("GetIdList ") + QString::number(kind));
    if (result != 0)
        return result;
    const qsizetype count = kind == messageKind ? storedMessages(m_folder).size() : phoneBook(m_folder).size();
    for (qsizetype i = 0; i < count; ++i)
        ids.append(QByteArray::number(i));
    return result;
}

int SimulatedPhoneSuite::getMessage(Handle, const QByteArray &id, MessageRecord &record)
{
    const int result = status(QStringLiteral("getItem"), QStringLiteral("TV_GetPBItem ") + QString::fromLatin1(id));
    if (result != 0)
        return result;
    // The file is read again for each message. A position past the end gives an empty object, and
    // the record is then filled from defaults.
    const QJsonObject stored = storedMessages(m_folder).at(id.toInt()).toObject();
    record = {};
    // A message without "flags" gets 1, the value that recordLines in SmsDownload.cpp accepts.
    record.flags = quint32(stored.value(QStringLiteral("flags")).toInt(1));
    if (stored.contains(QStringLiteral("text"))) {
        const QString text = stored.value(QStringLiteral("text")).toString();
        // The text goes out as raw UTF-16 in the host's byte order, two bytes per code unit and no
        // terminator: "Hi" makes 4 bytes. Without a "text" key the record's text stays empty.
        record.text = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }
    for (const QJsonValue &address : stored.value(QStringLiteral("addresses")).toArray())
        record.addresses.append({address[QStringLiteral("kind")].toInt(), address[QStringLiteral("number")].toString()});
    const QDateTime time = QDateTime::fromString(stored.value(QStringLiteral("time")).toString(), Qt::ISODate);
    // Builds the 20-byte time by hand: year in bytes 4 and 5, then month, day, hour, minute and
    // second in bytes 6 to 10, and the offset in minutes in bytes 12 to 15, numbers little-endian.
    // The other bytes stay zero. For 2009-03-07 bytes 4 to 7 are D9 07 03 07.
    record.time = QByteArray(20, '\0');
    auto *data = reinterpret_cast<uchar *>(record.time.data());
    qToLittleEndian<quint16>(quint16(time.date().year()), data + 4);
    data[6] = uchar(time.date().month());
    data[7] = uchar(time.date().day());
    data[8] = uchar(time.time().hour());
    data[9] = uchar(time.time().minute());
    data[10] = uchar(time.time().second());
    qToLittleEndian<qint32>(stored.value(QStringLiteral("offset")).toInt(), data + 12);
    return result;
}

int SimulatedPhoneSuite::freeMessage(int kind, MessageRecord &)
{
    return status(QStringLiteral("free"), QStringLiteral("TV_FreePBData ") + QString::number(kind));
}

// The phone book -----------------------------------------------------------------------------------

namespace {

// Packs a date in the form that contactToJson unpacks with PhoneTimeRecord::fromBytes. An invalid
// QDate gives 0 for year, month and day.
QByteArray dateRecord(const QDate &date)
{
    PhoneTimeRecord record;
    record.year = date.year();
    record.month = date.month();
    record.day = date.day();
    return record.toBytes();
}

} // namespace

// The entry's code decides which fields are written: a date for Birthday, three parts for Address,
// text for the rest. A birthday whose bytes can't be read is written as an empty string, so the
// entry itself isn't lost.
QJsonObject SimulatedPhoneSuite::contactToJson(const ContactRecord &record)
{
    QJsonArray entries;
    for (const ContactEntry &entry : record.entries) {
        QJsonObject out{{QStringLiteral("group"), entry.group}, {QStringLiteral("code"), entry.code}};
        if (entry.code == Birthday) {
            const auto fields = PhoneTimeRecord::fromBytes(entry.date);
            out.insert(QStringLiteral("date"), fields ? QDate(fields->year, fields->month, fields->day).toString(Qt::ISODate) : QString());
        } else if (entry.code == Address) {
            out.insert(QStringLiteral("street"), entry.street);
            out.insert(QStringLiteral("city"), entry.city);
            out.insert(QStringLiteral("state"), entry.state);
        } else {
            out.insert(QStringLiteral("text"), entry.text);
        }
        entries.append(out);
    }
    return {{QStringLiteral("entries"), entries}};
}

// Reverse of contactToJson. Keys that are absent read as 0 or empty text, so the fields can be
// read without looking at the code; only the date is tied to Birthday, because dateRecord would
// give other entries date bytes too.
PhoneSuiteBridge::ContactRecord SimulatedPhoneSuite::contactFromJson(const QJsonObject &object)
{
    ContactRecord record;
    for (const QJsonValue &value : object.value(QStringLiteral("entries")).toArray()) {
        ContactEntry entry;
        entry.group = value[QStringLiteral("group")].toInt();
        entry.code = value[QStringLiteral("code")].toInt();
        entry.text = value[QStringLiteral("text")].toString();
        if (entry.code == Birthday)
            entry.date = dateRecord(QDate::fromString(value[QStringLiteral("date")].toString(), Qt::ISODate));
        entry.street = value[QStringLiteral("street")].toString();
        entry.city = value[QStringLiteral("city")].toString();
        entry.state = value[QStringLiteral("state")].toString();
        record.entries.append(entry);
    }
    return record;
}

QJsonArray SimulatedPhoneSuite::phoneBook(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("phonebook.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// Replaces the whole file, so a caller that adds contacts reads phoneBook first and passes the
// full array back, as commit does. A changed order changes the ids that getIdList gives.
void SimulatedPhoneSuite::setPhoneBook(const QString &folder, const QJsonArray &contacts)
{
    QFile file(QDir(folder).filePath(QStringLiteral("phonebook.json")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(contacts).toJson());
}

// record is replaced only on status 0. An id past the end of the book gives a contact without
// entries.
int SimulatedPhoneSuite::getContact(Handle, const QByteArray &id, ContactRecord &record)
{
    const int result = status(QStringLiteral("getItem"), QStringLiteral("TV_GetPBItem ") + QString::fromLatin1(id));
    if (result == 0)
        record = contactFromJson(phoneBook(m_folder).at(id.toInt()).toObject());
    return result;
}

int SimulatedPhoneSuite::freeContact(int kind, ContactRecord &)
{
    return status(QStringLiteral("free"), QStringLiteral("TV_FreePBData ") + QString::number(kind));
}

// Counts contact writes over all handles for as long as the object lives, failed ones included.
int SimulatedPhoneSuite::writeContact(Handle handle, const ContactRecord &record)
{
    ++m_contactWrites;
    const int from = script(QStringLiteral("writeFrom")).toInt();
    int result = status(QStringLiteral("write"), QStringLiteral("TV_WritePBItem"));
    // With writeFrom=3 and write=7, the first two writes return 0 and are kept, and the third
    // returns 7. bridge.log shows 7 for all three, since status() has logged the scripted value
    // before this override.
    if (from > 0 && m_contactWrites < from)
        result = 0;
    if (result == 0)
        m_pendingContacts[handle].append(record);
    return result;
}
