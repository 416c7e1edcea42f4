#pragma once

#include <QByteArray>
#include <QString>

// GBK text for the files and peers that need the system code page, and the byte-length
// rules that count a Chinese character as two.
namespace Gbk {

bool isAvailable();
QString decode(const QByteArray &bytes);
QByteArray encode(const QString &text);
int byteLength(const QString &text);

// Our own list and settings files are UTF-8; older ones were written in GBK.
// A UTF-8 byte order mark or valid UTF-8 reads as UTF-8, anything else as GBK.
QString decodeUtf8OrGbk(const QByteArray &bytes);

} // namespace Gbk
