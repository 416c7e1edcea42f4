/*
 * Converts between solar and lunar dates from a packed table of lunar years, computes solar terms
 * from the Sun's position, and derives the sexagenary counters and the display names. SolarToLunar
 * finds the year in LunarYearStarts and walks its months; LunarToSolar adds the same lengths the
 * other way, so both rely on a leap month following the plain month of its number. Term times are
 * Beijing clock readings tagged as UTC, and GetGanZhiIndex tags its input alike before it compares
 * them.
 */
#include "LunarCalendar.h"

#include "SolarPosition.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// One word per lunar year 1900..2100. Bits 15..4: months 1..12, set for 30 days.
// Bits 3..0: the leap month (0 none); 15 also means none and makes last year's leap month 30 days.
// A month begins on the day of the new moon, at Beijing's local mean time before 1929 and at
// UTC+8 since; 1914's month 10, 2089's month 8 and 2097's month 7 so begin on the day of a new
// moon minutes before midnight (1914-11-17 23:47, 2089-09-04 23:57, 2097-08-07 23:59).
constexpr std::array<uint16_t, 201> LunarInfo = {
    0x4BD8, 0x4AE0, 0xA570, 0x54D5, 0xD260, 0xD950, 0x5554, 0x56AF, 0x9AD0, 0x55D2, // 1900
    0x4AE0, 0xA5B6, 0xA4D0, 0xD250, 0xD255, 0xB54F, 0xD6A0, 0xADA2, 0x95B0, 0x4977, // 1910
    0x497F, 0xA4B0, 0xB4B5, 0x6A50, 0x6D40, 0xAB54, 0x2B6F, 0x9570, 0x52F2, 0x4970, // 1920
    0x6566, 0xD4A0, 0xEA50, 0x6A95, 0x5ADF, 0x2B60, 0x86E3, 0x92EF, 0xC8D7, 0xC95F, // 1930
    0xD4A0, 0xD8A6, 0xB55F, 0x56A0, 0xA5B4, 0x25DF, 0x92D0, 0xD2B2, 0xA950, 0xB557, // 1940
    0x6CA0, 0xB550, 0x5355, 0x4DAF, 0xA5B0, 0x4573, 0x52BF, 0xA9A8, 0xE950, 0x6AA0, // 1950
    0xAEA6, 0xAB50, 0x4B60, 0xAAE4, 0xA570, 0x5260, 0xF263, 0xD950, 0x5B57, 0x56A0, // 1960
    0x96D0, 0x4DD5, 0x4AD0, 0xA4D0, 0xD4D4, 0xD250, 0xD558, 0xB540, 0xB6A0, 0x95A6, // 1970
    0x95BF, 0x49B0, 0xA974, 0xA4B0, 0xB27A, 0x6A50, 0x6D40, 0xAF46, 0xAB60, 0x9570, // 1980
    0x4AF5, 0x4970, 0x64B0, 0x74A3, 0xEA50, 0x6B58, 0x5AC0, 0xAB60, 0x96D5, 0x92E0, // 1990
    0xC960, 0xD954, 0xD4A0, 0xDA50, 0x7552, 0x56A0, 0xABB7, 0x25D0, 0x92D0, 0xCAB5, // 2000
    0xA950, 0xB4A0, 0xBAA4, 0xAD50, 0x55D9, 0x4BA0, 0xA5B0, 0x5176, 0x52BF, 0xA930, // 2010
    0x7954, 0x6AA0, 0xAD50, 0x5B52, 0x4B60, 0xA6E6, 0xA4E0, 0xD260, 0xEA65, 0xD530, // 2020
    0x5AA0, 0x76A3, 0x96D0, 0x4AFB, 0x4AD0, 0xA4D0, 0xD0B6, 0xD25F, 0xD520, 0xDD45, // 2030
    0xB5A0, 0x56D0, 0x55B2, 0x49B0, 0xA577, 0xA4B0, 0xAA50, 0xB255, 0x6D2F, 0xADA0, // 2040
    0x4B63, 0x937F, 0x49F8, 0x4970, 0x64B0, 0x68A6, 0xEA5F, 0x6B20, 0xA6C4, 0xAAEF, // 2050
    0x92E0, 0xD2E3, 0xC960, 0xD557, 0xD4A0, 0xDA50, 0x5D55, 0x56A0, 0xA6D0, 0x55D4, // 2060
    0x52D0, 0xA9B8, 0xA950, 0xB4A0, 0xB6A6, 0xAD50, 0x55A0, 0xABA4, 0xA5B0, 0x52B0, // 2070
    0xB273, 0x6930, 0x7337, 0x6AA0, 0xAD50, 0x4B55, 0x4B6F, 0xA570, 0x54E4, 0xD160, // 2080
    0xE968, 0xD520, 0xDAA0, 0x6AA6, 0x56DF, 0x4AE0, 0xA9D4, 0xA2D0, 0xD150, 0xF252, // 2090
    0xD520,                                                                         // 2100
};

// Days from lunar 1900-01-01 to the first day of each lunar year 1900..2101, so that a date
// finds its year without walking the years before it.
constexpr std::array<int32_t, 202> LunarYearStarts = [] {
    // Each entry adds a year's length to the one before, and the extra last entry marks the end of
    // 2100. For 1900 (0x4BD8) the length is 348 + 7 long months + 29 for leap month 8, so
    // starts[1] is 384.
    std::array<int32_t, 202> starts{};
    for (size_t i = 0; i < LunarInfo.size(); ++i) {
        const uint16_t word = LunarInfo[i];
        // Twelve months of 29 days; each set month bit adds one more.
        int days = 348;
        for (uint16_t bit = 0x8000; bit > 0x8; bit >>= 1)
            days += (word & bit) ? 1 : 0;
        const int leap = word & 0xF;
        // The length of a leap month sits in the following year's word, so the last year has none
        // to consult and would count 29.
        if (leap != 0 && leap != 0xF)
            days += (i + 1 < LunarInfo.size() && (LunarInfo[i + 1] & 0xF) == 0xF) ? 30 : 29;
        starts[i + 1] = starts[i] + days;
    }
    return starts;
}();
// Lunar 2000-01-01 is solar 2000-02-05, 36529 days after lunar 1900-01-01 (1900-01-31).
static_assert(LunarYearStarts[100] == 36529);

// Minutes from 小寒 to each term.
constexpr std::array<int32_t, 24> SolarTermInfo = {
    0,      21208,  42467,  63836,  85337,  107014, 128867, 150921,
    173149, 195551, 218072, 240693, 263343, 285989, 308563, 331033,
    353350, 375494, 397447, 419210, 440795, 462224, 483532, 504758,
};

// Term 0 falls at the Sun's apparent longitude of 285°, each later one 15° on.
// For a first estimate, the mean terms are counted from 1900-01-06 02:05 at UTC+8 with a
// tropical year of 31556925974.7 ms; the origin is a Julian day of Universal Time.
constexpr double MeanTermOrigin = 2415025.5 + (125.0 - 480.0) / 1440.0;
constexpr double TropicalYearDays = 31556925974.7 / 86400000.0;
constexpr double UnixEpochJulianDay = 2440587.5;

const QDate LunarWalkStart(1900, 1, 31);   // lunar 1900-01-01
const QDate SolarRangeEnd(2101, 1, 1);     // first day past the table
const QDate DayCounterBase(1900, 1, 1);    // day counter 10 (甲戌)

const char16_t *const Stems[] = {u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸"};
const char16_t *const Branches[] = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳",
                                    u"午", u"未", u"申", u"酉", u"戌", u"亥"};
const char16_t *const Animals[] = {u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇",
                                   u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};
const char16_t *const TermNames[] = {u"小寒", u"大寒", u"立春", u"雨水", u"惊蛰", u"春分",
                                     u"清明", u"谷雨", u"立夏", u"小满", u"芒种", u"夏至",
                                     u"小暑", u"大暑", u"立秋", u"处暑", u"白露", u"秋分",
                                     u"寒露", u"霜降", u"立冬", u"小雪", u"大雪", u"冬至"};
// Entry 0 is 日 so that weekday 0 reads as Sunday; code that spells numbers has to treat zero
// apart.
const char16_t *const Digits[] = {u"日", u"一", u"二", u"三", u"四", u"五",
                                  u"六", u"七", u"八", u"九", u"十"};
// Begins with the sign in force on 1 January, so month m opens in entry m - 1 and changes to entry
// m.
const char16_t *const Constellations[] = {u"摩羯座", u"水瓶座", u"双鱼座", u"白羊座",
                                          u"金牛座", u"双子座", u"巨蟹座", u"狮子座",
                                          u"处女座", u"天秤座", u"天蝎座", u"射手座"};
const char *const EnShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const EnLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const EnShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const EnLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

QString digit(int i)
{
    return text(Digits[i]);
}

int positiveMod(int value, int modulus)
{
    // The C++ remainder takes the sign of the dividend: -1 % 10 is -1, which becomes 9 and stays a
    // valid table index.
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

} // namespace

namespace LunarTable {
uint16_t word(int year)
{
    // A zero word reads as no leap month, which lets GetLeapMonthDays ask for the year after the
    // last one.
    if (year < FirstYear || year > LastYear)
        return 0;
    return LunarInfo[size_t(year - FirstYear)];
}
} // namespace LunarTable

int GetLeapMonth(int year)
{
    // 15 describes the previous year's leap month and is no month number here.
    const int leap = LunarTable::word(year) & 0xF;
    return leap == 0xF ? 0 : leap;
}

int GetLeapMonthDays(int year)
{
    if (GetLeapMonth(year) == 0)
        return 0;
    // 1906 has leap month 4 and the word of 1907 ends in 0xF, so that leap month has 30 days.
    return (LunarTable::word(year + 1) & 0xF) == 0xF ? 30 : 29;
}

int GetLunarMonthDays(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    // Month 1 is the top bit. In 0x4BD8 bit 15 is clear and bit 14 is set, so month 1 has 29 days
    // and month 2 has 30.
    return (LunarTable::word(year) & (0x8000 >> (month - 1))) ? 30 : 29;
}

int GetLunarYearDays(int year)
{
    if (year < LunarTable::FirstYear || year > LunarTable::LastYear)
        return 0;
    int days = 348;
    for (uint16_t bit = 0x8000; bit > 0x8; bit >>= 1) {
        if (LunarTable::word(year) & bit)
            ++days;
    }
    return days + GetLeapMonthDays(year);
}

TLunarDate SolarToLunar(const QDate &date)
{
    // Dates outside the table give a default TLunarDate. The check also keeps the year search
    // below from landing before the first entry or on the closing one.
    if (!date.isValid() || date < LunarWalkStart || date >= SolarRangeEnd)
        return {};

    const qint64 fromStart = LunarWalkStart.daysTo(date);
    // Finds the first year that starts after the date; the entry before it is the year holding the
    // date. A date on New Year's Day itself counts to the new year, since upper_bound skips equal
    // values.
    const auto nextYear = std::upper_bound(LunarYearStarts.begin(), LunarYearStarts.end(), fromStart);
    const auto yearIndex = size_t(nextYear - LunarYearStarts.begin()) - 1;
    const int year = LunarTable::FirstYear + int(yearIndex);
    qint64 offset = fromStart - LunarYearStarts[yearIndex];

    const int leap = GetLeapMonth(year);
    bool isLeap = false;
    int month = 0;
    int lastDays = 0;
    // Takes month lengths off until the offset turns negative; adding the last length back gives
    // the day. For 1900-03-02 the offset is 30: month 1 leaves 1, month 2 leaves -29, and -29 + 30
    // + 1 is day 2.
    while (offset >= 0) {
        ++month;
        lastDays = GetLunarMonthDays(year, month);
        offset -= lastDays;
        // The leap month comes right after its plain month and shares its number, so month does
        // not advance. It is only entered when days are left over.
        if (offset >= 0 && month == leap) {
            lastDays = GetLeapMonthDays(year);
            offset -= lastDays;
            if (offset < 0)
                isLeap = true;
        }
    }
    TLunarDate lunar;
    lunar.Year = year;
    lunar.Month = month;
    lunar.Day = int(offset + lastDays + 1);
    lunar.IsLeap = isLeap;
    return lunar;
}

// Accepts 1901 to 2099, a year less at either end than the table, so results of SolarToLunar in
// lunar 1900 or 2100 are refused here.
bool IsValidLunarDate(const TLunarDate &date)
{
    // Month 0 or day 0 would index the tables before their start.
    if (date.Year < 1901 || date.Year > 2099 || date.Month < 1 || date.Month > 12 || date.Day < 1
        || date.Day > 30)
        return false;
    // The leap month can differ in length from the plain month of the same number, so it is
    // checked against its own.
    if (date.IsLeap)
        return date.Month == GetLeapMonth(date.Year) && date.Day <= GetLeapMonthDays(date.Year);
    return date.Day <= GetLunarMonthDays(date.Year, date.Month);
}

QDate LunarToSolar(const TLunarDate &date)
{
    // The failure value 0001-01-01 is itself a valid QDate, so callers cannot detect it with
    // isValid().
    if (!IsValidLunarDate(date))
        return QDate(1, 1, 1);

    const int leap = GetLeapMonth(date.Year);
    qint64 days = 0;
    for (int month = 1; month < date.Month; ++month) {
        days += GetLunarMonthDays(date.Year, month);
        // A leap month before the target month lies wholly in between and counts in full.
        if (month == leap)
            days += GetLeapMonthDays(date.Year);
    }
    days += date.Day - 1;
    // A leap date comes after the whole plain month of its number. Leap 4/1 of 1906 is 29 + 30 +
    // 29 + 30 = 118 days after New Year, which is 1906-05-23.
    if (date.IsLeap)
        days += GetLunarMonthDays(date.Year, date.Month);

    return LunarWalkStart.addDays(LunarYearStarts[size_t(date.Year - LunarTable::FirstYear)] + days);
}

QDateTime GetSolarTermTime(int year, int term)
{
    // Four-digit years only: far years overflow the arithmetic and mean nothing anyway.
    if (year < 1 || year > 9999 || term < 0 || term >= int(SolarTermInfo.size()))
        return {};
    // The mean motion puts a term up to three hours off; the Sun's true place then fixes it.
    const double estimate = MeanTermOrigin + (double(year) - 1900) * TropicalYearDays + SolarTermInfo[size_t(term)] / 1440.0;
    // The angle wraps at term 5, where 285 + 75 reaches 360 and has to become 0.
    const double jde = SolarPosition::jdeOfLongitude(std::fmod(285.0 + 15.0 * term, 360.0), estimate);
    const double decimalYear = 2000.0 + (jde - SolarPosition::J2000) / 365.25;
    // The solver works in dynamical time; taking off delta T gives Universal Time, and a third of
    // a day moves it to UTC+8.
    const double chinaStandardTime = jde - SolarPosition::deltaTSeconds(decimalYear) / 86400.0 + 8.0 / 24.0;
    const double seconds = std::round((chinaStandardTime - UnixEpochJulianDay) * 86400.0);
    // Rejects values that would not fit: 9.0e15 seconds times 1000 still lies within qint64, and a
    // NaN must not be cast.
    if (!std::isfinite(seconds) || std::abs(seconds) > 9.0e15)
        return {};
    // The UTC tag only stops Qt from applying a time zone; the clock reading is Beijing's. Compare
    // it just with times tagged the same way.
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds) * 1000, Qt::UTC);
}

QString GetSolarTermName(const QDate &date)
{
    if (!date.isValid())
        return {};
    // Each solar month holds two terms, January 0 and 1, February 2 and 3, so two candidates are
    // enough.
    const int first = 2 * (date.month() - 1);
    for (int term = first; term <= first + 1; ++term) {
        if (GetSolarTermTime(date.year(), term).date() == date)
            return text(TermNames[term]);
    }
    return {};
}

TGanZhiIndex GetGanZhiIndex(const QDateTime &moment)
{
    TGanZhiIndex index;
    const QDate date = moment.date();
    if (!date.isValid() || date.year() < 1900)
        return index;
    const int y = date.year();
    const int m = date.month();
    // Keeps the clock reading and replaces its zone with UTC, so that it compares directly with a
    // term time. The input is thus taken as Beijing time, whatever zone it carries.
    const QDateTime naive(date, moment.time(), Qt::UTC);

    // Counter 0 is 甲子: 1984 gives 120, a multiple of both 10 and 12. The year turns at the exact
    // moment of 立春 (term 2), so January and early February still belong to the year before.
    index.YearIndex = y - 1864;
    if (m == 1 || (m == 2 && naive < GetSolarTermTime(y, 2)))
        index.YearIndex = y - 1865;

    // The month turns at its first term, from the start of that day and not from the term's
    // minute. January 1900 gives 12 (丙子) before 小寒 and 13 (丁丑) from that day on.
    index.MonthIndex = (y - 1900) * 12 + m + 11;
    if (date >= GetSolarTermTime(y, 2 * (m - 1)).date())
        index.MonthIndex = (y - 1900) * 12 + m + 12;

    // Plain day count that changes at midnight, fixed by 1900-01-01 being 10.
    index.DayIndex = int(DayCounterBase.daysTo(date)) + 10;
    return index;
}

TGanZhiIndex GetGanZhiIndex(const QDate &date)
{
    // Judged at midnight, so the day of 立春 still counts to the old year unless the term falls at
    // 00:00 exactly.
    return GetGanZhiIndex(QDateTime(date, QTime(0, 0), Qt::UTC));
}

QString GetGanZhiName(int counter)
{
    // Stem and branch run on separately, so names repeat every 60: 13 gives 丁 (3) and 丑 (1).
    return text(Stems[positiveMod(counter, 10)]) + text(Branches[positiveMod(counter, 12)]);
}

QString GetAnimalName(int counter)
{
    return text(Animals[positiveMod(counter, 12)]);
}

QString GetChineseYearName(int year)
{
    // One digit for each of the four places, no more.
    if (year < 0 || year > 9999)
        return {};
    QString name = digit(year / 1000);
    for (int divisor : {100, 10, 1}) {
        const int d = (year / divisor) % 10;
        // Entry 0 of Digits is 日, hence the separate 零: 2005 reads 二零零五年.
        name += d == 0 ? QStringLiteral("零") : digit(d);
    }
    return name + QStringLiteral("年");
}

// Month 1 and 12 have names of their own, and a leap month gets 闰 in front: leap 4 reads 闰四月. A
// month outside 1 to 12 leaves only 月.
QString GetLunarMonthName(int month, bool leap)
{
    QString name;
    if (month == 1)
        name = QStringLiteral("正");
    else if (month >= 2 && month <= 10)
        name = digit(month);
    else if (month == 11)
        name = QStringLiteral("十一");
    else if (month == 12)
        name = QStringLiteral("腊");
    if (leap)
        name.prepend(QStringLiteral("闰"));
    return name + QStringLiteral("月");
}

QString GetLunarDayName(int day)
{
    if (day >= 1 && day <= 10)
        return QStringLiteral("初") + digit(day);
    if (day >= 11 && day <= 19)
        return QStringLiteral("十") + digit(day - 10);
    // 20 and 30 stand apart because subtracting the tens would leave 0, which digit turns into 日.
    if (day == 20)
        return QStringLiteral("二十");
    if (day >= 21 && day <= 29)
        return QStringLiteral("廿") + digit(day - 20);
    if (day == 30)
        return QStringLiteral("三十");
    return {};
}

QString GetChineseWeekName(int weekday)
{
    // Both 0 and Qt's 7 for Sunday become 0 and read 日.
    return digit(positiveMod(weekday, 7));
}

QString GetEnWeekName(int weekday, int style)
{
    // Wraps like the Chinese name, so 7 is Sunday too; a style other than 0 or 1 gives an empty
    // string.
    const int i = positiveMod(weekday, 7);
    if (style == 0)
        return QString::fromLatin1(EnShortDays[i]);
    if (style == 1)
        return QString::fromLatin1(EnLongDays[i]);
    return {};
}

QString GetEnMonthName(int month, int style)
{
    if (month < 1 || month > 12)
        return {};
    if (style == 0)
        return QString::fromLatin1(EnShortMonths[month - 1]);
    if (style == 1)
        return QString::fromLatin1(EnLongMonths[month - 1]);
    return {};
}

QString GetConstellation(const QDate &date)
{
    // Boundary day of each month; from it on the sign that begins in the month.
    static constexpr int Boundary[] = {20, 19, 21, 20, 21, 22, 23, 23, 23, 24, 22, 22};
    if (!date.isValid())
        return {};
    const int m = date.month();
    // 20 January reaches its boundary and gives entry 1, 水瓶座; 22 December wraps through 12 % 12 to
    // entry 0, 摩羯座.
    const int sign = date.day() >= Boundary[m - 1] ? m % 12 : m - 1;
    return text(Constellations[sign]);
}

// Returns Qt's ISO week, or else corrects it to weeks that start on Sunday, with week 1 being the
// one that holds 1 January.
int GetWeekNumber(const QDate &date, bool useIso8601)
{
    int week = date.weekNumber();
    if (useIso8601)
        return week;

    const bool sunday = date.dayOfWeek() == Qt::Sunday;
    // Days that ISO still counts to the old year. In 2021 Friday the 1st is ISO week 53 and
    // becomes 1, while Sunday the 3rd already opens week 2.
    if (week > 50 && date.month() == 1)
        return sunday && date.day() != 1 ? 2 : 1;

    const QDate newYear(date.year(), 1, 1);
    // After a Friday or Saturday New Year, ISO week 1 starts on a Monday that is already in week 2
    // here: 2021-01-04 goes from 1 to 2. After a Sunday New Year that Monday is still in week 1,
    // so nothing is added.
    if (newYear.weekNumber() > 50 && newYear.dayOfWeek() != Qt::Sunday)
        ++week;
    // ISO gives the last days of December to week 1 of the next year, while here they stay in the
    // old one: 2024-12-31 becomes 53.
    if (week == 1 && date.month() == 12) {
        const bool longYear = newYear.dayOfWeek() == Qt::Thursday
            || (QDate::isLeapYear(date.year()) && newYear.dayOfWeek() == Qt::Wednesday);
        return (longYear ? 53 : 52) + 1;
    }
    // Sunday closes an ISO week but opens one here: 2024-01-07 goes from 1 to 2.
    if (sunday)
        ++week;
    return week;
}
