#include "DatabaseSwitch.h"

#include "BackupArchive.h"
#include "DataEvents.h"
#include "Database.h"
#include "Sql.h"
#include "TDM_ADOConn.h"
#include "common/AppPaths.h"
#include "common/PickList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DatabaseSwitch {

QString localDatabasePath()
{
    return AppPaths::file(TDM_ADOConn::databaseFileName());
}

// The path as it was written: blanks at either end and line breaks belong to a file's name, so
// nothing is trimmed or split; only the one line end written after it goes.
QString sharedInUse()
{
    QFile file(PickList::resolve(AppPaths::file(inUseFileName())));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    else if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes); // drops the mark the writer puts before a path that starts with one
}

bool setSharedInUse(const QString &path)
{
    const QString file = AppPaths::file(inUseFileName());
    if (path.isEmpty())
        return !QFile::exists(file) || QFile::remove(file);
    return PickList::save(file, {path});
}

bool autoOpenAtStart()
{
    return QFile::exists(AppPaths::file(autoOpenFlagName()));
}

bool setAutoOpenAtStart(bool on)
{
    QFile flag(AppPaths::file(autoOpenFlagName()));
    if (on)
        return flag.exists() || flag.open(QIODevice::WriteOnly);
    return !flag.exists() || flag.remove();
}

namespace {

Choice testOpen(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return Choice::NotDatabase;
    // The live file needs no test, and a second connection could not change its journal.
    const QString live = Database::filePath();
    if (!live.isEmpty() && QFileInfo(live).canonicalFilePath() == info.canonicalFilePath())
        return Choice::Ok;

    static const QString name = QStringLiteral("tavoli-test-open");
    Choice choice = Choice::NotDatabase;
    const Database::OpenResult opened = Database::openNamed(name, path, Database::Journal::Rollback);
    if (opened) {
        // An empty or foreign SQLite file opens too, but no one could log in to it.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        const auto users = Sql::value(db, QStringLiteral("SELECT count(*) FROM S_User"));
        // A read-only file opens as well; the program could not save anything in it. Another
        // station's save may hold the write lock past the wait: the file is sound all the same.
        const SqlResult write = users.isFailed() ? SqlResult() : Sql::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
        if (write) {
            Sql::exec(db, QStringLiteral("ROLLBACK"));
            choice = Choice::Ok;
        } else if (Database::isLockedError(users.isFailed() ? users.error() : write.error)) {
            choice = Choice::Locked;
        }
    } else if (opened.heldInWal) {
        choice = Choice::HeldInWal;
    } else if (Database::isLockedError(opened.error)) {
        choice = Choice::Locked;
    }
    Database::closeNamed(name);
    return choice;
}

// The PC of a network path (\\PC\share\… or //PC/share/…), else empty.
QString computerOf(const QString &path)
{
    QString rest = path.trimmed();
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!rest.startsWith(QLatin1String("//")))
        return {};
    return rest.mid(2).section(QLatin1Char('/'), 0, 0);
}

} // namespace

bool testOpenDB(const QString &path)
{
    return testOpen(path) == Choice::Ok;
}

QString databaseFileOf(const QString &path)
{
    const QString chosen = path.trimmed();
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir())
        return QDir(chosen).filePath(TDM_ADOConn::databaseFileName());
    return chosen;
}

Choice checkChoice(const QString &path)
{
    return checkFile(path.trimmed());
}

Choice checkFile(const QString &file)
{
    if (file.isEmpty())
        return Choice::Empty;
    if (BackupArchive::isArchiveFile(file))
        return Choice::Archive;
    if (!QFileInfo(file).isFile())
        return Choice::Missing;
    return testOpen(file);
}

QString choiceText(Choice choice, const QString &path)
{
    switch (choice) {
    case Choice::Ok: return {};
    case Choice::Empty: return QStringLiteral("请选择文件");
    case Choice::Archive: return QStringLiteral("该文件已压缩，请先解压。");
    case Choice::Missing:
        return QStringLiteral("该文件不存在，请浏览找到正确的文件。\r\n如果是局域网共享文件，请确保能正常访问该文件夹。");
    case Choice::NotDatabase:
        return QStringLiteral("该文件不是有效的数据库。\r\n如果是局域网共享文件，请确保共享文件夹有写权限。");
    case Choice::Locked: return Database::lockedText();
    case Choice::HeldInWal: {
        const QString computer = computerOf(path);
        const QString where = computer.isEmpty() ? QStringLiteral("共享该文件夹的电脑")
                                                 : QStringLiteral("共享该文件夹的电脑（%1）").arg(computer);
        return QStringLiteral("该数据库正被%1上的程序以单机方式打开，现在不能共享使用。\r\n"
                              "请先在那台电脑上退出本软件（或其它打开该数据库的程序），再切换数据库。"
                              "切换完成后，那台电脑再启动本软件时也会以共享方式打开该数据库。")
            .arg(where);
    }
    }
    return {};
}

bool connectShared(const QString &path)
{
    Database::closeAll();
    // The folder's PC may have put the file in WAL just before the mark: then it is not shared.
    if (Database::open(path, Database::Journal::Rollback) && Database::markShared(Database::connection())
        && Sql::scalar(QStringLiteral("PRAGMA journal_mode")).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0) {
        emit DataEvents::instance()->databaseSwitched();
        return true;
    }
    connectLocal();
    return false;
}

bool connectLocal()
{
    Database::closeAll();
    const bool opened = Database::open(localDatabasePath(), Database::Journal::Wal).ok;
    // Whatever was read from the connection before is stale now, whichever file it is.
    emit DataEvents::instance()->databaseSwitched();
    return opened;
}

bool isLocalDatabase(const QString &path)
{
    const QFileInfo chosen(path);
    const QFileInfo local(localDatabasePath());
    if (chosen.exists() && local.exists())
        return chosen.canonicalFilePath() == local.canonicalFilePath();
    return chosen.absoluteFilePath() == local.absoluteFilePath();
}

} // namespace DatabaseSwitch

void DatabaseHistory::load()
{
    m_lines = PickList::load(AppPaths::file(DatabaseSwitch::historyFileName()));
    m_changed = false;
}

void DatabaseHistory::add(const QString &path)
{
    // File names here are case-sensitive: two spellings are two files.
    if (m_lines.contains(path))
        return;
    m_lines.append(path);
    m_changed = true;
}

void DatabaseHistory::removeAt(int index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    m_lines.removeAt(index);
    m_changed = true;
}

bool DatabaseHistory::saveIfChanged()
{
    if (!m_changed)
        return true;
    if (!PickList::save(AppPaths::file(DatabaseSwitch::historyFileName()), m_lines))
        return false;
    m_changed = false;
    return true;
}
