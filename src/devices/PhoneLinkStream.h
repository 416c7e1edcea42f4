#pragma once

#include "devices/SubmitParts.h"

#include <QByteArray>
#include <QString>

#include <functional>

#include <memory>
#include <optional>

namespace Net {
class Stream;
struct TlsPolicy;
}

// Lines of the companion app's protocol on an open connection, over Wi-Fi or a USB forward.
namespace PhoneLinkStream {

// A connection to the app; nullptr with "ErrorCode:203" and "连接失败！" when none came in
// timeoutMs (already scaled) or the policy interrupted the wait, else "ErrorCode:202" and
// "连接出错：" with the reason.
std::unique_ptr<Net::Stream> open(const QString &host, quint16 port, int timeoutMs, const Net::TlsPolicy &policy,
                                  QString &code, QString &detail);

// Writes line framed with CR LF; false with the reason in error when the connection broke.
bool writeLine(Net::Stream &stream, const QByteArray &line, QString &error);
// One reply line without its line end; nullopt with the reason in error when the connection
// broke or no whole line came within limitMs (already scaled).
std::optional<QByteArray> readLine(Net::Stream &stream, int limitMs, QString &error);
// The same, given up as soon as canceled() says so: nullopt with error empty.
std::optional<QByteArray> readLine(Net::Stream &stream, int limitMs, QString &error, const std::function<bool()> &canceled);

// One SMS line on a sending connection and the app's answer, after afterWriteMs (unscaled):
// Sent on "OK"; Refused with the reply in reason; Unknown when the line went out and no answer
// came (time-out or a closed connection, the connection's error in reason); LostUnsent when the
// connection was gone before the line. A connection whose answer did not come is aborted: a
// late answer would be read as the next message's.
PartFate sendSms(Net::Stream &stream, const QString &number, const QString &text, int afterWriteMs, QString &reason);

} // namespace PhoneLinkStream
