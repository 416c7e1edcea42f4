/*
 * Takes MailQueue through the life of a mail: queueing under a serial number, editing, recording
 * as sent, deleting and clearing. A queue row in S_EmailWait becomes a result row in S_EmailResult
 * once the mail is sent, while body, attachments and pictures stay under the serial that both rows
 * carry. The tests therefore mostly count rows by serial after a step. Temporary triggers make a
 * chosen statement fail, to show that a step is done whole or not at all. The tests open their own
 * database in a temporary folder and run with a fixed clock.
 */
#include "common/Clock.h"
#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "messaging/MailQueue.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QMutex>
#include <QSet>
#include <QThread>
#include <QtTest>

namespace {

// Opens a copy of the template and brings its schema up to date. On failure the result is a
// default QSqlDatabase, for which isOpen() is false. The caller keeps the folder, which has to
// outlive the work on the database.
QSqlDatabase openCurrent(const TempProgramFolder &folder)
{
    const QString path = databaseFromTemplate(folder);
    if (path.isEmpty() || !Database::open(path))
        return {};
    QSqlDatabase db = Database::connection();
    return SchemaUpgrade::run(db).ok ? db : QSqlDatabase();
}

// Reads the first value of the query as an integer, so it also serves to fetch a single id, such
// as the EmailResultID of the only sent mail.
int count(QSqlDatabase db, const QString &sql, const QVariantList &args = {})
{
    return Sql::value(db, sql, args).value().toInt();
}

// Builds a mail whose files are numbered from zero: two attachments are /tmp/a0.txt and
// /tmp/a1.txt. The defaults give a mail without any parts but its body, and tests also borrow just
// the body or the lists from it.
SingleMail singleMail(const QString &to, int attachments = 0, int pictures = 0)
{
    SingleMail mail;
    mail.sendTo = to;
    mail.cc = QStringLiteral("copy@shop.cn");
    mail.subject = QStringLiteral("新品到店");
    // The order matters: the first text is read back as docSource, the second as sendMsg.
    mail.body = {QStringLiteral("<!DOCTYPE><HTML><BODY>你好</BODY></HTML>"), QStringLiteral("<HTML>cid</HTML>"),
                 QStringLiteral("你好"), QStringLiteral("你好")};
    for (int i = 0; i < attachments; ++i)
        mail.attachments.append({QStringLiteral("/tmp/a%1.txt").arg(i), QStringLiteral("a%1.txt  (1 字节)").arg(i)});
    for (int i = 0; i < pictures; ++i)
        mail.pictures.append({QStringLiteral("/tmp/p%1.png").arg(i), QStringLiteral("<p%1@host>").arg(i)});
    return mail;
}

// Takes the customers as QVariant because a recipient may have none. Body and attachments come
// from singleMail(), so both kinds of mail carry the same content.
GroupMail groupMail(const QList<QVariant> &customers, int attachments = 0)
{
    GroupMail mail;
    mail.subject = QStringLiteral("?%?您好");
    mail.body = singleMail(QString()).body;
    mail.attachments = singleMail(QString(), attachments).attachments;
    // The address is numbered by position, while the four words are the same for all. They come
    // back from pending() as prefixWord, subjectSalutation, subjectCompany and bodyCompany, in
    // this order.
    for (int i = 0; i < customers.size(); ++i)
        mail.recipients.append({customers[i], QStringLiteral("c%1@shop.cn").arg(i), QStringLiteral("张先生"),
                                QStringLiteral("张"), QStringLiteral("张记"), QStringLiteral("张记商行")});
    return mail;
}

int addCustomer(QSqlDatabase db, const QString &name)
{
    const SqlResult row = Sql::insert(db, QStringLiteral("S_CustomInfo"), {{QStringLiteral("CustomName"), name}});
    return row.lastInsertId.toInt();
}

// Sorted by id, so ids[0] is the mail or recipient queued first; the tests rely on that to pick a
// row.
QList<int> queueIds(QSqlDatabase db)
{
    QList<int> ids;
    for (const QSqlRecord &row : Sql::rows(db, QStringLiteral("SELECT EmailWaitID FROM S_EmailWait ORDER BY EmailWaitID")))
        ids.append(row.value(0).toInt());
    return ids;
}

// Adds up the body, attachment and picture rows of one serial: a mail with one attachment and one
// picture gives 1 + 1 + 1 = 3, and 0 means nothing was left behind. The serial is passed three
// times because the placeholders are positional.
int partsOf(QSqlDatabase db, int serialNo)
{
    return count(db, QStringLiteral("SELECT (SELECT count(*) FROM S_EmailBody WHERE serialNo = ?) + "
                                    "(SELECT count(*) FROM S_EmailAttach WHERE SerialNo = ?) + "
                                    "(SELECT count(*) FROM S_EmailImage WHERE SerialNo = ?)"),
                 {serialNo, serialNo, serialNo});
}

} // namespace

// Has no members of its own. What the tests share is global, the clock and the open connections,
// and cleanup() puts both back.
class TestMailQueue : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A fixed time lets the tests compare stored stamps with literals: 09:30:00 in full time
        // stamps, 00:00:00 where only the day is kept.
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
    }
    // Qt Test runs this after a failed test as well, so neither the fixed clock nor an open
    // database reaches the next one.
    void cleanup()
    {
        Clock::reset();
        Database::closeAll();
    }

    // In an empty database numbering starts at 1. A single mail belongs to no customer, so its
    // CustomId must be NULL and not 0.
    void singleMailWritesItsRowsUnderSerialOne()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        QVERIFY(db.isOpen());
        const MailSaved saved = MailQueue(db).appendSingle(singleMail(QStringLiteral("a@b.cn"), 2, 1));
        QVERIFY2(saved, qPrintable(saved.error));
        QCOMPARE(saved.serialNo, 1);
        const auto row = Sql::record(db, QStringLiteral("SELECT SerialNo, isAttach, isImage, CustomId, SendToList, CCList, "
                                                        "EmailSubject, WriteTime FROM S_EmailWait"));
        QVERIFY(row);
        QCOMPARE(row.value().value(0).toInt(), 1);
        // isAttach is a flag and not a count: two attachments still give 1.
        QCOMPARE(row.value().value(1).toInt(), 1);
        QCOMPARE(row.value().value(2).toInt(), 1);
        QVERIFY(row.value().value(3).isNull());
        QCOMPARE(row.value().value(4).toString(), QStringLiteral("a@b.cn"));
        QCOMPARE(row.value().value(5).toString(), QStringLiteral("copy@shop.cn"));
        QCOMPARE(row.value().value(6).toString(), QStringLiteral("新品到店"));
        QCOMPARE(row.value().value(7).toString(), QStringLiteral("2024-05-20 09:30:00"));
        const auto files = MailQueue(db).attachments(1);
        QCOMPARE(files.value().size(), 2);
        // The files come back in the order in which they were appended, a0 before a1.
        QCOMPARE(files.value()[0].fileName, QStringLiteral("/tmp/a0.txt"));
        QCOMPARE(files.value()[1].caption, QStringLiteral("a1.txt  (1 字节)"));
        QCOMPARE(MailQueue(db).pictures(1).value()[0].cid, QStringLiteral("<p0@host>"));
    }

    // The two mails get serials 1 and 2 and leave the queue. Numbering by the queue alone would
    // start at 1 again and mix a new mail's parts with those of a sent one, so the next must be 3.
    void serialStaysAboveSentMailsAfterTheQueueEmptied()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        QVERIFY(queue.appendSingle(singleMail(QStringLiteral("a@b.cn"))));
        QVERIFY(queue.appendSingle(singleMail(QStringLiteral("c@d.cn"))));
        // The ids are read once before the loop; recordSentMail() may take rows out of the queue
        // meanwhile.
        for (int id : queueIds(db))
            QVERIFY(queue.recordSentMail(id, QStringLiteral("成功")));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailWait")), 0);
        QCOMPARE(queue.appendSingle(singleMail(QStringLiteral("e@f.cn"))).serialNo, 3);
    }

    void groupMailIsSentAsOneBodyAndStampsItsCustomers()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        const int zhang = addCustomer(db, QStringLiteral("张三"));
        const int li = addCustomer(db, QStringLiteral("李四"));
        const int wang = addCustomer(db, QStringLiteral("王五"));
        GroupMail mail = groupMail({zhang, li, wang}, 1);
        mail.recipients.insert(1, {QVariant(), QStringLiteral("无效地址"), {}, {}, {}, {}});
        const MailSaved saved = queue.appendGroup(mail);
        QVERIFY2(saved, qPrintable(saved.error));
        QCOMPARE(saved.queued, 3);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailWait WHERE SerialNo = ?"), {saved.serialNo}), 3);
        // Three queue rows share one body row; the wording for each recipient is kept in the queue
        // rows.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailBody")), 1);

        const auto pending = queue.pending();
        QCOMPARE(pending.value().size(), 3);
        QCOMPARE(pending.value()[1].sendTo, QStringLiteral("c1@shop.cn"));
        QCOMPARE(pending.value()[1].customId.toInt(), li);
        QCOMPARE(pending.value()[1].prefixWord, QStringLiteral("张先生"));
        QCOMPARE(pending.value()[1].subjectSalutation, QStringLiteral("张"));
        QCOMPARE(pending.value()[1].subjectCompany, QStringLiteral("张记"));
        QCOMPARE(pending.value()[1].bodyCompany, QStringLiteral("张记商行"));
        QCOMPARE(pending.value()[1].plainMsg, QStringLiteral("你好"));
        // Counts a file once for every queue row that needs it: one attachment row times three
        // recipients gives 3.
        QCOMPARE(queue.queuedAttachmentFiles().value().size(), 3);

        for (const QueuedMail &row : pending.value())
            QVERIFY(queue.recordSentMail(row.emailWaitId, QStringLiteral("成功")));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailResult WHERE isOk = '成功' AND serialNo = ?"),
                       {saved.serialNo}), 3);
        // With the queue empty, the result rows still refer to the serial, so the shared body and
        // attachment must survive the last sending.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailBody")), 1);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailAttach")), 1);
        // The customer dates hold the day at midnight, whereas SendDate below keeps the time of
        // 09:30.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE LastEmailDate = '2024-05-20 00:00:00' "
                                          "AND alarmDate = '2024-05-20 00:00:00'")), 3);
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT SendDate FROM S_EmailResult LIMIT 1")).value().toString(),
                 QStringLiteral("2024-05-20 09:30:00"));
    }

    void singleMailStampsNoCustomer()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        // This customer has nothing to do with the mail. The row is there so that an update
        // without a proper customer condition would show up in the count.
        addCustomer(db, QStringLiteral("张三"));
        MailQueue queue(db);
        QVERIFY(queue.appendSingle(singleMail(QStringLiteral("a@b.cn"))));
        QVERIFY(queue.recordSentMail(queueIds(db).first(), QStringLiteral("成功")));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE LastEmailDate IS NOT NULL "
                                          "OR alarmDate IS NOT NULL")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailResult WHERE customId IS NULL")), 1);
    }

    // Any result text but the one for success is expected to leave the tables alone: the call
    // still reports no error, the mail stays queued and no result row appears.
    void onlySuccessIsRecorded()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        QVERIFY(queue.appendSingle(singleMail(QStringLiteral("a@b.cn"))));
        QVERIFY(queue.recordSentMail(queueIds(db).first(), QStringLiteral("失败")));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailWait")), 1);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailResult")), 0);
    }

    // Sending writes a result row, deletes the queue row and stamps the customer. If the delete is
    // refused, the two others must not remain either; otherwise the mail would be listed as sent
    // and yet go out again.
    void aFailedQueueDeleteLeavesNoResultRow()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        const int customer = addCustomer(db, QStringLiteral("张三"));
        QVERIFY(queue.appendGroup(groupMail({customer})));
        // A TEMP trigger belongs to this connection and is not stored in the database file.
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TEMP TRIGGER keep_queue BEFORE DELETE ON S_EmailWait "
                                             "BEGIN SELECT RAISE(ABORT, 'queue locked'); END")));
        const SqlResult recorded = queue.recordSentMail(queueIds(db).first(), QStringLiteral("成功"));
        QVERIFY(!recorded);
        QVERIFY(recorded.error.contains(QStringLiteral("queue locked")));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailResult")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailWait")), 1);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE LastEmailDate IS NOT NULL")), 0);
    }

    // Each row names the kind of mail and the table that refuses its insert. The mail must contain
    // a row for that table, or the trigger does not fire and the save succeeds.
    void aFailedWriterLeavesNothingAndNamesTheError_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("table");
        QTest::newRow("single, picture rows") << false << QStringLiteral("S_EmailImage");
        QTest::newRow("group, body row") << true << QStringLiteral("S_EmailBody");
    }
    void aFailedWriterLeavesNothingAndNamesTheError()
    {
        QFETCH(bool, group);
        QFETCH(QString, table);
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        // The table name comes from the test's own table.
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON %1 "
                                             "BEGIN SELECT RAISE(ABORT, 'disk full'); END").arg(table)));
        MailQueue queue(db);
        GroupMail groupOfTwo = groupMail({1, 2});
        // groupMail() has no parameter for pictures, so one is taken from a single mail.
        groupOfTwo.pictures = singleMail(QString(), 0, 1).pictures;
        const MailSaved saved = group ? queue.appendGroup(groupOfTwo) : queue.appendSingle(singleMail(QStringLiteral("a@b.cn"), 1, 1));
        QVERIFY(!saved);
        QVERIFY2(saved.error.startsWith(QStringLiteral("保存邮件错误：\n")), qPrintable(saved.error));
        QVERIFY(saved.error.contains(QStringLiteral("disk full")));
        // One sum over the four tables is enough: a row left in any of them makes it more than 0.
        QCOMPARE(count(db, QStringLiteral("SELECT (SELECT count(*) FROM S_EmailWait) + (SELECT count(*) FROM S_EmailBody) + "
                                          "(SELECT count(*) FROM S_EmailAttach) + (SELECT count(*) FROM S_EmailImage)")), 0);
    }

    // The flags are set to 0 while two attachments and a picture exist, so the removal has to go
    // by the part tables. This matters because a serial held by neither list is given out again,
    // and the next mail would inherit leftover files.
    void staleFlagsStillRemoveAttachmentsAndPictures()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        const MailSaved saved = queue.appendSingle(singleMail(QStringLiteral("a@b.cn"), 2, 1));
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_EmailWait SET isAttach = 0, isImage = 0")));
        QCOMPARE(queue.removeQueued(queueIds(db).first()), MailQueue::Removal::Done);
        QCOMPARE(partsOf(db, saved.serialNo), 0);
        // A later mail under the freed number starts without the removed one's files.
        QCOMPARE(queue.appendSingle(singleMail(QStringLiteral("c@d.cn"))).serialNo, saved.serialNo);
        // A serial without files is reported as not found, not as an empty list.
        QVERIFY(queue.attachments(saved.serialNo).isNotFound());
        QVERIFY(queue.pictures(saved.serialNo).isNotFound());
    }

    // The parts are 2, one body and one attachment. After the first mail is sent and the second
    // removed, the result row alone holds the serial and the parts stay. Removing that row as well
    // releases them.
    void partsStayWhileAnotherRowHoldsTheSerial()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        const MailSaved saved = queue.appendGroup(groupMail({1, 2}, 1));
        const QList<int> ids = queueIds(db);
        QVERIFY(queue.recordSentMail(ids[0], QStringLiteral("成功")));
        QCOMPARE(queue.removeQueued(ids[1]), MailQueue::Removal::Done);
        QCOMPARE(partsOf(db, saved.serialNo), 2);
        const int resultId = count(db, QStringLiteral("SELECT EmailResultID FROM S_EmailResult"));
        QCOMPARE(queue.removeSent(resultId), MailQueue::Removal::Done);
        QCOMPARE(partsOf(db, saved.serialNo), 0);
    }

    // Two mails with three part rows each: the sent one has serial 1, the waiting one serial 2.
    // Clearing the queue must delete the parts of 2 only.
    void clearingTheQueueKeepsWhatTheSentListShows()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        const MailSaved sent = queue.appendSingle(singleMail(QStringLiteral("a@b.cn"), 1, 1));
        const MailSaved waiting = queue.appendSingle(singleMail(QStringLiteral("c@d.cn"), 1, 1));
        QVERIFY(queue.recordSentMail(queueIds(db).first(), QStringLiteral("成功")));
        // A sent row without a number must not make "not in" keep everything.
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_EmailResult (isOk) VALUES ('成功')")));
        // In SQL, 2 NOT IN (1, NULL) is NULL and not true, so a delete with that condition would
        // skip serial 2 and its three part rows would stay.
        QCOMPARE(queue.clearQueue(), MailQueue::Removal::Done);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailWait")), 0);
        QCOMPARE(partsOf(db, sent.serialNo), 3);
        QCOMPARE(partsOf(db, waiting.serialNo), 0);
    }

    // The sent list may be cleared only when nothing is waiting. With one mail sent and one queued
    // the call is refused and deletes nothing; once the second is sent as well, the same call
    // empties results, bodies and attachments.
    void clearingTheSentListWaitsForAnEmptyQueue()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        QVERIFY(queue.appendSingle(singleMail(QStringLiteral("a@b.cn"), 1)));
        QVERIFY(queue.appendSingle(singleMail(QStringLiteral("c@d.cn"), 1)));
        QList<int> ids = queueIds(db);
        QVERIFY(queue.recordSentMail(ids[0], QStringLiteral("成功")));
        QString error;
        // Refused differs from Failed: a rule forbids the step, no statement went wrong. The
        // reason is still handed back through the error text.
        QCOMPARE(queue.clearSent(&error), MailQueue::Removal::Refused);
        QCOMPARE(error, QStringLiteral("待发邮件列表有记录，不能清空！"));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailResult")), 1);
        // One body belongs to the sent mail, the other to the waiting one; the refusal touched
        // neither.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailBody")), 2);

        QVERIFY(queue.recordSentMail(ids[1], QStringLiteral("成功")));
        QCOMPARE(queue.clearSent(&error), MailQueue::Removal::Done);
        QCOMPARE(count(db, QStringLiteral("SELECT (SELECT count(*) FROM S_EmailResult) + (SELECT count(*) FROM S_EmailBody) + "
                                          "(SELECT count(*) FROM S_EmailAttach)")), 0);
    }

    // The trigger blocks only the body, so deletes on other tables could succeed first. The queue
    // row and both parts, body and attachment, must be back after the failure. clearQueue() meets
    // the same trigger and has to roll back too.
    void aRemovalThatFailsRollsBackAndSaysSo()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        const MailSaved saved = queue.appendSingle(singleMail(QStringLiteral("a@b.cn"), 1));
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TEMP TRIGGER keep_body BEFORE DELETE ON S_EmailBody "
                                             "BEGIN SELECT RAISE(ABORT, 'body locked'); END")));
        QString error;
        QCOMPARE(queue.removeQueued(queueIds(db).first(), &error), MailQueue::Removal::Failed);
        QVERIFY2(error.startsWith(QStringLiteral("删除邮件错误：\n")) && error.contains(QStringLiteral("body locked")), qPrintable(error));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailWait")), 1);
        QCOMPARE(partsOf(db, saved.serialNo), 2);
        QCOMPARE(queue.clearQueue(&error), MailQueue::Removal::Failed);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailWait")), 1);
    }

    // Body, pictures and attachments belong to the serial, so editing one row changes them for
    // both recipients. Receiver, copy and subject belong to the row and change for ids[0] alone.
    void anEditReachesTheWholeGroupExceptItsAddresses()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        const MailSaved saved = queue.appendGroup(groupMail({1, 2}));
        const QList<int> ids = queueIds(db);
        // The parts of an edit are optional; a part that is not set is left as it is.
        MailEdit edit;
        edit.attachments = singleMail(QString(), 2).attachments;
        edit.body = MailEdit::Body{{QStringLiteral("<HTML>新</HTML>"), QStringLiteral("<HTML>cid:p0</HTML>"),
                                    QStringLiteral("新"), QStringLiteral("新")},
                                   singleMail(QString(), 0, 1).pictures};
        edit.addresses = MailEdit::Addresses{QStringLiteral("x@y.cn"), QStringLiteral("z@y.cn"), QStringLiteral("改过")};
        const MailSaved edited = queue.editQueued(ids[0], edit);
        QVERIFY2(edited, qPrintable(edited.error));
        // Both rows must carry the flags, though only the first was edited and the group started
        // without any files.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailWait WHERE isAttach = 1 AND isImage = 1")), 2);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailAttach WHERE SerialNo = ?"), {saved.serialNo}), 2);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailImage WHERE SerialNo = ?"), {saved.serialNo}), 1);

        const auto first = queue.loadQueued(ids[0]);
        QCOMPARE(first.value().sendTo, QStringLiteral("x@y.cn"));
        QCOMPARE(first.value().cc, QStringLiteral("z@y.cn"));
        QCOMPARE(first.value().subject, QStringLiteral("改过"));
        QCOMPARE(first.value().body.plainMsg, QStringLiteral("新"));
        const auto second = queue.loadQueued(ids[1]);
        // The second recipient keeps its own address but gets the new body and both attachments.
        QCOMPARE(second.value().sendTo, QStringLiteral("c1@shop.cn"));
        QCOMPARE(second.value().body.sendMsg, QStringLiteral("<HTML>cid:p0</HTML>"));
        QCOMPARE(second.value().attachments.size(), 2);

        // Taking the attachments away again clears the flag of the whole group.
        MailEdit none;
        // An empty list that is set means "remove them all", unlike a list that is not set. Since
        // only this part is given, body and addresses stay.
        none.attachments = QList<MailAttachment>();
        QVERIFY(queue.editQueued(ids[1], none));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailWait WHERE isAttach = 0")), 2);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailAttach")), 0);
    }

    // An empty edit succeeds with 0 rows queued, and the trigger proves that no row was updated:
    // any UPDATE touching one would abort with an error. An edit for an id that does not exist
    // likewise counts 0.
    void anEditWithoutChangesWritesNothing()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        QVERIFY(queue.appendSingle(singleMail(QStringLiteral("a@b.cn"))));
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TEMP TRIGGER no_write BEFORE UPDATE ON S_EmailWait "
                                             "BEGIN SELECT RAISE(ABORT, 'written'); END")));
        const MailSaved saved = queue.editQueued(queueIds(db).first(), MailEdit());
        QVERIFY(saved);
        QCOMPARE(saved.queued, 0);
        MailEdit gone;
        gone.addresses = MailEdit::Addresses{};
        QCOMPARE(queue.editQueued(9999, gone).queued, 0);
    }

    // A sent mail must open in full from its result row: address, flag and attachments, with the
    // body found through the serial.
    void theComposerSeesASentMailWithItsAttachments()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        MailQueue queue(db);
        QVERIFY(queue.appendSingle(singleMail(QStringLiteral("a@b.cn"), 1)));
        QVERIFY(queue.recordSentMail(queueIds(db).first(), QStringLiteral("成功")));
        const int resultId = count(db, QStringLiteral("SELECT EmailResultID FROM S_EmailResult"));
        const auto sent = queue.loadSent(resultId);
        QVERIFY(sent);
        QCOMPARE(sent.value().sendTo, QStringLiteral("a@b.cn"));
        QVERIFY(sent.value().isAttach);
        QCOMPARE(sent.value().attachments.size(), 1);
        QCOMPARE(sent.value().body.docSource, singleMail(QString()).body.docSource);
        // Result ids and queue ids belong to different tables. The queue is empty by now, so
        // looking up the result id there finds nothing.
        QVERIFY(queue.loadQueued(resultId).isNotFound());
    }

    // Two threads append 25 mails each to one database file. Finding the next serial and writing
    // the mail must be one step towards the other connection; otherwise both could read the same
    // highest number.
    void twoStationsNeverShareASerial()
    {
        TempProgramFolder folder;
        // The file is created and upgraded here first, so the writers find a finished schema and
        // compete for serials only.
        QVERIFY(openCurrent(folder).isOpen());
        constexpr int perWriter = 25;
        QMutex mutex;
        QList<int> serials;
        QStringList errors;
        const auto writer = [&] {
            // Qt allows a database connection to be used only in the thread that created it, so
            // the writer makes its own inside the thread.
            ThreadConnection connection;
            MailQueue queue(connection.db());
            for (int i = 0; i < perWriter; ++i) {
                const MailSaved saved = queue.appendSingle(singleMail(QStringLiteral("a@b.cn")));
                // Taken only after the append: the mutex guards the two result lists. Around
                // appendSingle() it would line the writers up, and they would no longer compete.
                QMutexLocker lock(&mutex);
                if (saved)
                    serials.append(saved.serialNo);
                else
                    errors.append(saved.error);
            }
        };
        // QThread::create() returns a thread that is not started yet and belongs to the caller,
        // hence start() and delete by hand.
        QThread *first = QThread::create(writer);
        QThread *second = QThread::create(writer);
        first->start();
        second->start();
        // The writers use the locals by reference, so both must have ended before the lists are
        // read without the lock and the threads are deleted.
        QVERIFY(first->wait(60000));
        QVERIFY(second->wait(60000));
        delete first;
        delete second;
        // Checked before the serials, so that a failed append shows its own message and not merely
        // a number that is too small.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        // A set drops duplicates: a single shared serial would give 49 in place of 50.
        QCOMPARE(QSet<int>(serials.begin(), serials.end()).size(), 2 * perWriter);
    }
};

QTEST_GUILESS_MAIN(TestMailQueue)
#include "test_mail_queue.moc"
