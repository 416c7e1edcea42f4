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
