/*
 * Turns a label's mouse events into signals, each sent after QLabel has handled the event.
 */
#include "myImage1.h"

#include <QMouseEvent>

myImage1::myImage1(QWidget *parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void myImage1::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit OnMouseEnter();
}

void myImage1::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit OnMouseLeave();
}

void myImage1::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed, so letting go outside the picture gives
    // no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
