#pragma once

#include "common/Decimal.h"

#include <QVariant>

// How finely the sales keep their numbers, and how a stored number is read back.
namespace SaleNumbers {

// Quantities, line money and discounts: a currency's four decimals.
inline constexpr int quantityPlaces = 4;
// Unit prices and costs: as fine as a goods' price decimals go.
inline constexpr int pricePlaces = 6;
// Totals, profit and points.
inline constexpr int moneyPlaces = 2;

// A stored column to places; null or unreadable counts 0.
inline Decimal stored(const QVariant &value, int places = quantityPlaces)
{
    return Decimal::fromStored(value, places).value_or(Decimal());
}

// A stored price as a box shows it: at least places decimals, and every decimal it was stored
// with (to pricePlaces), so an amount worked out from what is shown is the one stored.
inline QString storedPriceText(const QVariant &value, int places)
{
    return stored(value, pricePlaces).toTextKeeping(places);
}

} // namespace SaleNumbers
