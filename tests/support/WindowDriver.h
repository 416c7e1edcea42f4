#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QStringList>
#include <QtTest>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Clicks the button of that object name, which must exist and be enabled.
inline void clickButton(QWidget *window, const char *name)
{
    auto *button = window->findChild<QAbstractButton *>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// An answer for a WindowDriver: click that button of the window.
inline std::function<void(QWidget *)> pressing(const char *button)
{
    return [button](QWidget *window) { clickButton(window, button); };
}

// The control of that object name in the window; a test that names a missing one stops here.
template<typename T>
T *child(QWidget *window, const char *name)
{
    auto *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// The texts of a list's items, in order.
inline QStringList itemTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Deletes every window a test left open; a window owned by another goes with its owner.
inline void deleteTopLevelWindows()
{
    QList<QPointer<QWidget>> tops;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->parentWidget())
            tops << w;
    }
    for (const QPointer<QWidget> &w : tops)
        delete w.data();
}

// Answers the windows the code under test opens, modal ones included: while the driver lives,
// every new visible top-level window of class T is handed once to the action, in the order
// they appear. A modal window runs its own event loop, so the driver polls from a timer.
//
//     WindowDriver<TFLogin> login(pressing("BB_OK"));
//     QVERIFY(block.start());
//     QCOMPARE(login.seen(), 1);
template<typename T>
class WindowDriver
{
public:
    explicit WindowDriver(std::function<void(T *window, int index)> action)
        : m_action(std::move(action))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        m_timer.start(10);
    }
    explicit WindowDriver(std::function<void(T *window)> action)
        : WindowDriver([action](T *window, int) { action(window); })
    {
    }
    // How many windows were handed to the action.
    int seen() const { return m_seen; }

private:
    void poll()
    {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            auto *window = qobject_cast<T *>(w);
            if (!window || !window->isVisible() || m_handled.contains(window))
                continue;
            m_handled.append(window);
            m_action(window, m_seen++);
            return;
        }
    }

    std::function<void(T *, int)> m_action;
    QTimer m_timer;
    QList<QPointer<T>> m_handled;
    int m_seen = 0;
};
