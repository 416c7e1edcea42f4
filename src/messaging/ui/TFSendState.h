#pragma once

#include "messaging/MailService.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMovie;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

// The mail sending window (FSendState): a view over the mail service, made hidden at start-up
// and brought up by whoever queued mail. It shows what the service reports; the close box only
// hides it, and no close goes through while a run is going on. Runs go on without it.
class TFSendState : public QWidget
{
    Q_OBJECT
public:
    explicit TFSendState(MailService *service, QWidget *parent = nullptr);
    ~TFSendState() override;

    // The one window, or nullptr before it exists.
    static TFSendState *instance();

    // Shows the window and starts a run (or logs that one is going on); a missing file of the
    // queued mails is said and nothing starts.
    void startSend();

    void showErrorState();
    // The pictures of a failed mail; the service has logged its texts.
    void countFailure(int index, const QString &text);

    MailService *service() const { return m_service.data(); }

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
    void setDetailsOpen(bool open);
    void showAnimation(bool on);
    void playWhileSeen();
    void appendLog(const QString &line);
    void setProgress(qint64 position, qint64 maximum);

    QPointer<MailService> m_service;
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
    // Progress in bytes may pass what the bar holds: it shows a share of this.
    qint64 m_progressMaximum = 1;
};
