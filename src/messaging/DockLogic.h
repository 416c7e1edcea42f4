#pragma once

#include <QRect>
#include <QString>

// Where a window docks at a screen edge and where it goes when it hides there.
namespace DockLogic {

enum Edge { NotDocked = 0, Top = 1, Left = 2, Right = 3 };

struct Snapped {
    QRect rect;
    int dockPos = NotDocked;
};

// A window moved from last to proposed: it snaps to the top, else the left, else the right
// edge of the screen when it comes within validSpace of it and is not moving away from it.
Snapped moved(const QRect &proposed, const QRect &last, const QRect &screen, int validSpace);

// The docked window pushed over its edge so that edgeSpace pixels stay on the screen.
QRect hidden(const QRect &rect, int dockPos, const QRect &screen, int edgeSpace);
// The hidden window back against its edge.
QRect shown(const QRect &rect, int dockPos, const QRect &screen);

// Why a value cannot be taken, empty when it can.
QString edgeSpaceProblem(int pixels);  // 1 to 50
QString validSpaceProblem(int pixels); // 5 to 50

} // namespace DockLogic
