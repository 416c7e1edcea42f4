#pragma once

#include "common/Decimal.h"

#include <QString>

#include <optional>

// Numbers as a person types them. A Chinese input method in full-width mode gives ０-９, ．,
// ＋ and －, and 。 for the point: read as the ASCII they stand for.
namespace TypedNumber {

// The text with full-width digits, point, signs and blanks made ASCII, one character for one.
QString ascii(const QString &text);
// Decimal::parse of ascii(text).
std::optional<Decimal> parse(const QString &text);

} // namespace TypedNumber
