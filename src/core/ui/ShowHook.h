#pragma once

#include <QObject>

// Runs refreshNoticeWin whenever a top-level window of the program is shown, so no window
// has to remember to call it.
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
