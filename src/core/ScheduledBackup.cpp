#include "ScheduledBackup.h"

#include "BackupArchive.h"
#include "BackupFiles.h"
#include "DataEvents.h"
#include "common/AppPaths.h"
#include "common/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString isAutoGroup = QStringLiteral("IsAuto");
const QString autoBackupGroup = QStringLiteral("AutoBackup");
const QString lastBackupGroup = QStringLiteral("LastBackup");

bool writeValues(const QList<std::pair<QString, QVariant>> &values)
{
    QSettings ini(AutoBackupSettings::filePath(), QSettings::IniFormat);
    for (const auto &[key, value] : values)
        ini.setValue(key, value);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

// The schedule is a setting the user chose; the stamp of the last backup is not.
bool announced(bool written)
{
    if (written)
        emit DataEvents::instance()->settingsChanged();
    return written;
}

bool readBool(const QSettings &ini, const QString &key)
{
    const QString text = ini.value(key).toString().trimmed();
    return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int readInt(const QSettings &ini, const QString &key, int fallback)
{
    bool ok = false;
    const int value = ini.value(key).toString().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

QString AutoBackupSettings::filePath()
{
    return AppPaths::file(QStringLiteral("Autoback.ini"));
}

QDateTime AutoBackupSettings::defaultLastTime()
{
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0));
}

AutoBackupSettings AutoBackupSettings::read()
{
    AutoBackupSettings settings;
    const QSettings ini(filePath(), QSettings::IniFormat);
    settings.isNeedAuto = readBool(ini, isAutoGroup + QStringLiteral("/IsNeedAuto"));
    settings.isNeedAutoHD = readBool(ini, isAutoGroup + QStringLiteral("/IsNeedAutoHD"));
    settings.autoDay = readInt(ini, autoBackupGroup + QStringLiteral("/AutoDay"), 0);
    settings.autoTime = readInt(ini, autoBackupGroup + QStringLiteral("/AutoTime"), 3);
    const QDateTime last = parseTime(ini.value(lastBackupGroup + QStringLiteral("/LastTime")).toString());
    settings.lastTime = last.isValid() ? last : defaultLastTime();
    return settings;
}

bool AutoBackupSettings::writeOff()
{
    return announced(writeValues({{isAutoGroup + QStringLiteral("/IsNeedAuto"), 0}}));
}

bool AutoBackupSettings::writeOn(bool toFolder, int day, int hour)
{
    return announced(writeValues({{isAutoGroup + QStringLiteral("/IsNeedAuto"), 1},
                                  {isAutoGroup + QStringLiteral("/IsNeedAutoHD"), toFolder ? 1 : 0},
                                  {autoBackupGroup + QStringLiteral("/AutoDay"), day},
                                  {autoBackupGroup + QStringLiteral("/AutoTime"), hour}}));
}

bool AutoBackupSettings::writeLastTime(const QDateTime &moment)
{
    return writeValues({{lastBackupGroup + QStringLiteral("/LastTime"), timeText(moment)}});
}

QString AutoBackupSettings::timeText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-M-d H:mm:ss"));
}

QDateTime AutoBackupSettings::parseTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    static const QStringList formats = {
        QStringLiteral("yyyy-M-d H:mm:ss"), QStringLiteral("yyyy-M-d H:mm"), QStringLiteral("yyyy/M/d H:mm:ss"),
        QStringLiteral("yyyy/M/d H:mm"),    QStringLiteral("yyyy-M-d"),     QStringLiteral("yyyy/M/d"),
    };
    for (const QString &format : formats) {
        const QDateTime moment = QDateTime::fromString(trimmed, format);
        if (moment.isValid())
            return moment;
    }
    return {};
}

bool ScheduledBackup::load()
{
    m_day = -1;
    m_hour = -1;
    m_lastTime = AutoBackupSettings::defaultLastTime();
    m_toFolder = false;
    if (!QFileInfo::exists(AutoBackupSettings::filePath()))
        return false;
    const AutoBackupSettings settings = AutoBackupSettings::read();
    m_toFolder = settings.isNeedAutoHD;
    if (!settings.isNeedAuto)
        return false;
    m_day = settings.autoDay;
    m_hour = settings.autoTime;
    m_lastTime = settings.lastTime;
    return true;
}

ScheduledBackup::Action ScheduledBackup::decide(const QDateTime &now) const
{
    if (m_day == -1)
        return Action::StopTimer;
    const int day = m_day >= 1 && m_day <= 7 ? m_day : 0;
    if (day != 0 && now.date().dayOfWeek() != day)
        return Action::Wait;
    if (now.time().hour() < m_hour)
        return Action::Wait;
    if (m_lastTime.date() == now.date() && m_lastTime.time().hour() >= m_hour)
        return Action::Wait;
    return Action::Run;
}

bool ScheduledBackup::recordSuccess(const QDateTime &now)
{
    m_lastTime = now;
    return AutoBackupSettings::writeLastTime(now);
}

ScheduledBackup::Built ScheduledBackup::buildArchive(const QString &userName, const QString &sourceDatabase,
                                                     const QDateTime &now)
{
    Built built;
    const QString folder = BackupFiles::tempFolder();
    if (!QDir().mkpath(folder)) {
        built.result = Built::CannotCreateFolder;
        built.path = folder;
        return built;
    }
    built.path = BackupFiles::scheduledArchivePath(userName, now);
    if (!BackupArchive::writeBackup(built.path, sourceDatabase, BackupFiles::dataFolder()))
        built.result = Built::ZipFailed;
    return built;
}

bool ScheduledBackup::moveBackupToFolder(const QString &archive, const QString &userName, const QDateTime &now)
{
    const QString folder = BackupFiles::backupFolder();
    if (!QFileInfo(folder).isDir())
        return false;
    return QFile::rename(archive, BackupFiles::movedArchivePath(folder, userName, now));
}

ScheduledBackup::RunResult ScheduledBackup::runToFolder(const QString &userName, const QString &sourceDatabase,
                                                        const QDateTime &now, QString *failedPath)
{
    const Built built = buildArchive(userName, sourceDatabase, now);
    if (failedPath)
        *failedPath = built.path;
    if (built.result == Built::CannotCreateFolder)
        return RunResult::CannotCreateFolder;
    if (built.result == Built::ZipFailed)
        return RunResult::ZipFailed;
    if (moveBackupToFolder(built.path, userName, Clock::now()))
        return RunResult::Done;
    QFile::remove(built.path);
    return RunResult::MoveFailed;
}
