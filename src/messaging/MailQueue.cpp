/*
 * Stores, edits, sends on and removes the mails of the queue. A mail's body, attachments and
 * pictures hang on its serial number, and the queue and sent rows that carry this number share
 * them, so they may go only with the last such row. Each change runs in one transaction and tells
 * mailQueueChanged after its commit, except where recordSentMail joins a transaction of its
 * caller. A sent mail moves from S_EmailWait to S_EmailResult, and its journal entry goes in the
 * same write. The reading methods answer notFound for an empty result, which callers must keep
 * apart from a failure.
 */
#include "messaging/MailQueue.h"

#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/RecordNumbers.h"

#include <QSqlRecord>

#include <optional>

namespace {

// The rows go in in list order, and attachments() reads them back by EmailAttachId. The first
// failure ends the loop with some rows written, so the caller must not commit then.
SqlResult insertAttachments(QSqlDatabase db, int serialNo, const QList<MailAttachment> &attachments)
{
    for (const MailAttachment &file : attachments) {
        const SqlResult row = Sql::insert(db, QStringLiteral("S_EmailAttach"),
                                          {{QStringLiteral("SerialNo"), serialNo},
                                           {QStringLiteral("FileName"), file.fileName},
                                           {QStringLiteral("FileCap"), file.caption}});
        if (!row)
            return row;
    }
    return SqlResult::success();
}

// Works as insertAttachments does. The cid stored here must be the one the body's sendMsg refers
// to, so pictures and body are always written together.
SqlResult insertPictures(QSqlDatabase db, int serialNo, const QList<MailPicture> &pictures)
{
    for (const MailPicture &picture : pictures) {
        const SqlResult row = Sql::insert(db, QStringLiteral("S_EmailImage"),
                                          {{QStringLiteral("SerialNo"), serialNo},
                                           {QStringLiteral("ImageFileName"), picture.fileName},
                                           {QStringLiteral("CID"), picture.cid}});
        if (!row)
            return row;
    }
    return SqlResult::success();
}

// Leaves out the serial number, which both users put in front: insertMailParts for a new mail and
// editQueued for a replaced body.
SqlValues bodyValues(const MailBody &body)
{
    return {{QStringLiteral("DocSource"), body.docSource},
            {QStringLiteral("sendMsg"), body.sendMsg},
            {QStringLiteral("plainMsg"), body.plainMsg},
            {QStringLiteral("InnerHtml"), body.innerHtml}};
}

// Body, attachments and pictures of a new mail.
SqlResult insertMailParts(QSqlDatabase db, int serialNo, const MailBody &body, const QList<MailAttachment> &attachments,
                          const QList<MailPicture> &pictures)
{
    // Each part is tried only while the ones before it succeeded, so result carries the first
    // error.
    SqlResult result = Sql::insert(db, QStringLiteral("S_EmailBody"),
                                   SqlValues{{QStringLiteral("serialNo"), serialNo}} + bodyValues(body));
    if (result)
        result = insertAttachments(db, serialNo, attachments);
    if (result)
        result = insertPictures(db, serialNo, pictures);
    return result;
}

// For a serial number that no queue or sent row carries any more; removeRow counts them first. It
// must run in the caller's transaction, as a failure halfway leaves parts behind.
SqlResult deleteMailParts(QSqlDatabase db, int serialNo)
{
    for (const char *sql : {"DELETE FROM S_EmailBody WHERE serialNo = ?", "DELETE FROM S_EmailAttach WHERE SerialNo = ?",
                            "DELETE FROM S_EmailImage WHERE SerialNo = ?"}) {
        const SqlResult result = Sql::exec(db, QLatin1String(sql), {serialNo});
        if (!result)
            return result;
    }
    return SqlResult::success();
}

QString removalError(const QString &databaseText)
{
    return QStringLiteral("删除邮件错误：") + QLatin1Char('\n') + databaseText;
}

MailBody bodyOf(const QSqlRecord &row)
{
    // The values go in by position, so their order must stay that of MailBody's fields.
    return {row.value(QStringLiteral("DocSource")).toString(), row.value(QStringLiteral("sendMsg")).toString(),
            row.value(QStringLiteral("plainMsg")).toString(), row.value(QStringLiteral("InnerHtml")).toString()};
}

// Called after the commit only: a listener that reloads its list at once must find the new rows.
void announce()
{
    emit DataEvents::instance()->mailQueueChanged();
}

} // namespace

MailQueue::MailQueue(QSqlDatabase db)
    : m_db(db)
{
}

MailSaved MailQueue::failed(const QString &databaseText) const
{
    MailSaved saved;
    saved.error = QStringLiteral("保存邮件错误：") + QLatin1Char('\n') + databaseText;
    return saved;
}

MailSaved MailQueue::appendSingle(const SingleMail &mail)
{
    SqlTransaction tx(m_db);
    if (!tx.isActive())
        return failed(tx.error());
    // The number is drawn inside the transaction that uses it, so drawing it and storing the mail
    // succeed or fail as one write.
    const RecordNumbers::Serial serial = RecordNumbers::nextMailSerial(m_db);
    if (!serial)
        return failed(serial.error);
    // No CustomId is given for a single mail, so recordSentMail finds no customer whose dates it
    // would set. The two flags are derived from the lists and must be kept in step with the part
    // tables, as editQueued does.
    SqlResult result = Sql::insert(m_db, QStringLiteral("S_EmailWait"),
                                   {{QStringLiteral("SerialNo"), serial.value},
                                    {QStringLiteral("isAttach"), DbValue::boolean(!mail.attachments.isEmpty())},
                                    {QStringLiteral("isImage"), DbValue::boolean(!mail.pictures.isEmpty())},
                                    {QStringLiteral("SendToList"), mail.sendTo},
                                    {QStringLiteral("CCList"), mail.cc},
                                    {QStringLiteral("EmailSubject"), mail.subject},
                                    {QStringLiteral("WriteTime"), DbValue::dateTime(Clock::now())}});
    if (result)
        result = insertMailParts(m_db, serial.value, mail.body, mail.attachments, mail.pictures);
    if (!result)
        return failed(result.error);
    if (!tx.commit())
        return failed(tx.error());
    announce();
    MailSaved saved;
    saved.ok = true;
    saved.serialNo = serial.value;
    saved.queued = 1;
    return saved;
}

MailSaved MailQueue::appendGroup(const GroupMail &mail)
{
    // Recipients without an "@" are dropped without an error: of three, one with an empty address,
    // two rows are queued and queued is 2.
    QList<GroupRecipient> recipients;
    for (const GroupRecipient &recipient : mail.recipients) {
        if (recipient.address.contains(QLatin1Char('@')))
            recipients.append(recipient);
    }
    MailSaved saved;
    // Nobody left to write to counts as saved: no serial number is drawn and no change is told.
    if (recipients.isEmpty()) {
        saved.ok = true;
        return saved;
    }
    SqlTransaction tx(m_db);
    if (!tx.isActive())
        return failed(tx.error());
    // One serial number for the whole group: every recipient gets a queue row of their own, while
    // body, attachments and pictures are stored once for all.
    const RecordNumbers::Serial serial = RecordNumbers::nextMailSerial(m_db);
    if (!serial)
        return failed(serial.error);
    // Taken once, so that all rows of the group carry the same time.
    const QVariant now = DbValue::dateTime(Clock::now());
    for (const GroupRecipient &recipient : recipients) {
        // The salutation and company texts differ from row to row and are kept beside the shared
        // body, to be read back by queuedMailOf.
        const SqlResult row = Sql::insert(m_db, QStringLiteral("S_EmailWait"),
                                          {{QStringLiteral("SerialNo"), serial.value},
                                           {QStringLiteral("isAttach"), DbValue::boolean(!mail.attachments.isEmpty())},
                                           {QStringLiteral("isImage"), DbValue::boolean(!mail.pictures.isEmpty())},
                                           {QStringLiteral("CustomId"), recipient.customId},
                                           {QStringLiteral("prefixWord"), recipient.bodySalutation},
                                           {QStringLiteral("SendToList"), recipient.address},
                                           {QStringLiteral("CCList"), QString()},
                                           {QStringLiteral("EmailSubject"), mail.subject},
                                           {QStringLiteral("userDefField1"), recipient.subjectSalutation},
                                           {QStringLiteral("userDefField2"), recipient.subjectCompany},
                                           {QStringLiteral("userDefField3"), recipient.bodyCompany},
                                           {QStringLiteral("WriteTime"), now}});
        // One bad row gives up the whole group, since nothing is committed until all rows and
        // parts are in.
        if (!row)
            return failed(row.error);
    }
    const SqlResult parts = insertMailParts(m_db, serial.value, mail.body, mail.attachments, mail.pictures);
    if (!parts)
        return failed(parts.error);
    if (!tx.commit())
        return failed(tx.error());
    announce();
    saved.ok = true;
    saved.serialNo = serial.value;
    saved.queued = int(recipients.size());
    return saved;
}

MailSaved MailQueue::editQueued(int emailWaitId, const MailEdit &edit)
{
    MailSaved saved;
    // An edit that changes nothing returns before the transaction and so takes no lock.
    if (edit.isEmpty()) {
        saved.ok = true;
        return saved;
    }
    SqlTransaction tx(m_db);
    if (!tx.isActive())
        return failed(tx.error());
    const auto row = Sql::value(m_db, QStringLiteral("SELECT SerialNo FROM S_EmailWait WHERE EmailWaitID = ?"), {emailWaitId});
    if (row.isFailed())
        return failed(row.error());
    // The mail left the queue while it was being edited, sent or deleted. That is reported as ok,
    // but nothing is written and no change is told.
    if (row.isNotFound()) {
        saved.ok = true;
        return saved;
    }
    const int serialNo = row.value().toInt();
    // Attachments and pictures belong to the serial number, so their flags are set on every
    // queue row of the mail, not on the edited one alone.
    SqlResult result;
    // Starts as a success so that each part of the edit can hang on the one before it, also when
    // only the addresses changed.
    result.ok = true;
    // A list that is not set keeps the stored attachments; one that is set but empty removes them
    // all and clears the flag.
    if (edit.attachments) {
        result = Sql::exec(m_db, QStringLiteral("DELETE FROM S_EmailAttach WHERE SerialNo = ?"), {serialNo});
        if (result)
            result = insertAttachments(m_db, serialNo, *edit.attachments);
        if (result)
            result = Sql::update(m_db, QStringLiteral("S_EmailWait"),
                                 {{QStringLiteral("isAttach"), DbValue::boolean(!edit.attachments->isEmpty())}},
                                 QStringLiteral("SerialNo = ?"), {serialNo});
    }
    // A new body brings its own picture list, so the old pictures go even when the new list is
    // empty. As with the attachments, the change reaches each row with this serial number.
    if (result && edit.body) {
        result = Sql::exec(m_db, QStringLiteral("DELETE FROM S_EmailImage WHERE SerialNo = ?"), {serialNo});
        if (result)
            result = insertPictures(m_db, serialNo, edit.body->pictures);
        if (result)
            result = Sql::update(m_db, QStringLiteral("S_EmailWait"),
                                 {{QStringLiteral("isImage"), DbValue::boolean(!edit.body->pictures.isEmpty())}},
                                 QStringLiteral("SerialNo = ?"), {serialNo});
        // Deleting and inserting also works for a mail that has no body row, where an update would
        // change nothing.
        if (result)
            result = Sql::exec(m_db, QStringLiteral("DELETE FROM S_EmailBody WHERE serialNo = ?"), {serialNo});
        if (result)
            result = Sql::insert(m_db, QStringLiteral("S_EmailBody"),
                                 SqlValues{{QStringLiteral("serialNo"), serialNo}} + bodyValues(edit.body->body));
    }
    if (result && edit.addresses) {
        // Unlike the parts, the addresses and the subject belong to the one row: the other
        // recipients of a group keep theirs.
        result = Sql::update(m_db, QStringLiteral("S_EmailWait"),
                             {{QStringLiteral("SendToList"), edit.addresses->sendTo},
                              {QStringLiteral("CCList"), edit.addresses->cc},
                              {QStringLiteral("EmailSubject"), edit.addresses->subject}},
                             QStringLiteral("EmailWaitID = ?"), {emailWaitId});
    }
    if (!result)
        return failed(result.error);
    if (!tx.commit())
        return failed(tx.error());
    announce();
    saved.ok = true;
    saved.serialNo = serialNo;
    saved.queued = 1;
    return saved;
}

// Needs the caller's transaction, because the row must be copied before it is deleted and neither
// step may stand alone. The body and the other parts stay where they are, since the sent row
// carries the same serial number. The result is that of the last delete, so its rowsAffected tells
// whether a journal entry was ended, which recover relies on.
SqlResult MailQueue::moveToSent(QSqlDatabase db, int emailWaitId, const QString &outcome)
{
    SqlResult result = Sql::exec(db,
                                 QStringLiteral("INSERT INTO S_EmailResult (isOk, serialNo, SendToList, CCList, customId, "
                                                "EmailSubject, prefixWord, isAttach, isImage, SendDate) "
                                                "SELECT ?, SerialNo, SendToList, CCList, CustomId, EmailSubject, prefixWord, "
                                                "isAttach, isImage, ? FROM S_EmailWait WHERE EmailWaitID = ?"),
                                 {outcome, DbValue::dateTime(Clock::now()), emailWaitId});
    if (result)
        result = Sql::exec(db, QStringLiteral("DELETE FROM S_EmailWait WHERE EmailWaitID = ?"), {emailWaitId});
    if (result)
        result = Sql::exec(db, QStringLiteral("DELETE FROM Mail_journal WHERE EmailWaitID = ?"), {emailWaitId});
    return result;
}

SqlResult MailQueue::recordSentMail(int emailWaitId, const QString &outcome)
{
    // Any other outcome writes nothing and still reports success: the queue row and its journal
    // entry stay as they are.
    if (outcome != QStringLiteral("成功"))
        return SqlResult::success();
    // One transaction: a result row without the queue row's removal would send the mail again.
    // Inside one the caller holds, it is a step of the caller's write, which then tells the change.
    const bool joined = SqlTransaction::isOpen(m_db);
    // Stays empty when the caller holds the transaction, so that only a transaction opened here is
    // committed here.
    std::optional<SqlTransaction> tx;
    if (!joined) {
        tx.emplace(m_db);
        if (!tx->isActive())
            return SqlResult::failure(tx->error());
    }
    // Answers two questions at once: whether the row is still queued and which customer it belongs
    // to.
    const auto row = Sql::value(m_db, QStringLiteral("SELECT CustomId FROM S_EmailWait WHERE EmailWaitID = ?"), {emailWaitId});
    if (row.isFailed())
        return SqlResult::failure(row.error());
    SqlResult result = SqlResult::success();
    if (row.isNotFound()) {
        // Deleted by the user while it went out: only the journal entry is left to end.
        result = Sql::exec(m_db, QStringLiteral("DELETE FROM Mail_journal WHERE EmailWaitID = ?"), {emailWaitId});
    } else {
        const QVariant customId = row.value();
        // Null and an empty text both mean a mail without a customer, and then no customer's dates
        // are touched.
        if (!customId.isNull() && !customId.toString().isEmpty()) {
            const QVariant today = DbValue::date(Clock::today());
            // Done before the move; if it fails, the mail is not moved either and the error goes
            // back.
            result = Sql::update(m_db, QStringLiteral("S_CustomInfo"),
                                 {{QStringLiteral("LastEmailDate"), today}, {QStringLiteral("alarmDate"), today}},
                                 QStringLiteral("CustomId = ?"), {customId});
        }
        if (result)
            result = moveToSent(m_db, emailWaitId, outcome);
    }
    // A joined call ends here on success too: MailJournal commits and emits mailQueueChanged
    // itself.
    if (!result || joined)
        return result;
    if (!tx->commit())
        return SqlResult::failure(tx->error());
    // When the user had deleted the row, only the journal entry went, and the lists have nothing
    // new to show.
    if (row.isFound())
        announce();
    return result;
}

// Moves a mail whose fate cannot be told to the sent list, so that it is not sent again by itself.
// The customer's dates stay as they are, unlike in recordSentMail.
SqlResult MailQueue::recordUnknownResult(int emailWaitId, const QString &station)
{
    SqlTransaction tx(m_db);
    if (!tx.isActive())
        return SqlResult::failure(tx.error());
    // recover read the entry before this transaction began, so the holder is read again here: by
    // now the row may be settled or claimed by another station.
    const auto holder = Sql::value(m_db, QStringLiteral("SELECT Station FROM Mail_journal WHERE EmailWaitID = ?"), {emailWaitId});
    if (holder.isFailed())
        return SqlResult::failure(holder.error());
    // Another station settled it first.
    if (holder.isNotFound() || holder.value().toString() != station)
        return SqlResult::success();
    SqlResult result = moveToSent(m_db, emailWaitId, unknownResultText());
    if (!result)
        return result;
    if (!tx.commit())
        return SqlResult::failure(tx.error());
    announce();
    return result;
}

// Deletes one row of the queue or the sent list, and the mail's parts with it when no other row
// needs them. A row that is already gone counts as Done. The journal is not touched: an entry of a
// queue row deleted while it goes out is ended by recordSentMail or by recover.
MailQueue::Removal MailQueue::removeRow(const QString &table, const QString &keyColumn, int id, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = removalError(text);
        return Removal::Failed;
    };
    SqlTransaction tx(m_db);
    if (!tx.isActive())
        return fail(tx.error());
    // table and keyColumn come from this class, never from outside.
    const auto serial = Sql::value(m_db, QStringLiteral("SELECT serialNo FROM %1 WHERE %2 = ?").arg(table, keyColumn), {id});
    if (serial.isFailed())
        return fail(serial.error());
    if (serial.isNotFound())
        return Removal::Done;
    SqlResult result = Sql::exec(m_db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, keyColumn), {id});
    if (!result)
        return fail(result.error);
    // Counted after the delete, so the row itself is no longer in the sum. With three queue rows
    // of serial number 40, the first delete leaves 2 and the parts stay; the last leaves 0 and
    // they go, unless a sent row carries 40 as well.
    const auto holders = Sql::value(m_db,
                                    QStringLiteral("SELECT (SELECT count(*) FROM S_EmailWait WHERE SerialNo = ?) + "
                                                   "(SELECT count(*) FROM S_EmailResult WHERE serialNo = ?)"),
                                    {serial.value(), serial.value()});
    if (holders.isFailed())
        return fail(holders.error());
    // A null number matches no row and so also counts 0, and toInt would make it 0: without the
    // null test, the parts stored under number 0 would be deleted.
    if (holders.value().toInt() == 0 && !serial.value().isNull()) {
        result = deleteMailParts(m_db, serial.value().toInt());
        if (!result)
            return fail(result.error);
    }
    if (!tx.commit())
        return fail(tx.error());
    announce();
    return Removal::Done;
}

MailQueue::Removal MailQueue::removeQueued(int emailWaitId, QString *error)
{
    return removeRow(QStringLiteral("S_EmailWait"), QStringLiteral("EmailWaitID"), emailWaitId, error);
}

MailQueue::Removal MailQueue::removeSent(int emailResultId, QString *error)
{
    return removeRow(QStringLiteral("S_EmailResult"), QStringLiteral("EmailResultID"), emailResultId, error);
}

MailQueue::Removal MailQueue::clearQueue(QString *error)
{
    SqlTransaction tx(m_db);
    SqlResult result;
    // An inactive transaction is turned into a failed result, so the loop runs no statement and
    // the error leaves through the common way out below.
    result.ok = tx.isActive();
    result.error = tx.error();
    // "not in" a list holding a null is never true: sent rows without a number are left out.
    for (const char *sql : {"DELETE FROM S_EmailWait",
                            "DELETE FROM S_EmailAttach WHERE SerialNo NOT IN "
                            "(SELECT serialNo FROM S_EmailResult WHERE serialNo IS NOT NULL)",
                            "DELETE FROM S_EmailBody WHERE serialNo NOT IN "
                            "(SELECT serialNo FROM S_EmailResult WHERE serialNo IS NOT NULL)",
                            "DELETE FROM S_EmailImage WHERE SerialNo NOT IN "
                            "(SELECT serialNo FROM S_EmailResult WHERE serialNo IS NOT NULL)"}) {
        // The parts of mails in the sent list stay: with 7 and 8 in the queue and 7 also sent to
        // some of its group, only the parts of 8 are deleted.
        if (result)
            result = Sql::exec(m_db, QLatin1String(sql));
    }
    if (result && !tx.commit())
        result = SqlResult::failure(tx.error());
    if (!result) {
        if (error)
            *error = removalError(result.error);
        return Removal::Failed;
    }
    announce();
    return Removal::Done;
}

MailQueue::Removal MailQueue::clearSent(QString *error)
{
    SqlTransaction tx(m_db);
    SqlResult result;
    result.ok = tx.isActive();
    result.error = tx.error();
    if (result) {
        // The parts are deleted below without looking at serial numbers, which would strip waiting
        // mails of their body. So the queue must be empty, and it is counted inside the
        // transaction that deletes.
        const auto waiting = Sql::value(m_db, QStringLiteral("SELECT count(*) FROM S_EmailWait"));
        if (waiting.isFailed()) {
            result = SqlResult::failure(waiting.error());
        } else if (waiting.value().toInt() > 0) {
            // A refusal is no database error, so its text goes out without the heading of
            // removalError.
            if (error)
                *error = QStringLiteral("待发邮件列表有记录，不能清空！");
            return Removal::Refused;
        }
    }
    for (const char *sql : {"DELETE FROM S_EmailAttach", "DELETE FROM S_EmailBody", "DELETE FROM S_EmailImage",
                            "DELETE FROM S_EmailResult"}) {
        if (result)
            result = Sql::exec(m_db, QLatin1String(sql));
    }
    if (result && !tx.commit())
        result = SqlResult::failure(tx.error());
    if (!result) {
        if (error)
            *error = removalError(result.error);
        return Removal::Failed;
    }
    announce();
    return Removal::Done;
}

namespace {

// queuedMailOf reads the columns by position, 0 to 11, so a change here needs the same change
// there. The space at the end lets callers append WHERE or ORDER BY. The inner join leaves out
// queue rows that have no body.
const QString queuedMailSql = QStringLiteral("SELECT w.EmailWaitID, w.SerialNo, w.CustomId, w.SendToList, w.CCList, "
                                             "w.EmailSubject, w.prefixWord, w.userDefField1, w.userDefField2, "
                                             "w.userDefField3, b.plainMsg, b.sendMsg "
                                             "FROM S_EmailWait w JOIN S_EmailBody b ON w.SerialNo = b.serialNo ");

QueuedMail queuedMailOf(const QSqlRecord &row)
{
    QueuedMail mail;
    mail.emailWaitId = row.value(0).toInt();
    mail.serialNo = row.value(1).toInt();
    mail.customId = row.value(2);
    mail.sendTo = row.value(3).toString();
    mail.cc = row.value(4).toString();
    mail.subject = row.value(5).toString();
    mail.prefixWord = row.value(6).toString();
    mail.subjectSalutation = row.value(7).toString();
    mail.subjectCompany = row.value(8).toString();
    mail.bodyCompany = row.value(9).toString();
    mail.plainMsg = row.value(10).toString();
    mail.sendMsg = row.value(11).toString();
    return mail;
}

} // namespace

// Loads the texts of all waiting mails at once; pendingIds together with queued reads the same
// mails one at a time.
Fetched<QList<QueuedMail>> MailQueue::pending()
{
    const auto rows = Sql::select(m_db, queuedMailSql + QStringLiteral("ORDER BY w.EmailWaitID"));
    if (rows.isFailed())
        return Fetched<QList<QueuedMail>>::failed(rows.error());
    QList<QueuedMail> mails;
    for (const QSqlRecord &row : rows.value())
        mails.append(queuedMailOf(row));
    return mails.isEmpty() ? Fetched<QList<QueuedMail>>::notFound() : Fetched<QList<QueuedMail>>::found(mails);
}

// Keeps the join and the order of pending, so both give the same mails in the same sequence,
// without those that have no body.
Fetched<QList<int>> MailQueue::pendingIds()
{
    const auto rows = Sql::select(m_db, QStringLiteral("SELECT w.EmailWaitID FROM S_EmailWait w JOIN S_EmailBody b "
                                                       "ON w.SerialNo = b.serialNo ORDER BY w.EmailWaitID"));
    if (rows.isFailed())
        return Fetched<QList<int>>::failed(rows.error());
    QList<int> ids;
    for (const QSqlRecord &row : rows.value())
        ids.append(row.value(0).toInt());
    return ids.isEmpty() ? Fetched<QList<int>>::notFound() : Fetched<QList<int>>::found(ids);
}

Fetched<QueuedMail> MailQueue::queued(int emailWaitId)
{
    const auto row = Sql::record(m_db, queuedMailSql + QStringLiteral("WHERE w.EmailWaitID = ?"), {emailWaitId});
    // An id from pendingIds can be gone by the time it is read here, so notFound is an ordinary
    // answer and not a failure.
    if (!row)
        return row.isFailed() ? Fetched<QueuedMail>::failed(row.error()) : Fetched<QueuedMail>::notFound();
    return Fetched<QueuedMail>::found(queuedMailOf(row.value()));
}

// notFound is the usual answer for a mail without pictures; only isFailed means that the list
// could not be read.
Fetched<QList<MailPicture>> MailQueue::pictures(int serialNo)
{
    const auto rows = Sql::select(m_db, QStringLiteral("SELECT ImageFileName, CID FROM S_EmailImage WHERE SerialNo = ? "
                                                       "ORDER BY EmailImageID"), {serialNo});
    if (rows.isFailed())
        return Fetched<QList<MailPicture>>::failed(rows.error());
    QList<MailPicture> pictures;
    for (const QSqlRecord &row : rows.value())
        pictures.append({row.value(0).toString(), row.value(1).toString()});
    return pictures.isEmpty() ? Fetched<QList<MailPicture>>::notFound() : Fetched<QList<MailPicture>>::found(pictures);
}

Fetched<QList<MailAttachment>> MailQueue::attachments(int serialNo)
{
    const auto rows = Sql::select(m_db, QStringLiteral("SELECT FileName, FileCap FROM S_EmailAttach WHERE SerialNo = ? "
                                                       "ORDER BY EmailAttachId"), {serialNo});
    if (rows.isFailed())
        return Fetched<QList<MailAttachment>>::failed(rows.error());
    QList<MailAttachment> files;
    for (const QSqlRecord &row : rows.value())
        files.append({row.value(0).toString(), row.value(1).toString()});
    return files.isEmpty() ? Fetched<QList<MailAttachment>>::notFound() : Fetched<QList<MailAttachment>>::found(files);
}

namespace {

// Takes the first column of each row as it comes, repeats included.
Fetched<QStringList> fileColumn(QSqlDatabase db, const QString &sql)
{
    const auto rows = Sql::select(db, sql);
    if (rows.isFailed())
        return Fetched<QStringList>::failed(rows.error());
    QStringList files;
    for (const QSqlRecord &row : rows.value())
        files.append(row.value(0).toString());
    return files.isEmpty() ? Fetched<QStringList>::notFound() : Fetched<QStringList>::found(files);
}

} // namespace

// The join runs over queue rows, so the files of a group mail come once for each recipient: two
// pictures for three recipients give six names.
Fetched<QStringList> MailQueue::queuedPictureFiles()
{
    return fileColumn(m_db, QStringLiteral("SELECT i.ImageFileName FROM S_EmailWait w JOIN S_EmailImage i "
                                           "ON w.SerialNo = i.SerialNo ORDER BY w.EmailWaitID, i.EmailImageID"));
}

// Repeats the files of a group mail for each recipient in the same way as queuedPictureFiles.
Fetched<QStringList> MailQueue::queuedAttachmentFiles()
{
    return fileColumn(m_db, QStringLiteral("SELECT a.FileName FROM S_EmailWait w JOIN S_EmailAttach a "
                                           "ON w.SerialNo = a.SerialNo ORDER BY w.EmailWaitID, a.EmailAttachId"));
}

namespace {

// The attachments are read by serial number whatever the row's flag says: the flag of a group
// row can lag behind an edit made through another row of the group.
Fetched<StoredMail> loadStored(QSqlDatabase db, MailQueue &queue, const QString &sql, int id)
{
    // sql must bind the id and give six columns in a fixed order, serial number, recipients,
    // copies, subject and the two flags, as they are read by position below.
    const auto row = Sql::record(db, sql, {id});
    if (!row)
        return row.isFailed() ? Fetched<StoredMail>::failed(row.error()) : Fetched<StoredMail>::notFound();
    StoredMail mail;
    mail.id = id;
    mail.serialNo = row.value().value(0).toInt();
    mail.sendTo = row.value().value(1).toString();
    mail.cc = row.value().value(2).toString();
    mail.subject = row.value().value(3).toString();
    mail.isAttach = DbValue::toBool(row.value().value(4));
    mail.isImage = DbValue::toBool(row.value().value(5));
    const auto body = Sql::record(db, QStringLiteral("SELECT DocSource, sendMsg, plainMsg, InnerHtml FROM S_EmailBody "
                                                     "WHERE serialNo = ?"), {mail.serialNo});
    if (body.isFailed())
        return Fetched<StoredMail>::failed(body.error());
    // A mail without a body row still loads, with empty texts, so it can be opened although
    // pending leaves it out.
    if (body)
        mail.body = bodyOf(body.value());
    const auto files = queue.attachments(mail.serialNo);
    // notFound from attachments() only means that the mail has no files, so it must not end the
    // loading.
    if (files.isFailed())
        return Fetched<StoredMail>::failed(files.error());
    mail.attachments = files.value();
    return Fetched<StoredMail>::found(mail);
}

} // namespace

Fetched<StoredMail> MailQueue::loadQueued(int emailWaitId)
{
    return loadStored(m_db, *this,
                      QStringLiteral("SELECT SerialNo, SendToList, CCList, EmailSubject, isAttach, isImage "
                                     "FROM S_EmailWait WHERE EmailWaitID = ?"),
                      emailWaitId);
}

// Differs from loadQueued in table and key alone. An id of the sent list is not an id of the
// queue: the same number names different mails in the two.
Fetched<StoredMail> MailQueue::loadSent(int emailResultId)
{
    return loadStored(m_db, *this,
                      QStringLiteral("SELECT serialNo, SendToList, CCList, EmailSubject, isAttach, isImage "
                                     "FROM S_EmailResult WHERE EmailResultID = ?"),
                      emailResultId);
}
