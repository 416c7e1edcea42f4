#include "ShowHook.h"

#include "core/NoticeHook.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

void ShowHook::install()
{
    static ShowHook *hook = nullptr;
    if (hook)
        return;
    hook = new ShowHook(qApp);
    qApp->installEventFilter(hook);
}

bool ShowHook::eventFilter(QObject *watched, QEvent *event)
{
    // Spontaneous shows are the window manager restoring a window; only the program's own count.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow())
            refreshNoticeWin();
    }
    return false;
}
