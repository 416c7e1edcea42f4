#pragma once

#include <QString>

// What may be dialled: the one check before a number goes to a modem or a phone, whichever
// window or link sends it.
namespace DialString {

// The number as it is dialled: the blanks and hyphens people type between the digits dropped.
QString dialText(const QString &typed);
// Digits, ",", "*" and "#", with a "+" in front, to the last character: what a phone dials.
bool isDialable(const QString &text);
// A mobile number written with the country code as it is dialled at home: "+8613912345678" is
// 13912345678. Anything else stays as it is: after +86 only a mobile number reads the same
// without it (a landline's area code would need its trunk 0 back).
QString national(const QString &number);
// Empty when the text may be dialled as it is (blanks and hyphens dropped first by dialText),
// else the message that says why not, naming the number refused.
QString problem(const QString &text);

// The number as a message or a log line shows it: a line break or another control character
// written out ("\n", "\x1b"), so it cannot break the line or hide what follows.
QString shown(const QString &number);

inline QString noNumberText() { return QStringLiteral("请选择要拨打的号码。"); }
inline QString notDialableText() { return QStringLiteral("拨打的号码只能为数字，逗号，*，#"); }

} // namespace DialString
