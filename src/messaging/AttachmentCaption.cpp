/*
 * Formats an attachment's name and size for display, choosing bytes, KB or MB by the size.
 */
#include "messaging/AttachmentCaption.h"

#include <QFileInfo>

namespace {

// "#.##": up to two decimals, no trailing zeros, no leading zero, nothing at all for 0.
QString hashDotHash(double value)
{
    // The two fixed decimals put a point before the trailing zeros, so the trimming cannot reach
    // the integer part: 10 goes from "10.00" to "10." to "10".
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("0"))
        return {};
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    return text;
}

} // namespace

QString attachmentSizeText(qint64 size)
{
    if (size >= 1048576)
        return hashDotHash(double(size) / 1048576.0) + QStringLiteral(" MB");
    if (size < 1024)
        return hashDotHash(double(size)) + QStringLiteral(" 字节");
    // Rounding can reach the next unit's value: 1048575 bytes read "1024 KB".
    return hashDotHash(double(size) / 1024.0) + QStringLiteral(" KB");
}

QString attachmentCaption(const QString &fileName, qint64 size)
{
    return QFileInfo(fileName).fileName() + QStringLiteral("  (") + attachmentSizeText(size) + QLatin1Char(')');
}
