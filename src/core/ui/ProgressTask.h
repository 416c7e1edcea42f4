#pragma once

#include "core/ProgressSink.h"

#include <QString>

#include <functional>

class QObject;
class QWidget;

// Runs a long piece of logic on a thread of its own behind the shared progress dialog, so that
// its blocking waits (sockets, console programs, a phone's files) leave the windows alive. The
// dialog shows what the task reports; its 取消 sets the flag the task reads through isCanceled.
// The calling thread keeps handling events until the task ends, so the task may ask it things
// through blocking queued calls (onCaller). Input to other windows is blocked meanwhile.
namespace ProgressTask {

void run(QWidget *parent, const QString &title, const std::function<void(ProgressSink &progress)> &work);

// Runs action on the thread that started the task (from the task's thread: waits for it).
void onCaller(QObject *context, const std::function<void()> &action);

} // namespace ProgressTask
