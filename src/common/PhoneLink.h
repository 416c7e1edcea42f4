#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace Net {
class Stream;
}

// The line protocol of the companion app on Android phones: the encrypted first line of a
// Wi-Fi connection, the URL form encoding of every line the PC writes, the framing and the
// messages of the sending, download and upload exchanges.
namespace PhoneLink {

// The connection a first line asks for.
enum class Session {
    SmsList = 1,
    CalendarUpload = 3,
    PhoneBook = 6,
    PhoneBookUpload = 7,
    SmsSending = 8,
    CallList = 9,
};

inline constexpr const char *sessionKey = "pinEcrate";
inline constexpr const char *quitText = "<quit>quit</quit>";

// The first line of a Wi-Fi connection as hex text, without the line end. Only the SMS list
// and the call list carry the condition.
QByteArray firstLine(Session session, const QString &where = QString());
// The download condition over [first day 00:00, last day's last millisecond], the local days
// taken as UTC days.
// An invalid date leaves that bound out; both invalid give an empty condition.
QString whereCondition(Session session, const QDate &first, const QDate &last);

// UTF-8, then letters, digits and * @ . _ - $ ! ' ( ) kept, a blank as "+", every other byte
// as "%" and two lower-case hex digits.
QByteArray urlEncode(const QString &text);
// "+" a blank, "%%" a percent sign, "%" and two hex digits (either case) a byte, then UTF-8.
QString urlDecode(const QByteArray &line);

// A line as it goes on the wire: CR LF appended.
QByteArray frame(const QByteArray &line);
// Takes the first whole line off buffer: up to LF, a CR before it dropped. nullopt while no
// LF has arrived.
std::optional<QByteArray> takeLine(QByteArray &buffer);

// Writes line framed on an open connection, waiting up to waitMs (already scaled) for it to
// leave; false with the reason in error when the connection broke.
bool writeLine(Net::Stream &stream, const QByteArray &line, int waitMs, QString &error);
// One reply line without its line end; nullopt with the reason in error when the connection
// broke or no whole line came within limitMs (already scaled).
std::optional<QByteArray> readLine(Net::Stream &stream, int limitMs, QString &error);

// One SMS to send, URL-encoded.
QByteArray smsLine(const QString &number, const QString &text);
// The end of an exchange: the SMS sending connection takes it plain, the others encoded.
QByteArray quitLine(bool encoded);

// One line of a call-list download.
struct CallRecord {
    QString date;
    QString number;
    int type = 0; // 2 dialled, 1 received
    QString duration;
};
std::optional<CallRecord> parseCallRecord(const QString &line);

} // namespace PhoneLink
