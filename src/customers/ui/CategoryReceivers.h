#pragma once

#include <QString>

// A window whose selected customers the move dialog moves: it receives the chosen category
// before the dialog closes with OK, then moves the customers itself.
class MoveTargetOwner
{
public:
    virtual ~MoveTargetOwner() = default;
    virtual void setMoveClassId(int classId) = 0;
};

// A window that saves records into the category chosen in the save-target dialog.
class NodeIdReceiver
{
public:
    virtual ~NodeIdReceiver() = default;
    virtual void setNodeId(const QString &classId) = 0;
};
