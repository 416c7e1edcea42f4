#pragma once

#include <functional>

// Every window runs this when it shows, so an open reminder pop-up comes back on top.
// Until the scheduler sets its refresher, it does nothing.
void refreshNoticeWin();
void setNoticeRefresher(std::function<void()> refresher);

// Reminder pop-ups pause (1) and resume (0) around the program's own questions. Until the
// scheduler sets its pauser, it does nothing.
void setPauseAlert(int pause);
void setAlertPauser(std::function<void(int)> pauser);
