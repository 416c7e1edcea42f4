/*
 * Turns phone data into text and back: XML escaping, carrier lookup by number, UTF-16 and UTF-8
 * buffers, and a binary time record. A time goes through two steps: fromBytes copies the fields
 * unjudged, then PhoneTimeToText checks them and applies the offset. No changing state is shared,
 * so the functions can be called in any order.
 */
#include "PhoneText.h"

#include "common/XmlText.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QtEndian>

#include <cmath>

QString XmlEscape(QString text)
{
    text = XmlText::allowedOnly(text);
    // The ampersand goes first; later it would hit the entities added below and turn "&lt;" into
    // "&amp;lt;".
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    text.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return text;
}

QString CarrierPrefix(const QString &number)
{
    QString prefix = number.left(3);
    // The country code is skipped in both spellings: "+86138..." and "86138..." both give "138".
    if (prefix == QLatin1String("+86"))
        prefix = number.mid(3, 3);
    if (prefix == QLatin1String("861"))
        prefix = number.mid(2, 3);
    return prefix;
}

QString CarrierOfNumber(const QString &number)
{
    const QString prefix = CarrierPrefix(number);
    // An empty prefix is found in any text, so without this test it would get the first carrier.
    if (prefix.isEmpty())
        return QStringLiteral("未知");

    // Searched as text, so a shorter prefix that occurs in a list matches too.
    static const struct
    {
        const char16_t *carrier;
        QLatin1String prefixes;
    } carriers[] = {
        {u"移动", QLatin1String("134 135 136 137 138 139 150 151 152 157 158 159 187 188")},
        {u"联通", QLatin1String("130 131 132 155 156 185 186")},
        {u"电信", QLatin1String("133 153 180 189")},
    };
    // The first list that matches wins: "13" occurs in all three and gets the first carrier.
    for (const auto &entry : carriers)
        if (entry.prefixes.contains(prefix))
            return QString::fromUtf16(entry.carrier);
    return QStringLiteral("未知");
}

QString Utf16BufferToText(QByteArrayView bytes)
{
    QString text;
    text.reserve((bytes.size() + 1) / 2);
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const quint8 low = quint8(bytes[i]);
        // An odd last byte counts as the low half of a unit whose high half is zero.
        const quint8 high = i + 1 < bytes.size() ? quint8(bytes[i + 1]) : 0;
        const char16_t unit = char16_t(low | (high << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

std::optional<PhoneTimeRecord> PhoneTimeRecord::fromBytes(QByteArrayView bytes)
{
    // The last field read is four bytes at offset 12, so 16 bytes are enough, although toBytes
    // writes 20.
    if (bytes.size() < 16)
        return std::nullopt;
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    PhoneTimeRecord record;
    // Low byte first: E8 07 is 2024.
    record.year = qFromLittleEndian<quint16>(data + 4);
    record.month = data[6];
    record.day = data[7];
    record.hour = data[8];
    record.minute = data[9];
    record.second = data[10];
    record.offsetMinutes = qFromLittleEndian<qint32>(data + 12);
    return record;
}

QByteArray PhoneTimeRecord::toBytes() const
{
    QByteArray bytes(20, '\0');
    auto *data = reinterpret_cast<uchar *>(bytes.data());
    // The record opens with its own size, 20. Byte 11 and the last four bytes stay zero.
    qToLittleEndian<qint32>(20, data);
    qToLittleEndian<quint16>(quint16(year), data + 4);
    data[6] = uchar(month);
    data[7] = uchar(day);
    data[8] = uchar(hour);
    data[9] = uchar(minute);
    data[10] = uchar(second);
    qToLittleEndian<qint32>(offsetMinutes, data + 12);
    return bytes;
}

std::optional<QString> PhoneTimeToText(const PhoneTimeRecord &record)
{
    const QDate date(record.year, record.month, record.day);
    const QTime time(record.hour, record.minute, record.second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Whole hours, halves to the even neighbour: 90 minutes make 2 hours, 30 make none.
    const qint64 hours = qint64(std::nearbyint(double(record.offsetMinutes) / 60.0));
    // Adding seconds carries into the date: 2024-12-31 20:00 with 480 minutes becomes "2025-1-1
    // 4:00:00".
    const QDateTime moment = QDateTime(date, time, Qt::UTC).addSecs(hours * 3600);
    const QString day = moment.date().toString(QStringLiteral("yyyy-M-d"));
    // Tested after the shift, so 16:00 with 480 minutes shows only the next day's date.
    if (moment.time() == QTime(0, 0))
        return day;
    return day + QLatin1Char(' ') + moment.time().toString(QStringLiteral("H:mm:ss"));
}

std::optional<QString> Utf8BufferToText(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion to QString does the decoding, so hasError has an answer only after it.
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
