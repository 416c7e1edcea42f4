#pragma once

#include "WindowDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

// The line edit of that object name in the window.
inline QLineEdit *box(QWidget *window, const char *name)
{
    return child<QLineEdit>(window, name);
}

// Typed as a user types: replaces the text and reports the edit.
inline void type(QWidget *window, const char *name, const QString &text)
{
    QLineEdit *edit = box(window, name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Focus moves only inside the active window.
inline void showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}
