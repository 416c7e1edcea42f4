#pragma once

#include "Festivals.h"

#include <QDate>
#include <QRect>
#include <QString>

// Where a text sits in a day cell of the month calendar.
enum TQormCalStyle { csBottom, csRight, csNone };

// What the month calendar shows, apart from painting: the first date of the grid, the
// areas of a day cell and the texts of cells, title and hint.
namespace CalendarPage {

constexpr int Columns = 7;
constexpr int DayRows = 6;
constexpr int Cells = Columns * DayRows;

// The 1st of the month minus its place in the week; a 1st in the first place goes a whole
// week back, so the first row always shows one to seven days of the month before.
QDate firstDate(const QDate &date, bool iso8601);

// A null rectangle is an area the cell does not have. The festival area may be the lunar area.
struct CellAreas {
    QRect day;
    QRect lunar;
    QRect festival;
};
CellAreas cellAreas(TQormCalStyle lunarStyle, TQormCalStyle festivalStyle, int width, int height,
                    double horizonScale, double verticalScale);

// Cut to maxBytes - 2 GBK bytes, never inside a character, and mark the cut with "…".
QString truncateFestival(const QString &text, int maxBytes);

QString titleText(const QDate &date, bool chineseEar, bool englishNames);
QString weekdayName(int weekday, bool englishNames);   // 0 Sunday

struct LunarCellText {
    QString text;
    bool isTerm = false;
};
// The solar term of the day; else the day's stem and branch (chineseEar), the lunar month
// on a month's first day, or the lunar day. Empty outside the lunar table.
LunarCellText lunarCellText(const QDate &date, bool chineseEar);

// What a cell writes in its lunar and festival areas. Sharing one area, the festival wins
// and the lunar text (a solar term included) only shows on a day without one.
struct PlacedTexts {
    QString lunar;      // for the lunar area
    QString festival;   // for the festival area
};
PlacedTexts placeTexts(const CellAreas &areas, const QString &lunar, const QString &festival);

// The lines of the day hint, each "label= value".
QString hintText(const TFestivalList &festivals, const QDate &date, bool iso8601);

} // namespace CalendarPage
