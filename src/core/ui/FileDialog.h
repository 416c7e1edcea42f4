#pragma once

#include <QString>

class QWidget;

// Every file and folder dialog of the program. Tests queue the names the user "chooses";
// an empty name stands for Cancel.
class FileDialog
{
public:
    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                                   const QString &filter = {});
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                                   const QString &filter = {});
    // `selectedFilter` gets the filter the user chose (one of those ";;"-separated in filter).
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, QString *selectedFilter);
    static QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = {});

    // Test seam: while names are queued (or recording is on) no dialog shows.
    static void setRecording(bool on);
    static void setNextFileName(const QString &name);
    // The filter chosen with the next queued name; without one, the first of the list.
    static void setNextFilter(const QString &filter);
    static QString lastCaption();
    // The folder or proposed file name the last dialog opened with.
    static QString lastDirectory();
    static void clear();

private:
    enum class Kind { Open, Save, Folder };
    static QString choose(Kind kind, QWidget *parent, const QString &caption, const QString &dir,
                          const QString &filter, QString *selectedFilter = nullptr);
};
