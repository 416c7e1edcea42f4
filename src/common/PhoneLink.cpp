/*
 * Builds and parses the lines exchanged with the phone and moves them over a Net::Stream. A caller
 * passes a finished line to writeLine, which frames it and waits for the stream to drain; readLine
 * waits for a reply and lets takeLine strip its end. Neither applies the URL form, so urlEncode or
 * its users smsLine and quitLine come before writing, and urlDecode after reading. firstLine
 * differs in giving encrypted hex text. Nothing is remembered between calls, so the order of an
 * exchange is up to the caller.
 */
#include "common/PhoneLink.h"

#include "common/DesCipher.h"
#include "common/NetKit.h"

#include <QElapsedTimer>

#include <QRegularExpression>

namespace PhoneLink {

namespace {

bool keptAsIs(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Plus and percent are not in the set, so they leave as "%2b" and "%25" and urlDecode cannot
    // take them for a blank or an escape.
    return QByteArrayView("*@._-$!'()").contains(c);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The phone's app compares with its own clock's milliseconds, yet is asked with the PC's local
// day taken as if it were UTC: that is what it expects, whatever the zone.
QString milliseconds(const QDate &day)
{
    return QString::number(day.startOfDay(Qt::UTC).toSecsSinceEpoch() * 1000);
}

} // namespace

QByteArray firstLine(Session session, const QString &where)
{
    // An empty condition still writes its tag for the two list sessions, as "<WHERE=/>".
    QString text = QStringLiteral("<TSCMD=") + QString::number(int(session)) + QStringLiteral("/>");
    if (session == Session::SmsList || session == Session::CallList)
        text += QStringLiteral("<WHERE=") + where + QStringLiteral("/>");
    // Never fails: UTF-8 text of a tag ends in ">", not in a zero byte.
    return EncryptStrHex(text.toUtf8(), sessionKey).value;
}

QString whereCondition(Session session, const QDate &first, const QDate &last)
{
    const QString column = session == Session::CallList ? QStringLiteral("Calls.DATE") : QStringLiteral("date");
    QString from, to;
    if (first.isValid())
        from = column + QStringLiteral(" >=") + milliseconds(first);
    if (last.isValid()) {
        // The last millisecond of the day, rounded to the whole second.
        to = column + QStringLiteral(" <=") + milliseconds(last.addDays(1));
    }
    if (!from.isEmpty() && !to.isEmpty())
        return from + QStringLiteral(" and ") + to;
    // At most one bound is set here, so joining them gives that bound or an empty condition.
    return from + to;
}

QByteArray urlEncode(const QString &text)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray out;
    const QByteArray bytes = text.toUtf8();
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (keptAsIs(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            // A plain char may be signed; without the cast a byte from 0x80 up could give a
            // negative index. The byte 0xC3 becomes "%c3".
            const auto byte = static_cast<unsigned char>(c);
            out.append('%').append(digits[byte >> 4]).append(digits[byte & 0x0f]);
        }
    }
    return out;
}

QString urlDecode(const QByteArray &line)
{
    QByteArray bytes;
    bytes.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%' && i + 1 < line.size() && line.at(i + 1) == '%') {
            // Both percent signs are consumed, so "%%41" reads as the text "%41", not as a percent
            // sign and an "A".
            bytes.append('%');
            ++i;
        } else if (c == '%' && i + 2 < line.size() && isHexDigit(line.at(i + 1)) && isHexDigit(line.at(i + 2))) {
            bytes.append(QByteArray::fromHex(line.mid(i + 1, 2)));
            i += 2;
        } else {
            // A percent sign that starts no valid escape stays as it is, such as the one ending
            // "5%".
            bytes.append(c);
        }
    }
    // Decoded only once all bytes are collected, because one character may be spread over several
    // escapes.
    return QString::fromUtf8(bytes);
}

QByteArray frame(const QByteArray &line)
{
    return line + "\r\n";
}

std::optional<QByteArray> takeLine(QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    QByteArray line = buffer.left(end);
    buffer.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool writeLine(Net::Stream &stream, const QByteArray &line, int waitMs, QString &error)
{
    const QByteArray framed = frame(line);
    if (stream.write(framed) != framed.size()) {
        error = stream.errorString();
        return false;
    }
    // waitMs limits each wait, not the whole write, so a long line may take several times that.
    while (stream.bytesToWrite() > 0) {
        if (!stream.waitForBytesWritten(waitMs)) {
            error = stream.errorString();
            return false;
        }
    }
    return true;
}

std::optional<QByteArray> readLine(Net::Stream &stream, int limitMs, QString &error)
{
    QElapsedTimer clock;
    clock.start();
    while (!stream.canReadLine()) {
        // Counting down from one clock keeps bytes that trickle in without an LF from extending
        // the limit.
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0 || !stream.waitForReadyRead(int(left))) {
            error = stream.errorString();
            return std::nullopt;
        }
    }
    QByteArray line = stream.readLine(1 << 20);
    // Text that came without an LF gets one, so takeLine finds an end and also drops a closing CR.
    QByteArray buffer = line.endsWith('\n') ? line : line + '\n';
    return takeLine(buffer);
}

QByteArray smsLine(const QString &number, const QString &text)
{
    return urlEncode(QStringLiteral("<phone>") + number + QStringLiteral("</phone><msgbody>") + text
                     + QStringLiteral("</msgbody>"));
}

QByteArray quitLine(bool encoded)
{
    return encoded ? urlEncode(QString::fromLatin1(quitText)) : QByteArray(quitText);
}

std::optional<CallRecord> parseCallRecord(const QString &line)
{
    // Needs the literal angle brackets, so an encoded line goes through urlDecode first. The
    // duration may be empty, the other fields may not.
    static const QRegularExpression pattern(
        QStringLiteral("<date=(.+)/><number=(.+)/><type=(\\d+)/><duration=(\\d*)/>"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return CallRecord{match.captured(1), match.captured(2), match.captured(3).toInt(), match.captured(4)};
}

} // namespace PhoneLink
