/*
 * Moves messages from the outbox table Ready_sms to the log S_smsLog and keeps a journal of the
 * rows in flight. A row found by firstWaiting() is claimed, marked as submitted, perhaps marked
 * part by part, and ends in settle(), which logs and deletes it, or in release(), which leaves it
 * waiting. The journal entry is what shields a row in flight from edits and deletes made
 * meanwhile. After an interrupted run, recover() reads the journal to tell rows that may be sent
 * again from those whose result is unknown.
 */
#include "devices/OutboxRepository.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/DataEvents.h"
#include "core/OutboxPurge.h"
#include "core/Schema.h"
#include "core/SyncedWrite.h"
#include "common/DialString.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

const QString OutboxRepository::journalTable = QStringLiteral("Outbox_journal");

namespace {

// toRow() reads these columns by position, so a change of order or a new column in the middle must
// be made in both places.
const QString rowColumns = QStringLiteral("ReadySmsId, SmsInfo, MobileNo, NodeName, CustomName, MobileType, WhoSend, cur_time");

OutboxRow toRow(const QSqlRecord &record)
{
    OutboxRow row;
    row.id = record.value(0).toLongLong();
    row.smsInfo = record.value(1).toString();
    row.mobileNo = record.value(2).toString();
    row.nodeName = record.value(3).toString();
    row.customName = record.value(4).toString();
    row.mobileType = record.value(5).toString();
    row.whoSend = record.value(6).toString();
    row.curTime = DbValue::toDateTime(record.value(7));
    return row;
}

// The carrier condition and its argument; no condition for "全部".
QString carrierWhere(const QString &carrier, QVariantList &args)
{
    // Just these two names filter. Other text gives no condition and leaves args empty, so the
    // number of placeholders and arguments stays equal.
    if (carrier == QStringLiteral("联通") || carrier == QStringLiteral("移动")) {
        args << carrier;
        return QStringLiteral(" WHERE MobileType = ?");
    }
    return {};
}

// Deletes the rows that match a row in flight by `match` (r the candidate, f the row in
// flight). Driven by the journal, which holds a row or none, so the outbox is read once.
QString twinsOfFlight(const QString &match)
{
    // CROSS JOIN keeps SQLite from reordering the tables, so the journal stays the outer loop. The
    // closing NOT IN is needed because the row in flight matches itself and would be deleted with
    // its twins.
    return QStringLiteral("DELETE FROM Ready_sms WHERE ReadySmsId IN (SELECT r.ReadySmsId FROM Outbox_journal j "
                          "CROSS JOIN Ready_sms f ON f.ReadySmsId = j.ReadySmsId CROSS JOIN Ready_sms r ON ")
        + match
        + QStringLiteral(" WHERE r.ReadySmsId NOT IN (SELECT ReadySmsId FROM Outbox_journal))");
}

// Rows removed from the outside of a run (a user's delete, a purge) are announced once their
// transaction committed. The run's own steps (claim, submit mark, settle, recovery) are not:
// the sender reports each row through its own signals, and an outbox window that re-read the
// list on every sent row would read it thousands of times in a run.
SqlResult announced(const SqlResult &result)
{
    // A failure or a delete that hit nothing changes no list, so it passes through silently.
    if (result && result.rowsAffected > 0)
        emit DataEvents::instance()->outboxChanged();
    return result;
}

SqlResult failed(const QString &error)
{
    SqlResult result;
    result.error = error;
    return result;
}

// Runs the statements in one transaction; rowsAffected is their sum.
SqlResult inTransaction(QSqlDatabase db, const QList<std::pair<QString, QVariantList>> &statements)
{
    SqlTransaction tx(db);
    if (!tx.isActive())
        return failed(tx.error());
    SqlResult total;
    for (const auto &[sql, args] : statements) {
        const SqlResult step = Sql::exec(db, sql, args);
        // Returning here skips the commit, so the statements before the failing one are not
        // committed either.
        if (!step)
            return step;
        total.rowsAffected += step.rowsAffected;
    }
    if (!tx.commit())
        return failed(tx.error());
    // Set after the commit, so success never covers uncommitted work. An empty list of statements
    // is a success with zero rows.
    total.ok = true;
    return total;
}

} // namespace

OutboxRepository::OutboxRepository(QSqlDatabase db)
    : m_db(db)
{
}

SqlResult OutboxRepository::ensureJournal()
{
    // An existing journal is left as it is: after an interrupted run its entries are what
    // recover() works from.
    if (Schema::hasTable(m_db, journalTable)) {
        return SqlResult::success();
    }
    return Schema::createTable(m_db, journalTable);
}

Fetched<QList<OutboxRow>> OutboxRepository::waiting(const QString &carrier) const
{
    QVariantList args;
    // carrierWhere() fills args while the text is built, so binding has to follow. Rows in flight
    // are included here, unlike in firstWaiting().
    const QString sql = QStringLiteral("SELECT ") + rowColumns + QStringLiteral(" FROM Ready_sms")
        + carrierWhere(carrier, args) + QStringLiteral(" ORDER BY ReadySmsId");
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return Fetched<QList<OutboxRow>>::failed(Database::errorText(query.lastError().text()));
    for (const QVariant &arg : std::as_const(args))
        query.addBindValue(arg);
    if (!query.exec())
        return Fetched<QList<OutboxRow>>::failed(Database::errorText(query.lastError().text()));
    QList<OutboxRow> rows;
    while (query.next())
        rows.append(toRow(query.record()));
    return Fetched<QList<OutboxRow>>::found(rows);
}

int OutboxRepository::countWaiting(const QString &carrier) const
{
    QVariantList args;
    const QString sql = QStringLiteral("SELECT count(*) FROM Ready_sms") + carrierWhere(carrier, args);
    // A failed query counts as 0, so a zero alone does not prove the outbox empty. Rows in flight
    // are counted too.
    return Sql::value(m_db, sql, args).valueOr(0).toInt();
}

Fetched<OutboxRow> OutboxRepository::firstWaiting(const QString &carrier) const
{
    QVariantList args;
    QString where = carrierWhere(carrier, args);
    where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
    // The lowest id outside the journal wins. For 移动 the text reads WHERE MobileType = ? AND
    // ReadySmsId NOT IN and so on; without a carrier the journal condition itself follows WHERE.
    const QString sql = QStringLiteral("SELECT ") + rowColumns + QStringLiteral(" FROM Ready_sms") + where
        + QStringLiteral("ReadySmsId NOT IN (SELECT ReadySmsId FROM Outbox_journal) ORDER BY ReadySmsId LIMIT 1");
    const Fetched<QSqlRecord> record = m_perRow.record(sql, args);
    if (record.isFailed())
        return Fetched<OutboxRow>::failed(record.error());
    if (record.isNotFound())
        return Fetched<OutboxRow>::notFound();
    return Fetched<OutboxRow>::found(toRow(record.value()));
}

// A long message's parts ride in the journal state: "sent:1,2/3" once parts 1 and 2 of 3 were
// accepted, "sent:/3" while none was.
namespace {
const QString partsPrefix = QStringLiteral("sent:");
} // namespace

SqlResult OutboxRepository::setState(qint64 id, const QString &state)
{
    // OR REPLACE relies on ReadySmsId being unique in the journal: a later state then takes the
    // place of the earlier one instead of adding a second entry.
    return m_perRow.exec(QStringLiteral("INSERT OR REPLACE INTO Outbox_journal (ReadySmsId, JournalState, StateTime) "
                                        "VALUES (?, ?, ?)"),
                         {id, state, DbValue::dateTime(Clock::now())});
}

// Unlike the submitted mark, a claim is not forced through to the disk: if it is lost, the row is
// simply waiting again, which is also where recover() puts a claimed row.
SqlResult OutboxRepository::claim(qint64 id)
{
    return setState(id, claimedState());
}

void OutboxRepository::relaxDurability()
{
    SyncedWrite::relax(m_db);
}

SqlResult OutboxRepository::markSubmitted(qint64 id, int parts)
{
    // Three parts give "sent:/3", a single part the plain submitted state; recover() treats both
    // as possibly sent. It replaces the whole state, so it has to come before the first
    // markPartSent(), whose list it would wipe.
    const QString state = parts > 1 ? partsPrefix + QLatin1Char('/') + QString::number(parts) : submittedState();
    return SyncedWrite::through(m_db, [&] { return setState(id, state); });
}

SqlResult OutboxRepository::release(qint64 id)
{
    // On a row still in the outbox this makes it available to firstWaiting() again; settle() calls
    // it after deleting the row, to clear the entry left behind.
    return m_perRow.exec(QStringLiteral("DELETE FROM Outbox_journal WHERE ReadySmsId = ?"), {id});
}

QSet<qint64> OutboxRepository::inFlight() const
{
    QSet<qint64> ids;
    for (const QSqlRecord &record : Sql::rows(m_db, QStringLiteral("SELECT ReadySmsId FROM Outbox_journal")))
        ids.insert(record.value(0).toLongLong());
    return ids;
}

QString OutboxRepository::isOkText(Outcome outcome)
{
    // There is no default label, so a compiler that checks enum switches can point out an Outcome
    // added later.
    switch (outcome) {
    case Outcome::Sent:
        return QStringLiteral("是");
    case Outcome::Unknown:
        return unknownResultText();
    case Outcome::Failed:
        break;
    }
    return QStringLiteral("否");
}

QString OutboxRepository::unknownRowLine(const OutboxRow &row)
{
    return QStringLiteral("发往") + row.mobileNo + QStringLiteral("的短信“") + row.smsInfo.left(20)
        + QStringLiteral("”发送结果未知，请查看对方是否收到后再决定是否重发。");
}

// Parts 1 and 2 of 3 give 【共3部分，已发出第1,2部分】. An empty list gets its own wording, as no part was
// confirmed.
QString OutboxRepository::partsNote(const QList<int> &sent, int total)
{
    QStringList numbers;
    for (const int part : sent)
        numbers << QString::number(part);
    const QString count = QString::number(total);
    if (numbers.isEmpty())
        return QStringLiteral("【共") + count + QStringLiteral("部分，没有一部分确认发出】");
    return QStringLiteral("【共") + count + QStringLiteral("部分，已发出第") + numbers.join(QLatin1Char(','))
        + QStringLiteral("部分】");
}

namespace {

std::optional<std::pair<QList<int>, int>> partsOfState(const QString &state)
{
    if (!state.startsWith(partsPrefix))
        return std::nullopt;
    // For "sent:1,2/3" the text after the prefix is "1,2/3": the piece before the slash gives
    // parts 1 and 2, the piece after it the total 3. In "sent:/3" the first piece is empty, and
    // SkipEmptyParts keeps it from being read as a part 0.
    const QString sent = state.mid(partsPrefix.size()).section(QLatin1Char('/'), 0, 0);
    QList<int> parts;
    for (const QString &part : sent.split(QLatin1Char(','), Qt::SkipEmptyParts))
        parts << part.toInt();
    return std::pair{parts, state.section(QLatin1Char('/'), 1).toInt()};
}

} // namespace

SqlResult OutboxRepository::markPartSent(qint64 id, int part, int total)
{
    // Through to the disk as the submitted mark is: a power cut must not take back a part that
    // left, or the log would name fewer parts than the phone sent.
    return SyncedWrite::through(m_db, [&] {
        // The list is read, extended and written back in one transaction, so that the new state is
        // built on the one it replaces.
        SqlTransaction tx(m_db);
        if (!tx.isActive())
            return failed(tx.error());
        const Fetched<QVariant> state
            = Sql::value(m_db, QStringLiteral("SELECT JournalState FROM Outbox_journal WHERE ReadySmsId = ?"), {id});
        if (state.isFailed())
            return failed(state.error());
        // A state without a parts list starts an empty one. Marking part 2 of 3 on "sent:1/3"
        // writes "sent:1,2/3". A part should be marked once, because recover() compares the length
        // of the list with the total.
        QList<int> sent = partsOfState(state.valueOr(QString()).toString()).value_or(std::pair<QList<int>, int>{}).first;
        sent << part;
        QStringList numbers;
        for (const int p : std::as_const(sent))
            numbers << QString::number(p);
        const SqlResult marked
            = setState(id, partsPrefix + numbers.join(QLatin1Char(',')) + QLatin1Char('/') + QString::number(total));
        if (!marked)
            return marked;
        if (!tx.commit())
            return failed(tx.error());
        return marked;
    });
}

SqlResult OutboxRepository::settle(const OutboxRow &row, Outcome outcome, int seconds, const QString &note,
                                   const QString &sender, NextClaim *next)
{
    // Cleared before anything can fail, so that a caller never takes a row from an earlier call
    // for a newly claimed one.
    if (next)
        next->row.reset();
    const bool ok = outcome == Outcome::Sent;
    const QDateTime now = Clock::now();
    // The log entry, the delete, the customer's dates, the journal and the next claim share one
    // transaction. Otherwise a stop in between could leave a message both logged and still
    // waiting, to be sent twice.
    SqlTransaction tx(m_db);
    if (!tx.isActive())
        return failed(tx.error());
    // The note goes in front and the sum is cut to 200 characters, so a long text loses its end
    // and not the note: a note of 20 characters leaves room for 180 of the message.
    SqlResult step = m_perRow.exec(QStringLiteral("INSERT INTO S_smsLog (isOk, OperateTime, SmsInfo, MobileNo, nodeName, "
                                                  "CustomName, MobileType, mobileSend, CurTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                   {isOkText(outcome), seconds, (note + row.smsInfo).left(200), row.mobileNo, row.nodeName,
                                    row.customName, row.mobileType, sender.isEmpty() ? QStringLiteral("默认") : sender.left(20),
                                    DbValue::dateTime(now)});
    // The row leaves the outbox whatever the outcome. A failed or unknown message remains in the
    // log alone and is not tried again by itself.
    if (step)
        step = m_perRow.exec(QStringLiteral("DELETE FROM Ready_sms WHERE ReadySmsId = ?"), {row.id});
    // Only a confirmed send moves the dates, for the customers stored with exactly this number. A
    // number that belongs to no customer updates nothing and is no error.
    if (step && ok) {
        const QVariant today = DbValue::date(now.date());
        step = m_perRow.exec(QStringLiteral("UPDATE S_CustomInfo SET LastSmsDate = ?, alarmDate = ? WHERE mobileNo = ?"),
                             {today, today, row.mobileNo});
    }
    if (step)
        step = release(row.id);
    std::optional<OutboxRow> claimed;
    // The settled row is already deleted, so it cannot be found again. Claiming here lets one
    // commit cover both the end of this message and the start of the next.
    if (step && next) {
        const Fetched<OutboxRow> following = firstWaiting(next->carrier);
        // An error in finding or claiming the next row also leaves the settling uncommitted.
        if (following.isFailed())
            return failed(following.error());
        if (following) {
            const SqlResult taken = claim(following.value().id);
            if (!taken)
                return taken;
            claimed = following.value();
        }
    }
    if (!step)
        return step;
    if (!tx.commit())
        return failed(tx.error());
    // Handed out after the commit, so the caller never starts on a row whose claim did not last.
    // Empty when no further row is waiting.
    if (next)
        next->row = claimed;
    return step;
}

OutboxRepository::Recovery OutboxRepository::recover()
{
    Recovery recovery;
    QString error;
    // The LEFT JOIN keeps entries whose outbox row is gone; their third column is null. The
    // entries are read in full first, since the loop changes the journal.
    const QList<QSqlRecord> entries = Sql::rows(
        m_db, QStringLiteral("SELECT j.ReadySmsId, j.JournalState, r.ReadySmsId, j.StateTime FROM Outbox_journal j "
                             "LEFT JOIN Ready_sms r ON r.ReadySmsId = j.ReadySmsId ORDER BY j.ReadySmsId"),
        {}, &error);
    if (!error.isEmpty()) {
        recovery.error = error;
        return recovery;
    }
    for (const QSqlRecord &entry : entries) {
        const qint64 id = entry.value(0).toLongLong();
        const QString state = entry.value(1).toString();
        const auto parts = partsOfState(state);
        const bool submitted = state == submittedState() || parts;
        SqlResult step;
        // An entry that was merely claimed had not reached submission, so its row goes back to
        // waiting. A submitted entry without an outbox row has nothing left to settle and is just
        // dropped, without counting as returned.
        if (!submitted || entry.value(2).isNull()) {
            step = release(id);
            if (step && !submitted)
                ++recovery.returned;
        } else {
            const Fetched<QSqlRecord> record = Sql::record(
                m_db, QStringLiteral("SELECT ") + rowColumns + QStringLiteral(" FROM Ready_sms WHERE ReadySmsId = ?"), {id});
            if (!record) {
                recovery.error = record.error();
                return recovery;
            }
            const OutboxRow row = toRow(record.value());
            // A long message killed between parts: say which went out, so a resend is knowing.
            QString note;
            // With "sent:1/3" the note names part 1 of 3. With three of three marked nothing is
            // missing and no note is made, though the outcome is still logged as unknown.
            if (parts && parts->second > 1 && parts->first.size() < parts->second)
                note = partsNote(parts->first, parts->second);
            // Settled as unknown and not returned to waiting, because the phone may have sent it
            // and the recipient would get it twice.
            step = settle(row, Outcome::Unknown, 0, note);
            if (step)
                recovery.unknown.append(row);
        }
        // Entries already handled stay handled, as their steps were committed one by one. The rest
        // keep their journal entries for a later recovery.
        if (!step) {
            recovery.error = step.error;
            return recovery;
        }
    }
    return recovery;
}

QString OutboxRepository::unsendableReason(const QString &mobileNo, const QString &smsInfo)
{
    // "+" and digits only: anything else would go raw into the submit command.
    static const QRegularExpression sendable(QRegularExpression::anchoredPattern(QStringLiteral("\\+?[0-9]{3,}")));
    // An empty return means sendable. "+123" passes; "12" is too short, and spaces, dashes or
    // full-width digits do not match.
    if (!sendable.match(mobileNo).hasMatch())
        return QStringLiteral("手机号码“%1”有误，只能是数字（前面可以有+），没有发送。").arg(DialString::shown(mobileNo));
    if (smsInfo.isEmpty())
        return QStringLiteral("短信内容为空，没有发送。");
    return {};
}

SqlResult OutboxRepository::purgeDuplicates()
{
    SqlTransaction tx(m_db);
    if (!tx.isActive())
        return failed(tx.error());
    // The twins of a row in flight go first; the purge then finds it alone in its group.
    SqlResult twins = Sql::exec(
        m_db, twinsOfFlight(QStringLiteral("r.MobileNo = f.MobileNo COLLATE BINARY AND r.SmsInfo = f.SmsInfo COLLATE BINARY")));
    if (!twins)
        return twins;
    SqlResult purged = OutboxPurge::removeDuplicates(m_db);
    if (!purged)
        return purged;
    if (!tx.commit())
        return failed(tx.error());
    // The twins are added so that outboxChanged also goes out when the purge itself found nothing
    // more to remove.
    purged.rowsAffected += twins.rowsAffected;
    return announced(purged);
}

// Lists what a clean-up by number would drop, keeping the highest id: of rows 3, 5 and 8 with one
// number it returns 3 and 5. A row in flight may be among them; deleteRows() passes over it.
QList<qint64> OutboxRepository::sameNumberIds() const
{
    QList<qint64> ids;
    for (const QSqlRecord &record :
         Sql::rows(m_db, QStringLiteral("SELECT ReadySmsId FROM Ready_sms WHERE ReadySmsId NOT IN "
                                        "(SELECT max(ReadySmsId) FROM Ready_sms GROUP BY MobileNo) ORDER BY ReadySmsId")))
        ids.append(record.value(0).toLongLong());
    return ids;
}

SqlResult OutboxRepository::deleteRows(const QList<qint64> &ids)
{
    // Ids in flight or already gone are skipped without an error, so rowsAffected can be smaller
    // than the number of ids.
    QList<std::pair<QString, QVariantList>> statements;
    for (const qint64 id : ids)
        statements.append({QStringLiteral("DELETE FROM Ready_sms WHERE ReadySmsId = ? "
                                          "AND ReadySmsId NOT IN (SELECT ReadySmsId FROM Outbox_journal)"),
                           {id}});
    return announced(inTransaction(m_db, statements));
}

SqlResult OutboxRepository::updateWaitingText(qint64 id, const QString &text)
{
    const SqlResult updated = announced(Sql::exec(m_db,
                                                  QStringLiteral("UPDATE Ready_sms SET SmsInfo = ? WHERE ReadySmsId = ? "
                                                                 "AND ReadySmsId NOT IN (SELECT ReadySmsId FROM Outbox_journal)"),
                                                  {text, id}));
    // SQLite counts a matched row even when the text stays the same, so zero means the row is gone
    // or in flight. That is reported as a failure, or the user's edit would seem saved.
    if (updated && updated.rowsAffected == 0)
        return SqlResult::failure(QStringLiteral("no waiting row %1").arg(id));
    return updated;
}

SqlResult OutboxRepository::deleteAll()
{
    // The row in flight stays, since settle() or recover() still has to account for it.
    return announced(inTransaction(m_db, {{QStringLiteral("DELETE FROM Ready_sms WHERE ReadySmsId NOT IN "
                                                          "(SELECT ReadySmsId FROM Outbox_journal)"),
                                           {}}}));
}

SqlResult OutboxRepository::deleteSameNumber()
{
    // The order matters. If row 5 is in flight and 7 and 9 share its number, the second statement
    // alone would keep 9 and delete 5. The first removes 7 and 9, so 5 is the highest of its
    // number and survives.
    return announced(inTransaction(
        m_db, {{twinsOfFlight(QStringLiteral("r.MobileNo = f.MobileNo")), {}},
               {QStringLiteral("DELETE FROM Ready_sms WHERE ReadySmsId NOT IN "
                               "(SELECT max(ReadySmsId) FROM Ready_sms GROUP BY MobileNo)"),
                {}}}));
}
