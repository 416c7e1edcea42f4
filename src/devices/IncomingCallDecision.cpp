/*
 * Turns the situation at the moment of a call into one Outcome for others to carry out: the
 * lookups come in as functions, and the first check that matches returns, leaving later fields at
 * their defaults.
 */
#include "devices/IncomingCallDecision.h"

namespace IncomingCallDecision {

Outcome decide(const Situation &situation, const Classify &classify, const FindCallers &findCallers)
{
    Outcome out;
    out.number = situation.number;
    out.callKind = situation.callKind;
    if (situation.screenLocked) {
        out.logLine = lockedText();
        return out;
    }
    // Without the empty test a call that brings no number would equal an empty popupNumber and ask
    // for an editor that is not open.
    if (!situation.popupNumber.isEmpty() && situation.popupNumber == situation.number) {
        out.action = Action::RaiseEarlier;
        out.logLine = repeatedText() + situation.number;
        return out;
    }
    out.caller = classify(situation.number);
    const Fetched<QList<int>> found = findCallers(out.caller.search);
    // A failed lookup must stop here, or a known customer could be offered as a new one.
    if (found.isFailed()) {
        out.logLine = found.error();
        return out;
    }
    if (!found.isFound() || found.value().isEmpty()) {
        out.searchOrigin = situation.showCallerOrigin;
        if (situation.autoAddCaller)
            out.action = Action::AddNew;
        out.callLog = CallLogRow{-1, out.caller, situation.callKind};
        return out;
    }
    if (found.value().size() > 1) {
        out.action = Action::ChooseAmong;
        out.customers = found.value();
        return out;
    }
    out.action = Action::OpenCustomer;
    out.customId = found.value().first();
    out.callLog = CallLogRow{out.customId, out.caller, situation.callKind};
    return out;
}

} // namespace IncomingCallDecision
