#pragma once

#include <QString>

// Starting the program with the desktop session: an XDG autostart entry that runs the
// executable with "/install", so the login can log in by itself.
namespace AutoStart {

// $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset).
QString folder();
QString entryPath();       // STARTCRM.desktop in that folder
QString oldEntryPath();    // TVCRM.desktop, an older name that goes whenever the setting is applied

bool isEnabled();
// Removes the old entry; writes the entry for the executable (made absolute) when on, removes it
// when off. False when the entry could not be written or removed.
bool apply(bool enabled, const QString &executable);

// The entry's text for an executable path.
QByteArray entryText(const QString &executable);

// Whether the command line (program name first) carries the switch "install" after "/" or "-", any case.
bool hasInstallSwitch(const QStringList &arguments);

} // namespace AutoStart
