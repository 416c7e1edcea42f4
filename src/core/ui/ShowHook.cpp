#include "ShowHook.h"

#include "WindowFit.h"
#include "core/NoticeHook.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {
const char *const fittedProperty = "tavoliFitted";
}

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
        // Drop-downs, menus and tooltips are no windows the reminders have to come back above;
        // re-making the reminder window for each would also re-make it for its own drop-down.
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip) {
            // Each window fits the screen it opens on, the first time it is shown.
            if (!widget->property(fittedProperty).toBool()) {
                widget->setProperty(fittedProperty, true);
                WindowFit::fit(widget);
            }
            refreshNoticeWin();
        }
    }
    return false;
}
