#include "Money.h"

#include <cstdint>

double roundMoney(double amount)
{
    const double scaled = amount >= 0 ? amount * 100 + 0.5 : amount * 100 - 0.5;
    return double(static_cast<std::int64_t>(scaled)) / 100;
}
