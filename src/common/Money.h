#pragma once

#include "Decimal.h"

#include <QString>

// Half away from zero to two decimals, decided on the decimal the double stands for (its
// shortest text), never on its binary value: 1.005 gives 1.01 as typed. NaN, infinities and
// amounts beyond Decimal's range come back unchanged.
double roundMoney(double amount);
Decimal roundMoney(const Decimal &amount);

// The amount in Chinese capital numerals for printed sales documents ("壹仟零伍圆整").
// Up to 13 integer digits; a larger amount comes back as its plain digits.
QString moneyToChinese(double amount);
