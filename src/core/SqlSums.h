#pragma once

#include <QString>

namespace Sql {

// Exact sums of money (or quantity) in SQL. Each value is taken as the decimal it was stored as
// (to six places) and the values are added as whole units; the sum comes back as the double
// nearest the exact decimal sum. SQLite's own sum() adds binary doubles: 1053.62 + 1083.485 comes
// back as 2137.1049999…, a cent short once rounded. Whole units stay exact up to 2^53 of them
// (9 billion at six places). Null for no rows, as sum() is. One value or a running sum past
// 2^63 units fails the statement with "integer overflow", as sum() does: never a held figure.
//
// The two aggregates, exact_units(x) and exact_sum(x), are SQLite functions of our own, added to
// every connection the process opens: written in SQL (sum of CAST(round(x * 1e6) AS INTEGER))
// they cost a statistic half again the time of a plain sum on a large book.
void installExactSums();

// The sum in whole units, for a grouping that is summed again (exactFromUnits).
inline QString exactUnits(const QString &expression)
{
    return QStringLiteral("exact_units(%1)").arg(expression);
}

// Units back to the number they count.
inline QString exactFromUnits(const QString &units)
{
    return QStringLiteral("(%1 / 1000000.0)").arg(units);
}

inline QString exactSum(const QString &expression)
{
    return QStringLiteral("exact_sum(%1)").arg(expression);
}

} // namespace Sql
