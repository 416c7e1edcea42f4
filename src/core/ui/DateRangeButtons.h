#pragma once

#include "common/DateRanges.h"

#include <QAnyStringView>
#include <QWidget>

class OptionalDateEdit;
class QHBoxLayout;
class QToolButton;

// A row of period buttons (今天, 本周, 上月 …) over a pair of date boxes: a click fills both
// boxes from Clock's today and reports the period, for the window to run its query.
class DateRangeButtons : public QWidget
{
    Q_OBJECT
public:
    DateRangeButtons(OptionalDateEdit *begin, OptionalDateEdit *end, QWidget *parent);

    // A button named objectName; an empty caption takes the period's usual one.
    QToolButton *add(DateRanges::Period period, QAnyStringView objectName, const QString &caption = {});
    // Fills both boxes, then emits applied, as a click does.
    void apply(DateRanges::Period period);

signals:
    void applied(DateRanges::Period period);

private:
    OptionalDateEdit *m_begin;
    OptionalDateEdit *m_end;
    QHBoxLayout *m_row;
};
