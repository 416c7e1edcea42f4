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

// A price as the sale and purchase windows show it: at least places decimals, and every decimal
// it has (to pricePlaces), so an amount worked out from what is shown is the one stored.
inline QString priceText(const Decimal &price, int places)
{
    return price.toTextKeeping(places);
}

// A stored price as a box shows it (priceText).
inline QString storedPriceText(const QVariant &value, int places)
{
    return priceText(stored(value, pricePlaces), places);
}

} // namespace SaleNumbers
