/*
 * Picks the path for a new recording in the default folder and, on request, copies a finished file
 * elsewhere. Nothing here creates the recording itself, so a path from newPath() is taken only
 * once the caller has written a file there.
 */
#include "devices/RecordingFile.h"

#include "common/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace RecordingFile {

QString recordFolder()
{
    return AppPaths::file(QStringLiteral("Record"));
}

QString newPath(const QString &prefix, const QDateTime &start, QString *error)
{
    const QString folder = recordFolder();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        if (error)
            *error = cannotCreateText(folder);
        return {};
    }
    const QString stem = prefix + u'_' + start.toString(QStringLiteral("yyyyMMddHHmmss"));
    QString path = QDir(folder).filePath(stem + QStringLiteral(".ogg"));
    // Counting starts at 2, since the plain name is the first: with a_20240101120000.ogg present
    // the result is a_20240101120000_2.ogg.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(stem + u'_' + QString::number(n) + QStringLiteral(".ogg"));
    return path;
}

Copy copyToFolder(const QString &file, const QString &folder)
{
    const QString target = folder.trimmed();
    if (target.isEmpty())
        return {file, {}};
    if (!QFileInfo(target).isDir())
        return {file, QStringLiteral("录音文件夹不存在：") + target + QStringLiteral("，录音文件将保存至默认文件夹。")};
    const QString copy = QDir(target).filePath(QFileInfo(file).fileName());
    // QFile::copy never overwrites, so a file of the same name in the target also ends here, with
    // the original path returned.
    if (!QFile::copy(file, copy))
        return {file, QStringLiteral("复制录音文件出错，目标文件夹：") + target
                          + QStringLiteral("可能没有写权限，录音文件将保存至默认文件夹。")};
    return {copy, {}};
}

} // namespace RecordingFile
