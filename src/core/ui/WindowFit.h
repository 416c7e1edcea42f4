#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace WindowFit {

// Where a window of this outer frame goes on a screen area: no larger than the area (as far
// as its minimum allows), centred on centreOn when it has one and was not placed by its owner,
// and moved inside the area.
QRect place(const QRect &frame, const QSize &minimum, const QRect &area, const QRect &centreOn, bool placed);

// Applies place() to a window about to be shown for the first time.
void fit(QWidget *window);

} // namespace WindowFit
