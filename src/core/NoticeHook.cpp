/*
 * Holds two replaceable callbacks in function-local statics, created at first use, so setting or
 * calling one works whatever the start order. An empty callback is skipped.
 */
#include "NoticeHook.h"

namespace {
std::function<void()> &refresher()
{
    static std::function<void()> current;
    return current;
}
}

void refreshNoticeWin()
{
    if (refresher())
        refresher()();
}

void setNoticeRefresher(std::function<void()> refresher_)
{
    refresher() = std::move(refresher_);
}

namespace {
std::function<void(int)> &pauser()
{
    static std::function<void(int)> current;
    return current;
}
}

void setPauseAlert(int pause)
{
    if (pauser())
        pauser()(pause);
}

void setAlertPauser(std::function<void(int)> pauser_)
{
    pauser() = std::move(pauser_);
}
