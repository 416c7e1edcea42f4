#pragma once

#include "core/Sql.h"
#include "devices/CardBlocks.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class CustomerFilter;
class QIODevice;

// What the card reader needs from the windows.
class CardReaderHost
{
public:
    virtual ~CardReaderHost() = default;
    virtual void warn(const QString &text) = 0;
    // A customer editor window is open.
    virtual bool customerEditorOpen() = 0;
    // The customer's editor, shown until the user closes it.
    virtual void openCustomer(int customId) = 0;
    // The customer picker over the customers of the filter, shown until the user closes it.
    virtual void pickCustomers(const CustomerFilter &filter) = 0;
};

// The membership-card reader on its own serial port (9600 8N1): its packets, the card's blocks,
// the swipe of a card while no card window holds the reader, and the balance save that keeps
// S_CustomInfo and S_MoneyLog in step with the card. Lives on the interface thread.
class CardReader : public QObject
{
    Q_OBJECT
public:
    static constexpr int bufferSize = 256;
    static constexpr int cardPresentMessage = 1125;

    explicit CardReader(QObject *parent = nullptr);
    // Stops automatic detection when the reader is ready.
    ~CardReader() override;

    void setHost(CardReaderHost *host) { m_host = host; }

    // Opens the port of the card-port setting, beeps and arms automatic detection.
    void openCardPort(const QString &setting);
    void closeCardPort();
    QString portStatus() const { return m_portStatus; }
    QString portReport() const { return m_portReport; }
    bool isPortOpen() const;

    // A command as hex digit pairs; waits for at least minimum bytes of reply (0: only sends).
    // True when the reply's status is 0.
    bool sendCardCommand(const QString &hex, int minimum, QString &error);
    bool authCardSector(const QString &keyType, const QString &key, int sector, QString &error);
    bool writeCardBlock(const QString &data, int sector, int block, QString &error);
    // Dates (45), stamp (33) and balance (32) blocks; a card whose backup block 36 differs is
    // repaired and refused.
    bool readCard(QString &dates, QString &stamp, QString &balance, QString &error);
    // True once the balance block is written; the backup follows only a written stamp.
    bool writeCard(const QString &dates, const QString &balance, const QString &stamp, bool withDates, QString &error);
    bool readCardSerial(QString &serial, QString &error);
    // Nothing with a message when the card cannot hold the balance.
    std::optional<QString> formatBalanceBlock(qint64 count, qint64 cents);
    // Customer row and an S_MoneyLog row; true when the customer row was saved. LogFlag 2 and 6
    // also store the serial and the expiry ("yyyy-MM-dd" or empty).
    // Both rows or neither: inside the caller's transaction when one is open, else in its own.
    bool saveCardBalance(int customId, qint64 oldCount, qint64 newCount, qint64 oldCents, qint64 newCents,
                         const QString &expiry, const QString &serial, int logFlag);

    struct BalanceChange {
        int customId = 0;
        qint64 oldCount = 0, newCount = 0, oldCents = 0, newCents = 0;
        QString expiry; // "yyyy-MM-dd" or empty
        QString serial;
        int logFlag = 0;
    };
    // The customer row and its log row, on the caller's write transaction; the error names the
    // step ("无法保存到数据库…" or "无法添加日志。") followed by the database's text. The balance
    // moves by new less old from what is stored now, so a change another station made since the
    // caller read its figures stays, and the log row starts where the customer's last one ended:
    // the log is one unbroken chain. *stored gets the balance written.
    static SqlResult writeBalance(QSqlDatabase db, const BalanceChange &change, CardBlocks::Balance *stored = nullptr);
    // The customer's balance as stored; "没有客户记录！" for a customer not found.
    static Fetched<CardBlocks::Balance> storedBalance(QSqlDatabase db, int customId);

    bool isCardReaderReady() const { return m_ready; }
    // The port was opened, or found not set or not to be opened, since the last restart.
    bool isCardPortTried() const { return m_portTried; }
    void setCardBusy(int busy) { m_busy = busy != 0; }
    bool cardBusy() const { return m_busy; }
    void cardBeep(int pattern);

    // A card laid on the reader while automatic detection was armed.
    void handleCardSwipe(const QString &serial);
    void deductOnSwipe(const QString &mode, const QString &balanceBlock, const QString &datesBlock, qint64 dbCents,
                       qint64 perSwipeCents, qint64 dbCount, qint64 perSwipeCount, bool expired, int customId);

    // LogFlag values of S_MoneyLog rows written here.
    enum LogFlag { Recharge = 2, AutoDeduct = 3, CardDeduct = 4, NoCardDeduct = 5, NegativeRecharge = 6 };

signals:
    // A card-present packet was taken; its handling follows once no card operation runs.
    void cardPresent(const QString &serial);
    // A swipe's handling ended (after the re-arming).
    void swipeHandled(const QString &serial);

private:
    friend class CardOperation;
    void onReadyRead();
    void takeIdleBytes();
    void processCardPresent();
    void operationEnded();
    void warn(const QString &text);
    void pause(int ms);

    CardReaderHost *m_host = nullptr;
    QIODevice *m_port;
    QString m_portStatus, m_portReport;
    bool m_ready = false;
    bool m_portTried = false;
    bool m_busy = false;
    // The reply of the command that waits, and bytes that arrive while none waits.
    QByteArray m_reply, m_idle, m_lastReply;
    bool m_awaiting = false;
    bool m_overflow = false;
    int m_depth = 0; // card operations under way
    QStringList m_pendingSerials;
};
