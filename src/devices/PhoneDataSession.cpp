/*
 * Drives a phone with AT commands to copy its messages and phone book into the database, and
 * writes or empties single phone-book positions. A message run asks for the listing mode, selects
 * one store after another and hands each to the text or the PDU reader, which keeps the raw
 * listing, files the messages and only then sends deletions. A phone-book run selects the memory,
 * asks for its used count and index range, walks the positions and replaces the stored rows. The
 * text reader relies on the count that the store selection left in m_storeUsed.
 */
#include "devices/PhoneDataSession.h"

#include "devices/AtSession.h"
#include "devices/PhoneBook.h"
#include "devices/PhoneInbox.h"
#include "devices/PhonePort.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

// The port is kept by reference and cancel as a bare pointer, so both must outlive the session;
// cancel may be null.
PhoneDataSession::PhoneDataSession(PhonePort &port, QSqlDatabase db, Options options, const std::atomic<bool> *cancel)
    : m_port(port), m_db(db), m_options(std::move(options)), m_cancel(cancel)
{
}

std::unique_ptr<ProgressSink> PhoneDataSession::openProgress(const QString &title)
{
    // A missing opener and an opener that returns null both end in a silent sink, so callers use
    // the result without a null test.
    std::unique_ptr<ProgressSink> sink = m_progress ? m_progress(title) : nullptr;
    if (!sink)
        sink = std::make_unique<SilentProgress>();
    return sink;
}

void PhoneDataSession::keepListing(const QByteArray &reply)
{
    if (m_options.listingFile.isEmpty())
        return;
    QFile file(m_options.listingFile);
    // Truncating leaves one reply in the file: after a run over several stores it holds the
    // listing kept last. If the file cannot be opened, the download goes on without it.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reply);
}

void PhoneDataSession::log(const QString &line)
{
    if (m_log)
        m_log(line);
}

QString PhoneDataSession::queryCmgf(const QByteArray &command)
{
    const AtSession::Reply reply = AtSession(m_port, m_cancel).exchange(command, TimingProfile::isOKMobile);
    if (!reply.ok())
        return QStringLiteral("-1");
    // Takes one digit after an optional space, so "+CMGF: 1" gives "1". A good reply without that
    // pattern ends as "-1", just like a failed exchange.
    static const QRegularExpression mode(QStringLiteral("\\+CMGF:\\s?(\\d)"));
    const auto m = mode.match(QString::fromLatin1(reply.text));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("-1");
}

int PhoneDataSession::downLoadSms(int, bool deleteAfter, int &duplicates)
{
    duplicates = 0;
    // Asked once for the three stores, so a reader that switches the mode must switch it back
    // before the next store is listed.
    const QString mode = queryCmgf("AT+CMGF?\r");
    if (mode != QLatin1String("0") && mode != QLatin1String("1"))
        return 0;
    AtSession phone(m_port, m_cancel);
    int read = 0;
    for (const char *store : {"MT", "ME", "SM"}) {
        const AtSession::Reply chosen = phone.exchange(QByteArray("AT+CPMS=\"") + store + "\"\r", TimingProfile::isOKMobile);
        // A store the phone does not accept is skipped and the next one is still tried.
        if (!chosen.ok())
            continue;
        m_storeUsed = PhoneInbox::storeUsedCount(chosen.text);
        // The readers set their counter to zero on entry, so each store needs its own. With 2
        // duplicates in one store and 1 in the next the sum is 3; passing the total itself would
        // leave 1.
        int storeDuplicates = 0;
        read += mode == QLatin1String("1") ? ReadInboxText(deleteAfter, storeDuplicates)
                                           : ReadInboxPdu(deleteAfter, storeDuplicates);
        duplicates += storeDuplicates;
    }
    // Adds up what the stores returned, so a message listed under two stores counts twice.
    return read;
}

// Expects text mode, a selected store and m_storeUsed set for that store. Returns the number of
// messages handled, including duplicates and those the database did not take.
int PhoneDataSession::ReadInboxText(bool deleteAfter, int &duplicates)
{
    duplicates = 0;
    auto progress = openProgress(QString());
    AtSession::pause(TimingProfile::beforeListing, m_cancel);
    AtSession phone(m_port, m_cancel);
    // A message text may hold "OK" after a blank line: the listing has ended only when the line
    // stays quiet after its final result.
    const AtSession::Reply reply = phone.exchange("AT+CMGL=\"ALL\"\r", TimingProfile::smsListing, {},
                                                  PhoneInbox::textListingFinal, TimingProfile::lineQuiet);
    if (!reply.ok() && reply.text.contains("CMGL:")) {
        // A listing cut short is still used; the ATs let the phone finish whatever it was sending.
        phone.isOKMobile("AT\r");
        AtSession::pause(TimingProfile::beforeListing, m_cancel);
        phone.isOKMobile("AT\r");
        AtSession::pause(TimingProfile::listingSettle, m_cancel);
    } else if (!reply.ok()) {
        m_port.clearBuffer();
        keepListing(reply.text);
        return 0;
    }
    m_port.clearBuffer();
    keepListing(reply.text);

    const PhoneInbox::TextListing listing = PhoneInbox::parseTextListing(reply.text, m_options.ucs2Charset, m_storeUsed);
    // Without the store's count a forged header in a text cannot be told from a real one:
    // nothing is filed or deleted before each message was read by its own index.
    const bool readEach = listing.ambiguous || !m_storeUsed;
    const QList<PhoneInbox::ListedMessage> messages = readEach ? readAgain(listing.indexes) : listing.messages;
    progress->start(int(messages.size()));
    // Filings are matched to messages by position below, so both lists must have the same length
    // and order.
    const QList<PhoneInbox::Filing> filings = PhoneInbox::fileMessages(m_db, messages, progress.get());
    for (int i = 0; i < messages.size(); ++i) {
        const PhoneInbox::ListedMessage &message = messages.at(i);
        const PhoneInbox::Filing &filing = filings.at(i);
        switch (filing.kind) {
        case PhoneInbox::Filing::Kind::Duplicate:
            // A duplicate is counted but stays on the phone here even with deleteAfter, unlike in
            // the PDU reader.
            ++duplicates;
            break;
        case PhoneInbox::Filing::Kind::Inserted:
            // An index that yields no delete command leaves its message on the phone.
            if (const auto command = PhoneInbox::deleteCommand(message.index); deleteAfter && command)
                phone.isOKMobile(*command);
            break;
        case PhoneInbox::Filing::Kind::Failed:
            log(QStringLiteral("下载短信没有添加到数据库：") + message.number);
            break;
        }
    }
    m_port.clearBuffer();
    return int(messages.size());
}

QList<PhoneInbox::ListedMessage> PhoneDataSession::readAgain(const QStringList &indexes)
{
    AtSession phone(m_port, m_cancel);
    // PDU mode says where each message ends; the phone goes back to text mode after.
    if (phone.isOKMobile("AT+CMGF=0\r")) {
        const AtSession::Reply reply = phone.exchange("AT+CMGL=4\r", TimingProfile::smsListing);
        // Sent before the reply is judged, so text mode also returns after a failed listing; the
        // single reads below and the next store depend on it.
        phone.isOKMobile("AT+CMGF=1\r");
        if (reply.ok())
            return PhoneInbox::parsePduListing(reply.text);
    }
    // A phone without PDU mode: each message on its own, its text up to the reply's last line.
    QList<PhoneInbox::ListedMessage> out;
    // An index can appear twice in the listing; with "3", "5", "3" the second "3" is not asked for
    // again.
    QSet<QString> read;
    for (const QString &index : indexes) {
        const auto command = PhoneInbox::readCommand(index);
        if (!command || read.contains(index))
            continue;
        read << index;
        const AtSession::Reply reply = phone.exchange(*command, TimingProfile::isOKMobile, {}, PhoneInbox::textReadFinal,
                                                      TimingProfile::lineQuiet);
        // A message that is not answered or not parsed is left out of the result, so it is neither
        // filed nor deleted.
        if (!reply.ok())
            continue;
        if (auto message = PhoneInbox::parseTextRead(reply.text, index, m_options.ucs2Charset))
            out << *message;
    }
    return out;
}

// Expects PDU mode and a selected store. One listing is enough here, without the second reading of
// the text reader.
int PhoneDataSession::ReadInboxPdu(bool deleteAfter, int &duplicates)
{
    duplicates = 0;
    auto progress = openProgress(QString());
    AtSession::pause(TimingProfile::beforeListing, m_cancel);
    AtSession phone(m_port, m_cancel);
    const AtSession::Reply reply = phone.exchange("AT+CMGL=4\r", TimingProfile::smsListing);
    m_port.clearBuffer();
    if (!reply.ok() && reply.text.contains("CMGL:")) {
        phone.isOKMobile("AT\r");
        AtSession::pause(TimingProfile::listingSettle, m_cancel);
    } else if (!reply.ok()) {
        keepListing(reply.text);
        return 0;
    }
    keepListing(reply.text);

    const QList<PhoneInbox::ListedMessage> messages = PhoneInbox::parsePduListing(reply.text);
    progress->start(int(reply.text.count('\n')));
    const QList<PhoneInbox::Filing> filings = PhoneInbox::fileMessages(m_db, messages, progress.get());
    for (int i = 0; i < messages.size(); ++i) {
        const PhoneInbox::ListedMessage &message = messages.at(i);
        const PhoneInbox::Filing &filing = filings.at(i);
        // Only a message the inbox holds leaves the phone.
        if (filing.kind == PhoneInbox::Filing::Kind::Failed) {
            log(QStringLiteral("insert error:\n\r") + filing.error);
            continue;
        }
        // A duplicate is already in the inbox, so it is counted and then goes on to deletion like
        // a new message.
        if (filing.kind == PhoneInbox::Filing::Kind::Duplicate)
            ++duplicates;
        if (const auto command = PhoneInbox::deleteCommand(message.index); deleteAfter && command)
            phone.isOKMobile(*command);
    }
    m_port.clearBuffer();
    return int(messages.size());
}

bool PhoneDataSession::queryPbUsed(const QByteArray &command, int &used)
{
    const AtSession::Reply reply = AtSession(m_port, m_cancel).exchange(command, TimingProfile::pbQuery);
    // A failed reply and one without a count both become nullopt, and used then keeps its old
    // value.
    const auto count = reply.ok() ? PhoneBook::usedCount(reply.text) : std::nullopt;
    if (!count)
        return false;
    used = *count;
    return true;
}

bool PhoneDataSession::queryPbRange(const QByteArray &command, int &first, int &last)
{
    const AtSession::Reply reply = AtSession(m_port, m_cancel).exchange(command, TimingProfile::pbQuery);
    // The bounds are set together or not at all.
    const auto range = reply.ok() ? PhoneBook::indexRange(reply.text) : std::nullopt;
    if (!range)
        return false;
    first = range->first;
    last = range->second;
    return true;
}

bool PhoneDataSession::readPbEntry(const QByteArray &command, int &position, QString &name, QString &number)
{
    const AtSession::Reply reply = AtSession(m_port, m_cancel).exchange(command, TimingProfile::pbQuery);
    // Failure and a reply without an entry look the same to readPhoneBook, which counts either as
    // a miss.
    const auto entry = reply.ok() ? PhoneBook::parseEntry(reply.text, m_options.ucs2Charset, m_options.pbUtf8First)
                                  : std::nullopt;
    if (!entry)
        return false;
    position = entry->position;
    name = entry->name;
    number = entry->number;
    return true;
}

bool PhoneDataSession::readPhoneBook(const QString &memory)
{
    AtSession phone(m_port, m_cancel);
    // The memory name arrives with its quotes, so it is inserted as it stands.
    if (!phone.isOKMobile("AT+CPBS=" + memory.toLatin1() + "\r"))
        return false;
    int used = 0, first = 0, last = 0;
    AtSession::pause(TimingProfile::pbPump, m_cancel);
    if (!queryPbUsed("AT+CPBS?\r", used))
        return false;
    AtSession::pause(TimingProfile::pbPump, m_cancel);
    if (!queryPbRange("AT+CPBR=?\r", first, last))
        return false;

    // Only the exact quoted SM counts as the SIM card; other names get the phone's label, which
    // goes into the title and to replaceRows.
    const QString equipment = memory == QLatin1String("\"SM\"") ? QStringLiteral("SIM卡") : QStringLiteral("手机");
    auto progress = openProgress(QStringLiteral("正在检查") + equipment + QStringLiteral("的号码薄，请稍候......"));
    progress->start(used);
    QList<PhoneBook::Entry> entries;
    int misses = 0;
    for (int index = first; index <= last; ++index) {
        // Leaving the loop here still leads to replaceRows with the entries gathered so far.
        if (progress->isCanceled() || (m_cancel && m_cancel->load()))
            break;
        AtSession::pause(TimingProfile::pbEntryGap, m_cancel);
        PhoneBook::Entry entry;
        if (readPbEntry("AT+CPBR=" + QByteArray::number(index) + "\r", entry.position, entry.name, entry.number)) {
            entries << entry;
            misses = 0;
            progress->stepTo(int(entries.size()));
        } else {
            ++misses;
        }
        // Ends at the eleventh miss in a row or once the reported number is found. With range 1 to
        // 250, used 3 and entries at 1, 2 and 5, positions 3 and 4 are misses, 5 resets the
        // counter and completes the three, and 6 to 250 are not asked for. With used 0 one
        // position is still read, as the test follows the read.
        if (misses > 10 || entries.size() >= used)
            break;
    }
    const SqlResult written = PhoneBook::replaceRows(m_db, entries, equipment);
    if (!written) {
        log(written.error);
        return false;
    }
    return true;
}

// Selects no memory itself, so the position refers to the one chosen on the phone before. If no
// command can be built, it returns false without using the port.
bool PhoneDataSession::writeNum(int position, const QString &text, const QString &number, const QString &,
                                const QString &mode)
{
    std::optional<QByteArray> command;
    if (mode == QLatin1String("delete"))
        command = PhoneBook::deleteCommand(position);
    else
        command = PhoneBook::writeCommand(position, number, text, m_options.ucs2Charset);
    if (!command)
        return false;
    return AtSession(m_port, m_cancel).exchange(*command, TimingProfile::pbWrite).ok();
}
