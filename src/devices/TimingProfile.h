#pragma once

// Waits and time-outs of device and network dialogues. The program runs at scale 1; tests
// scale every wait down so a silent peer costs milliseconds, not seconds.
namespace TimingProfile {

// `ms` at the current scale, never below 1 ms for a positive wait.
int scaled(int ms);

double scale();
void setScale(double factor);

} // namespace TimingProfile
