#pragma once

#include <QString>

namespace Sql {

// Exact sums of money (or quantity) in SQL. Each value is taken as the decimal it was stored as
// (to six places) and the values are added as whole millionths in 128 bits. SQLite's own sum()
// adds binary doubles: 1053.62 + 1083.485 comes back as 2137.1049999…, a cent short once rounded.
//
// exact_sum(x) adds x; exact_sum(a, b) adds the products a × b, each worked exactly from the two
// stored decimals, so that a stock of 999,999,999.5 at 999,999,999.99 adds up to the cent where
// a double product would not; exact_sum(x, a, b) adds x − a × b. Products keep every decimal
// to the end (0.9999 × 0.005 adds 0.0049995, not 0.005), so the reader rounds the sum once. A
// row where a value is null adds nothing, as the SQL expression would be null. Null for no rows,
// as sum() is. The sum comes back as the double nearest it when that double reads back as the
// same decimal, else as its exact decimal text ("999999998000000001.5"), which Decimal reads whole.
//
// A value that cannot be summed — past 10^26, infinite, text that is no number — fails the
// statement with exactSumRangeError(), never a held or skipped figure; so does a sum past the
// 128-bit range, which only such values reach.
//
// The aggregates are SQLite functions of our own, added to every connection the process opens
// (written in SQL they cost a statistic half again the time of a plain sum). exact_units(x) is
// exact_sum in whole millionths, rounded once. exact_summable(...) takes the arguments of exact_sum and is 1
// when that row can be summed, to find the row that made a sum fail.
void installExactSums();

// The text of the sums' failure as the SQL driver passes it on.
inline QString exactSumRangeError()
{
    return QStringLiteral("stored amount out of range");
}
inline bool isExactSumRangeError(const QString &error)
{
    return error.contains(exactSumRangeError());
}

// The sum in whole millionths.
inline QString exactUnits(const QString &expression)
{
    return QStringLiteral("exact_units(%1)").arg(expression);
}

inline QString exactSum(const QString &expression)
{
    return QStringLiteral("exact_sum(%1)").arg(expression);
}

// The sum of a × b.
inline QString exactSumOfProducts(const QString &a, const QString &b)
{
    return QStringLiteral("exact_sum(%1, %2)").arg(a, b);
}

// The sum of x − a × b.
inline QString exactSumLessProducts(const QString &x, const QString &a, const QString &b)
{
    return QStringLiteral("exact_sum(%1, %2, %3)").arg(x, a, b);
}

} // namespace Sql
