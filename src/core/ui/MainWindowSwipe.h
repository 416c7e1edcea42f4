#pragma once

#include "common/KeyBurstDetector.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// A keyboard-emulating card reader swiped while a window has the focus: every key typed into
// that window is watched, a burst ended by Enter is swallowed and its number handed on once
// the key handler has returned. Installed on the application; keys of other windows pass.
class MainWindowSwipe : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QString &number)>;

    MainWindowSwipe(QWidget *window, Handler handler, KeyBurstDetector::TickSource ticks = {});
    ~MainWindowSwipe() override;

    KeyBurstDetector &detector() { return m_detector; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    Handler m_handler;
    KeyBurstDetector m_detector;
};
