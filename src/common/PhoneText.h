#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <optional>

// Small text helpers of the phone data exchange.

// The five XML special characters, the ampersand first; characters XML does not allow dropped.
QString XmlEscape(QString text);

// The three digits that tell a number's carrier: after a leading "+86", or after "86" when
// the number begins "861".
QString CarrierPrefix(const QString &number);
// "移动", "联通", "电信" or "未知" from the number's three-digit prefix (after "+86" or "86").
QString CarrierOfNumber(const QString &number);

// UTF-16 little-endian bytes up to the first code unit 0; an odd last byte counts as a unit of its own.
QString Utf16BufferToText(QByteArrayView bytes);

// A phone's bytes as UTF-8, or nothing when they are not valid UTF-8.
std::optional<QString> Utf8BufferToText(QByteArrayView bytes);

// The time record the phone-suite bridge fills.
struct PhoneTimeRecord
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    qint32 offsetMinutes = 0;

    // The 20-byte little-endian record; empty when fewer than its 16 read bytes are given.
    static std::optional<PhoneTimeRecord> fromBytes(QByteArrayView bytes);
    // The 20-byte record, its size field set.
    QByteArray toBytes() const;
};

// Local time text "yyyy-M-d H:mm:ss" (the date alone at midnight) after adding the offset in
// whole hours; empty when the fields are not a real date and time.
std::optional<QString> PhoneTimeToText(const PhoneTimeRecord &record);
