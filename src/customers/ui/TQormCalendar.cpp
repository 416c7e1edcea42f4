/*
 * Draws a month page with lunar and festival texts and lets the user pick a day by mouse or
 * keyboard. Page clicks, drags and keys end in changeDate, which keeps m_date and m_firstDate in
 * step, emits OnChange and repaints as little as it can. updateLayout turns the widget size,
 * styles, scales and fonts into cell sizes, text areas, fitted fonts and arrow rectangles;
 * painting and hit testing only read these, so whatever affects them must call it again. A cell is
 * known by its index, counted in days from m_firstDate.
 */
#include "TQormCalendar.h"

#include "TCalendarHint.h"
#include "TQormCalColors.h"
#include "common/Clock.h"
#include "common/Gbk.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

using CalendarPage::Cells;
using CalendarPage::Columns;

namespace {

// A full-width character used as a measure: a font that fits it three times in a row fits other
// three-character Chinese texts of the same width.
const QString Nine = QStringLiteral("九");

// Red sits in the lowest byte, the reverse of QRgb: 0x0080FF gives red 255, green 128 and blue 0.
QColor fromColourValue(int colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

QFont sized(QFont font, int pixelSize)
{
    // QFont accepts only pixel sizes above zero, hence the floor of 1 for tiny layouts.
    font.setPixelSize(qMax(1, pixelSize));
    return font;
}

bool fits(const QFont &font, const QString &text, int width, int height)
{
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(text) <= width && metrics.height() <= height;
}

} // namespace

TQormCalendar::TQormCalendar(QWidget *parent)
    : QWidget(parent)
    , m_date(Clock::today())
    , m_colors(new TQormCalColors(this))
    , m_hint(new TCalendarHint(this))
{
    // Depends on m_date and m_useIso8601, and must be worked out again whenever either changes.
    m_firstDate = CalendarPage::firstDate(m_date, m_useIso8601);
    QFont song(QStringLiteral("宋体"));
    setFont(song);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and hints would not follow the
    // pointer.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the whole widget: the title,
    // weekday and day backgrounds together do that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(300, 210);
    // Later changes come through this connection; the defaults were set before it existed, so both
    // steps are also called directly below.
    connect(m_colors, &TQormCalColors::changed, this, [this] {
        applyColors();
        updateLayout();
    });
    applyColors();
    updateLayout();
}

TQormCalendar::~TQormCalendar() = default;

void TQormCalendar::applyColors()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, m_colors->color(TQormCalColors::DayBackColor));
    setPalette(pal);
    setFont(m_colors->font(TQormCalColors::DayTextFont));
}

void TQormCalendar::setDate(const QDate &date)
{
    changeDate(date);
}

void TQormCalendar::changeDate(const QDate &date)
{
    // Keeps m_date valid and within 1900 to 2100 for every key, arrow and cell, and stops a
    // repeated date from emitting OnChange again.
    if (!date.isValid() || date.year() < 1900 || date.year() > 2100 || date == m_date)
        return;
    const QDate oldFirst = m_firstDate;
    const QDate oldDate = m_date;
    m_date = date;
    m_firstDate = CalendarPage::firstDate(m_date, m_useIso8601);
    // Emitted once both dates are updated, so a slot that reads them sees a matching pair.
    emit OnChange();
    // A different first day means that all cells show other dates. Otherwise just the old and the
    // new cell need painting.
    if (m_firstDate != oldFirst) {
        update();
        return;
    }
    // The distance in days is the cell index: with a first cell of 28 April, 10 May is 12 days on,
    // so it's column 5 of row 1.
    update(cellRect(int(m_firstDate.daysTo(oldDate))));
    update(cellRect(int(m_firstDate.daysTo(m_date))));
    // The title text is built from the date together with this flag, so the title row is repainted
    // as well.
    if (m_chineseEar)
        update(0, 0, width(), m_rowHeight);
}

void TQormCalendar::setFtvList(const TFestivalList &list)
{
    m_festivals = list;
    update();
}

void TQormCalendar::setLunarCalStyle(TQormCalStyle style)
{
    m_lunarStyle = style;
    updateLayout();
}

void TQormCalendar::setFtvCalStyle(TQormCalStyle style)
{
    m_festivalStyle = style;
    updateLayout();
}

void TQormCalendar::setVerticalScale(double scale)
{
    // A scale this close to zero is ignored and the previous one stays in force.
    if (qAbs(scale) < 0.001)
        return;
    m_verticalScale = scale;
    updateLayout();
}

void TQormCalendar::setHorizonScale(double scale)
{
    if (qAbs(scale) < 0.001)
        return;
    m_horizonScale = scale;
    updateLayout();
}

void TQormCalendar::setAutoFontSize(bool on)
{
    m_autoFontSize = on;
    updateLayout();
}

void TQormCalendar::setUseISO8601(bool on)
{
    m_useIso8601 = on;
    // Only the dates shift between cells; sizes and fonts don't depend on the first weekday, so no
    // new layout is needed.
    m_firstDate = CalendarPage::firstDate(m_date, m_useIso8601);
    update();
}

QRect TQormCalendar::dayGridRect() const
{
    // May be narrower than the widget, because the column width is rounded down: 300 pixels give
    // 42 per column and 294 in all. The strip left over belongs to no cell.
    return QRect(0, 2 * m_rowHeight, m_colWidth * Columns, m_rowHeight * CalendarPage::DayRows);
}

QRect TQormCalendar::cellRect(int index) const
{
    // changeDate can pass the index of a date off the page; the null rectangle then makes update
    // do nothing.
    if (index < 0 || index >= Cells)
        return {};
    // With cells of 42 by 26, index 9 is column 2 of row 1, so it starts at x 84 and y 78. The two
    // rows skipped are the title and the weekday names.
    return QRect((index % Columns) * m_colWidth, 2 * m_rowHeight + (index / Columns) * m_rowHeight, m_colWidth,
                 m_rowHeight);
}

QFont TQormCalendar::layoutFont(int fontRole) const
{
    return m_layoutFonts[size_t(fontRole)];
}

int TQormCalendar::FitFontSize(const QFont &font, const QString &text, int width, int height)
{
    // Size 5 must fit for the search below to hold, as it assumes that low always fits. If it
    // doesn't, 4 is returned unmeasured.
    if (!fits(sized(font, 5), text, width, height))
        return 4;
    // The extent grows with the size, so the largest fitting size can be searched for.
    int low = 5;
    // An upper bound for the search, so the result is at most 1000.
    int high = 1000;
    while (low < high) {
        // Rounded up so that the loop ends: with low 5 and high 6 a middle of 5 would leave both
        // unchanged forever, while 6 settles it.
        const int middle = (low + high + 1) / 2;
        if (fits(sized(font, middle), text, width, height))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// Derives all cached geometry and fonts from the current settings and then asks for a repaint. The
// steps build on each other: areas need the cell size, fonts need the areas, and the festival
// length and arrows need the fitted fonts.
void TQormCalendar::updateLayout()
{
    m_colWidth = width() / Columns;
    // The title and the weekday names take the first two of these eight rows.
    m_rowHeight = height() / 8;
    m_areas = CalendarPage::cellAreas(m_lunarStyle, m_festivalStyle, m_colWidth, m_rowHeight, m_horizonScale,
                                      m_verticalScale);

    // Starts from the configured fonts each time and not from the last fitted ones, so turning
    // automatic sizing off brings the set sizes back.
    for (int role = 0; role < TQormCalColors::FontCount; ++role)
        m_layoutFonts[size_t(role)] = m_colors->font(TQormCalColors::FontRole(role));

    auto fit = [this](int role, const QString &text, int w, int h) {
        QFont &font = m_layoutFonts[size_t(role)];
        font = sized(font, FitFontSize(font, text, w, h));
    };
    const QRect grid = dayGridRect();
    // Vertical text applies only to the strip on the right, where characters stand one below the
    // other.
    const bool verticalLunar = m_lunarStyle == csRight && m_showVertical;
    const bool verticalFestival = m_festivalStyle == csRight && m_showVertical;
    // Skipped for a widget too small to have cells, since there is nothing to fit into.
    if (m_autoFontSize && m_colWidth > 0 && m_rowHeight > 0) {
        fit(TQormCalColors::BackMonthTextFont, QStringLiteral("9"), grid.width(), int(grid.height() * 0.9));
        fit(TQormCalColors::TitleTextFont, m_date.toString(QStringLiteral("yyyy年MM月")), width(),
            int(m_rowHeight * 0.8));
        fit(TQormCalColors::WeekTextFont, QLocale(QLocale::Chinese).toString(m_date, QStringLiteral("ddd")),
            int(m_colWidth * 0.9), m_rowHeight);
        // The day is measured with two digits, so the 5th counts as 05 and the size doesn't depend
        // on how many digits the day has.
        fit(TQormCalColors::DayTextFont, m_date.toString(QStringLiteral("dd")), m_areas.day.width(),
            m_areas.day.height());
        if (!m_areas.lunar.isNull()) {
            // Vertical text is measured as one character in a third of the height, since
            // drawAreaText stacks up to three. Horizontal text has to fit three side by side.
            if (verticalLunar)
                fit(TQormCalColors::LunarTextFont, Nine, m_areas.lunar.width(), m_areas.lunar.height() / 3);
            else
                fit(TQormCalColors::LunarTextFont, Nine.repeated(3), m_areas.lunar.width(), m_areas.lunar.height());
        }
        if (!m_areas.festival.isNull()) {
            // The bottom style is measured with six characters in a row, twice as many as the
            // strip on the right.
            if (m_festivalStyle == csBottom)
                fit(TQormCalColors::FtvTextFont, Nine.repeated(6), m_areas.festival.width(),
                    m_areas.festival.height());
            else if (verticalFestival)
                fit(TQormCalColors::FtvTextFont, Nine, m_areas.festival.width(), m_areas.festival.height() / 3);
            else
                fit(TQormCalColors::FtvTextFont, Nine.repeated(3), m_areas.festival.width(),
                    m_areas.festival.height());
        }
    }

    // Counted in GBK bytes, two for each Chinese character, so 6 means three characters. This
    // stays in force for vertical text, which draws three at most, and when there is no festival
    // area.
    m_maxFtvLen = 6;
    if (!m_areas.festival.isNull() && !verticalFestival) {
        const QFont &font = m_layoutFonts[TQormCalColors::FtvTextFont];
        QString probe = Nine.repeated(3);
        // Adds one character at a time and keeps the length of the last probe that fitted: if five
        // fit and six don't, the limit is 10. If even three don't fit it stays 6, and the bound of
        // 200 ends the loop in very wide areas.
        while (probe.size() < 200 && fits(font, probe, m_areas.festival.width(), m_areas.festival.height())) {
            m_maxFtvLen = Gbk::byteLength(probe);
            probe += Nine;
        }
    }

    m_arrows = {};
    if (m_showArrow) {
        QFont title = m_layoutFonts[TQormCalColors::TitleTextFont];
        // pixelSize is -1 for a font set in points, as happens without automatic sizing; QFontInfo
        // then gives the size in use.
        const int titleSize = title.pixelSize() > 0 ? title.pixelSize() : QFontInfo(title).pixelSize();
        // Arrows get three fifths of the title size, so a title of 20 pixels has arrows of 12.
        m_arrowFont = sized(title, titleSize * 3 / 5);
        const QFontMetrics metrics(m_arrowFont);
        auto arrow = [&](const QString &glyph, int left) {
            const int w = metrics.horizontalAdvance(glyph);
            const int h = metrics.height();
            return QRect(left, (m_rowHeight - h) / 2, w, h);
        };
        m_arrows[PreviousYear] = arrow(QStringLiteral("《"), 5);
        // right() is the last pixel inside the rectangle, so adding 2 leaves a gap of one pixel.
        m_arrows[PreviousMonth] = arrow(QStringLiteral("〈"), m_arrows[PreviousYear].right() + 2);
        // The arrows on the right are placed from the widget's edge inwards, so each width must be
        // known before its left side.
        const int nextYearWidth = metrics.horizontalAdvance(QStringLiteral("》"));
        m_arrows[NextYear] = arrow(QStringLiteral("》"), width() - 5 - nextYearWidth);
        const int nextMonthWidth = metrics.horizontalAdvance(QStringLiteral("〉"));
        m_arrows[NextMonth] = arrow(QStringLiteral("〉"), m_arrows[NextYear].left() - 1 - nextMonthWidth);
    }
    update();
}

void TQormCalendar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

int TQormCalendar::cellIndexAt(const QPoint &point) const
{
    // The size tests come first because the divisions below would otherwise divide by zero.
    if (m_colWidth <= 0 || m_rowHeight <= 0 || !dayGridRect().contains(point))
        return -1;
    const int column = point.x() / m_colWidth;
    // The reverse of cellRect: with cells of 42 by 26, the point (100, 90) gives column 2 and row
    // (90 - 52) / 26 = 1, hence index 9.
    const int row = (point.y() - 2 * m_rowHeight) / m_rowHeight;
    if (column >= Columns || row >= CalendarPage::DayRows)
        return -1;
    return column + Columns * row;
}

// The result is also the index into the hint names and the glyphs, so those tables must follow the
// order of the arrow values.
int TQormCalendar::arrowAt(const QPoint &point) const
{
    if (!m_showArrow)
        return -1;
    for (int arrow = 0; arrow < ArrowCount; ++arrow) {
        if (m_arrows[size_t(arrow)].contains(point))
            return arrow;
    }
    return -1;
}

QString TQormCalendar::cellFestivalText(const QDate &date) const
{
    // Cut to the same length as in paintCell, though before placeTexts has decided what the cell
    // really shows.
    return CalendarPage::truncateFestival(GetFestivalTextEx(m_festivals, date).text, m_maxFtvLen);
}

// Mouse and keyboard

void TQormCalendar::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const int cell = cellIndexAt(point);
    if (cell >= 0) {
        // A day of a neighbouring month can be picked as well; changeDate then turns the page to
        // it.
        changeDate(m_firstDate.addDays(cell));
        return;
    }
    switch (arrowAt(point)) {
    case PreviousYear:
        changeDate(m_date.addYears(-1));
        break;
    case PreviousMonth:
        // Qt shortens the day if the target month lacks it: 31 March becomes the last day of
        // February.
        changeDate(m_date.addMonths(-1));
        break;
    case NextMonth:
        changeDate(m_date.addMonths(1));
        break;
    case NextYear:
        changeDate(m_date.addYears(1));
        break;
    default:
        break;
    }
}

void TQormCalendar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // Dragging with the left button held selects each cell passed over. Moves within one cell cost
    // little, as changeDate returns at once for the same date.
    if (event->buttons() & Qt::LeftButton) {
        const int cell = cellIndexAt(point);
        if (cell >= 0)
            changeDate(m_firstDate.addDays(cell));
    }
    if (m_showHint)
        updateHint(point, event->globalPosition().toPoint());
}

void TQormCalendar::updateHint(const QPoint &point, const QPoint &globalPoint)
{
    const int cell = cellIndexAt(point);
    const int arrow = arrowAt(point);
    // Off the cells and arrows the hint is emptied, and the cell forgotten so that coming back
    // builds its text anew.
    if (cell < 0 && arrow < 0) {
        m_hintCell = -1;
        m_hint->setText({});
        return;
    }
    if (cell >= 0) {
        // The text is built only for a new cell or a hidden hint; moves within the cell just shift
        // the hint's position.
        if (cell != m_hintCell || !m_hint->isVisible())
            m_hint->setText(CalendarPage::hintText(m_festivals, m_firstDate.addDays(cell), m_useIso8601));
        m_hintCell = cell;
    } else {
        static const char16_t *const Names[] = {u"上一年", u"上一月", u"下一月", u"下一年"};
        // Forgetting the cell makes its text replace the arrow's when the pointer goes back to it.
        m_hintCell = -1;
        m_hint->setText(QString::fromUtf16(Names[arrow]));
    }
    // Offset so the hint doesn't lie under the pointer, then held inside the right and bottom
    // edges of the screen. The hint's size is read after its text has been set.
    QPoint at = globalPoint + QPoint(16, 16);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(qMin(at.x(), area.right() - m_hint->width()));
        at.setY(qMin(at.y(), area.bottom() - m_hint->height()));
    }
    m_hint->move(at);
}

void TQormCalendar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click selects as any press does.
    mousePressEvent(event);
    // Sent after the press was handled, so a slot already finds the clicked day selected.
    if (event->button() == Qt::LeftButton)
        emit OnDblClick();
}

void TQormCalendar::leaveEvent(QEvent *event)
{
    m_hintCell = -1;
    m_hint->setText({});
    QWidget::leaveEvent(event);
}

bool TQormCalendar::event(QEvent *event)
{
    // The arrow keys move the selection instead of the focus between controls.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (key->modifiers() == Qt::NoModifier) {
                // Accepting this event makes Qt deliver the key to keyPressEvent here instead of
                // using it as a shortcut.
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void TQormCalendar::keyPressEvent(QKeyEvent *event)
{
    // Keys of the numeric keypad carry this flag, and dropping it lets them work like the plain
    // ones.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageUp:
        changeDate(m_date.addMonths(-1));
        break;
    case Qt::Key_PageDown:
        changeDate(m_date.addMonths(1));
        break;
    case Qt::Key_End:
        // End and Home stay within the month shown, so the page isn't turned.
        changeDate(QDate(m_date.year(), m_date.month(), m_date.daysInMonth()));
        break;
    case Qt::Key_Home:
        changeDate(QDate(m_date.year(), m_date.month(), 1));
        break;
    case Qt::Key_Left:
        changeDate(m_date.addDays(-1));
        break;
    case Qt::Key_Up:
        // Seven days back is the cell above; from the first row this leads to the previous page's
        // dates.
        changeDate(m_date.addDays(-7));
        break;
    case Qt::Key_Right:
        changeDate(m_date.addDays(1));
        break;
    case Qt::Key_Down:
        changeDate(m_date.addDays(7));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In this class OnClick comes from Enter, not from a mouse press, which reports through
        // OnChange.
        emit OnClick();
        break;
    default:
        // Returns before the accept below, so that the base class decides and the parent can still
        // get the key.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Painting

void TQormCalendar::drawText(QPainter &painter, const QRect &rect, int flags, const QString &text,
                             const QColor &color)
{
    // The shadow needs both settings. It's drawn first, one pixel right and down, so that the text
    // lies over it. The font is the one the caller has set on the painter.
    if (m_smoothText && m_shadowFont) {
        painter.setPen(QColor(160, 160, 160, 160));
        painter.drawText(rect.translated(1, 1), flags, text);
    }
    painter.setPen(color);
    painter.drawText(rect, flags, text);
}

void TQormCalendar::paintTitle(QPainter &painter)
{
    const QRect title(0, 0, width(), m_rowHeight);
    painter.fillRect(title, m_colors->color(TQormCalColors::TitleBackColor));
    painter.setFont(m_layoutFonts[TQormCalColors::TitleTextFont]);
    drawText(painter, title, Qt::AlignCenter, CalendarPage::titleText(m_date, m_chineseEar, m_enWeekName),
             m_colors->fontColor(TQormCalColors::TitleTextFont));
    if (!m_showArrow)
        return;
    painter.setFont(m_arrowFont);
    // In the order of the arrow values, like the rectangles in m_arrows and the names in
    // updateHint.
    static const char16_t *const Glyphs[] = {u"《", u"〈", u"〉", u"》"};
    for (int arrow = 0; arrow < ArrowCount; ++arrow)
        drawText(painter, m_arrows[size_t(arrow)], Qt::AlignCenter, QString::fromUtf16(Glyphs[arrow]),
                 m_colors->color(TQormCalColors::ArrowColor));
}

void TQormCalendar::paintWeekRow(QPainter &painter)
{
    const QRect row(0, m_rowHeight, width(), m_rowHeight);
    painter.fillRect(row, m_colors->color(TQormCalColors::WeekBackColor));
    painter.setFont(m_layoutFonts[TQormCalColors::WeekTextFont]);
    const QColor weekColor = m_colors->fontColor(TQormCalColors::WeekTextFont);
    for (int column = 0; column < Columns; ++column) {
        // Weekday 0 is Sunday. With ISO 8601 column 0 becomes 1, Monday, and column 6 becomes 7 %
        // 7 = 0, Sunday, so the weekend colours move with the names.
        const int weekday = (column + (m_useIso8601 ? 1 : 0)) % 7;
        QColor color = weekColor;
        if (weekday == 0)
            color = m_colors->color(TQormCalColors::SundayColor);
        else if (weekday == 6)
            color = m_colors->color(TQormCalColors::SaturdayColor);
        drawText(painter, QRect(column * m_colWidth, m_rowHeight, m_colWidth, m_rowHeight), Qt::AlignCenter,
                 CalendarPage::weekdayName(weekday, m_enWeekName), color);
    }
    if (!m_showGrid) {
        painter.setPen(weekColor);
        // Stands in for the missing grid line. It lies two pixels above the day area, whose
        // background is filled later and would cover it further down.
        const int y = 2 * m_rowHeight - 2;
        painter.drawLine(2, y, width() - 2, y);
    }
}

// Layers are painted from the bottom up: colour, picture, large month number, border, then grid
// lines. The cells are drawn over them afterwards, so a filled cell hides what lies beneath.
void TQormCalendar::paintGridBackground(QPainter &painter)
{
    const QRect grid(0, 2 * m_rowHeight, width(), height() - 2 * m_rowHeight);
    painter.fillRect(grid, m_colors->color(TQormCalColors::DayBackColor));
    if (m_showBackImage && !m_backImage.isNull())
        painter.drawPixmap(grid, m_backImage);
    if (m_showBackMonth) {
        painter.setFont(m_layoutFonts[TQormCalColors::BackMonthTextFont]);
        painter.setPen(m_colors->fontColor(TQormCalColors::BackMonthTextFont));
        painter.drawText(dayGridRect(), Qt::AlignCenter, QString::number(m_date.month()));
    }
    if (m_showBorder) {
        painter.setPen(m_colors->color(TQormCalColors::BorderColor));
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, so both are
        // reduced to keep the border inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (m_showGrid) {
        painter.setPen(m_colors->color(TQormCalColors::GridColor));
        // Starts at 1 because the left edge needs no line, and runs from the weekday row down.
        for (int i = 1; i < Columns; ++i)
            painter.drawLine(i * m_colWidth, m_rowHeight, i * m_colWidth, height());
        for (int i = 0; i < CalendarPage::DayRows; ++i) {
            const int y = 2 * m_rowHeight + i * m_rowHeight;
            painter.drawLine(0, y, width(), y);
        }
    }
}

void TQormCalendar::drawAreaText(QPainter &painter, const QRect &area, bool rightStrip, const QString &text,
                                 const QColor &color, const QFont &font)
{
    if (text.isEmpty())
        return;
    painter.setFont(font);
    if (rightStrip && m_showVertical) {
        const int lineHeight = QFontMetrics(font).height();
        // The first character's line ends a third of the way down: with a height of 30 and lines
        // of 8 it starts 2 pixels below the area's top.
        int top = area.top() + area.height() / 3 - lineHeight;
        // Characters after the third are dropped, matching the three that updateLayout fits.
        for (qsizetype i = 0; i < qMin<qsizetype>(3, text.size()); ++i) {
            drawText(painter, QRect(area.left() + 2, top, area.width() - 2, lineHeight), Qt::AlignLeft | Qt::AlignTop,
                     text.mid(i, 1), color);
            top += lineHeight;
        }
        return;
    }
    const int flags = rightStrip ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignHCenter | Qt::AlignVCenter);
    drawText(painter, area, flags, text, color);
}

// Paints one day over the finished background. The order decides what wins: the festival mark is
// filled first, the selection covers it, today's frame goes over both, and the texts come last.
void TQormCalendar::paintCell(QPainter &painter, int index)
{
    const QDate date = m_firstDate.addDays(index);
    const QRect cell = cellRect(index);
    // The year is compared too, so that only days of the very month shown count as belonging to
    // it.
    const bool shownMonth = date.month() == m_date.month() && date.year() == m_date.year();
    const int weekday = weekdayIndex(date);
    const QColor trailing = m_colors->color(TQormCalColors::TrailingTextColor);

    QColor dayColor = m_colors->fontColor(TQormCalColors::DayTextFont);
    // Belonging to another month outranks the weekend, so Sundays outside the month are grey like
    // their neighbours.
    if (!shownMonth)
        dayColor = trailing;
    else if (weekday == 0)
        dayColor = m_colors->color(TQormCalColors::SundayColor);
    else if (weekday == 6)
        dayColor = m_colors->color(TQormCalColors::SaturdayColor);

    const int mark = GetFestivalMark(m_festivals, date);
    if (mark != NoColour)
        painter.fillRect(cell, fromColourValue(mark));
    const bool selected = date == m_date;
    if (selected) {
        painter.fillRect(cell, m_colors->color(TQormCalColors::HightlightBackColor));
        dayColor = m_colors->color(TQormCalColors::HightlightTextColor);
        painter.setPen(QPen(dayColor, 1, Qt::DotLine));
        // Inset by two pixels on each side, which keeps it clear of today's frame when both fall
        // on the same day.
        painter.drawRect(cell.adjusted(2, 2, -3, -3));
    }
    if (date == Clock::today()) {
        painter.setPen(Qt::red);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }

    painter.setFont(m_layoutFonts[TQormCalColors::DayTextFont]);
    // The areas are relative to a cell's corner and shared by all cells, hence the shift to this
    // one.
    drawText(painter, m_areas.day.translated(cell.topLeft()), Qt::AlignCenter, QString::number(date.day()), dayColor);

    const CalendarPage::LunarCellText lunar = CalendarPage::lunarCellText(date, m_chineseEar);
    QColor lunarColor = lunar.isTerm ? m_colors->color(TQormCalColors::LunarTermColor)
                                     : m_colors->fontColor(TQormCalColors::LunarTextFont);
    const FestivalMatch festival = GetFestivalTextEx(m_festivals, date);
    QColor festivalColor = festival.colour != NoColour ? fromColourValue(festival.colour)
                                                       : m_colors->fontColor(TQormCalColors::FtvTextFont);
    // Later assignments win: the text's own colour gives way to the neighbouring month's, and that
    // to the selection's, which keeps the text readable on the highlight.
    if (!shownMonth) {
        lunarColor = trailing;
        festivalColor = trailing;
    }
    if (selected) {
        lunarColor = dayColor;
        festivalColor = dayColor;
    }
    const QString festivalText = CalendarPage::truncateFestival(festival.text, m_maxFtvLen);
    const QFont lunarFont = m_layoutFonts[TQormCalColors::LunarTextFont];
    const QFont festivalFont = m_layoutFonts[TQormCalColors::FtvTextFont];

    // Decides which text goes into which area, so what is drawn below can differ from the lunar
    // and festival texts passed in.
    const CalendarPage::PlacedTexts placed = CalendarPage::placeTexts(m_areas, lunar.text, festivalText);
    if (!placed.lunar.isEmpty())
        drawAreaText(painter, m_areas.lunar.translated(cell.topLeft()), m_lunarStyle == csRight, placed.lunar,
                     lunarColor, lunarFont);
    if (!placed.festival.isEmpty())
        drawAreaText(painter, m_areas.festival.translated(cell.topLeft()), m_festivalStyle == csRight,
                     placed.festival, festivalColor, festivalFont);
}

void TQormCalendar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, m_smoothText);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A widget narrower than 7 or lower than 8 pixels has cells of size zero after the division;
    // it's just filled, as the opaque attribute requires.
    if (m_rowHeight <= 0 || m_colWidth <= 0) {
        painter.fillRect(rect(), m_colors->color(TQormCalColors::DayBackColor));
        return;
    }
    // The title and weekday rows come before the grid background because that step also draws the
    // border round the whole widget, which their fills would otherwise cover.
    paintTitle(painter);
    paintWeekRow(painter);
    paintGridBackground(painter);
    for (int index = 0; index < Cells; ++index)
        paintCell(painter, index);
}
