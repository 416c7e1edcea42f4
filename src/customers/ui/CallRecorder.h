#pragma once

// A recording window docked in the customer editor for a call: it records while the handset of
// the caller-ID line is lifted.
class CallRecorder
{
public:
    virtual ~CallRecorder() = default;
    virtual void handsetChanged(bool offHook) = 0;
};
