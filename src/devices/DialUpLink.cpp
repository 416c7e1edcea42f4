/*
 * Keeps one non-owning pointer in a function-local static: a later attach replaces the receiver,
 * and null means none is attached.
 */
#include "devices/DialUpLink.h"

namespace DialUpLink {

namespace {

DialUpReceiver *&attached()
{
    static DialUpReceiver *receiver = nullptr;
    return receiver;
}

} // namespace

void attach(DialUpReceiver *receiver)
{
    attached() = receiver;
}

void detach(DialUpReceiver *receiver)
{
    if (attached() == receiver)
        attached() = nullptr;
}

DialUpReceiver *receiver()
{
    return attached();
}

} // namespace DialUpLink
