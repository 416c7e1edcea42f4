#pragma once

#include <functional>

// Waits for a phone agent's result: a first look after firstMs, then one every gapMs, `looks` in
// all at the phone's pace. The pauses are ours; the whole wait is for the phone, a limit of the
// timing profile, so a busy machine lengthens it and a quick one looks no more often. True once
// found() holds; false when stop() holds or the time is over.
bool waitForAgent(int firstMs, int gapMs, int looks, const std::function<bool()> &found,
                  const std::function<bool()> &stop = {});
