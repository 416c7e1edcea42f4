#pragma once

#include <QSqlDatabase>
#include <QString>

// The category new customers go to by default: the first line of nodeid.ini in the program
// folder names an S_ClassType id.
struct DefaultNode {
    bool found = false;
    bool readError = false; // the file exists but its first line could not be read as a number
    QString error;          // s_classType could not be read
    int classId = 0;
    QString nodeName;
};

namespace DefaultNodeFile {

QString fileName(); // "nodeid.ini"
QString readErrorText(); // "error code:006"

DefaultNode read(QSqlDatabase db, const QString &programFolder);

} // namespace DefaultNodeFile
