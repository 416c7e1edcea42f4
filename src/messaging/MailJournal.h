#pragma once

#include "core/Sql.h"
#include "core/SyncedWrite.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// A queue row some station is sending, as the journal holds it.
struct MailClaim {
    int emailWaitId = 0;
    QString state; // MailJournal::claimedState() or submittedState()
    QString station;
    QDateTime time;
    QString sendTo; // empty once the queue row is gone
    QString subject;
};

// The mail queue's send journal (Mail_journal): a station claims a queue row in a write
// transaction before its envelope goes out, marks it submitted before the end of the message,
// and the row leaves the journal when its outcome is recorded. A claimed row is skipped by every
// other station, so two stations on one queue never send the same mail, and a submitted row
// that a kill or a failed record left behind is never sent again by itself.
class MailJournal
{
public:
    static QString claimedState() { return QStringLiteral("claimed"); }
    static QString submittedState() { return QStringLiteral("submitted"); }
    // A claim of another machine, or of a process still running here, counts as left by a dead
    // station only this long after its last step: no single mail takes that long to go out.
    static constexpr int claimExpiryMinutes = 30;

    // This program on this machine: the host name and the process id.
    static QString thisStation();

    explicit MailJournal(QSqlDatabase db, const QString &station = thisStation());

    QString station() const { return m_station; }

    enum class Claim {
        Taken, // this station holds the row now
        Held,  // another station (or an earlier run) holds it
        Gone,  // no such queue row any more
        Failed
    };
    Claim claim(int emailWaitId, QString *error = nullptr);
    // Fails when this station no longer holds the row (a station that took it for dead let it
    // go): then the message must not be finished.
    SqlResult markSubmitted(int emailWaitId);
    // The same mark, on its way to the disk while the caller goes on; the message must not be
    // finished before the wait says it arrived.
    SyncedWrite::Pending markSubmittedAhead(int emailWaitId, SqlResult *marked);
    // Nothing went out: the row waits again.
    SqlResult release(int emailWaitId);

    // What a run finds before it starts: the entries of dead stations are settled (claimed rows
    // wait again, submitted ones go to the sent list as of unknown result) and the others are
    // reported as held, with the time they will be let go.
    struct Recovery {
        QList<MailClaim> returned; // another station's, expired: waiting again
        QList<MailClaim> unknown;
        QList<MailClaim> held;
        bool changed = false; // rows moved or were let go
        QString error;
    };
    Recovery recover(const QDateTime &now);

    // Gone: this station's own entry (one run at a time) or a process of this machine that no
    // longer runs. Expired: any other entry past the expiry, its station taken for dead.
    enum class Holder { Live, Gone, Expired };
    Holder holderOf(const MailClaim &claim, const QDateTime &now) const;
    static QDateTime releaseTime(const MailClaim &claim) { return claim.time.addSecs(claimExpiryMinutes * 60); }

    // The log of a run.
    static QString heldLine(const MailClaim &claim);
    static QString returnedLine(const MailClaim &claim);
    static QString unknownLine(const MailClaim &claim);
    static QString unknownAdvice();

private:
    SqlResult writeSubmitted(int emailWaitId);

    QSqlDatabase m_db;
    QString m_station;
};
