#include "SqlSums.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

using Units = __int128;

constexpr std::int64_t unitsPerOne = 1000000;
constexpr int unitPlaces = 6;

constexpr Units pow10(int n)
{
    Units out = 1;
    for (int i = 0; i < n; ++i)
        out *= 10;
    return out;
}

// One value (or product) past 10^26: a million of them still add up inside 128 bits, and no
// figure the editors take comes near it.
constexpr int valueDigits = 32;
constexpr Units valueLimit = pow10(valueDigits);

enum class Read { Skip, Value, OutOfRange };

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A decimal number as text, exponent allowed, to whole millionths half away from zero: exact
// however many digits it has, where reading it as a double would keep only 17.
Read unitsOfText(const char *text, int size, Units *units)
{
    int i = 0;
    while (size > 0 && isBlank(text[size - 1]))
        --size;
    while (i < size && isBlank(text[i]))
        ++i;
    if (i == size)
        return Read::Skip;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+')
        negative = text[i++] == '-';
    std::string digits; // without leading zeros
    int fractionDigits = 0;
    bool anyDigit = false;
    bool point = false;
    for (; i < size; ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (!digits.empty() || c != '0')
                digits.push_back(c);
            if (point)
                ++fractionDigits;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return Read::OutOfRange;
    long exponent = 0;
    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < size && (text[i] == '-' || text[i] == '+'))
            negativeExponent = text[i++] == '-';
        if (i == size || text[i] < '0' || text[i] > '9')
            return Read::OutOfRange;
        for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != size)
        return Read::OutOfRange;
    // value = digits × 10^shift millionths
    const long shift = exponent - fractionDigits + unitPlaces;
    const long kept = long(digits.size()) + std::min(shift, 0L);
    if (digits.empty() || kept < 0 || (kept == 0 && digits[0] < '5')) {
        *units = 0;
        return Read::Value;
    }
    if (kept + std::max(shift, 0L) > valueDigits + 1)
        return Read::OutOfRange;
    Units out = 0;
    for (long d = 0; d < kept; ++d)
        out = out * 10 + (digits[size_t(d)] - '0');
    for (long d = 0; d < shift; ++d)
        out *= 10;
    if (kept < long(digits.size()) && digits[size_t(kept)] >= '5')
        ++out;
    if (out > valueLimit)
        return Read::OutOfRange;
    *units = negative ? -out : out;
    return Read::Value;
}

// round(x * 1000000) as SQLite itself computes it while that is exact; past 2^52 millionths the
// decimal the double was stored as (its shortest form), so a large figure keeps its cents.
Read unitsOfDouble(double value, Units *units)
{
    if (!std::isfinite(value))
        return Read::OutOfRange;
    const double scaled = value * double(unitsPerOne);
    constexpr double whole = 4503599627370496.0; // 2^52
    if (scaled > -whole && scaled < whole) {
        *units = std::int64_t(scaled + (scaled < 0 ? -0.5 : 0.5));
        return Read::Value;
    }
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    return unitsOfText(text, int(written.ptr - text), units);
}

Read unitsOf(sqlite3_value *value, Units *units)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return Read::Skip;
    case SQLITE_INTEGER:
        *units = Units(sqlite3_value_int64(value)) * unitsPerOne;
        return Read::Value;
    case SQLITE_FLOAT:
        return unitsOfDouble(sqlite3_value_double(value), units);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return unitsOfText(text, sqlite3_value_bytes(value), units);
    }
    default:
        return Read::OutOfRange;
    }
}

// q / 1000000 half away from zero.
Units toUnits(Units millionthsOfUnits)
{
    const Units quotient = millionthsOfUnits / unitsPerOne;
    const Units remainder = millionthsOfUnits % unitsPerOne;
    if (2 * (remainder < 0 ? -remainder : remainder) >= unitsPerOne)
        return quotient + (millionthsOfUnits < 0 ? -1 : 1);
    return quotient;
}

Read productOf(Units a, Units b, Units *units)
{
    std::int64_t narrow = 0;
    if (a == std::int64_t(a) && b == std::int64_t(b) && !__builtin_mul_overflow(std::int64_t(a), std::int64_t(b), &narrow)) {
        const std::int64_t quotient = narrow / unitsPerOne;
        const std::int64_t remainder = narrow % unitsPerOne;
        *units = quotient + (2 * std::llabs(remainder) >= unitsPerOne ? (narrow < 0 ? -1 : 1) : 0);
        return Read::Value;
    }
    Units wide = 0;
    if (__builtin_mul_overflow(a, b, &wide))
        return Read::OutOfRange;
    *units = toUnits(wide);
    return *units > valueLimit || *units < -valueLimit ? Read::OutOfRange : Read::Value;
}

// One row's term: x, a × b or x − a × b by the number of arguments.
Read termOf(int count, sqlite3_value **values, Units *units)
{
    Units read[3] = {0, 0, 0};
    bool skip = false;
    for (int i = 0; i < count; ++i) {
        const Read one = unitsOf(values[i], &read[i]);
        if (one == Read::OutOfRange)
            return one;
        skip = skip || one == Read::Skip;
    }
    if (skip)
        return Read::Skip;
    if (count == 1) {
        *units = read[0];
        return Read::Value;
    }
    Units product = 0;
    const Read multiplied = productOf(read[count - 2], read[count - 1], &product);
    if (multiplied != Read::Value)
        return multiplied;
    *units = count == 3 ? read[0] - product : product;
    return Read::Value;
}

// SQLite gives an aggregate's context 8-byte alignment only: the 128 bits are copied in and out.
struct Total {
    unsigned char units[sizeof(Units)];
    bool any;
    bool outOfRange;

    Units sum() const
    {
        Units out;
        std::memcpy(&out, units, sizeof out);
        return out;
    }
};

void addStep(sqlite3_context *context, int count, sqlite3_value **values)
{
    Units units = 0;
    const Read term = termOf(count, values, &units);
    if (term == Read::Skip)
        return;
    auto *total = static_cast<Total *>(sqlite3_aggregate_context(context, sizeof(Total)));
    if (!total)
        return;
    total->any = true;
    Units sum = 0;
    if (term == Read::OutOfRange || __builtin_add_overflow(total->sum(), units, &sum))
        total->outOfRange = true;
    else
        std::memcpy(total->units, &sum, sizeof sum);
}

// Null when nothing was summed; false after an error was set.
const Total *finalTotal(sqlite3_context *context)
{
    auto *total = static_cast<Total *>(sqlite3_aggregate_context(context, 0));
    if (!total || !total->any) {
        sqlite3_result_null(context);
        return nullptr;
    }
    if (total->outOfRange) {
        sqlite3_result_error(context, Sql::exactSumRangeError().toUtf8().constData(), -1);
        return nullptr;
    }
    return total;
}

std::string wholeText(Units units)
{
    const bool negative = units < 0;
    unsigned __int128 magnitude = negative ? -(unsigned __int128)(units) : (unsigned __int128)(units);
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return negative ? '-' + digits : digits;
}

// Millionths as the shortest plain decimal: "-12.5", "999999998000000001".
std::string decimalText(Units units)
{
    const bool negative = units < 0;
    std::string digits = wholeText(negative ? -units : units);
    if (digits.size() <= size_t(unitPlaces))
        digits.insert(0, size_t(unitPlaces) + 1 - digits.size(), '0');
    digits.insert(digits.size() - size_t(unitPlaces), 1, '.');
    while (digits.back() == '0')
        digits.pop_back();
    if (digits.back() == '.')
        digits.pop_back();
    return negative ? '-' + digits : digits;
}

void unitsFinal(sqlite3_context *context)
{
    const Total *total = finalTotal(context);
    if (!total)
        return;
    const Units units = total->sum();
    if (units == std::int64_t(units)) {
        sqlite3_result_int64(context, std::int64_t(units));
        return;
    }
    const std::string text = wholeText(units);
    sqlite3_result_text(context, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

void sumFinal(sqlite3_context *context)
{
    const Total *total = finalTotal(context);
    if (!total)
        return;
    // Up to 15 digits a double holds any decimal: the nearest one reads back as it.
    const Units units = total->sum();
    constexpr Units fifteenDigits = pow10(15);
    if (units < fifteenDigits && units > -fifteenDigits) {
        sqlite3_result_double(context, double(std::int64_t(units)) / double(unitsPerOne));
        return;
    }
    const std::string text = decimalText(units);
    double nearest = 0;
    std::from_chars(text.data(), text.data() + text.size(), nearest);
    Units back = 0;
    if (unitsOfDouble(nearest, &back) == Read::Value && back == units)
        sqlite3_result_double(context, nearest);
    else
        sqlite3_result_text(context, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

void summable(sqlite3_context *context, int count, sqlite3_value **values)
{
    Units units = 0;
    sqlite3_result_int(context, termOf(count, values, &units) != Read::OutOfRange);
}

int addFunctions(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (int count = 1; count <= 3; ++count) {
        using Final = void (*)(sqlite3_context *);
        const std::pair<const char *, Final> aggregates[] = {{"exact_sum", sumFinal}, {"exact_units", unitsFinal}};
        for (const auto &[name, final] : aggregates) {
            const int added = sqlite3_create_function_v2(db, name, count, flags, nullptr, nullptr, addStep, final, nullptr);
            if (added != SQLITE_OK)
                return added;
        }
        const int added = sqlite3_create_function_v2(db, "exact_summable", count, flags, nullptr, summable, nullptr, nullptr, nullptr);
        if (added != SQLITE_OK)
            return added;
    }
    return SQLITE_OK;
}

} // namespace

void Sql::installExactSums()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(addFunctions));
    });
}
