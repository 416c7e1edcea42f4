/*
 * Checks the storing of contact records, special reminders and memos, which share one history
 * table, together with the schedule events that belong to them. Each test starts with one
 * customer, empty history and event tables and a clock fixed at 2025-03-10 09:30, so dates and
 * counts can be compared exactly. The save functions return the row's id and number, and the tests
 * put the id back into the object to edit the same row. Events are tied to a history row by its id
 * and a kind. Further tests cover the customer's activity counts, sale lines, links and photo
 * size.
 */
#include "common/Clock.h"
#include "customers/ContactHistory.h"
#include "customers/CustomerActivity.h"
#include "customers/ScheduleStore.h"
#include "ScheduleFixture.h"

#include <QUrlQuery>
#include <QtTest>

using namespace ContactHistory;

// Contact records, special reminders and memos with their reminders, on a small database.
class TestContactHistory : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempProgramFolder> m_folder;
    QSqlDatabase m_db;
    // The customer made by init; the helpers below attach their records to it.
    int m_customer = 0;

    int addCustomer(const QString &name, const QString &company = {}, const QString &mobile = {})
    {
        const SqlResult added = Sql::insert(m_db, QStringLiteral("S_CustomInfo"),
                                            {{QStringLiteral("CustomName"), name},
                                             {QStringLiteral("CustomCompany"), company},
                                             {QStringLiteral("mobileNo"), mobile},
                                             {QStringLiteral("NodeId"), 1}});
        return added ? added.lastInsertId.toInt() : -1;
    }
    void addNumber(const QString &recNo)
    {
        QVERIFY(Sql::insert(m_db, QStringLiteral("S_CustomHistory"),
                            {{QStringLiteral("customId"), m_customer}, {QStringLiteral("recNo"), recNo}}));
    }
    // The condition is pasted into the SQL as it stands. A failed query gives -1, so it can't pass
    // for an empty table.
    int rows(const QString &where = QStringLiteral("1 = 1"))
    {
        return Sql::value(m_db, QStringLiteral("SELECT count(*) FROM S_CustomHistory WHERE ") + where).valueOr(-1).toInt();
    }
    // One line per event in the order of creation, as kind|history id|start|description. For
    // example, a contact reminder for row 7 begins with "1|7|".
    QStringList events()
    {
        QStringList out;
        for (const QSqlRecord &r : Sql::rows(m_db, QStringLiteral("SELECT UserField0, UserField1, StartTime, Description "
                                                                  "FROM Events ORDER BY RecordID")))
            out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()}
                       .join(QLatin1Char('|'));
        return out;
    }
    // Fills in a record without storing it. The number is only looked up, not reserved, so two
    // calls without a save between them get the same one. Without a next time the record asks for
    // no reminder.
    FollowUp newFollowUp(const QDateTime &next = {})
    {
        FollowUp f;
        f.customId = m_customer;
        f.recNo = nextRecordNumber(m_db).value();
        f.recTime = Clock::today();
        f.whoDo = QStringLiteral("管理员");
        f.subject = QStringLiteral("报价");
        f.nextTime = next;
        f.nextContent = QStringLiteral("回访");
        return f;
    }
    // Last contact date and alarm date joined by a slash; a lone "/" means that both are NULL.
    QString customerDates()
    {
        const QSqlRecord r = Sql::record(m_db, QStringLiteral("SELECT LastTraceDate, alarmDate FROM S_CustomInfo "
                                                              "WHERE CustomId = ?"),
                                         {m_customer})
                                 .value();
        return r.value(0).toString() + QLatin1Char('/') + r.value(1).toString();
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        m_db = openSchedule(*m_folder);
        QVERIFY(m_db.isOpen());
        // The counts and record numbers below rely on empty tables, so whatever the opened
        // database brings along is removed first.
        QVERIFY(Sql::exec(m_db, QStringLiteral("DELETE FROM S_CustomInfo")));
        QVERIFY(Sql::exec(m_db, QStringLiteral("DELETE FROM S_CustomHistory")));
        QVERIFY(Sql::exec(m_db, QStringLiteral("DELETE FROM Events")));
        m_customer = addCustomer(QStringLiteral("张三"), QStringLiteral("三木公司"));
        // Code that asks Clock for today gets 10 March 2025, whatever the day of the test run.
        Clock::setFixed(at("2025-03-10 09:30"));
    }
    void cleanup()
    {
        Clock::reset();
        // The order matters: the handle is given up before the connections are closed, and the
        // folder goes last, once no connection holds the database file in it.
        m_db = {};
        Database::closeAll();
        m_folder.reset();
    }

    void recordNumbers()
    {
        QCOMPARE(nextRecordNumber(m_db).value(), QStringLiteral("0000001"));
        // Stores 0000001 to 0000041, padded to seven digits.
        for (int n = 1; n <= 41; ++n)
            addNumber(QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')));
        addNumber(QStringLiteral("200901010001")); // an older twelve-digit number
        addNumber(QStringLiteral("notice"));
        // Neither the twelve-digit number nor the text "notice" takes part in the search for the
        // highest number, so 41 is followed by 42.
        QCOMPARE(nextRecordNumber(m_db).value(), QStringLiteral("0000042"));
        QCOMPARE(rows(QStringLiteral("recNo = '200901010001'")), 1);
    }

    void numberTakenMeanwhileIsDrawnAgain()
    {
        FollowUp first = newFollowUp();
        FollowUp second = newFollowUp(); // both editors showed 0000001
        QVERIFY(saveFollowUp(m_db, first, false, Clock::today()));
        // The number shown in the editor is a proposal. As 0000001 is taken by now, the save draws
        // the next one and reports it in recNo, which the caller has to use from then on.
        const Saved saved = saveFollowUp(m_db, second, false, Clock::today());
        QVERIFY2(saved, qPrintable(saved.error));
        QCOMPARE(saved.recNo, QStringLiteral("0000002"));
        QCOMPARE(rows(QStringLiteral("recNo = '0000001'")), 1);
    }

    void quickDate_data()
    {
        QTest::addColumn<QDate>("recTime");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDateTime>("next");
        // January has 31 days, but the button adds 30: from 31 January, 28 days lead to 28
        // February and two more to 2 March.
        QTest::newRow("1月 is thirty days") << QDate(2009, 1, 31) << 30 << at("2009-03-02 00:00");
        // Without a record date the count starts from the fixed today: 10 March plus 3 days.
        QTest::newRow("no date: from today") << QDate() << 3 << at("2025-03-13 00:00");
    }
    void quickDate()
    {
        QFETCH(QDate, recTime);
        QFETCH(int, days);
        QFETCH(QDateTime, next);
        QCOMPARE(quickNextDate(recTime, days, Clock::today()), next);
    }

    void interval_data()
    {
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<int>("ticked");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("position");
        // Counted from 2 January 2009, the record date used in interval(). Exactly 30 days matches
        // a button, and the bar keeps its usual maximum of 365.
        QTest::newRow("30 days ticks 1月") << at("2009-02-01 00:00") << 30 << 365 << 30;
        // The time of day doesn't matter: 10:00 on 16 February is still 45 days. A ticked value of
        // -1 means that no button fits.
        QTest::newRow("45 days: no button") << at("2009-02-16 10:00") << -1 << 365 << 45;
        // 365 days reach 2 January 2010 and 35 more 6 February. The bar's maximum grows to 400 to
        // hold the position.
        QTest::newRow("400 days: full bar") << at("2010-02-06 00:00") << -1 << 400 << 400;
        // A next date before the record gives no negative position: the bar stands at 0, with a
        // maximum of 30.
        QTest::newRow("before the record") << at("2008-12-01 00:00") << -1 << 30 << 0;
    }
    void interval()
    {
        QFETCH(QDateTime, next);
        const Interval i = intervalOf(QDate(2009, 1, 2), next);
        QTEST(i.tickedDays, "ticked");
        QTEST(i.barMaximum, "maximum");
        QTEST(i.barPosition, "position");
    }

    void newRecordStampsCustomerAndAddsReminder()
    {
        const Saved saved = saveFollowUp(m_db, newFollowUp(at("2025-03-20 14:00")), true, Clock::today());
        QVERIFY2(saved, qPrintable(saved.error));
        // Both dates take the day of saving, not the next contact on 20 March.
        QCOMPARE(customerDates(), QStringLiteral("2025-03-10 00:00:00/2025-03-10 00:00:00"));
        // Kind 1 marks the reminder of a contact record. The text starts with the company,
        // directly followed by the customer's name.
        QCOMPARE(events(), QStringList{QStringLiteral("1|%1|2025-03-20 14:00:00|三木公司张三：提醒您联系").arg(saved.historyId)});
    }

    void editingKeepsCustomerDatesAndReminder()
    {
        FollowUp f = newFollowUp(at("2025-03-20 14:00"));
        const Saved saved = saveFollowUp(m_db, f, true, Clock::today());
        // Clears the dates that the first save stamped; had the edit stamped them again, they
        // would show up below.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_CustomInfo SET LastTraceDate = NULL, alarmDate = NULL")));
        // The id turns the next save into a change of the same row; without it a second record
        // would be added.
        f.historyId = saved.historyId;
        f.recNo = saved.recNo;
        f.nextContent = QStringLiteral("再报价"); // the next-contact text alone
        QVERIFY(saveFollowUp(m_db, f, false, Clock::today()));
        QCOMPARE(customerDates(), QStringLiteral("/"));
        QCOMPARE(events().size(), 1);
        QCOMPARE(rows(), 1);

        // Without a next contact time there is nothing to remind of, so the event goes even though
        // the reminder is asked for.
        f.nextTime = {};
        QVERIFY(saveFollowUp(m_db, f, true, Clock::today()));
        QCOMPARE(events(), QStringList());
    }

    void refusedOrFailedSaveWritesNothing()
    {
        FollowUp orphan = newFollowUp(at("2025-03-20 14:00"));
        // A record must belong to a customer; with -1 the save is refused before it leaves a row.
        orphan.customId = -1;
        QVERIFY(!saveFollowUp(m_db, orphan, true, Clock::today()));
        QCOMPARE(rows(), 0);

        // Makes the event insert fail. The event carries the id of the history row, so that row
        // has been written by then, and the save must take it back. A temporary trigger belongs to
        // the connection and vanishes when cleanup closes it.
        QVERIFY(Sql::exec(m_db, QStringLiteral("CREATE TEMP TRIGGER no_events BEFORE INSERT ON Events "
                                              "BEGIN SELECT RAISE(ABORT, 'schedule is read-only'); END")));
        const Saved failed = saveFollowUp(m_db, newFollowUp(at("2025-03-20 14:00")), true, Clock::today());
        QVERIFY(!failed);
        QVERIFY(failed.error.contains(QLatin1String("read-only")));
        QCOMPARE(rows(), 0);
        // The customer's dates are part of the same unit as the record and the event, so they stay
        // unset as well.
        QCOMPARE(customerDates(), QStringLiteral("/"));
    }

    void reminderPlan_data()
    {
        QTest::addColumn<QDateTime>("savedAt");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("repetition");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("userText");
        // 5 March 2025 has passed by 10 March, so the first reminder falls in 2026. Yearly
        // reminders are kind 5 and start at 00:01.
        QTest::newRow("past this year: next year") << at("2025-03-10 09:00") << QDate(2020, 3, 5) << QStringLiteral("每年公历提醒")
                                                   << QStringLiteral("5") << at("2026-03-05 00:01") << QString();
        QTest::newRow("on the day: that day") << at("2025-03-05 09:00") << QDate(2020, 3, 5) << QStringLiteral("每年公历提醒") << "5"
                                              << at("2025-03-05 00:01") << QString();
        // 2025 has no 29 February, so the reminder moves to the last day of that month and doesn't
        // slip into March.
        QTest::newRow("29 February, common year") << at("2025-01-10 09:00") << QDate(2024, 2, 29) << QStringLiteral("每年公历提醒")
                                                  << QStringLiteral("5") << at("2025-02-28 00:01") << QString();
        // A single reminder is kind 4, starts at 00:00 and keeps its date as entered.
        QTest::newRow("once at midnight") << at("2025-03-10 09:00") << QDate(2025, 4, 1) << QStringLiteral("只提醒一次") << "4"
                                          << at("2025-04-01 00:00") << QString();
        // 2024-02-10 is lunar 2024-1-1; the next lunar new year after 10 March 2025 is 2026-02-17.
        QTest::newRow("yearly lunar") << at("2025-03-10 09:00") << QDate(2024, 2, 10) << QStringLiteral("每年农历提醒") << "5"
                                      << at("2026-02-17 00:01") << QStringLiteral("2024-1-1");
    }
    void reminderPlan()
    {
        QFETCH(QDateTime, savedAt);
        QFETCH(QDate, date);
        QFETCH(QString, repetition);
        SpecialReminder r;
        r.customId = m_customer;
        r.subject = QStringLiteral("生日");
        r.date = date;
        r.repetition = repetition;
        r.daysAhead = 2;
        // The namespace must be named here: inside the class, plain reminderPlan means this test
        // method.
        const std::optional<ReminderPlan> plan = ContactHistory::reminderPlan(r, QStringLiteral("张三"), savedAt.date());
        QVERIFY(plan);
        QTEST(plan->kind, "kind");
        QTEST(plan->start, "start");
        QTEST(plan->userText, "userText");
        // Both kinds end at 00:30: 1800 seconds after 00:00, or 29 minutes after 00:01.
        QCOMPARE(plan->end, plan->kind == QLatin1String("4") ? plan->start.addSecs(1800) : plan->start.addSecs(29 * 60));
        QCOMPARE(plan->description, plan->kind == QLatin1String("4") ? QStringLiteral("张三：生日")
                                                                      : QStringLiteral("张三：生日[") + repetition + QLatin1Char(']'));
        // The two days of advance notice apply to the yearly kinds; a single reminder has none.
        QCOMPARE(plan->alarmDays, plan->kind == QLatin1String("4") ? 0 : 2);
    }

    void repetitionChangeLeavesOneEvent()
    {
        SpecialReminder r;
        r.customId = m_customer;
        r.subject = QStringLiteral("合同到期");
        r.date = QDate(2025, 6, 1);
        r.repetition = QStringLiteral("只提醒一次");
        const Saved first = saveReminder(m_db, r, Clock::today());
        QVERIFY2(first, qPrintable(first.error));
        r.historyId = first.historyId;
        // The change turns kind 4 into kind 5 under the same history id. The save has to remove
        // the event of the old kind, or the customer would be reminded twice.
        r.repetition = QStringLiteral("每年公历提醒");
        QVERIFY(saveReminder(m_db, r, Clock::today()));
        // The planned start is 00:01, but the stored event reads 00:00:00. 1 June is still ahead
        // of the fixed today, so the year stays 2025.
        QCOMPARE(events(), QStringList{QStringLiteral("5|%1|2025-06-01 00:00:00|张三：合同到期[每年公历提醒]").arg(first.historyId)});
        QCOMPARE(rows(QStringLiteral("recNo = 'notice'")), 1);
    }

    void deleteRemovesEachKindOfReminder()
    {
        const Saved contact = saveFollowUp(m_db, newFollowUp(at("2025-03-20 14:00")), true, Clock::today());
        SpecialReminder once;
        once.customId = m_customer;
        once.date = QDate(2025, 6, 1);
        once.repetition = QStringLiteral("只提醒一次");
        const Saved onceSaved = saveReminder(m_db, once, Clock::today());
        SpecialReminder yearly = once;
        yearly.repetition = QStringLiteral("每年农历提醒");
        const Saved yearlySaved = saveReminder(m_db, yearly, Clock::today());
        Memo memo;
        memo.customId = m_customer;
        memo.subject = QStringLiteral("备忘");
        const Saved memoSaved = saveMemo(m_db, memo);
        QVERIFY(contact && onceSaved && yearlySaved && memoSaved);
        // Kind 1 for the contact, 4 for the single and 5 for the yearly reminder; the memo has no
        // event.
        QCOMPARE(events().size(), 3);
        // Someone else's event under the same key but another kind stays.
        QVERIFY(ScheduleStore(m_db).DoMyEvent(QStringLiteral("2"), QString::number(contact.historyId), QStringLiteral("生日"),
                                              {}, {}, at("2025-05-01 00:01"), at("2025-05-01 00:30"), true, 0));

        // One call removes rows of all three sorts, so it must find the events of kinds 1, 4 and 5
        // by itself.
        QVERIFY(remove(m_db, {contact.historyId, onceSaved.historyId, yearlySaved.historyId, memoSaved.historyId}));
        QCOMPARE(rows(), 0);
        QCOMPARE(events(), QStringList{QStringLiteral("2|%1|2025-05-01 00:00:00|生日").arg(contact.historyId)});
    }

    void failedDeleteKeepsRowsAndReminders()
    {
        const Saved a = saveFollowUp(m_db, newFollowUp(at("2025-03-20 14:00")), true, Clock::today());
        const Saved b = saveFollowUp(m_db, newFollowUp(at("2025-03-21 14:00")), true, Clock::today());
        // Blocks the deletion of b's row alone, so that the call fails although a could be
        // deleted.
        QVERIFY(Sql::exec(m_db, QStringLiteral("CREATE TEMP TRIGGER keep_b BEFORE DELETE ON S_CustomHistory "
                                              "WHEN old.CHistoryID = %1 BEGIN SELECT RAISE(ABORT, 'locked'); END")
                                    .arg(b.historyId)));
        QVERIFY(!remove(m_db, {a.historyId, b.historyId}));
        // The list is deleted as one unit: a and its event are still there as well.
        QCOMPARE(rows(), 2);
        QCOMPARE(events().size(), 2);
    }

    void memoSavedTwiceIsOneRow()
    {
        Memo memo;
        memo.customId = m_customer;
        memo.recTime = Clock::today();
        memo.subject = QStringLiteral("报价单");
        const Saved first = saveMemo(m_db, memo);
        // As with contact records, the id decides between a new row and a change. Without it the
        // second save would add another memo.
        memo.historyId = first.historyId;
        memo.content = QStringLiteral("第二次");
        const Saved second = saveMemo(m_db, memo);
        QVERIFY(first && second);
        QCOMPARE(second.historyId, first.historyId);
        // Memos carry the fixed text "remark" in place of a number, as special reminders carry
        // "notice".
        QCOMPARE(rows(QStringLiteral("recNo = 'remark'")), 1);
    }

    void countsWithoutMobileReadNoSmsTable()
    {
        // Without the SMS tables a query on them would fail: none runs.
        QVERIFY(Sql::exec(m_db, QStringLiteral("DROP TABLE S_smsLog")));
        QVERIFY(Sql::exec(m_db, QStringLiteral("DROP TABLE Receive_sms")));
        // A mobile number of nothing but blanks counts as none.
        const Fetched<CustomerActivity::Counts> counts = CustomerActivity::countsOf(m_db, m_customer, QStringLiteral("  "), false);
        QVERIFY2(counts, qPrintable(counts.error()));
        QCOMPARE(counts.value().smsSent, 0);
        QCOMPARE(counts.value().smsReceived, 0);
        QCOMPARE(counts.value().emails, 0);
        // The counterpart: with a number the SMS tables are needed, and a missing one makes the
        // whole result fail instead of counting as 0.
        QVERIFY(!CustomerActivity::countsOf(m_db, m_customer, QStringLiteral("13800000000"), false));
    }

    void countsAndSaleLines()
    {
        const QString mobile = QStringLiteral("13800000000");
        QVERIFY(Sql::insert(m_db, QStringLiteral("S_smsLog"), {{QStringLiteral("MobileNo"), mobile}}));
        QVERIFY(Sql::insert(m_db, QStringLiteral("S_smsLog"), {{QStringLiteral("MobileNo"), mobile}}));
        QVERIFY(Sql::insert(m_db, QStringLiteral("S_smsLog"), {{QStringLiteral("MobileNo"), QStringLiteral("139")}}));
        // Returns the id of the new article. A failed insert gives 0, which the check for ids
        // above 0 catches.
        const auto goods = [&](const QString &name, const QString &number) {
            return Sql::insert(m_db, QStringLiteral("S_GoodsLib"),
                               {{QStringLiteral("GoodsTypeId"), 1},
                                {QStringLiteral("GoodsName"), name},
                                {QStringLiteral("GoodsNo"), number}})
                .lastInsertId.toInt();
        };
        // Name and number hold the LIKE wildcards % and _ as ordinary characters. The second
        // article matches them just as wildcards, so a filter that doesn't escape them would find
        // both.
        const int percent = goods(QStringLiteral("100%纯棉"), QStringLiteral("A_1"));
        const int plain = goods(QStringLiteral("100纯棉"), QStringLiteral("AB1"));
        QVERIFY(percent > 0 && plain > 0);
        // S2 has no send date, yet its line is listed and its article counts as bought.
        for (const auto &[no, money, sent] : {std::tuple{"S1", 10.4, true}, std::tuple{"S2", 20.3, false}})
            QVERIFY(Sql::insert(m_db, QStringLiteral("S_SaleMaster"),
                                {{QStringLiteral("SaleNo"), QString::fromLatin1(no)},
                                 {QStringLiteral("CustomID"), m_customer},
                                 {QStringLiteral("SaleMoney"), money},
                                 {QStringLiteral("SaleDate"), QStringLiteral("2025-03-01 00:00:00")},
                                 {QStringLiteral("SendDate"), sent ? QVariant(QStringLiteral("2025-03-02 00:00:00")) : QVariant()}}));
        QVERIFY(Sql::insert(m_db, QStringLiteral("S_SaleSlave"),
                            {{QStringLiteral("SaleNo"), QStringLiteral("S1")}, {QStringLiteral("GoodsLibId"), percent}}));
        QVERIFY(Sql::insert(m_db, QStringLiteral("S_SaleSlave"),
                            {{QStringLiteral("SaleNo"), QStringLiteral("S2")}, {QStringLiteral("GoodsLibId"), plain}}));

        const CustomerActivity::Counts counts = CustomerActivity::countsOf(m_db, m_customer, mobile, false).value();
        // The third message went to another number and isn't counted.
        QCOMPARE(counts.smsSent, 2);

        const auto lines = [&](const QString &name, const QString &number) {
            const CustomerActivity::Statement s = CustomerActivity::saleLines(m_customer, name, number);
            return Sql::rows(m_db, s.sql, s.args).size();
        };
        // Empty filters don't restrict anything: one line from each sale.
        QCOMPARE(lines({}, {}), 2);
        QCOMPARE(lines(QStringLiteral("%"), {}), 1);
        // Both filters must hold. The name part fits both articles, the underscore just A_1.
        QCOMPARE(lines(QStringLiteral("纯棉"), QStringLiteral("_")), 1);
        // A quote is text to search for and does not end the SQL string; neither name contains
        // one.
        QCOMPARE(lines(QStringLiteral("'"), {}), 0);
        QCOMPARE(CustomerActivity::boughtGoodsNames(m_db, m_customer),
                 (QStringList{QStringLiteral("100%纯棉"), QStringLiteral("100纯棉")}));
    }

    void links_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");
        // The scheme is compared without regard to case, but it must be http and stand at the very
        // start: https and a leading blank give an empty link.
        QTest::newRow("upper case") << "HTTP://x" << true;
        QTest::newRow("lower case") << "http://example.com/a" << true;
        QTest::newRow("https") << "https://x" << false;
        QTest::newRow("leading blank") << " http://x" << false;
    }
    void links()
    {
        QFETCH(QString, text);
        QTEST(!CustomerActivity::fieldLink(text).isEmpty(), "opens");
    }

    void messengerLinks()
    {
        // A link needs both the number and the configured address; if either is missing or blank,
        // the result is an empty URL.
        QVERIFY(CustomerActivity::qqLink(QStringLiteral("12345"), {}).isEmpty());
        QVERIFY(CustomerActivity::qqLink(QStringLiteral("  "), QStringLiteral("tencent://message/")).isEmpty());
        // Compared in decoded form, so that the Chinese site name can be written plainly.
        QCOMPARE(CustomerActivity::qqLink(QStringLiteral("12345"), QStringLiteral("tencent://message/")).query(QUrl::FullyDecoded),
                 QStringLiteral("uin=12345&Site=客户关系管理系统&Menu=yes"));
        QCOMPARE(CustomerActivity::msnLink(QStringLiteral("a@b.com")).toString(), QStringLiteral("msnim:chat?contact=a@b.com"));
        const QUrl shop = CustomerActivity::shopChatLink(QStringLiteral("a&b"), QStringLiteral("http://shop.example/"));
        QCOMPARE(shop.path(), QStringLiteral("/msg.aw"));
        // The & belongs to the name. Left unencoded it would end the uid value after "a".
        QCOMPARE(QUrlQuery(shop).queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded), QStringLiteral("a&b"));
    }

    void photoSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        // Pictures higher than 102 are scaled down to that height and keep their proportions: 204
        // is halved, and so is the width of 300.
        QTest::newRow("204 high") << QSize(300, 204) << QSize(150, 102);
        // The height alone decides. 101 is within the limit, so the picture is neither enlarged
        // nor narrowed.
        QTest::newRow("low stays") << QSize(300, 101) << QSize(300, 101);
        // 101 * 102 / 103 is about 100.02, which gives a width of 100.
        QTest::newRow("rounded") << QSize(101, 103) << QSize(100, 102);
    }
    void photoSize()
    {
        QFETCH(QSize, picture);
        QTEST(CustomerActivity::photoSize(picture), "shown");
    }
};

QTEST_GUILESS_MAIN(TestContactHistory)
#include "test_contact_history.moc"
