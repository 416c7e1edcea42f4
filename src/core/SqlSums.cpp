#include "SqlSums.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <mutex>

namespace {

constexpr std::int64_t unitsPerOne = 1000000;

struct Total {
    std::int64_t units;
    bool any;
    bool overflowed;
};

// round(x * 1000000) as SQLite itself computes it: half away from zero, a value past 2^52
// already whole. False for a value past the integer range: one such value makes the sum as
// wrong as a running total past it would.
bool unitsOf(sqlite3_value *value, std::int64_t *units)
{
    double scaled;
    if (sqlite3_value_numeric_type(value) == SQLITE_INTEGER) {
        if (!__builtin_mul_overflow(sqlite3_value_int64(value), unitsPerOne, units))
            return true;
        scaled = double(sqlite3_value_int64(value)) * double(unitsPerOne);
    } else {
        scaled = sqlite3_value_double(value) * double(unitsPerOne);
    }
    if (std::isnan(scaled)) {
        *units = 0;
        return true;
    }
    constexpr double whole = 4503599627370496.0; // 2^52
    if (scaled > -whole && scaled < whole) {
        *units = std::int64_t(scaled + (scaled < 0 ? -0.5 : 0.5));
        return true;
    }
    // 2^63 itself is out of range; -2^63 is the smallest integer.
    if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        return false;
    *units = std::int64_t(scaled);
    return true;
}

void addStep(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL)
        return;
    auto *total = static_cast<Total *>(sqlite3_aggregate_context(context, sizeof(Total)));
    if (!total)
        return;
    total->any = true;
    std::int64_t units = 0;
    if (!unitsOf(values[0], &units) || __builtin_add_overflow(total->units, units, &total->units))
        total->overflowed = true;
}

// Null when nothing was summed; false after an error was set.
const Total *finalTotal(sqlite3_context *context)
{
    auto *total = static_cast<Total *>(sqlite3_aggregate_context(context, 0));
    if (!total || !total->any) {
        sqlite3_result_null(context);
        return nullptr;
    }
    if (total->overflowed) {
        sqlite3_result_error(context, "integer overflow", -1);
        return nullptr;
    }
    return total;
}

void unitsFinal(sqlite3_context *context)
{
    if (const Total *total = finalTotal(context))
        sqlite3_result_int64(context, total->units);
}

void sumFinal(sqlite3_context *context)
{
    if (const Total *total = finalTotal(context))
        sqlite3_result_double(context, double(total->units) / double(unitsPerOne));
}

int addFunctions(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    const int units = sqlite3_create_function_v2(db, "exact_units", 1, flags, nullptr, nullptr, addStep, unitsFinal, nullptr);
    if (units != SQLITE_OK)
        return units;
    return sqlite3_create_function_v2(db, "exact_sum", 1, flags, nullptr, nullptr, addStep, sumFinal, nullptr);
}

} // namespace

void Sql::installExactSums()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(addFunctions));
    });
}
