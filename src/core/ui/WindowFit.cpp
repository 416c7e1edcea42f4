#include "WindowFit.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QApplication>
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

namespace {

QMargins frameOf(const QWidget *window)
{
    return QMargins(window->geometry().left() - window->frameGeometry().left(),
                    window->geometry().top() - window->frameGeometry().top(),
                    window->frameGeometry().right() - window->geometry().right(),
                    window->frameGeometry().bottom() - window->geometry().bottom());
}

// Before the window manager has framed a window its frame is not known: its owner's, or another
// shown window's, is the best guess, else a common one.
QMargins expectedFrame(const QWidget *window, const QWidget *owner)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    const QMargins own = frameOf(window);
    if (!own.isNull())
        return own;
    if (owner && owner->isVisible() && !frameOf(owner).isNull())
        return frameOf(owner);
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && other->windowType() != Qt::Popup && other->windowType() != Qt::ToolTip
            && !frameOf(other).isNull())
            return frameOf(other);
    }
    return QMargins(4, 30, 4, 4);
}

} // namespace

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
    const QMargins frame = expectedFrame(window, owner);
    const QRect outer = window->geometry().marginsAdded(frame);
    // A window its code placed stays there; every other one, dialogs too, is centred on its
    // owner or the screen. Qt's own centring of dialogs cannot be left to: it does not know the
    // frame yet either, and puts a title bar above the screen's top.
    const bool placed = window->testAttribute(Qt::WA_Moved);
    const QRect centreOn = owner && owner->isVisible() ? owner->frameGeometry() : screen->availableGeometry();
    const QRect target = place(outer, window->minimumSizeHint().expandedTo(window->minimumSize()).grownBy(frame),
                               screen->availableGeometry(), centreOn, placed);
    // The client area is placed: where a frame position lands before the frame exists is up to
    // the window manager.
    // Always set, so that QDialog does not centre the window again by its own guess.
    window->setGeometry(target.marginsRemoved(frame));
}

} // namespace WindowFit
