/*
 * Carries single text lines to and from the phone app over a Net::Stream and sorts each outcome
 * into a result the caller can act on. open() makes the connection; sendSms() then runs one
 * exchange through writeLine() and readLine(): a look at the connection, one line out, an optional
 * pause, one line in. The functions keep no state of their own, so whatever lasts between calls
 * lives in the stream.
 */
#include "devices/PhoneLinkStream.h"

#include "common/NetKit.h"
#include "common/PhoneLink.h"
#include "devices/AtSession.h"
#include "devices/TimingProfile.h"

#include <QElapsedTimer>

namespace PhoneLinkStream {

// code and detail are written only on failure; success leaves them as the caller passed them.
std::unique_ptr<Net::Stream> open(const QString &host, quint16 port, int timeoutMs, const Net::TlsPolicy &policy,
                                  QString &code, QString &detail)
{
    QString missing;
    Net::Kit *kit = Net::kit(&missing);
    if (!kit) {
        code = QStringLiteral("ErrorCode:202");
        detail = QStringLiteral("连接出错：\r\n") + missing;
        return nullptr;
    }
    std::unique_ptr<Net::Stream> stream = kit->stream(policy);
    if (stream->connectPlain(host, port, timeoutMs))
        return stream;
    if (stream->error() == Net::StreamError::Timeout || stream->error() == Net::StreamError::Interrupted) {
        code = QStringLiteral("ErrorCode:203");
        detail = QStringLiteral("连接失败！");
    } else {
        code = QStringLiteral("ErrorCode:202");
        detail = QStringLiteral("连接出错：\r\n") + stream->errorString();
    }
    return nullptr;
}

bool writeLine(Net::Stream &stream, const QByteArray &line, QString &error)
{
    return PhoneLink::writeLine(stream, line, TimingProfile::scaledLimit(TimingProfile::phoneReply), error);
}

std::optional<QByteArray> readLine(Net::Stream &stream, int limitMs, QString &error)
{
    return PhoneLink::readLine(stream, limitMs, error);
}

PartFate sendSms(Net::Stream &stream, const QString &number, const QString &text, int afterWriteMs, QString &reason)
{
    // A socket learns that the phone closed only inside a wait: look before the line goes,
    // or it goes into a dead connection and its row is taken for one that may have left.
    if (stream.isConnected())
        stream.waitForReadyRead(0);
    if (!stream.isConnected()) {
        reason = stream.errorString();
        return PartFate::LostUnsent;
    }
    std::optional<QByteArray> reply;
    // A failed write leaves reply empty and so ends as Unknown, like a missing answer: part of the
    // line may already have gone out.
    if (writeLine(stream, PhoneLink::smsLine(number, text), reason)) {
        // The time limit of the reply starts after this pause, so the pause adds to the longest
        // wait.
        if (afterWriteMs > 0)
            AtSession::pause(afterWriteMs);
        reply = readLine(stream, TimingProfile::scaledLimit(TimingProfile::phoneReply), reason);
    }
    if (!reply) {
        stream.abort();
        return PartFate::Unknown;
    }
    const QString answer = QString::fromUtf8(*reply);
    // Only the exact text counts: "OK 1" would be Refused, with that text as the reason.
    if (answer == QLatin1String("OK"))
        return PartFate::Sent;
    reason = answer;
    return PartFate::Refused;
}

std::optional<QByteArray> readLine(Net::Stream &stream, int limitMs, QString &error, const std::function<bool()> &canceled)
{
    // A socket's wait cannot be broken off: it waits in slices, asking in between.
    constexpr int slice = 50;
    QElapsedTimer clock;
    clock.start();
    // A whole line that is already buffered is returned even when canceled() would say yes.
    while (!stream.canReadLine()) {
        if (canceled()) {
            error.clear();
            return std::nullopt;
        }
        // With limitMs 120 and a silent phone the waits are at most 50, 50 and 20 ms.
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0) {
            error = stream.errorString();
            return std::nullopt;
        }
        // A slice that merely ran out goes round again; a wait that failed otherwise ends the
        // call.
        if (!stream.waitForReadyRead(int(qMin<qint64>(left, slice))) && !stream.timedOut()) {
            error = stream.errorString();
            return std::nullopt;
        }
    }
    // The line is complete in the buffer by now, so no time is needed.
    return PhoneLink::readLine(stream, 0, error);
}

} // namespace PhoneLinkStream
