/*
 * Builds a row of buttons that each set two date boxes to a period. add ties a button to its
 * period, and apply does the work for clicks and direct calls alike.
 */
#include "DateRangeButtons.h"

#include "OptionalDateEdit.h"

#include <QHBoxLayout>
#include <QToolButton>

DateRangeButtons::DateRangeButtons(OptionalDateEdit *begin, OptionalDateEdit *end, QWidget *parent)
    : QWidget(parent), m_begin(begin), m_end(end)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(2);
}

QToolButton *DateRangeButtons::add(DateRanges::Period period, QAnyStringView objectName, const QString &caption)
{
    auto *button = new QToolButton(this);
    button->setObjectName(objectName.toString());
    button->setText(caption.isEmpty() ? DateRanges::caption(period) : caption);
    button->setAutoRaise(true);
    m_row->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, period] { apply(period); });
    return button;
}

void DateRangeButtons::apply(DateRanges::Period period)
{
    // Worked out at each call, so a window left open past midnight gets the new day's range.
    const DateRanges::Range range = DateRanges::range(period);
    m_begin->setValue(range.first);
    m_end->setValue(range.last);
    // Comes last, so a query started by a listener finds both new dates.
    emit applied(period);
}
