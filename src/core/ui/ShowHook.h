#pragma once

#include <QObject>

// Runs refreshNoticeWin whenever a top-level window of the program is shown, and fits each
// window to its screen the first time, so no window has to remember either.
class ShowHook : public QObject
{
    Q_OBJECT
public:
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
