/*
 * Runs the sent-message log and the inbox against a real database that is rebuilt in a temporary
 * folder for every test. Helpers insert rows straight into the tables, so the expected state does
 * not depend on the classes being tested. The two query tests are table-driven: each data row sets
 * one or two filters and names the rows that must come back, as a string of letters read from
 * CustomName. The remaining tests change data by resending, deleting or marking as read, then look
 * at the tables again. The clock is fixed in init, which lets a resent message's timestamp be
 * checked exactly.
 */
#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "messaging/SentSmsLog.h"
#include "messaging/SmsInbox.h"

#include "OutboxRows.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// Fetches the connection on each call instead of keeping it, because init and cleanup close all
// connections between tests and a stored handle would go stale.
QSqlDatabase db()
{
    return Database::connection();
}

// Writes a log row directly and returns its id, which the resend and delete tests pass on.
// OperateTime 3 and the mobileSend value are the same for every row. They differ from the priority
// 1 and empty sender that resendMovesFailedOnly expects in the outbox, so copying them over by
// mistake would make that test fail.
qint64 logRow(const char *number, const char *isOk, const char *time, const char *name, const char *node,
              const char *text, const char *carrier = "移动")
{
    // The arguments are narrow literals with Chinese text, so they are decoded as UTF-8 explicitly
    // before they are bound.
    const auto u = [](const char *text) { return QString::fromUtf8(text); };
    return Sql::insert(db(), QStringLiteral("S_smsLog"),
                       {{QStringLiteral("MobileNo"), u(number)},
                        {QStringLiteral("isOk"), u(isOk)},
                        {QStringLiteral("CurTime"), u(time)},
                        {QStringLiteral("CustomName"), u(name)},
                        {QStringLiteral("nodeName"), u(node)},
                        {QStringLiteral("SmsInfo"), u(text)},
                        {QStringLiteral("MobileType"), u(carrier)},
                        {QStringLiteral("OperateTime"), 3},
                        {QStringLiteral("mobileSend"), QStringLiteral("默认")}})
        .lastInsertId.toLongLong();
}

// Leaves isRead out of the insert, so a new row takes whatever the table gives it;
// deleteAndMarkRead counts on that being 0.
qint64 inboxRow(const char *number, const char *time, const char *name, const char *node, const char *company,
                const char *text)
{
    const auto u = [](const char *text) { return QString::fromUtf8(text); };
    return Sql::insert(db(), QStringLiteral("Receive_sms"),
                       {{QStringLiteral("MobileNo"), u(number)},
                        {QStringLiteral("sms_time"), u(time)},
                        {QStringLiteral("CustomName"), u(name)},
                        {QStringLiteral("nodeName"), u(node)},
                        {QStringLiteral("CustomCompany"), u(company)},
                        {QStringLiteral("sms_content"), u(text)}})
        .lastInsertId.toLongLong();
}

// The names of the rows a statement lists, in its order.
QStringList listed(const QString &sql, const QVariantList &args, const QString &field)
{
    QString error;
    const QList<QSqlRecord> rows = Sql::rows(db(), sql, args, &error);
    // Returns the SQL error as the single list entry. A broken statement then shows its message in
    // the failed comparison instead of looking like an empty result.
    if (!error.isEmpty())
        return {QStringLiteral("error: ") + error};
    QStringList out;
    for (const QSqlRecord &row : rows)
        out << row.value(field).toString();
    return out;
}

// Turns a table cell into an optional bound: an empty cell becomes nullopt, meaning no limit on
// that side, while "2026-03-11" becomes that date.
std::optional<QDate> day(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return QDate::fromString(text, Qt::ISODate);
}

} // namespace

class TestSmsLog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;

private slots:
    // Connections are closed first so that none still points at an earlier folder when the new
    // database is opened. The fixed time, 09:30 on 12 March 2026, is read back as cur_time in
    // resendMovesFailedOnly.
    void init()
    {
        Database::closeAll();
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(openUpgradedDatabase(*m_folder).isOpen());
        Clock::setFixed(QDateTime(QDate(2026, 3, 12), QTime(9, 30)));
    }
    // The database lives in the folder, so the connections must be closed before the folder object
    // is destroyed; an open file cannot be deleted on every platform. Resetting the clock keeps
    // the fixed time from reaching later code.
    void cleanup()
    {
        Database::closeAll();
        m_folder.reset();
        Clock::reset();
    }

    void sentQuery_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("isOk");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows"); // letters, newest first
        const QString all = QStringLiteral("所有");
        // Row E is inserted last but has the oldest time, so the expected DCBAE shows sorting by
        // time; sorting by descending id would give EDCBA.
        QTest::newRow("no filter") << "" << all << "" << "" << "" << "" << "" << "DCBAE";
        QTest::newRow("number exact, trimmed") << " 13800000001 " << all << "" << "" << "" << "" << ""
                                               << "DA";
        QTest::newRow("是") << "" << "是" << "" << "" << "" << "" << "" << "CAE";
        QTest::newRow("否") << "" << "否" << "" << "" << "" << "" << "" << "DB";
        // B is stamped 2026-03-11 00:00:00 and must be included, so the lower bound is inclusive
        // from the first second of the day.
        QTest::newRow("begin only, from midnight") << "" << all << "2026-03-11" << "" << "" << "" << ""
                                                   << "DCB";
        // C at 23:59:59 on the end day is kept, while D, one second later at midnight, is left
        // out.
        QTest::newRow("end only, up to 23:59:59") << "" << all << "" << "2026-03-11" << "" << "" << ""
                                                  << "CBAE";
        QTest::newRow("one day") << "" << all << "2026-03-11" << "2026-03-11" << "" << "" << ""
                                 << "CB";
        QTest::newRow("name contains") << "" << all << "" << "" << "张三" << "" << "" << "DA";
        // C's category is 客户X. A "contains" match would list it too, so DA proves that the
        // category is compared whole, unlike the name.
        QTest::newRow("category exact") << "" << all << "" << "" << "" << "客户" << "" << "DA";
        // Were % left as a wildcard, D's "50x off" would match as well, since it contains 50.
        QTest::newRow("percent taken literally") << "" << all << "" << "" << "" << "" << "50%"
                                                 << "A";
        // As a wildcard, the underscore would also match "axb" in C and "aab" in E.
        QTest::newRow("underscore taken literally") << "" << all << "" << "" << "" << "" << "a_b"
                                                    << "B";
        QTest::newRow("quote is text") << "" << all << "" << "" << "" << "" << "it's" << "C";
        // Filters combine with AND: the number alone gives D and A, and 否 then leaves D.
        QTest::newRow("failed of one number") << "13800000001" << "否" << "" << "" << "" << "" << ""
                                              << "D";
    }
    void sentQuery()
    {
        QFETCH(QString, number);
        QFETCH(QString, isOk);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, name);
        QFETCH(QString, node);
        QFETCH(QString, text);
        QFETCH(QString, rows);
        // The name column carries the row's letter after the customer's name.
        logRow("13800000001", "是", "2026-03-10 08:00:00", "张三A", "客户", "hello 50% off");
        logRow("13800000002", "否", "2026-03-11 00:00:00", "李四B", "供应商", "plain a_b");
        logRow("13800000003", "是", "2026-03-11 23:59:59", "王五C", "客户X", "it's axb");
        logRow("13800000001", "否", "2026-03-12 00:00:00", "张三丰D", "客户", "50x off");
        logRow("13800000004", "是", "2026-03-09 12:00:00", "赵六E", "其他", "aab");

        // query only builds the SQL text and its arguments; listed runs them on the test database.
        // The filter is filled by position, so the order of the fields matters.
        const SentSmsLog::Statement statement
            = SentSmsLog::query({number, isOk, day(from), day(to), name, node, text});
        QStringList letters;
        // Keeps the last character of each name, so 张三丰D becomes D, and joins the letters in
        // result order. One string comparison thus checks both which rows are listed and how they
        // are sorted.
        for (const QString &shown : listed(statement.sql, statement.args, QStringLiteral("CustomName")))
            letters << shown.right(1);
        QCOMPARE(letters.join(QString()), rows);
    }

    void inboxQuery_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows");
        QTest::newRow("no filter") << "" << "" << "" << "" << "" << "" << "" << "CBA";
        QTest::newRow("one number") << "" << "" << "" << "" << "13900000001" << "" << "" << "CA";
        // B is stamped 23:59:59 on the end day and stays; C, at midnight of the next day, drops
        // out.
        QTest::newRow("end day includes its last second") << "" << "2026-03-11" << "" << "" << "" << "" << ""
                                                          << "BA";
        QTest::newRow("begin day") << "2026-03-12" << "" << "" << "" << "" << "" << "" << "C";
        // B's company is 1000公司, which contains 100, so it would appear as well if % acted as a
        // wildcard.
        QTest::newRow("company contains, % literal") << "" << "" << "" << "" << "" << "100%" << ""
                                                     << "A";
        // A's category 客户们 merely starts with 客户 and must not match.
        QTest::newRow("category exact") << "" << "" << "" << "客户" << "" << "" << "" << "C";
        // A's text "xzy" would match x_y if the underscore stood for any character.
        QTest::newRow("text contains, _ literal") << "" << "" << "" << "" << "" << "" << "x_y" << "B";
    }
    void inboxQuery()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, name);
        QFETCH(QString, node);
        QFETCH(QString, number);
        QFETCH(QString, company);
        QFETCH(QString, text);
        QFETCH(QString, rows);
        inboxRow("13900000001", "2026-03-10 10:00:00", "A", "客户们", "百分100%公司", "xzy");
        inboxRow("13900000002", "2026-03-11 23:59:59", "B", "其他", "1000公司", "x_y");
        inboxRow("13900000001", "2026-03-12 00:00:00", "C", "客户", "", "hello");
        // This filter's order differs from the one for the sent log: the dates come first and the
        // number follows the category. Most fields are strings, so swapping two of them would
        // still compile.
        const SmsInbox::Statement statement = SmsInbox::query({day(from), day(to), name, node, number, company, text});
        QCOMPARE(listed(statement.sql, statement.args, QStringLiteral("CustomName")).join(QString()), rows);
    }

    // Only the failed rows move; each lands in the outbox with its text, number, name,
    // category and carrier, at the table's priority and sender.
    void resendMovesFailedOnly()
    {
        const qint64 sent1 = logRow("13800000001", "是", "2026-03-10 08:00:00", "甲", "客户", "t1", "联通");
        const qint64 failed1 = logRow("13800000002", "否", "2026-03-10 09:00:00", "乙", "供应商", "t2", "移动");
        const qint64 sent2 = logRow("13800000003", "是", "2026-03-10 10:00:00", "丙", "客户", "t3");
        const qint64 failed2 = logRow("13800000004", "否", "2026-03-10 11:00:00", "丁", "其他", "t4", "未知");
        int heard = 0;
        // Serves as the connection's context object. It is declared after heard and so destroyed
        // before it, which ends the connection while the counter captured by reference still
        // exists.
        QObject listener;
        connect(DataEvents::instance(), &DataEvents::outboxChanged, &listener, [&] { ++heard; });

        // Successful ids are mixed in on purpose: the caller may pass a whole selection, and
        // resendFailed has to pick out the failed rows itself.
        const SentSmsLog::Moved moved = SentSmsLog(db()).resendFailed({sent1, failed2, sent2, failed1});
        QVERIFY2(moved, qPrintable(moved.error));
        QCOMPARE(moved.count, 2);
        // Two messages moved, but the change is announced once for the whole batch.
        QCOMPARE(heard, 1);
        // Message t4 comes before t2, matching the order of the ids passed in rather than the
        // order of the log.
        QCOMPARE(queuedSms(), (QStringList{QStringLiteral("13800000004|t4|其他|丁|未知|1|"),
                                            QStringLiteral("13800000002|t2|供应商|乙|移动|1|")}));
        QCOMPARE(listed(QStringLiteral("SELECT SmsInfo FROM S_smsLog ORDER BY SmsLogID"), {}, QStringLiteral("SmsInfo")),
                 QStringLiteral("t1,t3").split(QLatin1Char(',')));
        // The queued rows carry the fixed clock's time, not the times at which the messages were
        // first logged.
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms WHERE cur_time = '2026-03-12 09:30:00'")), 2);
    }

    // A failing outbox insert leaves every message in the log and nothing queued.
    void resendFailureLosesNothing()
    {
        QList<qint64> ids;
        ids << logRow("13800000001", "否", "2026-03-10 08:00:00", "甲", "客户", "t1")
            << logRow("13800000002", "是", "2026-03-10 09:00:00", "乙", "客户", "t2")
            << logRow("13800000003", "否", "2026-03-10 10:00:00", "丙", "客户", "t3")
            << logRow("13800000004", "是", "2026-03-10 11:00:00", "丁", "客户", "t4");
        // The second failed message cannot be queued.
        QVERIFY(Sql::exec(db(), QStringLiteral("CREATE TEMP TRIGGER fail_second BEFORE INSERT ON Ready_sms "
                                               "WHEN (SELECT count(*) FROM Ready_sms) >= 1 "
                                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        int heard = 0;
        QObject listener;
        connect(DataEvents::instance(), &DataEvents::outboxChanged, &listener, [&] { ++heard; });

        const SentSmsLog::Moved moved = SentSmsLog(db()).resendFailed(ids);
        QVERIFY(!moved);
        QVERIFY(moved.error.contains(QStringLiteral("disk full")));
        // The count must be 0 although t1 had been inserted before the abort, because that insert
        // was undone too.
        QCOMPARE(moved.count, 0);
        QCOMPARE(heard, 0);
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM S_smsLog")), 4);
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms")), 0);
    }

    void deleteAndMarkRead()
    {
        const qint64 a = inboxRow("13900000001", "2026-03-10 10:00:00", "A", "", "", "x");
        const qint64 b = inboxRow("13900000002", "2026-03-10 11:00:00", "B", "", "", "y");
        const qint64 c = inboxRow("13900000003", "2026-03-10 12:00:00", "C", "", "", "z");
        SmsInbox inbox(db());
        QVERIFY(inbox.markRead(b));
        // Marking B leaves A and C unread, so the update touches the given id alone.
        QCOMPARE(listed(QStringLiteral("SELECT CustomName FROM Receive_sms WHERE isRead = 0 ORDER BY sms_id"), {},
                        QStringLiteral("CustomName"))
                     .join(QString()),
                 QStringLiteral("AC"));
        // rowsAffected counts the rows actually deleted; B, which was not named, is the one left
        // behind.
        const SqlResult removed = inbox.remove({a, c});
        QVERIFY(removed);
        QCOMPARE(removed.rowsAffected, 2);
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Receive_sms")), 1);

        const qint64 l1 = logRow("1", "是", "2026-03-10 08:00:00", "甲", "", "t1");
        logRow("2", "否", "2026-03-10 08:00:00", "乙", "", "t2");
        QVERIFY(SentSmsLog(db()).remove({l1}));
        QCOMPARE(listed(QStringLiteral("SELECT CustomName FROM S_smsLog"), {}, QStringLiteral("CustomName")),
                 QStringList{QStringLiteral("乙")});
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSmsLog)
#include "test_sms_log.moc"
