#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The GSM default alphabet with its extension table, and the packing of septets into octets.
namespace Gsm7 {

// Septet values of a text; an extension character becomes the escape 0x1B and its code.
// Empty when a character is in neither table (the text then has to go as UCS2).
std::optional<QByteArray> toSeptets(QStringView text);

// Text of septet values; an escape followed by an unknown code reads as that code's own character.
QString fromSeptets(QByteArrayView septets);

// Septets the text takes, extension characters counting two; -1 when it cannot be written in 7 bits.
int septetCount(QStringView text);

// Packs septets least significant bit first, starting startBit bits into the output
// (after a user-data header and its fill bits).
QByteArray pack(QByteArrayView septets, int startBit = 0);

// Reads count septets from startBit on; empty when the octets run out first.
std::optional<QByteArray> unpack(QByteArrayView octets, int count, int startBit = 0);

} // namespace Gsm7
