/*
 * Runs the history search against two customers that differ mainly in their quotes and wildcard
 * characters, then checks the date periods behind the search. init fills the tables and fixes the
 * clock, because the day tests depend on what today is. A test sets some Filters, subjects passes
 * them to build and runs the resulting statement with its arguments, and the record subjects that
 * come back are compared in order. dateButtons uses no records and gives its own day to
 * DateRanges::range.
 */
#include "common/Clock.h"
#include "common/DateRanges.h"
#include "customers/ContactHistory.h"
#include "customers/HistorySearch.h"
#include "ScheduleFixture.h"

#include <QtTest>

using namespace HistorySearch;

// The history search's statements on a small database: each filter finds exactly its records,
// quotes and wildcards included, and the two views count whole days on their own column.
class TestHistorySearch : public QObject
{
    Q_OBJECT
private:
    // Holds the program folder of the running test; cleanup must release m_db before this is
    // reset.
    std::unique_ptr<TempProgramFolder> m_folder;
    QSqlDatabase m_db;

    // Takes only the columns a test cares about and adds NodeId itself, so a caller must not pass
    // NodeId a second time.
    int addCustomer(const QVariantHash &values)
    {
        SqlValues row{{QStringLiteral("NodeId"), 1}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.append({it.key(), it.value()});
        return Sql::insert(m_db, QStringLiteral("S_CustomInfo"), row).lastInsertId.toInt();
    }
    // Fills in an ordinary recNo unless the caller gives one. That lets init store a "notice" row,
    // which the search has to leave out, with the same helper.
    int addRecord(int customId, const QVariantHash &values)
    {
        SqlValues row{{QStringLiteral("customId"), customId}};
        if (!values.contains(QStringLiteral("recNo")))
            row.append({QStringLiteral("recNo"), QStringLiteral("0000001")});
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.append({it.key(), it.value()});
        return Sql::insert(m_db, QStringLiteral("S_CustomHistory"), row).lastInsertId.toInt();
    }
    // A statement error is added to the list as an extra entry. The comparison then fails with the
    // database's message in its output, and a broken statement can't look like a search that found
    // nothing.
    QStringList subjects(const Filters &filters, View view)
    {
        const Statement s = build(filters, view);
        QString error;
        QStringList out;
        for (const QSqlRecord &r : Sql::rows(m_db, s.sql, s.args, &error))
            out << r.value(QStringLiteral("recSubject")).toString();
        if (!error.isEmpty())
            out << QStringLiteral("error: ") + error;
        return out;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        m_db = openSchedule(*m_folder);
        QVERIFY(m_db.isOpen());
        // Both tables are emptied so that only the rows added below can match; the row counts and
        // exact lists in the tests rely on it.
        QVERIFY(Sql::exec(m_db, QStringLiteral("DELETE FROM S_CustomInfo")));
        QVERIFY(Sql::exec(m_db, QStringLiteral("DELETE FROM S_CustomHistory")));
        // Today is 31 March 2025, the day of the first record's recTime and of the second record's
        // nextTime.
        Clock::setFixed(QDateTime(QDate(2025, 3, 31), QTime(10, 0)));
        // Each value holds a quote, a % or a _, apart from ContactTel. A quote pasted into the SQL
        // text would end the string early, and an unescaped % or _ would match too much.
        const int quoted = addCustomer({{QStringLiteral("CustomName"), QStringLiteral("O'Hara")},
                                        {QStringLiteral("CustomCompany"), QStringLiteral("50%公司")},
                                        {QStringLiteral("CustomProvince"), QStringLiteral("省'1")},
                                        {QStringLiteral("CompanyAddress"), QStringLiteral("路_1号")},
                                        {QStringLiteral("CustomCity"), QStringLiteral("城'市")},
                                        {QStringLiteral("mobileNo"), QStringLiteral("138'%")},
                                        {QStringLiteral("ContactTel"), QStringLiteral("0411")}});
        // The near twin of the customer above. If % acted as a wildcard, "0%公司" would also find
        // 50公司 here, and "_1号" would also find 路11号.
        const int plain = addCustomer({{QStringLiteral("CustomName"), QStringLiteral("OHara")},
                                       {QStringLiteral("CustomCompany"), QStringLiteral("50公司")},
                                       {QStringLiteral("CustomProvince"), QStringLiteral("省1")},
                                       {QStringLiteral("CompanyAddress"), QStringLiteral("路11号")},
                                       {QStringLiteral("CustomCity"), QStringLiteral("城市")},
                                       {QStringLiteral("mobileNo"), QStringLiteral("138")},
                                       {QStringLiteral("ContactTel"), QStringLiteral("0411'%")}});
        // recTime falls on today and nextTime on tomorrow. The next record has yesterday and
        // today, so the same day filter must pick a different record in each view.
        addRecord(quoted, {{QStringLiteral("recSubject"), QStringLiteral("a'%")},
                           {QStringLiteral("NextContent"), QStringLiteral("n'%")},
                           {QStringLiteral("whoDo"), QStringLiteral("w'%")},
                           {QStringLiteral("howDo"), QStringLiteral("h'%")},
                           {QStringLiteral("recTime"), QStringLiteral("2025-03-31 00:00:00")},
                           {QStringLiteral("nextTime"), QStringLiteral("2025-04-01 16:45:00")}});
        addRecord(plain, {{QStringLiteral("recSubject"), QStringLiteral("b")},
                          {QStringLiteral("NextContent"), QStringLiteral("n")},
                          {QStringLiteral("whoDo"), QStringLiteral("w")},
                          {QStringLiteral("howDo"), QStringLiteral("h")},
                          {QStringLiteral("recTime"), QStringLiteral("2025-03-30 00:00:00")},
                          {QStringLiteral("nextTime"), QStringLiteral("2025-03-31 23:59:00")}});
        // A special reminder and a memo never show.
        addRecord(plain, {{QStringLiteral("recNo"), QStringLiteral("notice")}, {QStringLiteral("recSubject"), QStringLiteral("x")}});
    }
    void cleanup()
    {
        // The fixed time is undone here so that it can't leak out of the test that set it.
        Clock::reset();
        m_db = {};
        Database::closeAll();
        m_folder.reset();
    }

    void everyBoxFindsItsQuotedRecord_data()
    {
        QTest::addColumn<QString>("box");
        // Each name is both the row's label and the key that picks the filter and the column in
        // the test below.
        for (const char *box : {"notice", "company", "name", "subject", "province", "address", "city", "whoDo", "howDo"})
            QTest::newRow(box) << QString::fromLatin1(box);
    }
    void everyBoxFindsItsQuotedRecord()
    {
        QFETCH(QString, box);
        Filters f;
        // Points at the one filter under test, while the others stay empty and so must not narrow
        // the result. The last branch takes any name not listed before it, here howDo.
        QString *field = box == QLatin1String("notice")     ? &f.notice
                       : box == QLatin1String("company")    ? &f.company
                       : box == QLatin1String("name")       ? &f.name
                       : box == QLatin1String("subject")    ? &f.subject
                       : box == QLatin1String("province")   ? &f.province
                       : box == QLatin1String("address")    ? &f.address
                       : box == QLatin1String("city")       ? &f.city
                       : box == QLatin1String("whoDo")      ? &f.whoDo
                                                            : &f.howDo;
        // Joins customer and history so that one record holds the columns of both tables, and the
        // value for any box can be looked up by column name.
        const QSqlRecord quoted = Sql::rows(m_db, QStringLiteral("SELECT * FROM S_CustomInfo, S_CustomHistory WHERE "
                                                                  "S_CustomInfo.CustomId = S_CustomHistory.customId "
                                                                  "AND recSubject = ?"),
                                            {QStringLiteral("a'%")})
                                      .value(0);
        const QHash<QString, QString> column{{QStringLiteral("notice"), QStringLiteral("NextContent")},
                                             {QStringLiteral("company"), QStringLiteral("CustomCompany")},
                                             {QStringLiteral("name"), QStringLiteral("CustomName")},
                                             {QStringLiteral("subject"), QStringLiteral("recSubject")},
                                             {QStringLiteral("province"), QStringLiteral("CustomProvince")},
                                             {QStringLiteral("address"), QStringLiteral("CompanyAddress")},
                                             {QStringLiteral("city"), QStringLiteral("CustomCity")},
                                             {QStringLiteral("whoDo"), QStringLiteral("whoDo")},
                                             {QStringLiteral("howDo"), QStringLiteral("howDo")}};
        // The quoted value, minus its first character, inside blanks: a "contains" match.
        *field = QStringLiteral("  ") + quoted.value(column.value(box)).toString().mid(1) + QStringLiteral(" ");
        // For the address box, 路_1号 becomes "  _1号 ". The blanks around it must be ignored, and
        // only the first customer's record may come back.
        QCOMPARE(subjects(f, View::Records), QStringList{QStringLiteral("a'%")});
    }

    void phoneMatchesEitherColumn()
    {
        Filters f;
        // The first customer has '% in mobileNo and the second in ContactTel, so both records are
        // found, the later recTime first.
        f.phone = QStringLiteral("'%");
        QCOMPARE(subjects(f, View::Records), (QStringList{QStringLiteral("a'%"), QStringLiteral("b")}));
        // Only the second customer's ContactTel holds this text. The first one has a plain 0411
        // there and its quote in the other column.
        f.phone = QStringLiteral("0411'");
        QCOMPARE(subjects(f, View::Records), QStringList{QStringLiteral("b")});
    }

    void dayRanges()
    {
        Filters today;
        // Equal bounds mean one whole day. The record view compares recTime, where 00:00:00 today
        // still counts.
        today.from = today.to = Clock::today();
        QCOMPARE(subjects(today, View::Records), QStringList{QStringLiteral("a'%")});
        QCOMPARE(subjects(today, View::Reminders), QStringList{QStringLiteral("b")}); // 23:59 today
        Filters onward;
        // Only the lower bound is set, so the range is open to the right: 1 April 16:45 is in, 31
        // March 23:59 is out.
        onward.from = DateRanges::range(DateRanges::Period::Tomorrow).first;
        QCOMPARE(subjects(onward, View::Reminders), QStringList{QStringLiteral("a'%")});
    }

    void reminderTimesAreShown()
    {
        const Statement s = build({}, View::Reminders);
        const QList<QSqlRecord> rows = Sql::rows(m_db, s.sql, s.args);
        // Two rows, not three: the "notice" record is left out even with no filter set.
        QCOMPARE(rows.size(), 2);
        // The later reminder comes first. Its day is given without leading zeros, its time with
        // seconds.
        QCOMPARE(rows[0].value(QStringLiteral("THEDT")).toString(), QStringLiteral("2025-4-1"));
        QCOMPARE(rows[0].value(QStringLiteral("THETM")).toString(), QStringLiteral("16:45:00"));
    }

    void dateButtons_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        using P = DateRanges::Period;
        // Both ends of a range are part of it, so a single day has the same first and last date.
        QTest::newRow("今天") << QDate(2025, 3, 31) << int(P::Today) << QDate(2025, 3, 31) << QDate(2025, 3, 31);
        // Weeks run from Monday to Sunday. 30 March 2025 is a Sunday and therefore closes the week
        // that began on the 24th instead of opening a new one.
        QTest::newRow("本周 on a Sunday") << QDate(2025, 3, 30) << int(P::ThisWeek) << QDate(2025, 3, 24) << QDate(2025, 3, 30);
        QTest::newRow("上周") << QDate(2025, 3, 30) << int(P::LastWeek) << QDate(2025, 3, 17) << QDate(2025, 3, 23);
        QTest::newRow("本月 from 31 March") << QDate(2025, 3, 31) << int(P::ThisMonth) << QDate(2025, 3, 1) << QDate(2025, 3, 31);
        // February has no 31st, so the range must be built from the month and not from the day
        // number: 1 to 28 February.
        QTest::newRow("上月 from 31 March") << QDate(2025, 3, 31) << int(P::LastMonth) << QDate(2025, 2, 1) << QDate(2025, 2, 28);
        QTest::newRow("今年") << QDate(2025, 3, 31) << int(P::ThisYear) << QDate(2025, 1, 1) << QDate(2025, 12, 31);
        // Tomorrow crosses into the next year.
        QTest::newRow("明天") << QDate(2025, 12, 31) << int(P::Tomorrow) << QDate(2026, 1, 1) << QDate(2026, 1, 1);
        // Seen from Sunday the 30th, next week starts the very next day and runs across the
        // month's end.
        QTest::newRow("下周") << QDate(2025, 3, 30) << int(P::NextWeek) << QDate(2025, 3, 31) << QDate(2025, 4, 6);
        QTest::newRow("下月 from 31 January") << QDate(2025, 1, 31) << int(P::NextMonth) << QDate(2025, 2, 1) << QDate(2025, 2, 28);
    }
    void dateButtons()
    {
        QFETCH(QDate, today);
        QFETCH(int, period);
        // The day is passed in, so these rows don't depend on the clock fixed in init. The period
        // travels as an int and is cast back here.
        const DateRanges::Range r = DateRanges::range(DateRanges::Period(period), today);
        QTEST(r.first, "first");
        QTEST(r.last, "last");
    }
};

QTEST_GUILESS_MAIN(TestHistorySearch)
#include "test_history_search.moc"
