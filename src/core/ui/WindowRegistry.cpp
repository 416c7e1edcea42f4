/*
 * Maps class names to live windows and searches Qt's top-level windows. One class has one entry,
 * so a later add replaces an earlier window of the same class. The map holds QPointers, so a
 * destroyed window reads as null without a call to remove.
 */
#include "WindowRegistry.h"

#include <QApplication>

namespace {
QHash<QString, QPointer<QWidget>> &windows()
{
    static QHash<QString, QPointer<QWidget>> map;
    return map;
}
} // namespace

void WindowRegistry::add(QWidget *window)
{
    if (!window)
        return;
    windows().insert(QString::fromLatin1(window->metaObject()->className()), window);
}

void WindowRegistry::remove(QWidget *window)
{
    if (!window)
        return;
    const QString name = QString::fromLatin1(window->metaObject()->className());
    // If a second window of the class has taken over the name, removing the first must leave that
    // entry alone.
    if (windows().value(name) == window)
        windows().remove(name);
}

QWidget *WindowRegistry::byClass(const QString &className)
{
    return windows().value(className).data();
}

QWidget *WindowRegistry::findTopLevel(const QString &className, const QString &caption)
{
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (QString::fromLatin1(w->metaObject()->className()) != className)
            continue;
        if (!caption.isEmpty() && w->windowTitle() != caption)
            continue;
        return w;
    }
    return nullptr;
}
