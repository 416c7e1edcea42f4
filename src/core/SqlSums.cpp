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

// A row's term in whole millionths, and what a product leaves below a millionth, in
// millionths of a millionth: a sum keeps every product exact and is rounded once, at the end.
struct Term {
    Units units = 0;
    Units below = 0; // |below| < 1000000, the sign of the product
};

Read productOf(Units a, Units b, Term *term)
{
    std::int64_t narrow = 0;
    if (a == std::int64_t(a) && b == std::int64_t(b) && !__builtin_mul_overflow(std::int64_t(a), std::int64_t(b), &narrow)) {
        term->units = narrow / unitsPerOne;
        term->below = narrow % unitsPerOne;
        return Read::Value;
    }
    Units wide = 0;
    if (__builtin_mul_overflow(a, b, &wide))
        return Read::OutOfRange;
    term->units = wide / unitsPerOne;
    term->below = wide % unitsPerOne;
    return term->units > valueLimit || term->units < -valueLimit ? Read::OutOfRange : Read::Value;
}

// One row's term: x, a × b or x − a × b by the number of arguments.
Read termOf(int count, sqlite3_value **values, Term *term)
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
        *term = {read[0], 0};
        return Read::Value;
    }
    Term product;
    const Read multiplied = productOf(read[count - 2], read[count - 1], &product);
    if (multiplied != Read::Value)
        return multiplied;
    *term = count == 3 ? Term{read[0] - product.units, -product.below} : product;
    return Read::Value;
}

// SQLite gives an aggregate's context 8-byte alignment only: the 128 bits are copied in and out.
struct Total {
    unsigned char units[sizeof(Units)];
    unsigned char below[sizeof(Units)];
    bool any;
    bool outOfRange;

    static Units read(const unsigned char *bytes)
    {
        Units out;
        std::memcpy(&out, bytes, sizeof out);
        return out;
    }

    // The exact sum: whole millionths, and the rest below a millionth with the same sign.
    bool exact(Term *sum) const
    {
        Units units = read(this->units);
        Units below = read(this->below);
        if (__builtin_add_overflow(units, below / unitsPerOne, &units))
            return false;
        below %= unitsPerOne;
        if (units > 0 && below < 0) {
            --units;
            below += unitsPerOne;
        } else if (units < 0 && below > 0) {
            ++units;
            below -= unitsPerOne;
        }
        *sum = {units, below};
        return true;
    }
};

void addStep(sqlite3_context *context, int count, sqlite3_value **values)
{
    Term term;
    const Read read = termOf(count, values, &term);
    if (read == Read::Skip)
        return;
    auto *total = static_cast<Total *>(sqlite3_aggregate_context(context, sizeof(Total)));
    if (!total)
        return;
    total->any = true;
    Units units = 0;
    Units below = 0;
    // The parts below a millionth stay under 10^6 each: no count of rows brings them near 2^127.
    if (read == Read::OutOfRange || __builtin_add_overflow(Total::read(total->units), term.units, &units)) {
        total->outOfRange = true;
        return;
    }
    below = Total::read(total->below) + term.below;
    std::memcpy(total->units, &units, sizeof units);
    std::memcpy(total->below, &below, sizeof below);
}

// Null when nothing was summed; false after an error was set.
bool finalTotal(sqlite3_context *context, Term *sum)
{
    auto *total = static_cast<Total *>(sqlite3_aggregate_context(context, 0));
    if (!total || !total->any) {
        sqlite3_result_null(context);
        return false;
    }
    if (total->outOfRange || !total->exact(sum)) {
        sqlite3_result_error(context, Sql::exactSumRangeError().toUtf8().constData(), -1);
        return false;
    }
    return true;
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
    Term sum;
    if (!finalTotal(context, &sum))
        return;
    // The one rounding, half away from zero on the exact sum.
    const Units units = sum.units + (2 * (sum.below < 0 ? -sum.below : sum.below) >= unitsPerOne ? (sum.below < 0 ? -1 : 1) : 0);
    if (units == std::int64_t(units)) {
        sqlite3_result_int64(context, std::int64_t(units));
        return;
    }
    const std::string text = wholeText(units);
    sqlite3_result_text(context, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

// The exact sum as the shortest plain decimal, its parts below a millionth included.
std::string exactText(const Term &sum)
{
    std::string text = decimalText(sum.units);
    if (sum.below == 0)
        return text;
    if (sum.units == 0 && sum.below < 0)
        text = "-0";
    std::string below = wholeText(sum.below < 0 ? -sum.below : sum.below);
    below.insert(0, size_t(unitPlaces) - below.size(), '0');
    while (below.back() == '0')
        below.pop_back();
    const size_t point = text.find('.');
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    fraction.resize(size_t(unitPlaces), '0');
    return text.substr(0, point) + '.' + fraction + below;
}

void sumFinal(sqlite3_context *context)
{
    Term sum;
    if (!finalTotal(context, &sum))
        return;
    // Up to 15 digits a double holds any decimal: the nearest one reads back as it.
    constexpr Units fifteenDigits = pow10(15);
    if (sum.below == 0 && sum.units < fifteenDigits && sum.units > -fifteenDigits) {
        sqlite3_result_double(context, double(std::int64_t(sum.units)) / double(unitsPerOne));
        return;
    }
    const std::string text = exactText(sum);
    double nearest = 0;
    std::from_chars(text.data(), text.data() + text.size(), nearest);
    char shortest[64];
    const auto written = std::to_chars(shortest, shortest + sizeof shortest, nearest, std::chars_format::fixed);
    if (written.ec == std::errc() && std::string(shortest, written.ptr) == text)
        sqlite3_result_double(context, nearest);
    else
        sqlite3_result_text(context, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

void summable(sqlite3_context *context, int count, sqlite3_value **values)
{
    Term term;
    sqlite3_result_int(context, termOf(count, values, &term) != Read::OutOfRange);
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
