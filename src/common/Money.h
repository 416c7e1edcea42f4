#pragma once

#include <QString>

// Half away from zero to two decimals: x*100 +/- 0.5, truncated toward zero, over 100.
double roundMoney(double amount);
