#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// The live windows of the program. Long-lived windows (main window, scheduler, outbox,
// mail sender) register themselves and are found by class; any top-level window can be
// found by class name and caption, as other windows check "is the login open".
//
// Lifetime: a window that frees itself on closing (Qt::WA_DeleteOnClose) is made with new and
// shown with open() or show(). A dialog on the stack, run with exec(), never sets that
// attribute: exec() deletes such a dialog itself before returning, which a stack object cannot
// survive. A heap dialog that frees itself and is run with exec() is gone when exec() returns.
class WindowRegistry
{
public:
    // Registers window under its class name; the entry goes when the window is destroyed.
    static void add(QWidget *window);
    static void remove(QWidget *window);

    template<typename T>
    static T *get()
    {
        return qobject_cast<T *>(byClass(QString::fromLatin1(T::staticMetaObject.className())));
    }
    static QWidget *byClass(const QString &className);

    // A top-level window of that class (and caption, when one is given), registered or not.
    static QWidget *findTopLevel(const QString &className, const QString &caption = {});
    static bool exists(const QString &className, const QString &caption = {})
    {
        return findTopLevel(className, caption) != nullptr;
    }
};
