#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// Opens a file or a link with the desktop's program for it. Tests switch on recording:
// nothing opens, and each target is kept to be read back.
namespace ShellOpen {

bool openFile(const QString &path);
bool openUrl(const QUrl &url);

// Test seam; opens says what a recorded open answers (false: no program for it).
void setRecording(bool on, bool opens = true);
QList<QUrl> opened();
void clear();

} // namespace ShellOpen
