#pragma once

#include "core/Sql.h"
#include "devices/CallerId.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What the screen pop does with a caller's number: the customer's editor, a choice among the
// customers who hold the number, a new customer, or nothing; and the call-log row it writes.
namespace IncomingCallDecision {

struct Situation
{
    QString number;           // decoded
    bool screenLocked = false; // the login window stands over the program
    // The number of the pop-up editor still open from an earlier call; empty when none is.
    QString popupNumber;
    bool autoAddCaller = false;
    bool showCallerOrigin = false;
    QString callKind;
};

enum class Action {
    Nothing,
    RaiseEarlier, // the same number rang again: its editor comes to the front
    OpenCustomer,
    ChooseAmong,
    AddNew,
};

struct CallLogRow
{
    int customId = -1; // -1: the caller is no customer
    CallerId::CallerNumber caller;
    QString callKind;
};

struct Outcome
{
    Action action = Action::Nothing;
    QString number;
    CallerId::CallerNumber caller;
    QString callKind;
    int customId = -1;     // OpenCustomer
    QList<int> customers;  // ChooseAmong
    bool searchOrigin = false; // open the web search for where an unknown caller is from
    QUrl originSearch;     // filled in by whoever knows the search hosts
    QString logLine;       // for the outbox log
    // Written once the pop has been carried out; the picker writes its own when one is opened.
    std::optional<CallLogRow> callLog;
};

using Classify = std::function<CallerId::CallerNumber(const QString &number)>;
using FindCallers = std::function<Fetched<QList<int>>(const QString &search)>;

inline QString lockedText() { return QStringLiteral("已锁定界面，不能弹屏！"); }
inline QString repeatedText() { return QStringLiteral("重复的来电号码："); }

// A locked screen or a repeated number decides without classifying or looking up the caller.
Outcome decide(const Situation &situation, const Classify &classify, const FindCallers &findCallers);

} // namespace IncomingCallDecision
