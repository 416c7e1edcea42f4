#pragma once

#include "core/Sql.h"
#include "core/SyncedWrite.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>

// A queue row some station is sending, as the journal holds it.
struct MailClaim {
    int emailWaitId = 0;
    QString state; // MailJournal::claimedState(), sendingState() or submittedState()
    QString station;
    QString boot; // the station's boot when it marked the row sending
    QDateTime time;
    QString sendTo; // empty once the queue row is gone
    QString subject;
};

// The mail queue's send journal (Mail_journal): a station claims a queue row in a write
// transaction before its envelope goes out, marks it sending on the disk while the envelope goes
// out, marks it submitted just before the final "." of the message, and the row leaves the
// journal when its outcome is recorded. On a connection that carries mail after mail, the
// success of one mail is recorded in the write of the next one's sending mark, and the next
// mail is claimed in the write of the submitted mark: two writes a mail, every mark kept. On a
// file of rollback journal, where every commit waits for the disk, the submitted mark is the
// one mark and carries the success before it: one write a mail, no sending state, so the caller
// writes it through to the folder (SyncedWrite::through). A claimed row is skipped by every
// other station, so two stations on one queue never send the same mail. A submitted row that a
// kill or a failed record left behind is never sent again by itself; nor is a sending one after
// a power cut, which may have lost the submitted mark written after it without waiting for the
// disk.
class MailJournal
{
public:
    static QString claimedState() { return QStringLiteral("claimed"); }
    static QString sendingState() { return QStringLiteral("sending"); }
    static QString submittedState() { return QStringLiteral("submitted"); }
    // A claim of another machine, or of a process still running here, counts as left by a dead
    // station only this long after its last step: no single mail takes that long to go out.
    static constexpr int claimExpiryMinutes = 30;

    // This program on this machine: the host name and the process id.
    static QString thisStation();
    // This machine since it started last; empty where the system does not tell.
    static QString thisBoot();

    explicit MailJournal(QSqlDatabase db, const QString &station = thisStation());

    QString station() const { return m_station; }

    enum class Claim {
        Taken, // this station holds the row now
        Held,  // another station (or an earlier run) holds it
        Gone,  // no such queue row any more
        Failed
    };
    Claim claim(int emailWaitId, QString *error = nullptr);

    // The sending mark on its way to the disk, and the record of the mail before it that went
    // in the same write.
    struct SendingWrite {
        SyncedWrite::Pending pending;
        // Set once pending was waited for: the record failed, and with it the whole write.
        std::shared_ptr<QString> recordError = std::make_shared<QString>();
    };
    // Written through to the disk by writer while the caller talks to the server; the message
    // must not be finished before the wait says it arrived. Fails when this station no longer
    // holds the row (a station that took it for dead let it go). recordBefore (0: none) is a
    // mail of this station whose success goes into the same write (MailQueue::recordSentMail);
    // it stays recorded when only the mark fails.
    SendingWrite markSending(SyncedWrite::Writer &writer, int emailWaitId, int recordBefore = 0);
    // Just before the final ".": committed at the connection's level (a kill keeps it; after a
    // sending mark a power cut is told by its boot; without one it must be written through).
    // Fails as markSending does: then the message must not be finished. In the same write it
    // claims the first free row of claimNext: its index there in *claimed, -1 when none was free
    // (or the claim failed, which leaves the mark written). recordBefore goes into the write as
    // in markSending, and *recordError tells when its record failed.
    SqlResult markSubmitted(int emailWaitId, const QList<int> &claimNext = {}, qsizetype *claimed = nullptr,
                            int recordBefore = 0, QString *recordError = nullptr);
    // Nothing went out: the row waits again.
    SqlResult release(int emailWaitId);

    // What a run finds before it starts: the entries of dead stations are settled (claimed rows
    // wait again, submitted ones go to the sent list as of unknown result, sending ones wait
    // again when this machine's own process died in this boot, and are of unknown result
    // otherwise) and the others are reported as held, with the time they will be let go.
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
    // Inside a write transaction the caller holds.
    Claim claimWithin(int emailWaitId, QString *error);

    QSqlDatabase m_db;
    QString m_station;
};
