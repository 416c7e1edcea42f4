/*
 * Stores "empty" as the box's minimum date, which the special value text draws as a blank. Setters
 * turn missing or too early dates into that mark, and value() and dayText() turn it back into an
 * invalid date or empty text, so callers need not know the mark.
 */
#include "OptionalDateEdit.h"

#include "common/Clock.h"
#include "common/DateRanges.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// Below any date a user means; shown as the blank special value.
const QDate emptyDate(1900, 1, 1);
}

OptionalDateEdit::OptionalDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDate(emptyDate);
    // A space, because Qt takes an empty string as no special text and would show the minimum
    // date.
    setSpecialValueText(QStringLiteral(" "));
    // Must follow setMinimumDate, since the mark is read from the minimum.
    clear();
}

OptionalDateEdit *OptionalDateEdit::empty(QWidget *parent, const char *objectName)
{
    auto *edit = new OptionalDateEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->clear();
    return edit;
}

bool OptionalDateEdit::isEmpty() const
{
    // The mark follows the minimum: if a caller raises it, dates up to the new minimum count as
    // empty.
    return date() == emptyMark();
}

QDate OptionalDateEdit::value() const
{
    return isEmpty() ? QDate() : date();
}

QString OptionalDateEdit::dayText() const
{
    return isEmpty() ? QString() : date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString OptionalDateEdit::periodTitle(const OptionalDateEdit *begin, const OptionalDateEdit *end, const QString &what)
{
    return DateRanges::periodText(begin->dayText(), end->dayText()) + what;
}

void OptionalDateEdit::setValue(const QDate &date)
{
    // The minimum itself cannot be a value: with the default mark, 1900-01-02 is the earliest day
    // kept.
    setDate(date.isValid() && date > emptyMark() ? date : emptyMark());
}

void OptionalDateEdit::setText(const QString &text)
{
    const QString trimmed = text.trimmed();
    QDate day = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    // Takes single digits, such as "2024-3-5", which the first format refuses.
    if (!day.isValid())
        day = QDate::fromString(trimmed, QStringLiteral("yyyy-M-d"));
    setValue(day);
}

void OptionalDateEdit::clear()
{
    setDate(emptyMark());
}

void OptionalDateEdit::stepBy(int steps)
{
    // The first step only brings up today, whatever its size or direction.
    if (isEmpty()) {
        setDate(Clock::today());
        return;
    }
    QDateEdit::stepBy(steps);
}

void OptionalDateEdit::keyPressEvent(QKeyEvent *event)
{
    const bool erase = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (erase && (isEmpty() || lineEdit()->selectedText() == lineEdit()->text())) {
        clear();
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (isEmpty() && !typed.isEmpty() && typed.at(0).isDigit()) {
        // Typing into an empty box edits today's date from its year.
        setDate(Clock::today());
        // The base class then handles the digit in the year section, so the typed year replaces
        // today's.
        setSelectedSection(QDateTimeEdit::YearSection);
    }
    QDateEdit::keyPressEvent(event);
}

void OptionalDateEdit::mousePressEvent(QMouseEvent *event)
{
    // Read before the base class handles the press, which may open the calendar. Only the page is
    // turned, away from the mark's month; the box stays empty until a day is picked.
    const bool wasEmpty = isEmpty();
    QDateEdit::mousePressEvent(event);
    if (wasEmpty && calendarWidget() && calendarWidget()->isVisible()) {
        const QDate today = Clock::today();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
}
