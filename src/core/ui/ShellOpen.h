#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// Opens a file with the program the desktop associates with it, or a link in the browser:
// exported workbooks, pictures, web pages. Tests record what would have opened instead.
class ShellOpen
{
public:
    // False when the desktop could not open it.
    static bool open(const QUrl &target);
    static bool openFile(const QString &path) { return open(QUrl::fromLocalFile(path)); }

    // Test seam: while recording nothing opens; the targets are kept in order.
    static void setRecording(bool on);
    static QList<QUrl> opened();
    static void clear();
};
