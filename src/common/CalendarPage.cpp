/*
 * Works out the dates, rectangles and texts of a month calendar and leaves the painting to its
 * caller. The functions keep no changing state, so their results depend on the arguments and the
 * calendar lookups they call. The rectangles from cellAreas go into placeTexts together with the
 * lunar and festival texts, and equal rectangles there mean that both texts compete for one area.
 */
#include "CalendarPage.h"

#include "Gbk.h"

#include <QLocale>

namespace CalendarPage {

QDate firstDate(const QDate &date, bool iso8601)
{
    const QDate first(date.year(), date.month(), 1);
    // The place is the number of days since the week began. 1 May 2024 is a Wednesday, so in ISO
    // weeks its place is 2 and the grid starts on 29 April; 1 April 2024, a Monday, has place 0,
    // which becomes 7, and starts on 25 March.
    int place = iso8601 ? first.dayOfWeek() - 1 : weekdayIndex(first);
    if (place == 0)
        place = Columns;
    return first.addDays(-place);
}

CellAreas cellAreas(TQormCalStyle lunarStyle, TQormCalStyle festivalStyle, int w, int h,
                    double horizonScale, double verticalScale)
{
    // The scales are divisors and must not be 0: a width of 70 with a scale of 3.5 gives a strip
    // 20 wide.
    const int dw = qRound(w / horizonScale);
    const int dh = qRound(h / verticalScale);
    const QRect bottom(0, h - dh, w, dh);
    CellAreas areas;

    // A bottom strip takes the full width, and a right strip beside it stops above it. Two texts
    // of the same style get the very same rectangle, which placeTexts relies on.
    if (lunarStyle == csBottom) {
        areas.lunar = bottom;
        if (festivalStyle == csRight) {
            areas.day = QRect(0, 0, w - dw, h - dh);
            areas.festival = QRect(w - dw, 0, dw, h - dh);
        } else {
            areas.day = QRect(0, 0, w, h - dh);
            if (festivalStyle == csBottom)
                areas.festival = bottom;
        }
    } else if (lunarStyle == csRight) {
        if (festivalStyle == csBottom) {
            areas.day = QRect(0, 0, w - dw, h - dh);
            areas.lunar = QRect(w - dw, 0, dw, h - dh);
            areas.festival = bottom;
        } else {
            areas.day = QRect(0, 0, w - dw, h);
            areas.lunar = QRect(w - dw, 0, dw, h);
            if (festivalStyle == csRight)
                areas.festival = areas.lunar;
        }
    } else {
        if (festivalStyle == csBottom) {
            areas.day = QRect(0, 0, w, h - dh);
            areas.festival = bottom;
        } else if (festivalStyle == csRight) {
            areas.day = QRect(0, 0, w - dw, h);
            areas.festival = QRect(w - dw, 0, dw, h);
        } else {
            areas.day = QRect(0, 0, w, h);
        }
    }
    return areas;
}

QString truncateFestival(const QString &text, int maxBytes)
{
    if (Gbk::byteLength(text) <= maxBytes)
        return text;
    QString kept;
    int bytes = 0;
    for (const QChar c : text) {
        const int size = Gbk::byteLength(QString(c));
        // Two bytes are held back for the "…", which takes two in GBK. Five Chinese characters are
        // 10 bytes; with maxBytes 8, three of them stay and the mark fills the rest.
        if (bytes + size > maxBytes - 2)
            break;
        kept += c;
        bytes += size;
    }
    return kept + QStringLiteral("…");
}

QString titleText(const QDate &date, bool chineseEar, bool englishNames)
{
    if (chineseEar) {
        const TGanZhiIndex g = GetGanZhiIndex(date);
        return GetGanZhiName(g.YearIndex) + QLatin1Char('(') + GetAnimalName(g.YearIndex) + QStringLiteral(")年")
            + GetGanZhiName(g.MonthIndex) + QStringLiteral("月");
    }
    if (englishNames)
        return GetEnMonthName(date.month(), 1) + QLatin1Char(' ') + QString::number(date.year());
    return date.toString(QStringLiteral("yyyy年M月"));
}

QString weekdayName(int weekday, bool englishNames)
{
    return englishNames ? GetEnWeekName(weekday, 0) : GetChineseWeekName(weekday);
}

LunarCellText lunarCellText(const QDate &date, bool chineseEar)
{
    const QString term = GetSolarTermName(date);
    if (!term.isEmpty())
        return {term, true};
    if (chineseEar)
        return {GetGanZhiName(GetGanZhiIndex(date).DayIndex), false};
    const TLunarDate lunar = SolarToLunar(date);
    if (lunar.isNull())
        return {};
    if (lunar.Day == 1)
        return {GetLunarMonthName(lunar.Month, lunar.IsLeap), false};
    return {GetLunarDayName(lunar.Day), false};
}

PlacedTexts placeTexts(const CellAreas &areas, const QString &lunar, const QString &festival)
{
    PlacedTexts placed;
    // The null test comes first because two null rectangles are equal and would otherwise pass for
    // a shared area. Outside sharing, a text is dropped only when its area is missing.
    if (areas.festival.isNull() || areas.festival != areas.lunar) {
        if (!areas.lunar.isNull())
            placed.lunar = lunar;
        if (!areas.festival.isNull())
            placed.festival = festival;
    } else if (!festival.isEmpty()) {
        placed.festival = festival;
    } else {
        placed.lunar = lunar;
    }
    return placed;
}

QString hintText(const TFestivalList &festivals, const QDate &date, bool iso8601)
{
    // A fixed locale keeps the weekday name Chinese whatever the system's language.
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    QString hint = QStringLiteral("公元= ") + date.toString(QStringLiteral("yyyy年M月d日 "))
        + chinese.dayName(date.dayOfWeek(), QLocale::LongFormat) + QStringLiteral("  第")
        + QString::number(GetWeekNumber(date, iso8601)) + QStringLiteral("周");

    hint += QStringLiteral("\n农历= ");
    const TLunarDate lunar = SolarToLunar(date);
    // Outside the lunar table the line keeps its label with nothing after it, whereas the festival
    // line below is left out altogether.
    if (!lunar.isNull())
        hint += GetChineseYearName(lunar.Year) + GetLunarMonthName(lunar.Month, lunar.IsLeap)
            + GetLunarDayName(lunar.Day);

    const TGanZhiIndex g = GetGanZhiIndex(date);
    hint += QStringLiteral("\n干支= ") + GetGanZhiName(g.YearIndex) + QLatin1Char('(') + GetAnimalName(g.YearIndex)
        + QStringLiteral(")年") + GetGanZhiName(g.MonthIndex) + QStringLiteral("月") + GetGanZhiName(g.DayIndex)
        + QStringLiteral("日");

    const QString festival = GetFestivalText(festivals, date);
    if (!festival.isEmpty())
        hint += QStringLiteral("\n节日= ") + festival;
    return hint;
}

} // namespace CalendarPage
