#pragma once

#include <QDateTime>
#include <QString>

// Autoback.ini in the program folder.
struct AutoBackupSettings {
    bool isNeedAuto = false;
    bool isNeedAutoHD = false; // true: into the backup folder; false: by mail
    int autoDay = 0;           // 0 every day, 1..7 Monday..Sunday
    int autoTime = 3;          // the hour from which the backup may run
    QDateTime lastTime = defaultLastTime();

    static QString filePath();
    static QDateTime defaultLastTime(); // 1970-1-1
    static AutoBackupSettings read();

    // What the settings dialog saves; LastTime is never written there.
    static bool writeOff();
    static bool writeOn(bool toFolder, int day, int hour);
    static bool writeLastTime(const QDateTime &moment);

    static QString timeText(const QDateTime &moment); // "yyyy-M-d H:mm:ss"
    static QDateTime parseTime(const QString &text);  // invalid when unreadable
};

// The ten-minute check of the scheduled backup.
class ScheduledBackup
{
public:
    enum class Action { StopTimer, Wait, Run };

    // Loads the settings; true when the timer should run.
    bool load();
    // Which of the three a tick does at now. Only a schedule that is off stops the timer:
    // a wrong weekday or a backup already made today waits for a later tick.
    Action decide(const QDateTime &now) const;
    // After a successful run: the last time is now, in memory and in the file.
    bool recordSuccess(const QDateTime &now);

    int day() const { return m_day; }
    int hour() const { return m_hour; }
    QDateTime lastTime() const { return m_lastTime; }
    bool toFolder() const { return m_toFolder; }

    struct Built {
        enum Result { Ready, CannotCreateFolder, ZipFailed };
        Result result = Ready;
        QString path; // the archive, or the folder that could not be made
    };
    // The archive in TEMP, of the database a backup takes and the Data files.
    static Built buildArchive(const QString &userName, const QString &sourceDatabase, const QDateTime &now);
    // Moves the archive into the backup folder; false when the folder is missing or the move fails.
    static bool moveBackupToFolder(const QString &archive, const QString &userName, const QDateTime &now);

    enum class RunResult { Done, CannotCreateFolder, ZipFailed, MoveFailed };
    // One backup into the backup folder. An archive that could not be moved is removed from
    // TEMP: the retry ten minutes later builds a new one, and TEMP must not fill up meanwhile.
    static RunResult runToFolder(const QString &userName, const QString &sourceDatabase, const QDateTime &now,
                                 QString *failedPath = nullptr);

private:
    int m_day = -1;
    int m_hour = -1;
    QDateTime m_lastTime = AutoBackupSettings::defaultLastTime();
    bool m_toFolder = false;
};
