#pragma once

#include "core/ui/GridView.h"

// The program's grid that takes the keyboard focus on a left or right press before it handles
// the press, so a context menu opened on an unfocused grid acts on this grid.
class TMyDBGridEh : public GridView
{
    Q_OBJECT
public:
    explicit TMyDBGridEh(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
