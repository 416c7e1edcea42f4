#pragma once

#include "core/ProgressSink.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// The shared progress window of long loops on the interface thread. One dialog serves one
// loop: the loop creates it, shows it (not modal), advances the bar with stepTo and stops
// when isCanceled turns true; nothing clears the cancel flag once set. A loop in logic gets
// the dialog as its ProgressSink.
//
//   TfrmShowProgress progress;
//   progress.setTitle(…);
//   progress.show();
//   progress.start(steps);
//   progress.setCancelEnabled(true);
//   for (int i = 0; i < steps; ++i) {
//       doStep(i);
//       progress.stepTo(i + 1);
//       if (progress.isCanceled())
//           break;
//   }
class TfrmShowProgress : public QDialog, public ProgressSink
{
    Q_OBJECT
public:
    explicit TfrmShowProgress(QWidget *parent = nullptr);

    void setTitle(const QString &text);
    void setPrompt(const QString &text) override;
    void setBarVisible(bool visible);
    void setCancelEnabled(bool enabled);
    // A loop of many quick steps: between two steps closer than this the bar moves without a
    // repaint or the pending events. 0 (the default) repaints at every step.
    void setRepaintInterval(int ms) { m_repaintInterval = ms; }

    // The bar's maximum to steps and its position to 0, then a repaint.
    void start(int steps) override;
    // The bar's position, a repaint, and the pending events (a click on 取消 among them).
    void stepTo(int position) override;

    bool isCanceled() const override { return m_canceled; }

public slots:
    // Esc is the 取消 button while it is enabled; the dialog stays until its loop ends.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BcancelClick();

    QLabel *m_title;
    QLabel *m_prompt;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    bool m_canceled = false;
    int m_repaintInterval = 0;
    QElapsedTimer m_sinceRepaint;
};
