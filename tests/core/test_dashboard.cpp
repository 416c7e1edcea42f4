/*
 * Checks what the main window's dashboard shows: greeting and date line, counters for today, this
 * week and this month, totals, reward icons, the default category, company data and launcher
 * items. The database tests copy the template into a temporary folder, open it as the main
 * connection and upgrade its schema before inserting rows. Dates are passed in rather than taken
 * from the clock, so the results do not depend on the day of the run. A count comes back either as
 * a value or as an error, and the tests make sure an error is not shown as 0.
 */
#include "core/CompanyData.h"
#include "core/DashboardCounters.h"
#include "core/Database.h"
#include "core/DefaultNode.h"
#include "core/Launcher.h"
#include "core/MainWindowTexts.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QtTest>

using namespace DashboardCounters;

// Lets the enum be a column type in the test data tables.
Q_DECLARE_METATYPE(DashboardCounters::Subject)

// A dashboard count: its error text, empty when it did not fail.
using CountRead = std::function<QString(QSqlDatabase)>;
// The same for the stored function, so that a data row can carry the query it is about.
Q_DECLARE_METATYPE(CountRead)

namespace {

// Gives each database test a fresh copy with the current schema. A failure gives a default handle
// that is not open; the counters test checks for that, the others notice at their first statement.
QSqlDatabase openCurrent(const TempProgramFolder &folder)
{
    const QString path = databaseFromTemplate(folder);
    if (path.isEmpty() || !Database::open(path))
        return {};
    QSqlDatabase db = Database::connection();
    // The template may be older than the code, so the upgrade has to run before any table is used.
    return SchemaUpgrade::run(db).ok ? db : QSqlDatabase();
}

// Turns the icon slots into text, D for a diamond, P for a purse and a dot for an empty slot, so
// the rows can show the expected picture as a string.
QString rewardPicture(const QList<Reward> &icons)
{
    QString out;
    for (Reward r : icons)
        out += r == Reward::Diamond ? QLatin1Char('D') : r == Reward::Purse ? QLatin1Char('P') : QLatin1Char('.');
    return out;
}

} // namespace

class TestDashboard : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row too, so every row starts without an open database, even after a
    // check that failed midway.
    void cleanup()
    {
        Database::closeAll();
    }

    // The rows lie on both sides of the two changes, at 12:00 and 18:00. Midnight counts as
    // morning, so there is no greeting for the night.
    void greeting_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("midnight") << QTime(0, 0) << QStringLiteral("早上好，");
        QTest::newRow("11:59") << QTime(11, 59) << QStringLiteral("早上好，");
        QTest::newRow("12:00") << QTime(12, 0) << QStringLiteral("下午好，");
        QTest::newRow("17:59") << QTime(17, 59) << QStringLiteral("下午好，");
        QTest::newRow("18:00") << QTime(18, 0) << QStringLiteral("晚上好，");
        QTest::newRow("23:59") << QTime(23, 59) << QStringLiteral("晚上好，");
    }
    void greeting()
    {
        QFETCH(QTime, time);
        QFETCH(QString, greeting);
        // Only the hour is passed on, so 11:59 and 11:00 cannot give different greetings.
        QCOMPARE(MainWindowTexts::greeting(time.hour()), greeting);
    }

    void dateLine_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("line");
        // Month and day are written without leading zeros: 2024-5-1 and not 2024-05-01.
        QTest::newRow("Wednesday morning") << QDateTime(QDate(2024, 5, 1), QTime(9, 30))
                                           << QStringLiteral("早上好，张三　今天是2024-5-1，星期三");
        // Sunday is 日 and not a number. Qt counts it as day 7, so a plain numeral lookup would
        // give 七.
        QTest::newRow("Sunday evening") << QDateTime(QDate(2024, 5, 19), QTime(20, 0))
                                        << QStringLiteral("晚上好，张三　今天是2024-5-19，星期日");
        QTest::newRow("Saturday noon") << QDateTime(QDate(2024, 12, 28), QTime(12, 0))
                                       << QStringLiteral("下午好，张三　今天是2024-12-28，星期六");
    }
    void dateLine()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, line);
        QCOMPARE(MainWindowTexts::dateLine(QStringLiteral("张三"), now), line);
        QVERIFY(line.contains(QChar(0x3000))); // the ideographic space, not an ASCII one
    }

    void caption()
    {
        // An empty mark adds nothing to the caption, not even a space or brackets.
        QCOMPARE(MainWindowTexts::mainCaption(QString()), QStringLiteral("Tavoli客户关系管理系统单机版3.4.3"));
        QCOMPARE(MainWindowTexts::mainCaption(MainWindowTexts::sharedDatabaseMark()),
                 QStringLiteral("Tavoli客户关系管理系统单机版3.4.3[共享数据库]"));
    }

    // A week runs from Monday to Sunday and may cross into another month or year, while the month
    // bounds stay inside the month of the given day.
    void periods_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("weekFirst");
        QTest::addColumn<QDate>("weekLast");
        QTest::addColumn<QDate>("monthFirst");
        QTest::addColumn<QDate>("monthLast");
        QTest::newRow("Wednesday") << QDate(2024, 5, 15) << QDate(2024, 5, 13) << QDate(2024, 5, 19)
                                   << QDate(2024, 5, 1) << QDate(2024, 5, 31);
        // With weeks starting on Sunday this day would open the week of 19 to 25 May; here it
        // closes the one that began on 13 May.
        QTest::newRow("Sunday belongs to the week before") << QDate(2024, 5, 19) << QDate(2024, 5, 13)
                                                            << QDate(2024, 5, 19) << QDate(2024, 5, 1)
                                                            << QDate(2024, 5, 31);
        QTest::newRow("Monday") << QDate(2024, 5, 20) << QDate(2024, 5, 20) << QDate(2024, 5, 26)
                                << QDate(2024, 5, 1) << QDate(2024, 5, 31);
        // 29 February 2024 is a Thursday, so the week reaches to 3 March while the month ends on
        // the day itself.
        QTest::newRow("end of a leap February") << QDate(2024, 2, 29) << QDate(2024, 2, 26) << QDate(2024, 3, 3)
                                                << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        // The week ends in the next year, which shows that the days are added to a date and not to
        // its day number.
        QTest::newRow("end of the year") << QDate(2024, 12, 31) << QDate(2024, 12, 30) << QDate(2025, 1, 5)
                                         << QDate(2024, 12, 1) << QDate(2024, 12, 31);
    }
    void periods()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, weekFirst);
        QFETCH(QDate, weekLast);
        QFETCH(QDate, monthFirst);
        QFETCH(QDate, monthLast);
        // For today both ends are the same day, so the last day of a period belongs to it.
        QCOMPARE(period(PeriodKind::Today, today), (Period{today, today}));
        QCOMPARE(period(PeriodKind::Week, today), (Period{weekFirst, weekLast}));
        QCOMPARE(period(PeriodKind::Month, today), (Period{monthFirst, monthLast}));
    }

    // Today is Thursday 2024-05-02; its week runs from Monday 2024-04-29 to Sunday 2024-05-05.
    void counters_data()
    {
        // A row inserts all its stamps into one table and names the three counts expected for
        // 2024-05-02.
        QTest::addColumn<Subject>("subject");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QStringList>("stamps");
        QTest::addColumn<int>("today");
        QTest::addColumn<int>("week");
        QTest::addColumn<int>("month");

        // Date columns: "today" is equality with the date; a time of day only counts in the ranges.
        const QStringList dates{
            QStringLiteral("2024-05-02 00:00:00"), QStringLiteral("2024-05-02 10:15:00"),
            QStringLiteral("2024-04-29 00:00:00"), // previous month, same week
            QStringLiteral("2024-04-28 00:00:00"), // the Sunday before
            QStringLiteral("2024-05-05 00:00:00"), QStringLiteral("2024-05-31 00:00:00"),
            QStringLiteral("2024-06-01 00:00:00")};
        // Today finds 1, the stamp at midnight; the one at 10:15 is not equal to the date. The
        // week finds 4: both stamps of 2 May, 29 April and 5 May. The month finds 4: both of 2
        // May, 5 May and 31 May.
        QTest::newRow("customers") << Subject::Customers
                                   << QStringLiteral("INSERT INTO s_CustomInfo (curDate) VALUES (?)") << dates << 1 << 4 << 4;
        QTest::newRow("sales") << Subject::Sales
                               << QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate) VALUES (?, ?)") << dates
                               << 1 << 4 << 4;
        QTest::newRow("contacts") << Subject::Contacts
                                  << QStringLiteral("INSERT INTO S_CustomHistory (recNo, recTime) VALUES ('R1', ?)")
                                  << dates << 1 << 4 << 4;

        // Timestamps: whole days, 23:59:59 in, the next midnight out.
        const QStringList stamps{
            QStringLiteral("2024-05-02 23:59:59"), QStringLiteral("2024-05-03 00:00:00"),
            QStringLiteral("2024-05-01 00:00:00"), QStringLiteral("2024-04-30 12:00:00"),
            QStringLiteral("2024-05-05 23:59:59"), QStringLiteral("2024-05-06 00:00:00"),
            QStringLiteral("2024-04-28 23:59:59")};
        // Today finds 1, the stamp at 23:59:59. The week finds 5, from 30 April to the last second
        // of 5 May. The month also finds 5, but other ones: it loses 30 April and gains 6 May.
        QTest::newRow("sent sms") << Subject::SentSms << QStringLiteral("INSERT INTO S_smsLog (CurTime) VALUES (?)")
                                  << stamps << 1 << 5 << 5;
        // The same stamps as for the messages, with the result 成功 so that each mail counts as
        // sent.
        QTest::newRow("sent mails") << Subject::SentEmails
                                    << QStringLiteral("INSERT INTO S_EmailResult (isOk, SendDate) VALUES ('成功', ?)") << stamps
                                    << 1 << 5 << 5;
        // Listed with the sent ones, but the server never confirmed them.
        QTest::newRow("mails of unknown result") << Subject::SentEmails
                                                 << QStringLiteral("INSERT INTO S_EmailResult (isOk, SendDate) VALUES ('结果未知', ?)")
                                                 << stamps << 0 << 0 << 0;
    }
    void counters()
    {
        QFETCH(Subject, subject);
        QFETCH(QString, insert);
        QFETCH(QStringList, stamps);
        QFETCH(int, today);
        QFETCH(int, week);
        QFETCH(int, month);
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        // Stops here if the template could not be opened or upgraded, before the inserts would
        // fail with a less clear message.
        QVERIFY(db.isOpen());
        for (const QString &stamp : stamps) {
            // Sale numbers are unique: the stamp serves as one.
            const QVariantList args = insert.count(QLatin1Char('?')) == 2 ? QVariantList{stamp, stamp} : QVariantList{stamp};
            QVERIFY2(Sql::exec(db, insert, args), qPrintable(insert));
        }
        // All three periods come from one call, so a single set of rows tests them together.
        const PeriodCounts counts = count(db, subject, QDate(2024, 5, 2)).value();
        QCOMPARE(counts.today, today);
        QCOMPARE(counts.week, week);
        QCOMPARE(counts.month, month);
    }

    // A counter whose table cannot be read must not show 0.
    void countsReportAnUnreadableTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<CountRead>("read");
        // Serves all the count types below: it gives the error text of a failed read and an empty
        // string for a good one, whatever the value is.
        auto failure = [](const auto &fetched) { return fetched.isFailed() ? fetched.error() : QString(); };
        const QDate day(2024, 5, 2);
        // The five subjects differ just in their table and enum value, so one loop writes their
        // rows.
        const struct {
            const char *row;
            const char *table;
            Subject subject;
        } periods[] = {{"new customers", "s_CustomInfo", Subject::Customers},
                       {"contacts", "S_CustomHistory", Subject::Contacts},
                       {"sales", "S_SaleMaster", Subject::Sales},
                       {"sent mails", "S_EmailResult", Subject::SentEmails},
                       {"sent SMS", "S_SmsLog", Subject::SentSms}};
        for (const auto &p : periods) {
            // The stored functions run after this data function has returned, so whatever they use
            // has to be captured by value.
            const Subject subject = p.subject;
            QTest::newRow(p.row) << QString::fromLatin1(p.table)
                                 << CountRead([=](QSqlDatabase db) { return failure(count(db, subject, day)); });
        }
        // The last of the totals: a failure must not be lost behind the good ones before it.
        QTest::newRow("totals") << QStringLiteral("S_SmsLog") << CountRead([=](QSqlDatabase db) { return failure(totals(db)); });
        // Waiting mails and calls have functions of their own besides the period counts, so each
        // needs its own row here.
        QTest::newRow("waiting mails") << QStringLiteral("s_EmailWait")
                                       << CountRead([=](QSqlDatabase db) { return failure(waitingEmails(db)); });
        QTest::newRow("calls") << QStringLiteral("s_telRecord")
                               << CountRead([=](QSqlDatabase db) { return failure(todayCalls(db, day)); });
    }
    void countsReportAnUnreadableTable()
    {
        QFETCH(QString, table);
        QFETCH(CountRead, read);
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        // The same read has to work first; otherwise the error below could have another cause than
        // the dropped table.
        QCOMPARE(read(db), QString());
        // A table name cannot be bound as a parameter, so it is joined into the statement. The
        // names come from the rows above.
        QVERIFY(Sql::exec(db, QStringLiteral("DROP TABLE ") + table));
        const QString error = read(db);
        // The message must name the table. Case is ignored because the queries may spell it
        // differently from the row, as with S_SmsLog and S_smsLog.
        QVERIFY2(error.contains(table, Qt::CaseInsensitive), qPrintable(error));
    }

    // Reminders and memos share the history table with real contacts and are marked by the record
    // numbers "notice" and "remark". Of the three rows inserted for the same day, H0001 alone may
    // be counted.
    void remindersAndMemosAreNoContactRecords()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        const QString day = QStringLiteral("2024-05-02 00:00:00");
        for (const char *recNo : {"notice", "remark", "H0001"})
            QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_CustomHistory (recNo, recTime) VALUES (?, ?)"),
                              {QString::fromLatin1(recNo), day}));
        const PeriodCounts counts = count(db, Subject::Contacts, QDate(2024, 5, 2)).value();
        QCOMPARE(counts.today, 1);
        QCOMPARE(counts.week, 1);
        QCOMPARE(counts.month, 1);
    }

    void todaysCallsTotalsAndWaitingMails()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        // The call records keep the kind of call in userDefField2 and its time in userDefField10.
        const QString insert = QStringLiteral("INSERT INTO S_TelRecord (userDefField2, userDefField10) VALUES (?, ?)");
        // Two incoming calls remain for 2 May, the first at midnight and the missed one at
        // 23:59:59; the next two fall on the neighbouring days. Two outgoing ones remain, by
        // mobile and by landline. The bare 去电 must turn up in neither number.
        const QList<QStringList> calls{
            {QStringLiteral("手机来电"), QStringLiteral("2024-05-02 00:00:00")},
            {QStringLiteral("座机未接来电"), QStringLiteral("2024-05-02 23:59:59")},
            {QStringLiteral("手机来电"), QStringLiteral("2024-05-03 00:00:00")},
            {QStringLiteral("手机来电"), QStringLiteral("2024-05-01 23:59:59")},
            {QStringLiteral("手机去电"), QStringLiteral("2024-05-02 23:59:59")},
            {QStringLiteral("座机去电"), QStringLiteral("2024-05-02 08:00:00")},
            {QStringLiteral("去电"), QStringLiteral("2024-05-02 08:00:00")}, // only the two exact texts go out
        };
        for (const QStringList &call : calls)
            QVERIFY(Sql::exec(db, insert, {call[0], call[1]}));
        const Calls today = todayCalls(db, QDate(2024, 5, 2)).value();
        QCOMPARE(today.incoming, 2);
        QCOMPARE(today.outgoing, 2);

        // These inserts give no dates, since the totals count over all time.
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO s_CustomInfo (CustomName) VALUES ('a'), ('b')")));
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_smsLog (SmsInfo) VALUES ('x'), ('y'), ('z')")));
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_EmailWait (EmailSubject) VALUES ('w')")));
        // Two mails are confirmed and one is of unknown result, so the total says 2 and the hint
        // mentions the third separately.
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_EmailResult (isOk) VALUES ('成功'), ('结果未知'), ('成功')")));
        const Totals t = totals(db).value();
        // Nothing was added to the history or sales tables, which shows that an empty table is
        // written as 0 and not left out.
        QCOMPARE(totalLine1(t), QStringLiteral("到目前总共：客户2人，交流0次，销售0笔，"));
        QCOMPARE(totalLine2(t), QStringLiteral("发送邮件2封，发送短信3条。"));
        QCOMPARE(unknownEmailsHint(t), QStringLiteral("另有1封邮件发送结果未知（可能已发出），未计入发送邮件数。"));
        // The waiting mail has a table of its own and does not enter the count of sent mails
        // above.
        QCOMPARE(waitingEmails(db).value(), 1);
    }

    // The period counters put the number in full-width brackets, while calls and waiting mails use
    // ASCII ones. The strings must match to the character, so the two styles should not be unified
    // by accident.
    void captions()
    {
        QCOMPARE(counterCaption(Subject::Customers, PeriodKind::Today, 3), QStringLiteral("今天新增客户（3）"));
        QCOMPARE(counterCaption(Subject::Contacts, PeriodKind::Week, 0), QStringLiteral("本周交流记录（0）"));
        QCOMPARE(counterCaption(Subject::Sales, PeriodKind::Month, 12), QStringLiteral("本月销售记录（12）"));
        QCOMPARE(counterCaption(Subject::SentEmails, PeriodKind::Today, 1), QStringLiteral("今天已发邮件（1）"));
        QCOMPARE(counterCaption(Subject::SentSms, PeriodKind::Month, 7), QStringLiteral("本月已发短信（7）"));
        QCOMPARE(incomingCaption(2), QStringLiteral("今日来电(2)"));
        QCOMPARE(outgoingCaption(0), QStringLiteral("今日去电(0)"));
        QCOMPARE(waitingEmailCaption(5), QStringLiteral("待发邮件(5)"));
    }

    // Five sales make a diamond, and each sale left over makes a purse. There are 18 slots, filled
    // from the left, diamonds first; whatever does not fit is dropped.
    void rewardIcons_data()
    {
        QTest::addColumn<int>("sales");
        QTest::addColumn<bool>("labelShown");
        QTest::addColumn<QString>("picture");
        QTest::newRow("none") << 0 << false << QStringLiteral("..................");
        QTest::newRow("4: purses only") << 4 << true << QStringLiteral("PPPP..............");
        // 13 is 2 times 5 with 3 left over: two diamonds and three purses, then 13 empty slots.
        QTest::newRow("13: two diamonds, three purses") << 13 << true << QStringLiteral("DDPPP.............");
        // 89 is 17 times 5 with 4 left over. The diamonds take 17 slots, so one of the four purses
        // still fits.
        QTest::newRow("89: purses stop at the last slot") << 89 << true << QStringLiteral("DDDDDDDDDDDDDDDDDP");
        // 100 sales would earn 20 diamonds, two more than there are slots.
        QTest::newRow("100: eighteen diamonds") << 100 << true << QStringLiteral("DDDDDDDDDDDDDDDDDD");
        QTest::newRow("200: no more than eighteen") << 200 << true << QStringLiteral("DDDDDDDDDDDDDDDDDD");
    }
    void rewardIcons()
    {
        QFETCH(int, sales);
        QFETCH(bool, labelShown);
        QFETCH(QString, picture);
        // The label goes with the icons: it is hidden at 0 sales, when all slots are empty.
        QCOMPARE(rewardLabelVisible(sales), labelShown);
        QCOMPARE(rewardPicture(rewardSlots(sales)), picture);
    }

    // The file nodeid.ini holds the id of the category to preselect. No usable id is an ordinary
    // case and gives found as false; text that is no number is a read error as well, so the two
    // flags are checked separately.
    void defaultNode_data()
    {
        QTest::addColumn<QByteArray>("file"); // "-" for no file
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("readError");
        QTest::newRow("no file") << QByteArray("-") << false << false;
        // The line break must not get in the way of reading the number.
        QTest::newRow("existing id") << QByteArray("4242\r\n") << true << false;
        QTest::newRow("only the first line counts") << QByteArray("4242\r\n7\r\n") << true << false;
        // An empty file is treated like a missing one, not as a bad number.
        QTest::newRow("empty file") << QByteArray() << false << false;
        QTest::newRow("negative") << QByteArray("-5") << false << false;
        // A well-formed id without a category in the database is not found, and it is no read
        // error.
        QTest::newRow("no such category") << QByteArray("4243") << false << false;
        QTest::newRow("not a number") << QByteArray("abc") << false << true;
    }
    void defaultNode()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, found);
        QFETCH(bool, readError);
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        // The one category the rows refer to; 4243 is left without a row on purpose.
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_ClassType (ClassId, nodeName, prentId) VALUES (4242, ?, 0)"),
                          {QStringLiteral("老客户")}));
        // The dash means that no file is written, which an empty byte array cannot express because
        // it stands for an empty file.
        if (file != "-")
            folder.write(QStringLiteral("nodeid.ini"), file);
        const DefaultNode node = DefaultNodeFile::read(db, folder.path());
        QCOMPARE(node.found, found);
        QCOMPARE(node.readError, readError);
        // The id and name are compared just when a category was found; in the other cases the test
        // makes no demand on them.
        if (found) {
            QCOMPARE(node.classId, 4242);
            QCOMPARE(node.nodeName, QStringLiteral("老客户"));
        }
    }

    // Company data is meant to be a single row: saving changes the row that is there and adds one
    // when the table is empty.
    void companyRowIsUpdatedOrAdded()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        CompanyData data;
        data.companyName = QStringLiteral("小店");
        data.email = QStringLiteral("backup@example.org");
        QVERIFY(CompanyStore::save(db, data));
        // Still one row after the save, so it was not added beside an existing one.
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM s_companyName")).toInt(), 1);
        const auto read = CompanyStore::load(db);
        QVERIFY(read);
        QCOMPARE(read.value().companyName, QStringLiteral("小店"));
        QCOMPARE(read.value().email, QStringLiteral("backup@example.org"));

        // An emptied name is stored as an empty text.
        data.companyName.clear();
        // The cleared string is a null QString, which Qt's SQL layer would bind as NULL if passed
        // on unchanged. The query below checks that an empty text was stored instead.
        QVERIFY(CompanyStore::save(db, data));
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT CompanyName IS NULL FROM s_companyName")).toInt(), 0);

        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM s_companyName")));
        // An empty table is reported as not found, which a caller can tell from a failed read.
        QVERIFY(CompanyStore::load(db).isNotFound());
        data.companyName = QStringLiteral("新店");
        QVERIFY(CompanyStore::save(db, data));
        QCOMPARE(CompanyStore::load(db).value().companyName, QStringLiteral("新店"));
    }

    // Three things shorten a launcher list: the switch for the old sales entries, single items
    // removed by rights, and whole lists emptied by rights. The full sizes are those in the
    // command table's test.
    void launcherItems_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<bool>("oldSales");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("absent");
        const QStringList none;
        // The list has 9 designed items; 6 remain, so the switch governs three of them and not
        // just the one named here.
        QTest::newRow("tools without old sales") << int(Launcher::List::Tools) << false << none << none << 6
                                                 << QStringLiteral("销售记录管理(旧)");
        QTest::newRow("tools with old sales") << int(Launcher::List::Tools) << true << none << none << 9 << QString();
        // Four of the 8 inventory items are removed by caption, which leaves 4.
        QTest::newRow("sales rights") << int(Launcher::List::Jxc) << false
                                      << QStringList{QStringLiteral("销售统计"), QStringLiteral("销售明细查询"),
                                                     QStringLiteral("利润分析"), QStringLiteral("销售管理")}
                                      << none << 4 << QStringLiteral("销售管理");
        QTest::newRow("sms emptied") << int(Launcher::List::Sms) << false << none << QStringList{QStringLiteral("sms")}
                                     << 0 << QString();
        // Emptying works by the list's own key, so "sms" must leave the 4 mail items alone.
        QTest::newRow("sms emptied leaves mails") << int(Launcher::List::Email) << false << none
                                                  << QStringList{QStringLiteral("sms")} << 4 << QString();
    }
    void launcherItems()
    {
        QFETCH(int, list);
        QFETCH(bool, oldSales);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, emptied);
        QFETCH(int, count);
        QFETCH(QString, absent);
        // Filled by hand here, so the filtering is tested without users or rights in a database.
        MainWindowRestrictions restrictions;
        restrictions.removedLauncherItems = removed;
        restrictions.emptiedLists = emptied;
        const QStringList items = Launcher::shownItems(Launcher::List(list), oldSales, restrictions);
        QCOMPARE(items.size(), count);
        // Rows without a particular item to miss leave this empty and rely on the count.
        if (!absent.isEmpty())
            QVERIFY(!items.contains(absent));
    }
};

QTEST_MAIN(TestDashboard)
#include "test_dashboard.moc"
