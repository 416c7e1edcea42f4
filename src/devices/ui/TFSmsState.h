#pragma once

#include "devices/DeviceService.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class DeviceHub;
class GridView;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimeEdit;
class QTimer;
class RecordTableModel;

// The outbox window (caption "待发箱"): a view over the device service, made hidden once after
// the login. It shows the service's log, port status and waiting messages; its buttons start
// and stop the service's run. Closing it hides it, and nothing stops with it.
class TFSmsState : public QWidget
{
    Q_OBJECT
public:
    explicit TFSmsState(DeviceService &service, QWidget *parent = nullptr);
    ~TFSmsState() override;

    // The one outbox window, or nullptr before the login.
    static TFSmsState *instance();
    DeviceService &service() const { return m_service; }
    DeviceHub *hub() const { return &m_service.hub(); }
    SenderCycle *cycle() const { return &m_service.cycle(); }

    // The outbox list: purge exact duplicates, recount same-number rows, read the list again.
    void refreshGrid();
    // A composer queued rows: a run refreshes before its next row, an idle list at once.
    void setAddFlag() { m_service.noteOutboxChanged(); }
    void countSameNumber();
    // Count and time estimate into E_Result.
    void stat_rec();
    bool isDuplicateRow(qint64 id) const { return m_duplicateIds.contains(id); }

    // May the program end now? Asks while the outbox is sending; Yes stops the run.
    bool mayClose();
    // The program is ending: a close closes instead of hiding.
    void setClosingForGood() { m_closingForGood = true; }
    // Plays a tone of hz for ms and says whether it could; without one TmtBeep gives a plain beep.
    void setTonePlayer(std::function<bool(int hz, int ms)> tone) { m_tone = std::move(tone); }

    QPlainTextEdit *M_result;
    QPlainTextEdit *M_DwonPb; // hidden: the last result file of a phone's agent
    QStatusBar *SB_result;
    QCheckBox *cbmyself;
    GridView *DBGE_wait;
    QPushButton *BB_DealSms, *BB_stop;
    QLabel *lblRepeat, *E_Result;
    QLineEdit *edtTotalCount, *edtWaitMin, *edtInterval;
    QCheckBox *chkFwtSms, *chkTimeSend;
    QTimeEdit *TE_TimeSend;
    QProgressBar *PB_resut;
    QMenu *PM_wait;
    QAction *N_delete, *N_deleteAll, *N_deleteRepeat, *N_modiSms, *N_refresh;
    QTimer *TmtBeep;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class DuplicateDelegate;
    void buildControls();
    void buildOutbox(QWidget *area);
    void connectService();
    // Reads the list again without purging (the service purged already).
    void reloadList();
    void readPacing();
    void setRunning(bool running);
    void PM_waitPopup();
    void N_deleteClick();
    void N_deleteAllClick();
    void N_deleteRepeatClick();
    void N_modiSmsClick();
    void resetRepeatLabel();

    DeviceService &m_service;
    QLabel *m_resultPanel;
    QLabel *m_resultPanel1;
    RecordTableModel *m_model;
    QSet<qint64> m_duplicateIds;
    QString m_memoAtPause;
    bool m_closingForGood = false;
    std::function<bool(int, int)> m_tone;
};
