/*
 * Takes mouse focus on a left or right press, then leaves each press to GridView.
 */
#include "TMyDBGridEh.h"

#include <QMouseEvent>

TMyDBGridEh::TMyDBGridEh(QWidget *parent)
    : GridView(parent)
{
}

void TMyDBGridEh::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        setFocus(Qt::MouseFocusReason);
    GridView::mousePressEvent(event);
}
