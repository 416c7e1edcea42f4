#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading the SMS-centre number from an at+csca? reply, and the manual entry.
namespace SmsCentre {

// The number of a complete reply (+CSCA: and OK): the run of word characters after
// "+CSCA:", blanks, an optional quote and plus, followed by an optional quote and a comma.
// Empty when the phone holds no centre; nullopt when the reply has no such field at all.
std::optional<QString> capture(const QByteArray &reply);

// What a captured field stands for: plain 13 characters, UCS2 hex or packed 7-bit, without
// "+". nullopt when it is none of these (the caller logs "Error SC:").
std::optional<QString> decode(const QString &captured);

// A manual entry: "+86" and 11 digits, nothing after them: it goes into AT+CSCA as it is.
bool isValidEntry(const QString &entry);

} // namespace SmsCentre

// True when the length is a multiple of 4 and every group of four begins with "00"; an empty
// text counts.
bool isUcs2Hex(const QString &text);
