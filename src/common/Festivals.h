#pragma once

#include "LunarCalendar.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Colour values as the calendar stores them: 0x00BBGGRR, 0 is black, -1 means none.
constexpr int NoColour = -1;
constexpr int colourRgb(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

struct FestivalEntry {
    QString text;
    int colour = NoColour;
    friend bool operator==(const FestivalEntry &, const FestivalEntry &) = default;
};

// A day's festival text and the colour of the first festival found (NoColour when none).
struct FestivalMatch {
    QString text;
    int colour = NoColour;
};

// Festivals and marks of the calendar, keyed:
//   solar MMDD; lunar MMDD (day 00: the last day of the month before MM, so "0100" is New Year's Eve);
//   week MMWD: W 1..5 counted from the month's start, or 5 for its last seven days, 6 for the
//   seven before, and so on; D the weekday, 0 Sunday.
class TFestivalList
{
public:
    enum Kind { Solar = 0, Lunar = 1, Week = 2 };
    using Festivals = QMap<QString, FestivalEntry>;
    using Marks = QMap<QString, int>;

    // The default festival lists; the mark lists start empty.
    TFestivalList();
    static TFestivalList empty();

    // False, and nothing added, for an unknown kind or an empty key or text.
    bool AddFestival(int kind, const QString &key, int colour, const QString &text);

    FestivalMatch GetSolarFestival(const QDate &date) const;
    FestivalMatch GetLunarFestival(const TLunarDate &date) const;
    FestivalMatch GetWeekFestival(const QDate &date) const;
    int GetSolarMark(const QDate &date) const;
    int GetLunarMark(const TLunarDate &date) const;
    int GetWeekMark(const QDate &date) const;

    static int WeekOfMonthFromEnd(const QDate &date);
    static QString solarKey(const QDate &date);
    static QString lunarKey(int month, int day);
    // The key counted from the month's start, then the one counted from its end.
    static QStringList weekKeys(const QDate &date);

    const Festivals &SolarFestivals() const { return m_solar; }
    const Festivals &LunarFestivals() const { return m_lunar; }
    const Festivals &WeekFestivals() const { return m_week; }
    const Marks &SolarMarks() const { return m_solarMarks; }
    const Marks &LunarMarks() const { return m_lunarMarks; }
    const Marks &WeekMarks() const { return m_weekMarks; }
    void setSolarFestivals(const Festivals &list) { m_solar = list; }
    void setLunarFestivals(const Festivals &list) { m_lunar = list; }
    void setWeekFestivals(const Festivals &list) { m_week = list; }
    void setSolarMarks(const Marks &list) { m_solarMarks = list; }
    void setLunarMarks(const Marks &list) { m_lunarMarks = list; }
    void setWeekMarks(const Marks &list) { m_weekMarks = list; }

private:
    struct NoDefaults {};
    explicit TFestivalList(NoDefaults) {}
    void addSourceLines(Kind kind, int colour, const QStringList &lines);

    Festivals m_solar, m_lunar, m_week;
    Marks m_solarMarks, m_lunarMarks, m_weekMarks;
};

// The day's festivals in this order: the eve of the next lunar month (on a month's last day),
// the lunar festival, the solar festival, the week festival; joined by blanks.
FestivalMatch GetFestivalTextEx(const TFestivalList &list, const QDate &date);
QString GetFestivalText(const TFestivalList &list, const QDate &date);
// The colour of the day's mark (lunar, else solar, else week), NoColour when none.
int GetFestivalMark(const TFestivalList &list, const QDate &date);
