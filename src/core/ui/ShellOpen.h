#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QWidget;

// Opens a file or a link with the desktop's program for it. Tests switch on recording:
// nothing opens, and each target is kept to be read back.
namespace ShellOpen {

bool openFile(const QString &path);
bool openUrl(const QUrl &url);
// A web address taken from data (a customer's home page, a field): http and https only, since
// the desktop would hand file: or a program's own scheme to a program. A refused address is
// named to the user with the field it came from; false then.
bool openWebLink(QWidget *parent, const QUrl &url, const QString &field);
bool isWebLink(const QUrl &url);
// A file the program just wrote: opened, or, when the desktop has no program for it, the user
// is told where it is, its name and its folder, after the lead line.
bool openOrTell(QWidget *parent, const QString &path, const QString &lead);

// Test seam; opens says what a recorded open answers (false: no program for it).
void setRecording(bool on, bool opens = true);
QList<QUrl> opened();
void clear();

} // namespace ShellOpen
