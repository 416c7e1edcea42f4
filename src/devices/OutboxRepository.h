#pragma once

#include "core/Sql.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// One waiting SMS of Ready_sms.
struct OutboxRow {
    qint64 id = 0;
    QString smsInfo;
    QString mobileNo;
    QString nodeName;
    QString customName;
    QString mobileType;
    QString whoSend;
    QDateTime curTime;
};

// The outbox table, the sent log and the journal of the row a run is sending. Every statement
// binds its values; the settling of a row (log, delete, customer stamp, journal) is one
// transaction, so a row is either still waiting or logged, never both and never neither.
//
// The row in the journal is "in flight": the purges and deletions below never remove it, they
// remove its twins instead. The purges and deletions announce DataEvents::outboxChanged when
// they removed rows; a run's own journal steps and settling do not.
class OutboxRepository
{
public:
    static const QString journalTable;
    static QString claimedState() { return QStringLiteral("claimed"); }
    static QString submittedState() { return QStringLiteral("submitted"); }
    static QString unknownResultText() { return QStringLiteral("发送结果未知"); }
    // How a row ended: "是", "否", or unknown when a message went out without its answer.
    enum class Outcome { Sent, Failed, Unknown };
    static QString isOkText(Outcome outcome);
    // The memo line that names a row whose result is unknown.
    static QString unknownRowLine(const OutboxRow &row);
    // The sent log's text of a long message not every part of which went out: which did.
    static QString partsNote(const QList<int> &sent, int total);

    explicit OutboxRepository(QSqlDatabase db);

    SqlResult ensureJournal();
    // For a run's own connection: commits stop waiting for the disk, except the submitted mark.
    // A kill loses nothing either way; a power cut may lose a claim (the row waits again) or a
    // settling (the row is logged "否" as of unknown result), never the mark that stops a resend.
    void relaxDurability();

    // "联通" or "移动" filters by carrier; anything else is every row. In ReadySmsId order.
    Fetched<QList<OutboxRow>> waiting(const QString &carrier) const;
    int countWaiting(const QString &carrier) const;
    // The next row a run sends: the first of the filter that is not in the journal.
    Fetched<OutboxRow> firstWaiting(const QString &carrier) const;

    // Journal steps around one submit; each commits before the port is touched, the claim on its
    // own or with the settling of the row before (NextClaim).
    SqlResult claim(qint64 id);
    // parts: the messages the row goes out as; a long text's mark carries their count.
    SqlResult markSubmitted(qint64 id, int parts = 1);
    // The claim is taken back: nothing went out, the row waits again.
    SqlResult release(qint64 id);
    QSet<qint64> inFlight() const;

    // The next row of a run that follows at once, claimed in the write that settles the row
    // before it: the first waiting row of carrier, none when none waits.
    struct NextClaim {
        QString carrier;
        std::optional<OutboxRow> row;
    };
    // Logs the row, deletes it, stamps its customers on success and clears its journal entry;
    // with next, claims the next row in the same transaction. note, when given, goes before the
    // text in the log; sender names the phone in the log (cut to 20 characters), "默认" when empty.
    SqlResult settle(const OutboxRow &row, Outcome outcome, int seconds, const QString &note = QString(),
                     const QString &sender = QString(), NextClaim *next = nullptr);
    SqlResult settle(const OutboxRow &row, bool ok, int seconds, const QString &sender = QString())
    {
        return settle(row, ok ? Outcome::Sent : Outcome::Failed, seconds, QString(), sender);
    }
    // Parts of a long message accepted so far, so a kill between parts leaves them known.
    SqlResult markPartSent(qint64 id, int part, int total);

    // What a start finds of a run that ended without settling its row: claimed rows go back to
    // waiting, submitted ones are logged with their result unknown (the message may have gone
    // out; it is not resent), a long one with the parts that went out.
    struct Recovery {
        int returned = 0;
        QList<OutboxRow> unknown;
        QString error;
    };
    Recovery recover();

    // Why a row cannot go to the phone at all; empty when it can.
    static QString unsendableReason(const QString &mobileNo, const QString &smsInfo);

    // Exact duplicates (number and text): the newest stays, or the one in flight.
    SqlResult purgeDuplicates();
    // Rows whose number occurs again with a higher id (painted red).
    QList<qint64> sameNumberIds() const;
    SqlResult deleteRows(const QList<qint64> &ids);
    // A new text for a row still waiting; a row settled meanwhile or in flight is left alone and
    // the result is a failure, so nobody is told a message changed that went out as it was.
    SqlResult updateWaitingText(qint64 id, const QString &text);
    SqlResult deleteAll();
    // Per number only the newest row stays, or the one in flight.
    SqlResult deleteSameNumber();

private:
    SqlResult setState(qint64 id, const QString &state);

    QSqlDatabase m_db;
    // What a run writes and reads for every row.
    mutable SqlStatements m_perRow{m_db};
};
