/*
 * Keeps the default category id in a one-line text file in the program folder. read() parses that
 * line and then looks the category's name up in the database; write() replaces the file without
 * touching the database.
 */
#include "DefaultNode.h"

#include "Sql.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>

namespace DefaultNodeFile {

QString fileName()
{
    return QStringLiteral("nodeid.ini");
}

QString readErrorText()
{
    return QStringLiteral("error code:006");
}

DefaultNode read(QSqlDatabase db, const QString &programFolder)
{
    DefaultNode node;
    QFile file(QDir(programFolder).filePath(fileName()));
    // No file means no default was chosen, which is not an error: found stays false and no error
    // flag is set.
    if (!file.exists())
        return node;
    if (!file.open(QIODevice::ReadOnly)) {
        node.readError = true;
        return node;
    }
    const QByteArray line = file.readLine().trimmed();
    int id = -1; // an empty file names no category
    if (!line.isEmpty()) {
        // The whole line must be an int: "12" gives 12, while "12a" or a number beyond int sets
        // both flags.
        bool ok = false;
        id = line.toInt(&ok);
        if (!ok) {
            node.readError = true;
            node.notANumber = true;
            return node;
        }
    }
    if (id < 0)
        return node;
    const auto name = Sql::value(db, QStringLiteral("SELECT nodeName FROM s_classType WHERE classId = ?"), {id});
    if (!name) {
        node.error = name.error();
        return node;
    }
    node.found = true;
    node.classId = id;
    node.nodeName = name.value().toString();
    return node;
}

bool write(const QString &programFolder, int classId, QString *error)
{
    QFile file(QDir(programFolder).filePath(fileName()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QByteArray::number(classId) + "\r\n") < 0 || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace DefaultNodeFile
