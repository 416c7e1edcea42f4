/*
 * Declares a month calendar widget whose look is a set of stored options. Most inline setters keep
 * the new value and then call either updateLayout() or update(), so the choice between the two
 * tells whether an option can move or resize things or only changes the painting. The column
 * width, row height, cell areas, fonts and arrow rectangles are members shared by the layout
 * getters, the paint methods and the hit tests of the mouse. The signals carry no data, so a
 * listener reads the calendar back through its getters.
 */
#pragma once

#include "common/CalendarPage.h"
#include "common/Festivals.h"

#include <QDate>
#include <QPixmap>
#include <QWidget>

#include <array>

// Forward declarations are enough because the calendar holds only pointers to these two. Code that
// calls through CalColors() or hint() has to include their own headers.
class TCalendarHint;
class TQormCalColors;

// A month calendar that shows, in each day cell, the solar day with the lunar day, the solar
// term or the festival of that day. The title row changes year and month through four arrows.
class TQormCalendar : public QWidget
{
    Q_OBJECT
public:
    // The values index m_arrows, and ArrowCount gives that array its size. A new arrow goes before
    // ArrowCount, otherwise it gets no rectangle.
    enum Arrow { PreviousYear, PreviousMonth, NextMonth, NextYear, ArrowCount };

    explicit TQormCalendar(QWidget *parent = nullptr);
    ~TQormCalendar() override;

    QDate Date() const { return m_date; }
    // A date before 1900 or after 2100 is ignored.
    void setDate(const QDate &date);

    // Hands out the calendar's own colour object, not a copy, even from a const calendar, so a
    // change made through the pointer reaches the object the calendar uses.
    TQormCalColors *CalColors() const { return m_colors; }
    // A reference to the member: it lives no longer than the widget and shows a later change of
    // the list. Copy it to keep an earlier state.
    const TFestivalList &FtvList() const { return m_festivals; }
    void setFtvList(const TFestivalList &list);

    TQormCalStyle LunarCalStyle() const { return m_lunarStyle; }
    void setLunarCalStyle(TQormCalStyle style);
    TQormCalStyle FtvCalStyle() const { return m_festivalStyle; }
    void setFtvCalStyle(TQormCalStyle style);
    double VerticalScale() const { return m_verticalScale; }
    void setVerticalScale(double scale);   // magnitudes below 0.001 are ignored
    double HorizonScale() const { return m_horizonScale; }
    void setHorizonScale(double scale);
    bool AutoFontSize() const { return m_autoFontSize; }
    void setAutoFontSize(bool on);

    bool ShowVertical() const { return m_showVertical; }
    // Goes through updateLayout(), as setShowArrow and setEnWeekName do, while options such as the
    // grid or the border only ask for a repaint with update().
    void setShowVertical(bool on) { m_showVertical = on; updateLayout(); }
    bool ChineseEar() const { return m_chineseEar; }
    void setChineseEar(bool on) { m_chineseEar = on; update(); }
    bool UseISO8601() const { return m_useIso8601; }
    void setUseISO8601(bool on);
    bool ShowBackMonth() const { return m_showBackMonth; }
    void setShowBackMonth(bool on) { m_showBackMonth = on; update(); }
    bool ShowBackImage() const { return m_showBackImage; }
    void setShowBackImage(bool on) { m_showBackImage = on; update(); }
    QPixmap BackImage() const { return m_backImage; }
    void setBackImage(const QPixmap &image) { m_backImage = image; update(); }
    bool ShowArrow() const { return m_showArrow; }
    void setShowArrow(bool on) { m_showArrow = on; updateLayout(); }
    bool ShowBorder() const { return m_showBorder; }
    void setShowBorder(bool on) { m_showBorder = on; update(); }
    bool ShowGrid() const { return m_showGrid; }
    void setShowGrid(bool on) { m_showGrid = on; update(); }
    bool EnWeekName() const { return m_enWeekName; }
    void setEnWeekName(bool on) { m_enWeekName = on; updateLayout(); }
    bool SmoothText() const { return m_smoothText; }
    void setSmoothText(bool on) { m_smoothText = on; update(); }
    bool ShadowFont() const { return m_shadowFont; }
    void setShadowFont(bool on) { m_shadowFont = on; update(); }
    bool ShowHint() const { return m_showHint; }
    // Stores the flag alone, with neither a layout nor a repaint requested.
    void setShowHint(bool on) { m_showHint = on; }

    // Layout state.
    QDate FirstDate() const { return m_firstDate; }
    int ColWidth() const { return m_colWidth; }
    int RowHeight() const { return m_rowHeight; }
    int MaxFtvLen() const { return m_maxFtvLen; }
    QRect dayGridRect() const;
    // The 42 cells make six weeks of seven days: index 9 is the third cell of the second row,
    // since 9 = 1 * 7 + 2.
    QRect cellRect(int index) const;               // 0..41, row by row
    // The index is not checked, so only the four real arrows may be passed; ArrowCount would read
    // past the end of the array.
    QRect arrowRect(Arrow arrow) const { return m_arrows[arrow]; }
    CalendarPage::CellAreas cellAreas() const { return m_areas; }
    QFont layoutFont(int fontRole) const;          // the font as sized by the last layout
    TCalendarHint *hint() const { return m_hint; }

    // The texts a cell shows; the festival text already cut to MaxFtvLen.
    QString cellFestivalText(const QDate &date) const;

    // Tries sizes 5, 6, ... and returns the largest at which text fits, 4 when none does.
    static int FitFontSize(const QFont &font, const QString &text, int width, int height);

signals:
    // No date comes with the signal; a slot that needs it asks Date().
    void OnChange();
    void OnClick();
    void OnDblClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void changeDate(const QDate &date);
    void updateLayout();
    void applyColors();
    // Test for -1 before using the result as a cell index, because cellRect and paintCell count
    // from 0.
    int cellIndexAt(const QPoint &point) const;    // -1 outside the day grid
    // An int rather than an Arrow, so that -1 can stand for no arrow; cast it only after that
    // test.
    int arrowAt(const QPoint &point) const;        // -1 outside the arrows
    void updateHint(const QPoint &point, const QPoint &globalPoint);

    void paintTitle(QPainter &painter);
    void paintWeekRow(QPainter &painter);
    void paintGridBackground(QPainter &painter);
    void paintCell(QPainter &painter, int index);
    void drawAreaText(QPainter &painter, const QRect &area, bool rightStrip, const QString &text,
                      const QColor &color, const QFont &font);
    void drawText(QPainter &painter, const QRect &rect, int flags, const QString &text, const QColor &color);

    QDate m_date;
    QDate m_firstDate;
    // Unlike the flags below, this pointer and m_hint have no initializer here, so a constructor
    // has to set both before a getter may hand them out.
    TQormCalColors *m_colors;
    TFestivalList m_festivals;
    TCalendarHint *m_hint;

    TQormCalStyle m_lunarStyle = csRight;
    TQormCalStyle m_festivalStyle = csBottom;
    bool m_showVertical = false;
    bool m_chineseEar = false;
    bool m_useIso8601 = false;
    bool m_showBackMonth = true;
    bool m_showBackImage = false;
    QPixmap m_backImage;
    bool m_showArrow = true;
    double m_verticalScale = 4.0;
    double m_horizonScale = 2.5;
    bool m_autoFontSize = true;
    bool m_showBorder = false;
    bool m_showGrid = false;
    bool m_enWeekName = false;
    bool m_smoothText = false;
    bool m_shadowFont = false;
    bool m_showHint = true;

    // Both sizes are 0 until a layout has set them, so dividing by them before that must be
    // avoided.
    int m_colWidth = 0;
    int m_rowHeight = 0;
    int m_maxFtvLen = 6;
    CalendarPage::CellAreas m_areas;
    // Six slots, so a role used as an index here has to lie in 0..5.
    std::array<QFont, 6> m_layoutFonts;
    QFont m_arrowFont;
    std::array<QRect, ArrowCount> m_arrows;
    // Starts at -1, the value cellIndexAt gives outside the grid, so it equals no real cell at
    // first.
    int m_hintCell = -1;
};
