#pragma once

#include <QString>
#include <QStringList>

// The drop-down lists of usual values (HisSubject.ini, GoodsUnit.ini, …): one entry a line,
// CR LF line ends, at most 20 characters a line. We write UTF-8; older files are GBK.
namespace PickList {

inline constexpr int maxLineLength = 20;

// The existing file whose name matches path's name without regard to case, in path's
// folder (CustomPosition.ini and customPosition.ini are one list); path itself when none does.
QString resolve(const QString &path);

// The file's entries; none when it is missing or unreadable.
QStringList load(const QString &path);

// The text of an edit box as entries and back: every entry ends with a line break, and a
// final line break adds no entry.
QStringList linesOfText(const QString &text);
QString textOfLines(const QStringList &lines);

// Index of the first entry longer than 20 characters (a Chinese character counts as one), or -1.
int firstTooLongLine(const QStringList &lines);

// Replaces the file as a whole: a failed save leaves the old list as it was.
bool save(const QString &path, const QStringList &lines, QString *error = nullptr);

} // namespace PickList
