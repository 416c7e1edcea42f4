#pragma once

#include "common/PduCodec.h"
#include "core/ProgressSink.h"
#include "core/Sql.h"
#include "devices/AtSession.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The messages a phone lists (AT+CMGL in text or PDU mode) and their filing in Receive_sms.
namespace PhoneInbox {

struct ListedMessage
{
    QString index;  // the phone's index, for AT+CMGD
    QString number; // sender, "+86" already dropped where it belongs
    QString time;   // yyyy-MM-dd HH:mm:ss
    QString text;
    // One part of a long message; its text is that part's alone.
    std::optional<Concatenation> concatenation;
};

// The final result of a text-mode listing: OK or ERROR count only between messages, so a
// message text "OK" or "ERROR" never ends the wait.
AtSession::Final textListingFinal(const QByteArray &reply);
// The final result of AT+CMGR (one message): the last line of the reply, once it is a result.
AtSession::Final textReadFinal(const QByteArray &reply);

struct TextListing
{
    QList<ListedMessage> messages;
    // The index of every header line, a header inside a message text included.
    QStringList indexes;
    // The listing cannot be told apart from what a text may hold: a blank line, a result or a
    // header line inside a message, more or fewer headers than the store holds, two messages
    // from one sender within two minutes (maybe the parts of a long message), a part shown as
    // hex user data, or no final result. Its messages are then read again, not filed from here.
    bool ambiguous = false;
};

// Text-mode entries: each "+CMGL:" header and the lines after it up to the next header or the
// final result. Optional fields may be empty and unquoted. Under the UCS2 character set the
// number and the text come as UCS2 hex: decoded where they are (a text that fails keeps its
// hex with "!"). expected is the number of messages the store holds, when the phone said.
TextListing parseTextListing(const QByteArray &reply, bool ucs2, std::optional<int> expected = std::nullopt);

// The message of an AT+CMGR=index reply in text mode; its text runs to the final result, its
// own line breaks kept as they came.
std::optional<ListedMessage> parseTextRead(const QByteArray &reply, const QString &index, bool ucs2);

// PDU-mode entries: a "+CMGL: index,stat,alpha,length" line and the PDU on the next line;
// entries that do not decode are skipped.
QList<ListedMessage> parsePduListing(const QByteArray &reply);

// An index as a phone lists it: digits only.
bool isMessageIndex(QStringView index);
// AT+CMGR=index and AT+CMGD=index; nothing for what is not an index, so no text a message
// carried can ride into a command.
std::optional<QByteArray> readCommand(const QString &index);
std::optional<QByteArray> deleteCommand(const QString &index);

// The used count of mem1 in an AT+CPMS answer.
std::optional<int> storeUsedCount(const QByteArray &reply);

// Two-digit year: 00-29 are 2000-2029, 30-99 are 1930-1999. Empty for an impossible moment.
QString timeFromTwoDigitYear(int yy, int month, int day, int hour, int minute, int second);

// A PDU sender without "+86" (14 characters) or "86" (13) when an 11-digit mobile number
// remains; service numbers that only begin with 86 stay whole.
QString senderWithoutCountry(const QString &number);

// Carrier of a number no customer has, by its three-digit prefix.
QString carrierOfSmsNumber(const QString &number);

// How often needle occurs, searching on from the position after each hit.
int countOccurrences(const QString &needle, const QString &text);

struct Filing
{
    // Inserted: the message (or a part, alone or joined to its message) is stored now.
    enum class Kind { Inserted, Duplicate, Failed };
    Kind kind = Kind::Failed;
    QString error;
};

// Files the messages of one listing in one transaction: each is skipped as a duplicate when a
// row with its number and time exists, else inserted with the customer's directory, name,
// company and carrier ("未知" for a number no customer has). A part of a long message is a
// duplicate when its number, time, reference and sequence are stored; else it joins the row
// of its message (same number, reference and count, that sequence still missing) in part
// order, or starts that row as received so far. A message whose insert fails leaves the
// others be; when the commit fails every insert counts as failed. One filing per message, in
// order; the progress steps once per message.
// rules: the carrier of a number no customer has, and how many characters (UTF-16 units) of a
// text are kept (all when negative).
struct FilingRules
{
    QString (*carrier)(const QString &number) = carrierOfSmsNumber;
    int maxTextLength = -1;
};
QList<Filing> fileMessages(QSqlDatabase db, const QList<ListedMessage> &messages, ProgressSink *progress = nullptr,
                           const FilingRules &rules = {});

} // namespace PhoneInbox
