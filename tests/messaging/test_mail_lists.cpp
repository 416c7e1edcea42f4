/*
 * Runs MailLists against a real SQLite database and checks what is left in the tables. Before a
 * test, init() opens a new database; the helpers then add customers and queue a group mail through
 * MailQueue. The queue rows of one group mail share a SerialNo, and its body, attachment and
 * picture rows hang on that number. The tests delete queue rows and count what remains under the
 * serial, or run the list statements and compare the columns and ids they yield.
 */
#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "messaging/MailLists.h"
#include "messaging/MailQueue.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

class TestMailLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;

    // Fetched anew on each call: init() closes the connections between tests, so a handle kept
    // from an earlier test would point to the old database.
    static QSqlDatabase db() { return Database::connection(); }

    // A table name cannot be bound as an SQL parameter, so it is put into the text; pass literals
    // only. The serial is bound.
    static int count(const char *table, int serialNo)
    {
        return Sql::value(db(), QStringLiteral("SELECT count(*) FROM %1 WHERE SerialNo = ?").arg(QLatin1String(table)),
                          {serialNo})
            .value()
            .toInt();
    }

    // Ascending ids give the order of queueing, so queued[0] belongs to the first recipient of the
    // mail.
    static QList<int> queueIds()
    {
        QList<int> ids;
        for (const QSqlRecord &row : Sql::rows(db(), QStringLiteral("SELECT EmailWaitID FROM S_EmailWait ORDER BY EmailWaitID")))
            ids.append(row.value(0).toInt());
        return ids;
    }

    static int customer(const QString &name)
    {
        const SqlResult added = Sql::insert(db(), QStringLiteral("S_CustomInfo"), {{QStringLiteral("CustomName"), name}});
        return added.lastInsertId.toInt();
    }

    // A mail to three customers with an attachment and a picture.
    static int groupMail(const QList<int> &customers)
    {
        GroupMail mail;
        mail.subject = QStringLiteral("通知");
        mail.body = {QStringLiteral("<p>doc</p>"), QStringLiteral("<p>send</p>"), QStringLiteral("send"), QStringLiteral("<p>doc</p>")};
        mail.attachments = {{QStringLiteral("/tmp/price.xls"), QStringLiteral("price.xls")}};
        mail.pictures = {{QStringLiteral("/tmp/logo.png"), QStringLiteral("<logo>")}};
        for (int i = 0; i < customers.size(); ++i)
            mail.recipients.append({customers[i], QStringLiteral("c%1@customer.test").arg(i), {}, {}, {}, {}});
        return MailQueue(db()).appendGroup(mail).serialNo;
    }

    // Keeps the order of the statement, so a comparison with the result also checks the sorting.
    static QList<int> ids(const MailLists::Statement &statement, const char *key)
    {
        QList<int> out;
        for (const QSqlRecord &row : Sql::rows(db(), statement.sql, statement.args))
            out.append(row.value(QLatin1String(key)).toInt());
        return out;
    }

private slots:
    void init()
    {
        // The connections go before the folder that holds their file. The reset() matters too: a
        // plain assignment would build the new folder while the old one still existed.
        Database::closeAll();
        m_folder.reset();
        m_folder = std::make_unique<TempProgramFolder>();
        const QString path = databaseFromTemplate(*m_folder);
        QVERIFY(!path.isEmpty());
        QVERIFY(Database::open(path));
        QVERIFY(SchemaUpgrade::run(db()).ok);
    }

    // Takes the middle row of three first: the two others still need the single body, attachment
    // and picture. Only when the last two go may the parts drop to 0.
    void deletingOneOfAGroupKeepsWhatTheOthersNeed()
    {
        const int serial = groupMail({customer(QStringLiteral("甲")), customer(QStringLiteral("乙")), customer(QStringLiteral("丙"))});
        const QList<int> queued = queueIds();
        QCOMPARE(queued.size(), 3);
        SilentProgress progress;
        QCOMPARE(MailLists::removeQueued(db(), {queued[1]}, progress, {}), 1);
        QCOMPARE(queueIds(), (QList<int>{queued[0], queued[2]}));
        QCOMPARE(count("S_EmailBody", serial), 1);
        QCOMPARE(count("S_EmailAttach", serial), 1);
        QCOMPARE(count("S_EmailImage", serial), 1);

        QCOMPARE(MailLists::removeQueued(db(), {queued[0], queued[2]}, progress, {}), 2);
        // The same progress object already served the one-row call, yet 2 is expected and not 3:
        // the figure covers the latest run.
        QCOMPARE(progress.steps(), 2);
        QCOMPARE(count("S_EmailBody", serial), 0);
        QCOMPARE(count("S_EmailAttach", serial), 0);
        QCOMPARE(count("S_EmailImage", serial), 0);
    }

    // Once recorded as sent, the first mail holds the serial through its result row. Deleting the
    // other one empties the queue, but the parts must stay for the sent list.
    void theLastQueueRowOfAPartlySentMailKeepsTheBody()
    {
        const int serial = groupMail({customer(QStringLiteral("甲")), customer(QStringLiteral("乙"))});
        const QList<int> queued = queueIds();
        QVERIFY(MailQueue(db()).recordSentMail(queued[0], QStringLiteral("成功")));
        SilentProgress progress;
        MailLists::removeQueued(db(), {queued[1]}, progress, {});
        QVERIFY(queueIds().isEmpty());
        QCOMPARE(count("S_EmailBody", serial), 1);
        QCOMPARE(count("S_EmailAttach", serial), 1);
        // The preview of the sent list still finds it.
        QCOMPARE(MailLists::documentSource(db(), serial).value(), QStringLiteral("<p>doc</p>"));
    }

    // Clears the flags while the part rows exist, so a removal that trusted isAttach and isImage
    // would leave those rows orphaned.
    void staleFlagsLeaveNoAttachmentBehind()
    {
        const int serial = groupMail({customer(QStringLiteral("甲"))});
        QVERIFY(Sql::exec(db(), QStringLiteral("UPDATE S_EmailWait SET isAttach = 0, isImage = 0")).ok);
        SilentProgress progress;
        MailLists::removeQueued(db(), queueIds(), progress, {});
        QCOMPARE(count("S_EmailAttach", serial), 0);
        QCOMPARE(count("S_EmailImage", serial), 0);
    }

    void cancellingStopsAfterTheMailInHand()
    {
        groupMail({customer(QStringLiteral("甲")), customer(QStringLiteral("乙")), customer(QStringLiteral("丙"))});
        const QList<int> queued = queueIds();
        // Cancels after one step: of three rows the first is deleted, and mid(1), the other two,
        // stays queued.
        SilentProgress progress(1);
        QCOMPARE(MailLists::removeQueued(db(), queued, progress, {}), 1);
        QCOMPARE(queueIds(), queued.mid(1));
    }

    void aFailedDeletionIsReportedAndTheNextGoesOn()
    {
        groupMail({customer(QStringLiteral("甲")), customer(QStringLiteral("乙"))});
        const QList<int> queued = queueIds();
        // A trigger stands in for a database that refuses one row.
        QVERIFY(Sql::exec(db(), QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON S_EmailWait WHEN old.EmailWaitID = %1 "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                    .arg(queued[0]))
                    .ok);
        QStringList errors;
        SilentProgress progress;
        // The result counts the mails worked through, not those deleted: 2 here, although the
        // trigger kept one of them.
        QCOMPARE(MailLists::removeQueued(db(), queued, progress, [&errors](const QString &error) { errors << error; }), 2);
        QCOMPARE(queueIds(), QList<int>{queued[0]});
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(QStringLiteral("删除邮件错误：")));
        QVERIFY(errors.first().contains(QStringLiteral("refused")));
    }

    void theListsShowAttachmentsAndCustomers()
    {
        const int a = customer(QStringLiteral("甲"));
        const int b = customer(QStringLiteral("乙"));
        groupMail({a, b});
        SingleMail plain;
        plain.sendTo = QStringLiteral("x@y.cn");
        plain.subject = QStringLiteral("无附件");
        plain.body.sendMsg = QStringLiteral("<p>x</p>");
        QVERIFY(MailQueue(db()).appendSingle(plain).ok);

        const MailLists::Statement waiting = MailLists::waiting();
        const auto rows = Sql::rows(db(), waiting.sql, waiting.args);
        QCOMPARE(rows.size(), 3);
        // The value runs opposite to what one may expect: 0 marks the group mail with its
        // attachment, 1 the plain mail in rows[2].
        QCOMPARE(rows[0].value(QStringLiteral("showAttach")).toInt(), 0);
        QCOMPARE(rows[0].value(QStringLiteral("CustomName")).toString(), QStringLiteral("甲"));
        QCOMPARE(rows[0].value(QStringLiteral("CustomId")).toInt(), a);
        QCOMPARE(rows[2].value(QStringLiteral("showAttach")).toInt(), 1);
        QVERIFY(rows[2].value(QStringLiteral("CustomName")).isNull());

        // queueIds() is evaluated once before the loop, so rows leaving the queue do not disturb
        // the iteration.
        for (const int id : queueIds())
            QVERIFY(MailQueue(db()).recordSentMail(id, QStringLiteral("成功")));
        QCOMPARE(ids(MailLists::sent(), "EmailResultID").size(), 3);
        const QList<int> ofB = ids(MailLists::sentOfCustomer(b), "customId");
        QCOMPARE(ofB, QList<int>{b});
        QVERIFY(ids(MailLists::sentOfCustomer(999), "customId").isEmpty());
    }

    // Both end days count in full. Of the four rows, 1 and 2 lie within March 1 to 2; row 3 is one
    // second too late and row 4 one second too early. The later mail comes first, hence {2, 1}.
    void sentBetweenTakesWholeDays()
    {
        // A failing QVERIFY returns from the lambda only; the test is marked as failed but runs
        // on.
        const auto sentOn = [](const QString &when) {
            QVERIFY(Sql::insert(db(), QStringLiteral("S_EmailResult"),
                                {{QStringLiteral("isOk"), QStringLiteral("成功")}, {QStringLiteral("SendDate"), when}})
                        .ok);
        };
        sentOn(QStringLiteral("2026-03-01 00:00:00"));
        sentOn(QStringLiteral("2026-03-02 23:59:59"));
        sentOn(QStringLiteral("2026-03-03 00:00:00"));
        sentOn(QStringLiteral("2026-02-28 23:59:59"));
        const QList<int> found = ids(MailLists::sentBetween(QDate(2026, 3, 1), QDate(2026, 3, 2)), "EmailResultID");
        QCOMPARE(found, (QList<int>{2, 1}));
    }
};

// Starts a QCoreApplication without GUI. The moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMailLists)
#include "test_mail_lists.moc"
