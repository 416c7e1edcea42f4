#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace Net {
class Download;
struct HttpAnswer;
}

// The reminder at start-up to look for a new version every 100 days; the date of the last
// reminder is s_DBInfo.UserDefField1.
struct VersionReminder {
    enum class Outcome {
        NoInfoRow,  // "版本信息错误"
        StartClock, // no usable date is stored: storeToday() starts the 100 days
        NotDue,
        Ask,        // today is stored; ask whether to check now
        Failed,     // s_DBInfo could not be read: error says why
    };
    Outcome outcome = Outcome::NoInfoRow;
    QString error;
    QString lastDate; // as it was stored (the short date form)
    qint64 days = 0;

    static constexpr int intervalDays = 100;

    // Reads and updates s_DBInfo on this thread's connection, with Clock::today(). A first
    // check only reads: its caller stores today when it suits (storeToday()).
    static VersionReminder check();
    static bool storeToday();
    QString question() const;
    static QString dateText(const QDate &day);
    static QDate parseDate(const QString &text);
};

// How a published version compares with ours: the same text (blanks around it aside), "0"
// while the server is being updated, anything else counts as newer.
enum class PublishedVersion { Same, ServerUpdating, Different };
PublishedVersion comparePublishedVersion(const QString &published, const QString &local);

// Fetches ver.ini from the update address into localver.ini and reads the published version.
class VersionCheck : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        NoNetwork,
        DownloadFailed,
        Stopped,
        NoVersion,
        SameVersion,
        ServerUpdating,
        NoUpdateFolder,
        NewVersion,
    };

    explicit VersionCheck(QObject *parent = nullptr);
    ~VersionCheck() override;

    // Steps up to the outcome; the memo lines and the progress arrive as signals.
    void start();
    // Aborts a running download; its outcome is Stopped, never an error.
    void stop();
    bool isRunning() const { return m_download != nullptr; }

    QString publishedVersion() const { return m_published; }

    static QString localVersionFile() { return QStringLiteral("localver.ini"); }
    static QString updateFolder() { return QStringLiteral("update"); }

    // Test seams.
    static void setNetworkProbe(std::function<bool()> probe);
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }

signals:
    void lineAdded(const QString &line);
    void progress(qint64 received, qint64 total);
    void finished(VersionCheck::Outcome outcome);

private:
    void downloadFinished(const Net::HttpAnswer &answer);
    void finish(Outcome outcome);

    std::unique_ptr<Net::Download> m_download;
    bool m_stopped = false;
    QString m_published;
    int m_transferTimeoutMs = 30000;
};

// Hands over to the external updater in update/: writes its updateconfig.ini after clearing
// its old files.
struct UpdaterLaunch {
    enum class Result { Ready, NoConfig, NoUpdater };
    Result result = Result::NoUpdater;
    QString program; // update/newupdate.exe

    static QString updaterName() { return QStringLiteral("newupdate.exe"); }
    static QString configName() { return QStringLiteral("updateconfig.ini"); }
    static UpdaterLaunch prepare();
};
