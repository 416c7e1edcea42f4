#pragma once

#include "devices/CallerId.h"
#include "devices/CardReader.h"
#include "devices/SenderCycle.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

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
    SenderCycle *cycle() const { return m_cycle; }
    // A line into the caller-ID test window's memo while that window is shown.
    static void logTestLine(const QString &text);
    // The screen pop for a caller's number: the caller's record in front, and the call logged.
    void showIncomingCall(const QString &number);
    // The caller-ID line's handset: to the dialling window when one is open, else to the
    // customer editor opened last, else nowhere.
    void routeHook(bool offHook);

    // The membership-card reader, for the card windows and the customer editor's card page.
    CardReader &cardReader() const;
    void openCardPort(const QString &setting) { cardReader().openCardPort(setting); }
    bool sendCardCommand(const QString &hex, int minimum, QString &error)
    {
        return cardReader().sendCardCommand(hex, minimum, error);
    }
    bool authCardSector(const QString &keyType, const QString &key, int sector, QString &error)
    {
        return cardReader().authCardSector(keyType, key, sector, error);
    }
    bool writeCardBlock(const QString &data, int sector, int block, QString &error)
    {
        return cardReader().writeCardBlock(data, sector, block, error);
    }
    bool readCard(QString &dates, QString &stamp, QString &balance, QString &error)
    {
        return cardReader().readCard(dates, stamp, balance, error);
    }
    bool writeCard(const QString &dates, const QString &balance, const QString &stamp, bool withDates, QString &error)
    {
        return cardReader().writeCard(dates, balance, stamp, withDates, error);
    }
    bool readCardSerial(QString &serial, QString &error) { return cardReader().readCardSerial(serial, error); }
    std::optional<QString> formatBalanceBlock(qint64 count, qint64 cents)
    {
        return cardReader().formatBalanceBlock(count, cents);
    }
    bool saveCardBalance(int customId, qint64 oldCount, qint64 newCount, qint64 oldCents, qint64 newCents,
                         const QString &expiry, const QString &serial, int logFlag)
    {
        return cardReader().saveCardBalance(customId, oldCount, newCount, oldCents, newCents, expiry, serial, logFlag);
    }
    bool isCardReaderReady() const { return cardReader().isCardReaderReady(); }
    void setCardBusy(int busy) { cardReader().setCardBusy(busy); }
    void cardBeep(int pattern) { cardReader().cardBeep(pattern); }
    void handleCardSwipe(const QString &serial) { cardReader().handleCardSwipe(serial); }
    void deductOnSwipe(const QString &mode, const QString &balanceBlock, const QString &datesBlock, qint64 dbCents,
                       qint64 perSwipeCents, qint64 dbCount, qint64 perSwipeCount, bool expired, int customId)
    {
        cardReader().deductOnSwipe(mode, balanceBlock, datesBlock, dbCents, perSwipeCents, dbCount, perSwipeCount,
                                   expired, customId);
    }

    // The outbox list: purge exact duplicates, recount same-number rows, read the list again.
    void refreshGrid();
    // A composer queued rows: a run refreshes before its next row, an idle list at once.
    void setAddFlag();
    void countSameNumber();
    // Count and time estimate into E_Result and the main window's lblWaitSms.
    void stat_rec();
    bool isDuplicateRow(qint64 id) const { return m_duplicateIds.contains(id); }

    // May the program end now? Asks while the outbox is sending; Yes stops the run.
    bool mayClose();
    // The program is ending: a close closes instead of hiding.
    void setClosingForGood() { m_closingForGood = true; }

    QPlainTextEdit *M_result;
    QStatusBar *SB_result;
    QCheckBox *cbmyself;
    GridView *DBGE_wait;
    QPushButton *BB_DealSms, *BB_stop;
    QLabel *lblRepeat, *E_Result;
    QLineEdit *edtTotalCount, *edtWaitMin, *edtInterval;
    QCheckBox *chkFwtSms, *chkTimeSend;
    QTimeEdit *TE_TimeSend;
    QTimer *Tm_Send, *tmrWaitMin;
    QProgressBar *PB_resut;
    QMenu *PM_wait;
    QAction *N_delete, *N_deleteAll, *N_deleteRepeat, *N_modiSms, *N_refresh;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_callEditor; // the last pop-up's editor
    void addCallerAsCustomer(const CallerId::CallerNumber &caller, QWidget *earlier);
    void logCall(int customId, const CallerId::CallerNumber &caller, const QString &kind);
    class PromptHost;
    class DuplicateDelegate;
    void buildControls();
    void buildOutbox(QWidget *area);
    void connectCycle();
    // Reads the list again without purging (the run purged already).
    void reloadList();
    void readPacing();
    void setRunning(bool running);
    void PM_waitPopup();
    void N_deleteClick();
    void N_deleteAllClick();
    void N_deleteRepeatClick();
    void Tm_SendTimer();
    void resetRepeatLabel();

    DeviceHub *m_hub;
    PromptHost *m_host;
    QLabel *m_resultPanel;
    QLabel *m_resultPanel1;
    SenderCycle *m_cycle;
    RecordTableModel *m_model;
    QSet<qint64> m_duplicateIds;
    QString m_memoAtPause;
    bool m_pacingChanged = false;
    bool m_closingForGood = false;
};
