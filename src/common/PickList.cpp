#include "PickList.h"

#include "Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace PickList {

QString resolve(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir folder = info.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    }
    return path;
}

QStringList load(const QString &path)
{
    QFile file(resolve(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return linesOfText(Gbk::decodeUtf8OrGbk(file.readAll()));
}

QStringList linesOfText(const QString &text)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (normal.isEmpty())
        return {};
    if (normal.endsWith(QLatin1Char('\n')))
        normal.chop(1);
    return normal.split(QLatin1Char('\n'));
}

QString textOfLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

int firstTooLongLine(const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).toUcs4().size() > maxLineLength)
            return i;
    }
    return -1;
}

bool save(const QString &path, const QStringList &lines, QString *error)
{
    QByteArray content;
    // A first entry that starts with U+FEFF would read back as the file's mark and be lost:
    // a mark of our own in front keeps it text.
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        content = "\xEF\xBB\xBF";
    for (const QString &line : lines)
        content += line.toUtf8() + "\r\n";

    QSaveFile file(resolve(path));
    // QSaveFile::commit still renames after a failed flush (a short write on a full disk),
    // so the flush is checked here and a failed write is cancelled before commit.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
    if (!written)
        file.cancelWriting();
    if (!written || !file.commit()) {
        if (error)
            *error = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("write failed");
        return false;
    }
    return true;
}

} // namespace PickList
