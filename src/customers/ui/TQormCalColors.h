#pragma once

#include <QColor>
#include <QFont>
#include <QObject>

#include <array>

// Colours and fonts of the lunar calendar control; every change repaints the control.
class TQormCalColors : public QObject
{
    Q_OBJECT
public:
    enum ColorRole {
        TitleBackColor,
        WeekBackColor,
        DayBackColor,
        TrailingTextColor,   // days of the neighbouring months
        LunarTermColor,
        SundayColor,
        SaturdayColor,
        HightlightBackColor,
        HightlightTextColor,
        BorderColor,
        GridColor,
        ArrowColor,
        ColorCount
    };
    enum FontRole { TitleTextFont, WeekTextFont, DayTextFont, LunarTextFont, FtvTextFont, BackMonthTextFont, FontCount };

    explicit TQormCalColors(QObject *parent = nullptr);

    QColor color(ColorRole role) const { return m_colors[role]; }
    void setColor(ColorRole role, const QColor &color);
    // A font's colour travels with it, as it did in the fonts of the original control.
    QFont font(FontRole role) const { return m_fonts[role]; }
    QColor fontColor(FontRole role) const { return m_fontColors[role]; }
    void setFont(FontRole role, const QFont &font);
    void setFontColor(FontRole role, const QColor &color);

    // Every colour but the week background and the arrows, and the title, day and back-month fonts.
    void Assign(const TQormCalColors &other);

signals:
    void changed();

private:
    std::array<QColor, ColorCount> m_colors;
    std::array<QFont, FontCount> m_fonts;
    std::array<QColor, FontCount> m_fontColors;
};
