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

// Answers modal windows the code under test opens: every new visible top-level window of
// class T is handed once to the action, in the order they appear.
template<typename T>
class WindowDriver
{
public:
    explicit WindowDriver(std::function<void(T *, int index)> action)
        : m_action(std::move(action))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        m_timer.start(10);
    }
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
