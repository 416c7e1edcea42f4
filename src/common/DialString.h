#pragma once

#include <QString>

// What may be dialled: the one check before a number goes to a modem or a phone, whichever
// window or link sends it.
namespace DialString {

// Only digits, ",", "*" and "#", to the last character.
bool isDialable(const QString &text);
// Empty when the text may be dialled, else the message that says why not.
QString problem(const QString &text);

inline QString noNumberText() { return QStringLiteral("请选择要拨打的号码。"); }
inline QString notDialableText() { return QStringLiteral("拨打的号码只能为数字，逗号，*，#"); }

} // namespace DialString
