#pragma once

#include "customers/ui/CategoryPickDialog.h"

class MoveTargetOwner;
class QPushButton;

// Asks for the category the owner's selected customers move into. On OK the owner (a
// MoveTargetOwner) has already received it.
class TFSaveAsNode : public CategoryPickDialog
{
    Q_OBJECT
public:
    explicit TFSaveAsNode(QWidget *owner);

private:
    void BB_moveClick();

    MoveTargetOwner *m_owner;
    QPushButton *BB_move;
    QPushButton *BB_exit;
};
