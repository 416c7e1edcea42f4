#pragma once

#include <functional>

// Every window runs this when it shows, so an open reminder pop-up comes back on top.
// Until the scheduler sets its refresher, it does nothing.
void refreshNoticeWin();
void setNoticeRefresher(std::function<void()> refresher);
