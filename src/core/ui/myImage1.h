#pragma once

#include <QLabel>

// A picture that reports the mouse entering and leaving it, and clicks.
class myImage1 : public QLabel
{
    Q_OBJECT
public:
    explicit myImage1(QWidget *parent = nullptr);

    int Tag = 0;

signals:
    void OnMouseEnter();
    void OnMouseLeave();
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
