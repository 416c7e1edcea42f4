#pragma once

#include <QDateTime>
#include <QString>

// Where a call recording goes: the folder "Record" beside the program, a name that no earlier
// recording holds, and the copy into the recording folder of the device settings.
namespace RecordingFile {

QString recordFolder();
// prefix + "_" + yyyyMMddHHmmss (zero-padded, so two moments never share a name) + ".ogg"; a
// name already taken gets "_2", "_3" before the extension. Empty with *error when the folder
// cannot be made.
QString newPath(const QString &prefix, const QDateTime &start, QString *error);

struct Copy {
    QString path;     // the file the call row names
    QString hubLine;  // a line for the device hub's log, empty when none
};
// Copies file into folder when it is set and exists; a copy that fails, or a missing folder,
// leaves the file where it is with a line that says so.
Copy copyToFolder(const QString &file, const QString &folder);

inline QString cannotCreateText(const QString &folder) { return QStringLiteral("Cannot create ") + folder; }

} // namespace RecordingFile
