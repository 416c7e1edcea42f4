#pragma once

#include <QWidget>

class DeviceHub;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QStatusBar;

// The device hub window (caption "待发箱"): created hidden once after the login and alive until
// the program ends. It shows the hub's log and port status; the logic is DeviceHub's.
class TFSmsState : public QWidget
{
    Q_OBJECT
public:
    // Opens the ports and starts the probe at once unless told not to (tests that set the hub up first).
    explicit TFSmsState(QWidget *parent = nullptr, bool startDevices = true);
    ~TFSmsState() override;

    // The one hub window, or nullptr before the login.
    static TFSmsState *instance();
    DeviceHub *hub() const { return m_hub; }

    // May the program end now? Asks while the outbox is sending; Yes stops the run.
    bool mayClose();
    // The program is ending: a close closes instead of hiding.
    void setClosingForGood() { m_closingForGood = true; }

    QPlainTextEdit *M_result;
    QStatusBar *SB_result;
    QCheckBox *cbmyself;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class PromptHost;
    void buildControls();

    DeviceHub *m_hub;
    PromptHost *m_host;
    QLabel *m_resultPanel;
    bool m_closingForGood = false;
};
