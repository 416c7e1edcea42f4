#include "WindowFit.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowFit {

QRect place(const QRect &frame, const QSize &minimum, const QRect &area, const QRect &centreOn, bool placed)
{
    QRect out(frame.topLeft(), frame.size().boundedTo(area.size()).expandedTo(minimum));
    if (!placed && centreOn.isValid())
        out.moveCenter(centreOn.center());
    // Inside the area, the top-left corner first when the window is larger than it.
    out.moveLeft(qMax(area.left(), qMin(out.left(), area.right() - out.width() + 1)));
    out.moveTop(qMax(area.top(), qMin(out.top(), area.bottom() - out.height() + 1)));
    return out;
}

void fit(QWidget *window)
{
    // A date squeezed by its row loses its first or last digits: dates keep their full width,
    // and the few pixels Qt's own size leaves out for the text's margins.
    for (QAbstractSpinBox *box : window->findChildren<QAbstractSpinBox *>())
        box->setMinimumWidth(qMax(box->minimumWidth(), box->sizeHint().width() + 4));
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen *screen = owner && owner->isVisible() ? owner->screen() : window->screen();
    if (!screen)
        return;
    // Before the window manager has framed the window its frame is not known: allow for one.
    QMargins frame(window->geometry().left() - window->frameGeometry().left(),
                   window->geometry().top() - window->frameGeometry().top(),
                   window->frameGeometry().right() - window->geometry().right(),
                   window->frameGeometry().bottom() - window->geometry().bottom());
    if (frame.isNull() && !(window->windowFlags() & Qt::FramelessWindowHint)
        && QGuiApplication::platformName() != QLatin1String("offscreen"))
        frame = QMargins(4, 30, 4, 4);
    const QRect outer = window->geometry().marginsAdded(frame);
    // Dialogs are centred by Qt already; other windows on their owner, or the screen.
    const bool placed = window->testAttribute(Qt::WA_Moved) || qobject_cast<QDialog *>(window);
    const QRect centreOn = owner && owner->isVisible() ? owner->frameGeometry() : screen->availableGeometry();
    const QRect target = place(outer, window->minimumSizeHint().expandedTo(window->minimumSize()).grownBy(frame),
                               screen->availableGeometry(), centreOn, placed);
    const QSize inner = target.marginsRemoved(frame).size();
    if (inner != window->size())
        window->resize(inner);
    if (target.topLeft() != outer.topLeft())
        window->move(target.topLeft());
}

} // namespace WindowFit
