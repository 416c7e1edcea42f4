#pragma once

#include <QAtomicInt>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QThread;

// The mail queue emptied by one worker thread: the accounts in turn, a pause after every so many
// mails, each mail written as MIME and sent over SMTP, successes recorded. The worker has its
// own database connection; everything it has to show goes out through signals, which reach the
// window's thread queued. The flags are atomics the window sets and the worker reads between steps.
class MailSender : public QObject
{
    Q_OBJECT
public:
    explicit MailSender(QObject *parent = nullptr);
    // Stops a run still going and waits for its thread.
    ~MailSender() override;

    // Starts a run on its own thread; false (and nothing started) while one is going on.
    bool start();
    // The stop button: the run ends at its next check (between pieces of a message, during waits).
    void requestStop();
    // The start button during a pause: the pause ends at once.
    void requestResume();
    // One minute of a pause has passed (the window's minute timer); gives the minutes so far.
    int addPauseMinute();

    bool isBusy() const { return m_busy.loadAcquire() != 0; }
    bool closeAllowed() const { return m_closeAllowed.loadAcquire() != 0; }
    bool isStopRequested() const { return m_stopRequested.loadAcquire() != 0; }
    int pauseMinutes() const { return m_pauseMinutes.loadAcquire(); }
    // 1-based position of the account used last; a run starts with it.
    int lastAccountRecNo() const { return m_lastAccountRecNo.loadAcquire(); }

    // Waits for the thread of the last run to end; true when none is left.
    bool waitForThread(int ms);

    // Test seam: runs on the run's thread whenever a mail's submitted mark was written, just
    // before the end of its message goes. Set while no run goes.
    void setSubmittedHook(std::function<void()> hook) { m_submittedHook = std::move(hook); }

    // Present in the program folder: the run stops once every account was used.
    static QString markerFileName() { return QStringLiteral("发送一遍就停止.kwq"); }
    // A mail went out and its success could not be written: the run stops there.
    static QString recordFailedText() { return QStringLiteral("无法记录邮件的发送结果，发送已停止。这封邮件不会自动重发。"); }

    // Before a run: the message for the first picture (attachment) file of the queued mails that
    // is missing, or the database error; empty when every file is there.
    static QString missingPictureMessage(QSqlDatabase db);
    static QString missingAttachmentMessage(QSqlDatabase db);

signals:
    void titleChanged(const QString &text);  // STPromptTitle
    void resultChanged(const QString &text); // STPromptResult
    void logCleared();
    void logged(const QString &line);
    // On: the animation runs and the error picture hides. Off: the animation stops.
    void animationShown(bool on);
    // The error picture instead of the animation, and the details opened.
    void errorShown();
    // A mail failed (index = mails sent so far); the texts have been logged already.
    void mailFailed(int index, const QString &text);
    void progressTextShown(bool shown);
    void progressChanged(qint64 position, qint64 maximum);
    void startEnabled(bool enabled);
    void stopEnabled(bool enabled);
    // A pause began: status panel 0 gets the text, the minute timer starts.
    void pauseStarted(const QString &panelText);
    void pauseEnded();
    // Panel 0 of the main window's status bar.
    void mainStatusChanged(const QString &text);
    // Queue and sent counts changed: the main window recounts.
    void countersStale();
    // The run is over and a new one may start (every way a run ends).
    void runFinished();

private:
    class Run;
    friend class Run;

    QAtomicInt m_busy{0};
    QAtomicInt m_closeAllowed{1};
    QAtomicInt m_stopRequested{0};
    QAtomicInt m_resumeRequested{0};
    QAtomicInt m_pauseMinutes{0};
    QAtomicInt m_lastAccountRecNo{0};
    QPointer<QThread> m_thread;
    std::function<void()> m_submittedHook;
};
