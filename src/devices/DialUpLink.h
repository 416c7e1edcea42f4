#pragma once

// What the caller-ID line tells the dialling window while it is open: the handset lifted or
// put down, and an incoming call, which ends the dialling. The window attaches itself when it
// opens and detaches when it goes; the hook lines reach it before any customer editor.
class DialUpReceiver
{
public:
    virtual ~DialUpReceiver() = default;
    virtual void handsetChanged(bool offHook) = 0;
    virtual void incomingCall() = 0;
};

namespace DialUpLink {

void attach(DialUpReceiver *receiver);
// Only the attached receiver detaches; a late detach of an earlier window changes nothing.
void detach(DialUpReceiver *receiver);
DialUpReceiver *receiver();

} // namespace DialUpLink
