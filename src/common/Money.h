#pragma once

#include <QString>

// Half away from zero to two decimals: x*100 +/- 0.5, truncated toward zero, over 100.
// Computed in double, so 1.005 (held as 1.00499…) gives 1.00.
double roundMoney(double amount);

// The amount in Chinese capital numerals for printed sales documents ("壹仟零伍圆整").
// Up to 13 integer digits; a larger amount comes back as its plain digits.
QString moneyToChinese(double amount);
