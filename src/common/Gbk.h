#pragma once

#include <QByteArray>
#include <QString>

// GBK text for the files and peers that need the system code page, and the byte-length
// rules that count a Chinese character as two.
namespace Gbk {

bool isAvailable();
QString decode(const QByteArray &bytes);
QByteArray encode(const QString &text);
// As encode, but *ok turns false when a character has no GBK form (encode writes "?" for it).
QByteArray encodeExact(const QString &text, bool *ok);
int byteLength(const QString &text);
// The longest start of text, in whole characters, that takes at most maxBytes in GBK.
QString leftBytes(const QString &text, int maxBytes);

// Our own list and settings files are UTF-8; older ones were written in GBK.
// A UTF-8 byte order mark or valid UTF-8 reads as UTF-8, anything else as GBK. Only a leading
// mark is dropped, once; a mark after it is text.
QString decodeUtf8OrGbk(const QByteArray &bytes);

} // namespace Gbk
