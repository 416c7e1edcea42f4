#pragma once

#include <QWidget>

class MailSender;
class QLabel;
class QMovie;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

// The mail sending window (FSendState): made hidden at start-up, alive until the program ends,
// brought up by whoever queued mail. It shows what the sender thread reports; the close box
// hides it, and no close goes through while a run is going on.
class TFSendState : public QWidget
{
    Q_OBJECT
public:
    explicit TFSendState(QWidget *parent = nullptr);
    ~TFSendState() override;

    // The one window, or nullptr before it exists.
    static TFSendState *instance();

    // Shows the window, checks the queued files, and starts a run (or logs that one is going on).
    void startSend();
    // True when a queued mail's picture (attachment) file is missing; the message has been shown.
    bool checkImageFiles();
    bool checkAttachFiles();

    void showErrorState();
    // The pictures of a failed mail; the sender has logged its texts.
    void countFailure(int index, const QString &text);

    MailSender *mailSender() const { return m_sender; }

    static constexpr int collapsedHeight = 179;
    static constexpr int openHeight = 394;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void btnHideClick();
    void btnStartClick();
    void btnStopClick();
    void btnDetailClick();
    void Timer1Timer();
    void setDetailsOpen(bool open);
    void showAnimation(bool on);
    void playWhileSeen();
    void appendLog(const QString &line);
    void setProgress(qint64 position, qint64 maximum);

    MailSender *m_sender;
    QLabel *STPromptTitle;
    QLabel *STPromptResult;
    QLabel *Animate1;
    QMovie *m_movie;
    bool m_animating = false;
    QLabel *Image1;
    QProgressBar *Gauge;
    QPushButton *btnHide;
    QPushButton *btnStart;
    QPushButton *btnStop;
    QPushButton *btnDetail;
    QPlainTextEdit *cxMemo1;
    QStatusBar *StatusBar1;
    QLabel *m_panel0;
    QLabel *m_panel1;
    QTimer *Timer1;
    // Progress in bytes may pass what the bar holds: it shows a share of this.
    qint64 m_progressMaximum = 1;
};
