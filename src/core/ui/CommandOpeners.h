#pragma once

#include <QString>

#include <functional>

class QWidget;

// What opens the window of each command of the command table. Each subsystem's window library
// registers the openers of its own windows here (CoreCommands, CustomerCommands, ...); every menu
// item, launcher entry and hotkey of a command is then live in the main window, and disabled until then.
namespace CommandOpeners {

// mainWindow: the main window the command came from, for windows it owns.
using Opener = std::function<void(QWidget *mainWindow)>;

void set(const QString &name, Opener opener);
void remove(const QString &name);
bool has(const QString &name);
// An empty function for a command nothing opens yet.
Opener get(const QString &name);

} // namespace CommandOpeners
