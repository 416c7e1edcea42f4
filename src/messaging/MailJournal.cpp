/*
 * Tracks each queue row being sent through the states claimed, sending and submitted, one
 * Mail_journal entry a row. The marks and the release name both the row and this station, so a
 * claim that another station settled meanwhile shows as a statement that changed no row. Successes
 * are recorded through MailQueue, which also deletes the entry, inside the same transaction as the
 * next mark. recover goes through the entries before a run, asks holderOf about each one's station
 * and settles or reports it; the line functions word the result for the log.
 */
#include "messaging/MailJournal.h"

#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/SyncedWrite.h"
#include "messaging/MailQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace {

QString timeText(const QDateTime &time)
{
    return time.toString(QLatin1String(DbValue::dateTimeFormat));
}

// One statement under the write lock taken at its start: a deferred write could find its read
// outdated by another station and fail without waiting.
SqlResult writeAlone(QSqlDatabase db, const QString &sql, const QVariantList &args)
{
    SqlTransaction tx(db);
    if (!tx.isActive())
        return SqlResult::failure(tx.error());
    const SqlResult result = Sql::exec(db, sql, args);
    if (!result)
        return result;
    if (!tx.commit())
        return SqlResult::failure(tx.error());
    // The statement's own result goes back, since heldOrNot and recover read rowsAffected from it.
    return result;
}

// A process of this machine that is gone; false when it runs or cannot be told.
bool processGone(const QString &station)
{
    // For "pc1/4711" the last slash is at 3, which gives the host "pc1" and the process 4711.
    // Without a slash, or with nothing before it, the entry cannot be told and counts as not gone.
    const qsizetype slash = station.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0 || station.left(slash) != QSysInfo::machineHostName())
        return false;
    bool ok = false;
    const qint64 pid = station.mid(slash + 1).toLongLong(&ok);
    // Signal 0 delivers nothing and only asks whether the process exists. Just ESRCH proves it
    // gone: EPERM, for one, means that it runs under another user. The check for a positive number
    // matters because kill takes 0 and negative numbers for process groups.
    return ok && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

// processGone takes this text apart again at its last slash, and the marks compare it as a whole,
// so its form must not change while entries are in the journal.
QString MailJournal::thisStation()
{
    return QSysInfo::machineHostName() + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid());
}

QString MailJournal::thisBoot()
{
    // Read once and kept for the life of the process, which cannot outlast the boot. An empty text
    // never counts as the same boot in recover.
    static const QString boot = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
    }();
    return boot;
}

MailJournal::MailJournal(QSqlDatabase db, const QString &station)
    : m_db(db)
    , m_station(station)
{
}

MailJournal::Claim MailJournal::claim(int emailWaitId, QString *error)
{
    SqlTransaction tx(m_db);
    if (!tx.isActive()) {
        if (error)
            *error = tx.error();
        return Claim::Failed;
    }
    // Only Taken has written anything, so the other answers return without a commit.
    const Claim claimed = claimWithin(emailWaitId, error);
    if (claimed != Claim::Taken)
        return claimed;
    if (!tx.commit()) {
        if (error)
            *error = tx.error();
        return Claim::Failed;
    }
    return Claim::Taken;
}

// The two counts and the insert need the caller's one write transaction: with a gap between them,
// two stations could both count 0 and both take the row.
MailJournal::Claim MailJournal::claimWithin(int emailWaitId, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return Claim::Failed;
    };
    const auto held = Sql::value(m_db, QStringLiteral("SELECT count(*) FROM Mail_journal WHERE EmailWaitID = ?"), {emailWaitId});
    if (held.isFailed())
        return fail(held.error());
    // The journal is asked first, so an entry whose queue row was deleted still answers Held and
    // not Gone.
    if (held.value().toInt() > 0)
        return Claim::Held;
    const auto queued = Sql::value(m_db, QStringLiteral("SELECT count(*) FROM S_EmailWait WHERE EmailWaitID = ?"), {emailWaitId});
    if (queued.isFailed())
        return fail(queued.error());
    if (queued.value().toInt() == 0)
        return Claim::Gone;
    const SqlResult taken = Sql::exec(m_db,
                                      QStringLiteral("INSERT INTO Mail_journal (EmailWaitID, JournalState, Station, StateTime) "
                                                     "VALUES (?, ?, ?, ?)"),
                                      {emailWaitId, claimedState(), m_station, DbValue::dateTime(Clock::now())});
    if (!taken)
        return fail(taken.error);
    return Claim::Taken;
}

namespace {

// An UPDATE that matches no row is no error to the database, but here it means that the entry is
// gone or carries another station's name. It becomes a failure so that the caller does not finish
// the message; a real database error passes through with its own text.
SqlResult heldOrNot(SqlResult marked)
{
    if (marked && marked.rowsAffected == 0)
        return SqlResult::failure(QStringLiteral("这封邮件已不由本机发送，没有发出。"));
    return marked;
}

} // namespace

MailJournal::SendingWrite MailJournal::markSending(SyncedWrite::Writer &writer, int emailWaitId, int recordBefore)
{
    SendingWrite write;
    // StateTime is set anew with each mark, and releaseTime counts from it: a row claimed at 10:00
    // and marked at 10:05 expires at 10:35.
    const QVariantList args{sendingState(), thisBoot(), DbValue::dateTime(Clock::now()), emailWaitId, m_station};
    // The work runs on the writer's connection and may outlast this call, so it captures copies
    // and the shared error text and never touches the journal object.
    write.pending = writer.submit([args, recordBefore, recordError = write.recordError](QSqlDatabase db) {
        const QString markSql = QStringLiteral("UPDATE Mail_journal SET JournalState = ?, BootId = ?, StateTime = ? "
                                               "WHERE EmailWaitID = ? AND Station = ?");
        // With no record to carry, the mark is a single statement and recordError stays empty even
        // when it fails.
        if (recordBefore == 0)
            return heldOrNot(writeAlone(db, markSql, args));
        SqlTransaction tx(db);
        if (!tx.isActive()) {
            *recordError = tx.error();
            return SqlResult::failure(tx.error());
        }
        // recordSentMail finds the transaction open and joins it: it neither commits nor tells the
        // change, so both are done here.
        const SqlResult recorded = MailQueue(db).recordSentMail(recordBefore, QStringLiteral("成功"));
        if (!recorded) {
            *recordError = recorded.error;
            return recorded;
        }
        // A failed mark does not return at once: the commit below must still keep the record of
        // the mail before, which did go out.
        const SqlResult marked = heldOrNot(Sql::exec(db, markSql, args));
        if (!tx.commit()) {
            *recordError = tx.error();
            return SqlResult::failure(tx.error());
        }
        emit DataEvents::instance()->mailQueueChanged();
        return marked;
    });
    return write;
}

SqlResult MailJournal::markSubmitted(int emailWaitId, const QList<int> &claimNext, qsizetype *claimed,
                                     int recordBefore, QString *recordError)
{
    // Set before the first way out, so that an early failure cannot leave the caller an old index.
    if (claimed)
        *claimed = -1;
    // Without a mail before there is no record to fail, and the caller's text stays untouched.
    const auto recordFailed = [&](const QString &error) {
        if (recordBefore != 0 && recordError)
            *recordError = error;
    };
    SqlTransaction tx(m_db);
    if (!tx.isActive()) {
        recordFailed(tx.error());
        return SqlResult::failure(tx.error());
    }
    if (recordBefore != 0) {
        // The record comes before the mark, so its failure ends the write with nothing committed
        // and this message unmarked.
        const SqlResult recorded = MailQueue(m_db).recordSentMail(recordBefore, QStringLiteral("成功"));
        if (!recorded) {
            recordFailed(recorded.error);
            return recorded;
        }
    }
    const SqlResult marked = heldOrNot(Sql::exec(m_db,
                                                 QStringLiteral("UPDATE Mail_journal SET JournalState = ?, StateTime = ? "
                                                                "WHERE EmailWaitID = ? AND Station = ?"),
                                                 {submittedState(), DbValue::dateTime(Clock::now()), emailWaitId, m_station}));
    if (!marked) {
        // The record stays when only the mark fails.
        if (recordBefore != 0) {
            // The mark's failure is returned whether or not this commit succeeds; a lost record
            // shows only in recordError.
            if (!tx.commit())
                recordFailed(tx.error());
            else
                emit DataEvents::instance()->mailQueueChanged();
        }
        return marked;
    }
    // The savepoint sets the claim apart from the record and the mark. If it cannot be made, no
    // claim is tried and *claimed stays -1.
    if (!claimNext.isEmpty() && Sql::exec(m_db, QStringLiteral("SAVEPOINT claimNext")).ok) {
        qsizetype taken = -1;
        for (qsizetype i = 0; i < claimNext.size(); ++i) {
            // Held and Gone move on to the next row, Taken and Failed end the search. With rows
            // 12, 15 and 18, where 12 is held, 15 is gone and 18 is free, the index is 2.
            const Claim claim = claimWithin(claimNext[i], nullptr);
            if (claim == Claim::Taken)
                taken = i;
            if (claim == Claim::Taken || claim == Claim::Failed)
                break;
        }
        // The mark must not go for want of the next claim: that one is made again on its own.
        if (taken < 0)
            Sql::exec(m_db, QStringLiteral("ROLLBACK TO claimNext"));
        // Rolling back to a savepoint leaves it open, so it is released in both cases.
        Sql::exec(m_db, QStringLiteral("RELEASE claimNext"));
        if (claimed)
            *claimed = taken;
    }
    // The claim is lost with a failed commit, so the index already handed out is taken back.
    if (!tx.commit()) {
        if (claimed)
            *claimed = -1;
        recordFailed(tx.error());
        return SqlResult::failure(tx.error());
    }
    if (recordBefore != 0)
        emit DataEvents::instance()->mailQueueChanged();
    return marked;
}

// Naming the station keeps a late release from freeing a row that another station has claimed
// since. Deleting nothing counts as success here, unlike with the marks.
SqlResult MailJournal::release(int emailWaitId)
{
    return writeAlone(m_db, QStringLiteral("DELETE FROM Mail_journal WHERE EmailWaitID = ? AND Station = ?"),
                      {emailWaitId, m_station});
}

MailJournal::Holder MailJournal::holderOf(const MailClaim &claim, const QDateTime &now) const
{
    // This test comes before the time, so an own entry or a dead process of this machine is
    // settled at once, without waiting for the expiry.
    if (claim.station == m_station || processGone(claim.station))
        return Holder::Gone;
    // An entry without a readable time would never expire, so it counts as expired now. With a
    // mark of 10:00 the station is Live until 10:29:59 and Expired from 10:30:00.
    return !claim.time.isValid() || now >= releaseTime(claim) ? Holder::Expired : Holder::Live;
}

MailJournal::Recovery MailJournal::recover(const QDateTime &now)
{
    Recovery recovery;
    // The left join keeps entries whose queue row was deleted; their second EmailWaitID, column 4,
    // is null, and that is how queued is found below.
    const auto entries = Sql::select(m_db, QStringLiteral("SELECT j.EmailWaitID, j.JournalState, j.Station, j.StateTime, "
                                                          "w.EmailWaitID, w.SendToList, w.EmailSubject, j.BootId "
                                                          "FROM Mail_journal j "
                                                          "LEFT JOIN S_EmailWait w ON w.EmailWaitID = j.EmailWaitID "
                                                          "ORDER BY j.EmailWaitID"));
    if (entries.isFailed()) {
        recovery.error = entries.error();
        return recovery;
    }
    for (const QSqlRecord &entry : entries.value()) {
        MailClaim claim;
        claim.emailWaitId = entry.value(0).toInt();
        claim.state = entry.value(1).toString();
        claim.station = entry.value(2).toString();
        claim.time = DbValue::toDateTime(entry.value(3));
        claim.sendTo = entry.value(5).toString();
        claim.subject = entry.value(6).toString();
        claim.boot = entry.value(7).toString();
        const bool queued = !entry.value(4).isNull();
        const Holder holder = holderOf(claim, now);
        if (holder == Holder::Live) {
            // A live station ends the entry of a row deleted under it itself.
            if (queued)
                recovery.held.append(claim);
            continue;
        }
        // A process of this machine that died in this boot had its writes taken by the system:
        // without a submitted mark after the sending one, no final "." went out.
        const bool diedBeforeTheEnd = claim.state == sendingState() && holder == Holder::Gone
            && !claim.boot.isEmpty() && claim.boot == thisBoot();
        // For a sending entry of a dead process of this machine, the same boot id means that the
        // row may wait again, while another or an empty boot id makes the result unknown. An
        // expired sending entry is of unknown result whatever its boot, since only a process known
        // to be gone counts as dead before the end.
        const bool mayHaveLeft = claim.state == submittedState() || (claim.state == sendingState() && !diedBeforeTheEnd);
        SqlResult step;
        if (mayHaveLeft && queued) {
            step = MailQueue(m_db).recordUnknownResult(claim.emailWaitId, claim.station);
            if (step && step.rowsAffected > 0)
                recovery.unknown.append(claim);
        } else {
            // Conditional on the entry read: another station may have let it go and claimed it since.
            step = writeAlone(m_db,
                              QStringLiteral("DELETE FROM Mail_journal WHERE EmailWaitID = ? AND Station = ? AND JournalState = ?"),
                              {claim.emailWaitId, claim.station, claim.state});
            // Only rows taken back from an expired station are listed for the log; those of this
            // machine's dead processes wait again and show only in changed.
            if (step && step.rowsAffected > 0 && queued && holder == Holder::Expired)
                recovery.returned.append(claim);
        }
        // The first failure ends the run through the entries. What was settled before it is
        // committed and stays in the lists that go back with the error.
        if (!step) {
            recovery.error = step.error;
            return recovery;
        }
        recovery.changed = recovery.changed || (queued && step.rowsAffected > 0);
    }
    return recovery;
}

QString MailJournal::heldLine(const MailClaim &claim)
{
    // The texts are passed in one arg call, which replaces all the places at once, so a "%2"
    // inside a recipient's text is not taken for a place.
    if (claim.state == sendingState())
        return QStringLiteral("邮件正由工作站%1发送（%2开始），本次不发送；如到%3仍未记录结果，将记为发送结果未知。收件人：%4")
            .arg(claim.station, timeText(claim.time), timeText(releaseTime(claim)), claim.sendTo);
    if (claim.state == submittedState())
        return QStringLiteral("邮件已由工作站%1发出，尚未记录结果（%2），本次不发送；如到%3仍未记录，将记为发送结果未知。收件人：%4")
            .arg(claim.station, timeText(claim.time), timeText(releaseTime(claim)), claim.sendTo);
    return QStringLiteral("邮件正由工作站%1发送（%2开始），本次不发送；如该工作站已停止，将于%3放回待发邮件。收件人：%4")
        .arg(claim.station, timeText(claim.time), timeText(releaseTime(claim)), claim.sendTo);
}

QString MailJournal::returnedLine(const MailClaim &claim)
{
    return QStringLiteral("工作站%1于%2开始发送的邮件超过%3分钟没有完成，已放回待发邮件。收件人：%4")
        .arg(claim.station, timeText(claim.time))
        .arg(claimExpiryMinutes)
        .arg(claim.sendTo);
}

QString MailJournal::unknownLine(const MailClaim &claim)
{
    return QStringLiteral("邮件发送结果未知（可能已发出，但没有记录结果）：收件人：%1，主题：%2").arg(claim.sendTo, claim.subject);
}

QString MailJournal::unknownAdvice()
{
    return QStringLiteral("发送结果未知的邮件可能已经发出，不会自动重发，已列入已发邮件列表（不计入已发邮件数），请确认对方是否收到后再决定是否重发。");
}
