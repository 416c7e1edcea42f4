#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Net {
class Stream;
}

// Lines of the companion app's protocol on an open connection, over Wi-Fi or a USB forward.
namespace PhoneLinkStream {

// Writes line framed with CR LF; false with the reason in error when the connection broke.
bool writeLine(Net::Stream &stream, const QByteArray &line, QString &error);
// One reply line without its line end; nullopt with the reason in error when the connection
// broke or no whole line came within limitMs (already scaled).
std::optional<QByteArray> readLine(Net::Stream &stream, int limitMs, QString &error);

} // namespace PhoneLinkStream
