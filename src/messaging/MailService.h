#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

class MailSender;
class QTimer;

// The mail sender run for the whole program: made by the program at start, alive until it
// ends, whether or not the sending window is ever shown. It starts and stops runs, counts the
// minutes of a pause, and says everything a window may show. Every signal is emitted on the
// service's own thread, so listeners connect directly.
class MailService : public QObject
{
    Q_OBJECT
public:
    explicit MailService(QObject *parent = nullptr);
    // Stops a run still going and waits for its thread.
    ~MailService() override;

    // The program's service, or nullptr when none was set.
    static MailService *instance();
    // The program sets its service once; a service that goes clears itself.
    static void setInstance(MailService *service);

    enum class Start {
        Started,
        AlreadyRunning, // "正在发送！" has been logged
        FileMissing     // nothing started; message says which file
    };
    struct StartResult {
        Start outcome = Start::Started;
        QString message;
    };

    // Checks that every picture and attachment the queued mails refer to is there, then starts a
    // run on its own thread (or logs that one is going on).
    StartResult start();
    // The run ends at its next check (between pieces of a message, during waits).
    void stop();
    // A pause ends at once.
    void resume();

    bool isRunning() const;
    // False from the start of a run until its end.
    bool closeAllowed() const;
    // Minutes of the current pause so far.
    int pauseMinutes() const;
    // Waits for the thread of the last run to end; true when none is left.
    bool waitForRun(int ms);

    // The message for the first missing picture file of the queued mails, else the first missing
    // attachment, or the database error; empty when every file is there.
    static QString missingFileMessage(QSqlDatabase db);

    static constexpr int pauseMinuteMs = 60000;

signals:
    void runStarted();
    // The run is over and a new one may start (every way a run ends).
    void runFinished();
    void titleChanged(const QString &text);
    void resultChanged(const QString &text);
    void logCleared();
    void logged(const QString &line);
    // On: the animation runs and the error picture hides. Off: the animation stops.
    void animationShown(bool on);
    // The error picture instead of the animation, and the details opened.
    void errorShown();
    // A mail failed (index = mails sent so far); its texts have been logged already.
    void mailFailed(int index, const QString &text);
    void progressTextShown(bool shown);
    void progressChanged(qint64 position, qint64 maximum);
    void startEnabled(bool enabled);
    void stopEnabled(bool enabled);
    void pauseStarted(const QString &text);
    void pauseMinutePassed(int minutes);
    void pauseEnded();
    // For the main window's status bar.
    void mainStatusChanged(const QString &text);
    // Queue and sent counts changed.
    void countersStale();

private:
    void minutePassed();

    MailSender *m_sender;
    QTimer *m_pauseTimer;
};
