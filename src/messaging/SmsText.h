#pragma once

#include <QString>
#include <QStringList>

// What both SMS composers tell about a text and a number before anything is queued.
namespace SmsText {

// A text with any character outside the GSM alphabet goes out as UCS2: 70 characters a
// message; any other text 160 bytes a message.
struct Measure {
    bool wide = false;
    int length = 0; // characters when wide, else bytes
    int limit() const { return wide ? 70 : 160; }
};
Measure measure(const QString &text);

// "(中文：n/70)" or "(英文：n/160)".
QString counterText(const Measure &measured);
// The question before a text that will go as several messages; empty when it fits.
QString splitQuestion(const Measure &measured);
QString emptyTextWarning();

// The carrier by the number's prefix ("+86" and "861..." looked through): "联通", "移动" or "未知".
QString carrierOf(const QString &number);

// The ";"-separated segments, trimmed: a trailing ";" adds none, a leading or doubled one adds
// an empty segment.
QStringList segments(const QString &numbers);
// A number the outbox can dial: an optional "+" and 3 to 20 digits (long numbers with +86,
// short service numbers of the inbox).
bool isDialable(const QString &segment);

} // namespace SmsText
