/*
 * Lays out and paints a schedule as days, a week or a month, and maps double-clicks back to events
 * or places. days() picks the dates, cells() gives each date a rectangle, and items() places the
 * events in those rectangles. Nothing of this is cached: painting and hit testing both recompute
 * it from the widget's present size, so they agree after a resize. The setters only store a value
 * and request a repaint.
 */
#include "ScheduleView.h"

#include "common/Clock.h"
#include "customers/ScheduleDates.h"

#include <QLocale>
#include <algorithm>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int firstHour = 7;
// Two half-hour slots for each hour from 7 to 24: (24 - 7) * 2 = 34.
constexpr int slotCount = (24 - firstHour) * 2;
constexpr int titleHeight = 22;
constexpr int allDayHeight = 20;
constexpr int timeColumn = 48;
constexpr int lineHeight = 16;

// Qt numbers days from Monday = 1 to Sunday = 7, so 6 and 7 are the weekend.
bool isWeekend(const QDate &day)
{
    return day.dayOfWeek() >= 6;
}

// Wednesday is 3, so it moves by 1 - 3 = -2 days; Sunday moves back 6, to the Monday before it.
QDate mondayOf(const QDate &day)
{
    return day.addDays(1 - day.dayOfWeek());
}

} // namespace

ScheduleView::ScheduleView(Mode mode, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_date(Clock::today())
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setMinimumSize(300, 240);
}

void ScheduleView::setDate(const QDate &date)
{
    m_date = date;
    update();
}

void ScheduleView::setNumDays(int days)
{
    // The lower bound also protects cells(), which divides the width by the number of days shown.
    m_numDays = qBound(1, days, 7);
    update();
}

void ScheduleView::setIncludeWeekends(bool include)
{
    m_includeWeekends = include;
    update();
}

void ScheduleView::setDateLabelFormat(const QString &format)
{
    m_dateLabelFormat = format;
    update();
}

QList<QDate> ScheduleView::days() const
{
    QList<QDate> out;
    switch (m_mode) {
    case Day:
        // Skipped weekend days do not count towards the total: three days from a Friday without
        // weekends give Friday, Monday and Tuesday.
        for (QDate day = m_date; out.size() < m_numDays; day = day.addDays(1)) {
            if (m_includeWeekends || !isWeekend(day))
                out << day;
        }
        break;
    case Week:
        for (int i = 0; i < 7; ++i)
            out << mondayOf(m_date).addDays(i);
        break;
    case Month: {
        // Six weeks always hold the month: at most 6 days precede the 1st, and 6 + 31 = 37 fits in
        // 42.
        const QDate first = mondayOf(QDate(m_date.year(), m_date.month(), 1));
        for (int i = 0; i < 42; ++i)
            out << first.addDays(i);
        break;
    }
    }
    return out;
}

void ScheduleView::setEvents(const QList<ScheduleEvent> &events)
{
    m_events = events;
    update();
}

// The space below the title and the all-day band, shared by the slots but at least 14 pixels each.
// A height of 600 gives (600 - 42) / 34 = 16.
int ScheduleView::slotHeight() const
{
    return std::max(14, (height() - titleHeight - allDayHeight) / slotCount);
}

QString ScheduleView::dayTitle(const QDate &day) const
{
    const QLocale locale;
    if (m_mode == Month)
        return QString::number(day.day());
    if (m_mode == Week)
        return locale.toString(day, QStringLiteral("M月d日 dddd"));
    return locale.toString(day, m_dateLabelFormat.isEmpty() ? QStringLiteral("d日(dddd)") : m_dateLabelFormat);
}

QList<ScheduleView::Cell> ScheduleView::cells() const
{
    QList<Cell> out;
    const QList<QDate> shown = days();
    switch (m_mode) {
    case Day: {
        const int width = (this->width() - timeColumn) / int(shown.size());
        for (int i = 0; i < shown.size(); ++i)
            out << Cell{shown[i], QRect(timeColumn + i * width, 0, width, height())};
        break;
    }
    case Week: {
        // Monday to Wednesday on the left, Thursday to Sunday on the right.
        const int halfWidth = width() / 2;
        // Saturday, i = 5, lands in the right column at row 5 - 3 = 2, a quarter of the height
        // each.
        for (int i = 0; i < 7; ++i) {
            const int column = i < 3 ? 0 : 1;
            const int rows = column == 0 ? 3 : 4;
            const int row = column == 0 ? i : i - 3;
            const int h = height() / rows;
            out << Cell{shown[i], QRect(column * halfWidth, row * h, halfWidth, h)};
        }
        break;
    }
    case Month: {
        const int w = width() / 7;
        const int h = (height() - titleHeight) / 6;
        // Index 9 is column 9 % 7 = 2 and row 9 / 7 = 1, the Wednesday of the second week.
        for (int i = 0; i < 42; ++i)
            out << Cell{shown[i], QRect((i % 7) * w, titleHeight + (i / 7) * h, w, h)};
        break;
    }
    }
    return out;
}

QList<ScheduleView::Item> ScheduleView::items() const
{
    QList<Item> out;
    const int slot = slotHeight();
    for (const Cell &cell : cells()) {
        // Both counters restart for each day, so an event takes up a line only in the cells of
        // days it occurs on.
        int line = 0;
        int allDayLine = 0;
        for (const ScheduleEvent &e : m_events) {
            if (!occursOn(e, cell.day))
                continue;
            const QString time = e.allDay ? QString() : e.start.toString(QStringLiteral("HH:mm "));
            if (m_mode == Day) {
                // Slot positions are worked out within a single day, so an event that crosses
                // midnight goes to the band under the title, like an all-day one.
                if (e.allDay || e.start.date() != e.end.date()) {
                    out << Item{cell.day, e.recordId, e.description,
                                QRect(cell.rect.x() + 2, titleHeight + allDayLine++ * 2, cell.rect.width() - 4, allDayHeight - 2)};
                    continue;
                }
                // A start at 09:45 gives (9 - 7) * 2 + 45 / 30 = 5, the slot from 09:30. One
                // before 07:00 comes out negative and is held at the first slot.
                const int from = std::max(0, (e.start.time().hour() - firstHour) * 2 + e.start.time().minute() / 30);
                const int minutes = int(e.start.secsTo(e.end) / 60);
                // Rounds up to whole slots: 35 minutes give (35 + 29) / 30 = 2. An event of no
                // length still gets one slot, so it can be seen and clicked.
                const int length = std::max(1, (minutes + 29) / 30);
                out << Item{cell.day, e.recordId, time + e.description,
                            QRect(cell.rect.x() + 2, titleHeight + allDayHeight + from * slot, cell.rect.width() - 4,
                                  length * slot - 1)};
            } else {
                // Month cells have a shorter title line, 16 pixels instead of 22, so their events
                // start 4 pixels higher.
                const int top = cell.rect.y() + titleHeight - (m_mode == Month ? 4 : 0);
                out << Item{cell.day, e.recordId, time + e.description,
                            QRect(cell.rect.x() + 3, top + line++ * lineHeight, cell.rect.width() - 6, lineHeight)};
            }
        }
    }
    return out;
}

void ScheduleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    const QColor gridColour = pal.color(QPalette::Mid);
    const QDate today = Clock::today();
    painter.setPen(gridColour);

    if (m_mode == Day) {
        const int slot = slotHeight();
        for (int i = 0; i <= slotCount; ++i) {
            const int y = titleHeight + allDayHeight + i * slot;
            // Even lines are full hours and odd ones half hours, drawn lighter. The last line
            // closes the grid at 24:00 and gets no label.
            painter.setPen(i % 2 ? gridColour.lighter(130) : gridColour);
            painter.drawLine(0, y, width(), y);
            if (i % 2 == 0 && i < slotCount) {
                painter.setPen(pal.color(QPalette::Text));
                painter.drawText(QRect(0, y, timeColumn - 4, slot), Qt::AlignRight | Qt::AlignTop,
                                 QStringLiteral("%1:00").arg(firstHour + i / 2, 2, 10, QLatin1Char('0')));
            }
        }
    } else if (m_mode == Month) {
        const QLocale locale;
        const int w = width() / 7;
        // dayName also counts from Monday = 1, which matches the columns that days() starts on a
        // Monday.
        for (int i = 0; i < 7; ++i)
            painter.drawText(QRect(i * w, 0, w, titleHeight), Qt::AlignCenter, locale.dayName(i + 1, QLocale::ShortFormat));
    }

    for (const Cell &cell : cells()) {
        // Only the month view shows days beyond the chosen month; their numbers are greyed.
        const bool otherMonth = m_mode == Month && cell.day.month() != m_date.month();
        if (cell.day == m_date)
            painter.fillRect(cell.rect.adjusted(1, 1, 0, 0), pal.color(QPalette::AlternateBase));
        painter.setPen(gridColour);
        painter.drawRect(cell.rect.adjusted(0, 0, -1, -1));
        painter.setPen(otherMonth ? pal.color(QPalette::PlaceholderText) : pal.color(QPalette::Text));
        QFont font = painter.font();
        font.setBold(cell.day == today);
        painter.setFont(font);
        const QRect title = m_mode == Month ? QRect(cell.rect.x() + 3, cell.rect.y(), cell.rect.width() - 6, lineHeight)
                                            : QRect(cell.rect.x(), cell.rect.y(), cell.rect.width(), titleHeight);
        painter.drawText(title, (m_mode == Month ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter, dayTitle(cell.day));
        // The painter keeps its font between calls, so bold is cleared here or it would carry over
        // to the event texts below.
        font.setBold(false);
        painter.setFont(font);
    }

    // Events come last so that the cell backgrounds and borders do not cover them.
    for (const Item &item : items()) {
        painter.fillRect(item.rect, QColor(0xff, 0xf4, 0xc0));
        painter.setPen(QColor(0x80, 0x80, 0x40));
        painter.drawRect(item.rect.adjusted(0, 0, -1, -1));
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(item.rect.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(item.text, Qt::ElideRight, item.rect.width() - 5));
    }
}

void ScheduleView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Events are tried before cells because they lie on top of them; the other way round, the cell
    // would take the click.
    for (const Item &item : items()) {
        if (item.rect.contains(at)) {
            emit eventDoubleClicked(item.recordId);
            return;
        }
    }
    // A click outside every cell, such as on the hour column or the month's weekday names, emits
    // nothing.
    for (const Cell &cell : cells()) {
        if (!cell.rect.contains(at))
            continue;
        QDateTime when(cell.day, QTime());
        if (m_mode == Day && at.y() >= titleHeight + allDayHeight) {
            const int slot = (at.y() - titleHeight - allDayHeight) / slotHeight();
            // With 16-pixel slots, a click at y = 142 is slot (142 - 42) / 16 = 6, so 07:00 plus 6
            // * 1800 seconds is 10:00. The cap at slot 33 makes 23:30 the latest time; beyond it
            // addSecs would wrap past midnight.
            when.setTime(QTime(firstHour, 0).addSecs(qint64(std::min(slot, slotCount - 1)) * 1800));
        }
        emit slotDoubleClicked(when);
        return;
    }
}
