/*
 * Filters the application's key presses for one window and feeds their characters to a burst
 * detector, whose answer decides whether the focused control sees the key. A finished number
 * leaves through the event queue, not from inside the filter.
 */
#include "MainWindowSwipe.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

MainWindowSwipe::MainWindowSwipe(QWidget *window, Handler handler, KeyBurstDetector::TickSource ticks)
    : QObject(window)
    , m_window(window)
    , m_handler(std::move(handler))
    , m_detector(KeyBurstDetector::Variant::mainWindow(), std::move(ticks))
{
    qApp->installEventFilter(this);
}

MainWindowSwipe::~MainWindowSwipe()
{
    qApp->removeEventFilter(this);
}

bool MainWindowSwipe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // A key propagates to the parents of the focused control: take it once, where it starts.
    QWidget *focus = QApplication::focusWidget();
    // Without a focused control the key starts at the window itself. Feeding the copies sent on to
    // parents would count one key several times.
    if (!widget || widget->window() != m_window || (focus ? widget != focus : widget != m_window.data()))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const QChar typed = KeyBurstDetector::characterOf(key->key(), key->text());
    if (typed.isNull())
        return false;
    switch (m_detector.feed(typed)) {
    case KeyBurstDetector::Action::CodeComplete: {
        const QString number = m_detector.takeCode();
        // The number is captured by value and this is the call's context, so the call is dropped
        // if the filter is destroyed first. Numbers of fewer than two characters are ignored.
        QMetaObject::invokeMethod(
            this,
            [this, number] {
                if (number.size() > 1 && m_handler)
                    m_handler(number);
            },
            Qt::QueuedConnection);
        return true;
    }
    case KeyBurstDetector::Action::Swallow:
    // Both actions just drop the key; no backspace is sent from here.
    case KeyBurstDetector::Action::ReplaceByBackspace:
        return true;
    case KeyBurstDetector::Action::Pass:
        return false;
    }
    return false;
}
