/*
 * Holds the calendar's colours and fonts in arrays indexed by role, filled with defaults that are
 * partly taken from the application palette. Each setter stores its value and emits changed, which
 * TQormCalendar answers by working out its layout again. Assign copies a chosen part of another
 * object's settings under a single signal.
 */
#include "TQormCalColors.h"

#include <QApplication>
#include <QPalette>

namespace {

QFont makeFont(const QString &family, int pointSize, bool bold = false, bool italic = false)
{
    QFont font(family);
    font.setPointSize(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

TQormCalColors::TQormCalColors(QObject *parent)
    : QObject(parent)
{
    // Read once here, so a later change of the application palette doesn't reach the stored
    // colours.
    const QPalette palette = QApplication::palette();
    const QColor activeCaption = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor window = palette.color(QPalette::Active, QPalette::Base);
    const QColor windowText = palette.color(QPalette::Active, QPalette::Text);

    m_colors[TitleBackColor] = activeCaption;
    m_colors[WeekBackColor] = window;
    m_colors[DayBackColor] = window;
    m_colors[TrailingTextColor] = palette.color(QPalette::Disabled, QPalette::Text);
    m_colors[LunarTermColor] = QColor(0, 0, 128);
    m_colors[SundayColor] = QColor(255, 0, 0);
    m_colors[SaturdayColor] = QColor(128, 0, 0);
    m_colors[HightlightBackColor] = activeCaption;
    m_colors[HightlightTextColor] = QColor(255, 255, 255);
    m_colors[BorderColor] = QColor(128, 128, 128);
    m_colors[GridColor] = QColor(192, 192, 192);
    m_colors[ArrowColor] = QColor(255, 255, 255);

    const QString song = QStringLiteral("宋体");
    // Point sizes count only while the calendar's automatic font sizing is off; otherwise it
    // replaces them with fitted pixel sizes.
    m_fonts[TitleTextFont] = makeFont(QStringLiteral("Arial Black"), 14, true);
    m_fonts[WeekTextFont] = makeFont(song, 12);
    m_fonts[DayTextFont] = makeFont(QStringLiteral("Arial Black"), 10, true);
    m_fonts[LunarTextFont] = makeFont(song, 8);
    m_fonts[FtvTextFont] = makeFont(song, 8);
    m_fonts[BackMonthTextFont] = makeFont(QStringLiteral("Times New Roman"), 240, true, true);
    m_fontColors[TitleTextFont] = QColor(255, 255, 255);
    m_fontColors[WeekTextFont] = activeCaption;
    m_fontColors[DayTextFont] = windowText;
    m_fontColors[LunarTextFont] = windowText;
    m_fontColors[FtvTextFont] = QColor(255, 0, 0);
    m_fontColors[BackMonthTextFont] = QColor(192, 192, 192);
}

void TQormCalColors::setColor(ColorRole role, const QColor &color)
{
    // The signal goes out even if the value is unchanged, as in the other setters, so each call
    // costs a new layout.
    m_colors[role] = color;
    emit changed();
}

void TQormCalColors::setFont(FontRole role, const QFont &font)
{
    m_fonts[role] = font;
    emit changed();
}

void TQormCalColors::setFontColor(FontRole role, const QColor &color)
{
    m_fontColors[role] = color;
    emit changed();
}

void TQormCalColors::Assign(const TQormCalColors &other)
{
    // Writes to the arrays directly instead of through the setters: ten colours, three fonts and
    // three font colours would otherwise cause sixteen layouts.
    for (int role = 0; role < ColorCount; ++role) {
        if (role != WeekBackColor && role != ArrowColor)
            m_colors[role] = other.m_colors[role];
    }
    // The week, lunar and festival fonts keep this object's own values, and so do their colours.
    for (FontRole role : {TitleTextFont, DayTextFont, BackMonthTextFont}) {
        m_fonts[role] = other.m_fonts[role];
        m_fontColors[role] = other.m_fontColors[role];
    }
    emit changed();
}
