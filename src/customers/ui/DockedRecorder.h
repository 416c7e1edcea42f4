#pragma once

// A recording window docked in the customer editor for a call: it records while the handset of
// the caller-ID line is lifted.
class DockedRecorder
{
public:
    virtual ~DockedRecorder() = default;
    virtual void handsetChanged(bool offHook) = 0;
};
