/*
 * Computes window rectangles for docking at a screen edge, without touching a window itself. moved
 * decides the snapped place and the edge; the caller keeps that edge and hands it to hidden and
 * shown, which move the window across the edge and back.
 */
#include "messaging/DockLogic.h"

namespace DockLogic {

namespace {

// One past the last column, as a window's right side sits against the screen's.
int rightOf(const QRect &rect)
{
    // QRect::right() would be one less: x 0 and width 1920 give 1920 here but 1919 there.
    return rect.x() + rect.width();
}

} // namespace

Snapped moved(const QRect &proposed, const QRect &last, const QRect &screen, int validSpace)
{
    QRect rect = proposed;
    // At most one edge snaps per move, the top first. With validSpace 20 and the screen's top at
    // 0, a move from top 30 to 15 lands on 0, while one from 5 to 15 stays at 15.
    if (rect.top() - screen.top() < validSpace && rect.top() <= last.top())
        rect.moveTop(screen.top());
    else if (rect.left() - screen.left() < validSpace && rect.left() <= last.left())
        rect.moveLeft(screen.left());
    else if (rightOf(screen) - rightOf(rect) < validSpace && rect.left() >= last.left())
        rect.moveLeft(rightOf(screen) - rect.width());
    int dockPos = NotDocked;
    // Tested on the final rectangle, so a window that lies exactly on an edge counts as docked
    // even if nothing snapped.
    if (rect.top() == screen.top())
        dockPos = Top;
    else if (rect.left() == screen.left())
        dockPos = Left;
    else if (rightOf(rect) == rightOf(screen))
        dockPos = Right;
    return {rect, dockPos};
}

QRect hidden(const QRect &rect, int dockPos, const QRect &screen, int edgeSpace)
{
    QRect out = rect;
    switch (dockPos) {
    // A height of 300 with edgeSpace 2 on a screen starting at 0 gives top -298, leaving rows 0
    // and 1 visible.
    case Top: out.moveTop(screen.top() + edgeSpace - rect.height()); break;
    case Left: out.moveLeft(screen.left() + edgeSpace - rect.width()); break;
    case Right: out.moveLeft(rightOf(screen) - edgeSpace); break;
    default: break;
    }
    return out;
}

QRect shown(const QRect &rect, int dockPos, const QRect &screen)
{
    QRect out = rect;
    switch (dockPos) {
    case Top: out.moveTop(screen.top()); break;
    case Left: out.moveLeft(screen.left()); break;
    case Right: out.moveLeft(rightOf(screen) - rect.width()); break;
    default: break;
    }
    return out;
}

QString edgeSpaceProblem(int pixels)
{
    return pixels >= 1 && pixels <= 50 ? QString() : QStringLiteral("请填写1-50以内的数字");
}

QString validSpaceProblem(int pixels)
{
    return pixels >= 5 && pixels <= 50 ? QString() : QStringLiteral("请填写5-50以内的数字");
}

} // namespace DockLogic
