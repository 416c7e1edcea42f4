#pragma once

#include <QSqlDatabase>
#include <QString>

// The category new customers go to by default: the first line of nodeid.ini in the program
// folder names an S_ClassType id.
struct DefaultNode {
    bool found = false;
    bool readError = false; // the file exists but its first line could not be read as a number
    bool notANumber = false; // with readError: the file was read, its first line is no number
    QString error;          // s_classType could not be read
    int classId = 0;
    QString nodeName;
};

namespace DefaultNodeFile {

QString fileName(); // "nodeid.ini"
QString readErrorText(); // "error code:006"

DefaultNode read(QSqlDatabase db, const QString &programFolder);
// Makes the category the default: the file holds its id and a line break, nothing else.
bool write(const QString &programFolder, int classId, QString *error = nullptr);

} // namespace DefaultNodeFile
