/*
 * Runs the customer editor's save logic against a real schedule database in a temporary folder and
 * checks what ends up in the tables. A test fills a CustomerEditorSave by startNew or load, types
 * columns with setValue, sets the change flags by hand and calls save; it then reads S_CustomInfo,
 * Events, S_TelRecord or Receive_sms back through its own SQL. The clock is fixed before each run,
 * so expected dates are constants or are worked out from that day. Tests about several stations
 * open a second connection to the same file and write through it between load and save. The order
 * load, foreign write, save is what makes those cases meaningful.
 */
#include "common/Clock.h"
#include "common/PickList.h"
#include "customers/CustomerEditorSave.h"
#include "customers/ScheduleDates.h"
#include "customers/ScheduleStore.h"

#include "customers/ContactHistory.h"

#include "EditorConflicts.h"
#include "ScheduleFixture.h"

#include <QProcess>
#include <QtTest>

// The helpers above the slots go to the tables directly, so a mistake in how the record reports
// itself can't hide a mistake in what was stored. The slots ending in _data feed the slot of the
// same name, which then runs once for each row.
class TestCustomerEditorSave : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // Shared by the helpers and tests. It is a handle to a named Qt connection, so it has to be
    // let go before the connections are closed; cleanup does that.
    QSqlDatabase m_db;

    // The column text is put into the SELECT as it stands, so a caller may pass an expression as
    // well as a name; normalisesANewRecord passes a column followed by IS NULL. The fallback text
    // keeps a lookup that found nothing apart from a stored empty value.
    QVariant stored(int id, const QString &column)
    {
        return Sql::value(m_db, QStringLiteral("SELECT ") + column + QStringLiteral(" FROM S_CustomInfo WHERE CustomId = ?"), {id})
            .valueOr(QStringLiteral("<no row>"));
    }
    // The reminder of one kind of one customer; recordId 0 when there is none.
    ScheduleEvent reminder(const QString &kind, int id)
    {
        // An event points to its customer by two text fields: UserField0 holds the kind, "2" for
        // the birthday and "3" for the end of service, and UserField1 the customer id written as
        // text. That is why the id is converted before it is bound.
        const QVariant recordId = Sql::value(m_db, QStringLiteral("SELECT RecordID FROM Events WHERE UserField0 = ? AND UserField1 = ?"),
                                             {kind, QString::number(id)})
                                      .valueOr({});
        // A lookup without a result ends up as a null variant, and the default event returned here
        // is what remindersGoAway recognises by its recordId of 0.
        if (recordId.isNull())
            return {};
        return ScheduleStore(m_db).event(recordId.toInt()).value();
    }
    // Adds a call record and returns its id. A customId of -1 stands for a call that belongs to
    // nobody yet, the state in which a save may claim it.
    int addCall(int customId, const QString &telephone, const QString &mobile)
    {
        const SqlResult r = Sql::insert(m_db, QStringLiteral("S_TelRecord"),
                                        {{QStringLiteral("CustomId"), customId},
                                         {QStringLiteral("userDefField4"), telephone},
                                         {QStringLiteral("userDefField5"), mobile}});
        return r.lastInsertId.toInt();
    }
    int callOwner(int callId)
    {
        // The fallback is -99 because -1 is a real stored value here, the unclaimed call. A
        // missing record can therefore not pass for an unclaimed one.
        return Sql::value(m_db, QStringLiteral("SELECT CustomId FROM S_TelRecord WHERE TelRecordID = ?"), {callId}).valueOr(-99).toInt();
    }
    // A new customer saved with these columns and the birthday flag set; its id.
    int savedWith(const QHash<QString, QVariant> &values)
    {
        // Goes through the real save, so the reminders are created along with the row. The
        // customer is named 王五 unless the values say otherwise, and the reminder texts expected by
        // the tests start with that name.
        CustomerEditorSave record(m_db);
        record.startNew({{QStringLiteral("NodeId"), 1}, {QStringLiteral("CustomName"), QStringLiteral("王五")}});
        // A QHash is walked in no fixed order, so the columns are typed in a varying order and the
        // saved result must not depend on it.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            record.setValue(it.key(), it.value());
        // setValue is not relied on to raise these flags; the caller has to. Both are set even
        // when no date is given, so a customer without a birthday or end date also passes through
        // the reminder steps.
        record.birthdayChanged = true;
        record.endDateChanged = true;
        const auto outcome = record.save(QStringLiteral("我的朋友"));
        // The -1 can't be mistaken for a customer, since saved ids are positive. Tests that don't
        // check the id fail later, when no reminder is found for it.
        return outcome.ok ? record.customId() : -1;
    }

    // One fixed name lets cleanup find and close the second connection, whichever test opened it
    // and however that test ended.
    static inline const QString otherStationName = QStringLiteral("other station");

    // A customer with every column set that a save fills when empty, so a save that writes
    // only what was typed here writes nothing else.
    int stampedCustomer()
    {
        // Inserted by plain SQL and not by savedWith, so no save has touched the row and it has no
        // reminders. The conflict tests rely on the mobile number ending in 1 as the loaded value,
        // with 2 and 3 as the competing ones.
        const SqlResult r = Sql::insert(
            m_db, QStringLiteral("S_CustomInfo"),
            {{QStringLiteral("NodeId"), 1}, {QStringLiteral("CustomName"), QStringLiteral("张三")},
             {QStringLiteral("CustomCompany"), QStringLiteral("大连港")}, {QStringLiteral("CustomSex"), QStringLiteral("男")},
             {QStringLiteral("userDefField3"), QStringLiteral("0411")}, {QStringLiteral("postCode"), QStringLiteral("116000")},
             {QStringLiteral("ContactTel"), QStringLiteral("0411-1111111")},
             {QStringLiteral("mobileNo"), QStringLiteral("13900000001")}, {QStringLiteral("MobileType"), QStringLiteral("移动")},
             {QStringLiteral("curDate"), QStringLiteral("2023-05-01 00:00:00")},
             {QStringLiteral("alarmDate"), QStringLiteral("2024-01-05 00:00:00")},
             {QStringLiteral("LastSmsDate"), QStringLiteral("2024-01-05 00:00:00")},
             {QStringLiteral("LastSaleDate"), QStringLiteral("2024-01-05 00:00:00")},
             {QStringLiteral("NowPoint"), 5.0}, {QStringLiteral("totalPoint"), 5.0}, {QStringLiteral("RemainMoney"), 100.0}});
        return r.lastInsertId.toInt();
    }
    // A second connection to the same file, as another station has.
    QSqlDatabase otherStation()
    {
        // On failure an invalid connection is returned, whose isOpen is false; callers check that
        // before they write.
        if (!Database::openNamed(otherStationName, Database::filePath(), Database::Journal::Wal))
            return {};
        // The false stops Qt from opening the connection on its own here, so a connection that did
        // not open stays visible as closed.
        return QSqlDatabase::database(otherStationName, false);
    }
    // Takes the value without checking that the row was found, so it is only for customers that
    // are known to exist.
    QSqlRecord rowOf(int id)
    {
        return Sql::record(m_db, QStringLiteral("SELECT * FROM S_CustomInfo WHERE CustomId = ?"), {id}).value();
    }

private slots:
    // QtTest calls this before each test function and again before each data row, so no row sees
    // customers, events or messages left by another.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        m_db = openSchedule(*m_folder);
        QVERIFY(m_db.isOpen());
        // The expected dates count from this moment: 10 March 2025 is today. Moving it would
        // change which birthdays have already passed and break the tables below.
        Clock::setFixed(at("2025-03-10 09:30"));
    }
    // Runs after a failed test too, so it can't assume how far the test got. The order matters:
    // the second connection goes first if there is one, then the member's handle is dropped so
    // that it no longer holds its connection when all are closed, and only then is the folder with
    // the database file removed. Last the clock goes back to normal.
    void cleanup()
    {
        if (QSqlDatabase::contains(otherStationName))
            Database::closeNamed(otherStationName);
        m_db = {};
        Database::closeAll();
        m_folder.reset();
        Clock::reset();
    }

    // A typed value that is an invalid QVariant stands for a field left empty.
    void normalisesANewRecord_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QVariant>("expected");
        // An empty area code or postcode is stored as a single blank, not as an empty text or
        // null.
        QTest::newRow("empty area code") << QStringLiteral("userDefField3") << QVariant() << QVariant(QStringLiteral(" "));
        QTest::newRow("empty postcode") << QStringLiteral("postCode") << QVariant() << QVariant(QStringLiteral(" "));
        QTest::newRow("area code kept") << QStringLiteral("userDefField3") << QVariant(QStringLiteral("0411"))
                                        << QVariant(QStringLiteral("0411"));
        QTest::newRow("empty company is text") << QStringLiteral("CustomCompany") << QVariant() << QVariant(QString());
        // The expected day is the registration date that the test hands to startNew as curDate,
        // with midnight added as the stored form of a date.
        QTest::newRow("no last contact: registration date")
            << QStringLiteral("alarmDate") << QVariant() << QVariant(QStringLiteral("2024-11-02 00:00:00"));
    }
    void normalisesANewRecord()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, typed);
        QFETCH(QVariant, expected);
        CustomerEditorSave record(m_db);
        // curDate is given as a QDate and lies months before the fixed today, so a last contact
        // taken from it can be told from one taken from the clock.
        record.startNew({{QStringLiteral("NodeId"), 1}, {QStringLiteral("curDate"), QDate(2024, 11, 2)}});
        record.setValue(column, typed);
        QCOMPARE(record.state(), CustomerEditorSave::State::Insert);
        const auto outcome = record.save(QString());
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QVERIFY(outcome.wrote);
        QVERIFY(record.customId() > 0);
        QCOMPARE(stored(record.customId(), column).toString(), expected.toString());
        // The comparison above can't tell null from empty text, because both turn into an empty
        // string. Asking SQLite for the column IS NULL gives 0 or 1 and settles it, which matters
        // most for the empty company.
        QCOMPARE(stored(record.customId(), column + QStringLiteral(" IS NULL")).toInt(), 0);
        // A successful save leaves the record in Browse, no longer in Insert; a second save of the
        // same record must not add another row.
        QCOMPARE(record.state(), CustomerEditorSave::State::Browse);
    }

    // With no curDate to fall back on, the day comes from the clock. The time of day is dropped:
    // 09:30 on 10 March is stored as 00:00:00.
    void lastContactIsTodayWithoutARegistrationDate()
    {
        CustomerEditorSave record(m_db);
        record.startNew({{QStringLiteral("NodeId"), 1}});
        QVERIFY(record.save(QString()).ok);
        QCOMPARE(stored(record.customId(), QStringLiteral("alarmDate")).toString(), QStringLiteral("2025-03-10 00:00:00"));
    }

    // Loading puts the row into editing, so the first save runs, yet writes no column nobody
    // changed here; a second one without a change does nothing, and only a real change asks on
    // closing.
    void secondSaveWithoutChangeWritesNothing()
    {
        const int id = savedWith({{QStringLiteral("ContactTel"), QStringLiteral("0411-1234567")}});
        CustomerEditorSave record(m_db);
        QVERIFY(record.load(id).isFound());
        QCOMPARE(record.state(), CustomerEditorSave::State::Edit);
        QVERIFY(!record.hasRealChanges());
        // Changes the row behind the record's back. If the save wrote back every loaded column, it
        // would put the old value over this one.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_CustomInfo SET CustomSex = '女' WHERE CustomId = ?"), {id}));
        auto outcome = record.save(QString());
        QVERIFY(outcome.ok && outcome.wrote);
        QCOMPARE(stored(id, QStringLiteral("CustomSex")).toString(), QStringLiteral("女"));
        QCOMPARE(record.text(QStringLiteral("CustomSex")), QStringLiteral("女")); // the record follows the row

        // The value is changed once more because the first save has ended the editing state. This
        // time save returns ok with wrote false, and the foreign value stays as it is.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_CustomInfo SET CustomSex = '男' WHERE CustomId = ?"), {id}));
        outcome = record.save(QString());
        QVERIFY(outcome.ok);
        QVERIFY(!outcome.wrote);
        QCOMPARE(stored(id, QStringLiteral("CustomSex")).toString(), QStringLiteral("男"));

        // Typing makes the record pending even if the value is the same. hasRealChanges compares
        // with what was loaded, so 0411-1234567 typed over itself is no change, while 0411-7654321
        // is.
        record.setValue(QStringLiteral("ContactTel"), QStringLiteral("0411-1234567"));
        QVERIFY(record.isPending());
        QVERIFY(!record.hasRealChanges()); // typed what was there
        record.setValue(QStringLiteral("ContactTel"), QStringLiteral("0411-7654321"));
        QVERIFY(record.hasRealChanges());
        // Uses a record of its own, so the failed load can't disturb the one tested above.
        QCOMPARE(CustomerEditorSave(m_db).load(424242).state(), Fetched<bool>::State::NotFound);
    }

    // A failing step takes the whole save back: no row, and the next save inserts again.
    void failureRollsEverythingBack()
    {
        CustomerEditorSave record(m_db);
        record.startNew({{QStringLiteral("NodeId"), 1}, {QStringLiteral("CustomName"), QStringLiteral("赵六")}});
        record.setValue(QStringLiteral("mobileNo"), QStringLiteral("13912345678"));
        // This flag is what makes the save go on to the received messages, the step that is made
        // to fail below.
        record.mobileChanged = true;
        record.birthdayChanged = true;
        // Renaming the table away makes the step on messages fail while the customer table still
        // works, so the rollback has an inserted row to undo.
        QVERIFY(Sql::exec(m_db, QStringLiteral("ALTER TABLE Receive_sms RENAME TO Receive_sms_away")));
        auto outcome = record.save(QString());
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.error.isEmpty());
        // The record has to go back as well as the database. If it kept the id of the undone row
        // or left the Insert state, the retry would try to update a customer that doesn't exist.
        QCOMPARE(record.customId(), -1);
        QCOMPARE(record.state(), CustomerEditorSave::State::Insert);
        // The flags survive a failed save, so that the retry does the follow-up work for the
        // mobile number and the birthday too.
        QVERIFY(record.mobileChanged && record.birthdayChanged);
        // The fallback of -1 keeps a failing count from looking like an empty table.
        QCOMPARE(Sql::value(m_db, QStringLiteral("SELECT count(*) FROM S_CustomInfo")).valueOr(-1).toInt(), 0);

        QVERIFY(Sql::exec(m_db, QStringLiteral("ALTER TABLE Receive_sms_away RENAME TO Receive_sms")));
        // The same record is saved again without being filled anew, which shows that the typed
        // values were kept. The count of 1 shows that the failed attempt left nothing behind.
        outcome = record.save(QString());
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(Sql::value(m_db, QStringLiteral("SELECT count(*) FROM S_CustomInfo")).valueOr(-1).toInt(), 1);
    }

    // An advance of 0 stands for a field left empty. An invalid day marks the lunar case, where
    // the test works out the texts by itself instead of taking them whole from the row.
    void birthdayReminders_data()
    {
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("advance");
        // Today is 2025-03-10.
        QTest::newRow("today stays today") << QDate(1990, 3, 10) << QStringLiteral("公历提醒") << QDate(2025, 3, 10)
                                           << QStringLiteral("王五:生日快乐[公历1990-3-10]") << 3;
        // The 9th of March lies one day before the fixed today, so this year's birthday is over
        // and the reminder moves to 9 March 2026. The row above shows that a birthday on the day
        // itself does not move.
        QTest::newRow("yesterday: next year") << QDate(1990, 3, 9) << QStringLiteral("公历提醒") << QDate(2026, 3, 9)
                                              << QStringLiteral("王五:生日快乐[公历1990-3-9]") << 0;
        // By 10 March the end of February 2025 has passed, so 2026 is the year, and as it has no
        // 29 February the reminder falls on the 28th. The text still names the real birthday,
        // 1996-2-29.
        QTest::newRow("29 February next year") << QDate(1996, 2, 29) << QStringLiteral("公历提醒") << QDate(2026, 2, 28)
                                               << QStringLiteral("王五:生日快乐[公历1996-2-29]") << 0;
        // Only the start of the text is given; the lunar date and the closing bracket are added in
        // the test. The lunar text has a full-width colon after the name and the solar one a plain
        // colon, so the two can't share a prefix.
        QTest::newRow("lunar") << QDate(1990, 3, 10) << QStringLiteral("农历提醒") << QDate()
                               << QStringLiteral("王五：生日快乐[农历") << 0;
    }
    void birthdayReminders()
    {
        QFETCH(QDate, birthday);
        QFETCH(QString, kind);
        QFETCH(QDate, day);
        QFETCH(QString, description);
        QFETCH(int, advance);
        // userDefField5 chooses between solar, lunar and no reminder, and userDefField4 holds the
        // days of advance as text.
        const int id = savedWith({{QStringLiteral("CustomBirth"), birthday},
                                  {QStringLiteral("userDefField5"), kind},
                                  {QStringLiteral("userDefField4"), advance ? QString::number(advance) : QString()}});
        QVERIFY(id > 0);
        const ScheduleEvent e = reminder(QStringLiteral("2"), id);
        QVERIFY(e.recordId > 0);
        QCOMPARE(e.notes, QStringLiteral("生日快乐！"));
        // A typed advance counts in days, so 3 gives an alarm 3 days ahead. With the field empty
        // the alarm falls back to 15 minutes.
        QCOMPARE(e.alarmAdvanceType, advance ? int(ScheduleEvent::Days) : int(ScheduleEvent::Minutes));
        QCOMPARE(e.alarmAdvance, advance ? advance : 15);
        // The schedule keeps a birthday as the whole day; it is asked for 00:01 to 00:30.
        const CustomerEditorSave::Reminder asked = CustomerEditorSave::birthdayReminder(
            id, QStringLiteral("王五"), birthday, kind, QString::number(advance), Clock::today());
        QCOMPARE(asked.start.time(), QTime(0, 1));
        QCOMPARE(asked.end, QDateTime(asked.start.date(), QTime(0, 30)));
        // The reminder asked for starts at 00:01, but the stored event starts at 00:00 of the same
        // day, so only the dates of the two agree.
        QCOMPARE(e.start, QDateTime(asked.start.date(), QTime(0, 0)));
        if (day.isValid()) {
            QCOMPARE(e.description, description);
            QCOMPARE(asked.start.date(), day);
            // userText is used by lunar reminders only; there it holds the lunar date of birth as
            // year-month-day.
            QVERIFY(e.userText.isEmpty());
        } else {
            const LunarDateText lunar = toLunarDate(birthday);
            QCOMPARE(e.description, description + lunar.text + QStringLiteral("]"));
            QCOMPARE(e.userText, QStringLiteral("%1-%2-%3").arg(lunar.year).arg(lunar.month).arg(lunar.day));
            // Checks only that the day is not in the past. The exact solar day is checked in
            // lunarBirthdayAgainstLunardate against a separate calendar.
            QVERIFY(e.start.date() >= Clock::today());
        }
    }

    // The lunar birthday falls on the solar day that python3-lunardate gives for its lunar
    // month and day, the first on or after today.
    void lunarBirthdayAgainstLunardate()
    {
        // The expected days come from an external Python program, so the conversion is not tested
        // against itself. The test needs a Python that can run the script.
        QProcess peer;
        peer.start(systemPython(), {QStringLiteral(TAVOLI_PEERS_DIR "/lunardate_days.py")});
        QVERIFY2(peer.waitForFinished(Patience::ms(120000)), "lunardate peer did not finish");
        QCOMPARE(peer.exitCode(), 0);
        QHash<QDate, QList<int>> lunarOf; // solar -> lunar year, month, day, leap
        QMap<QString, QDate> solarOf;      // "Y-M-D" of a non-leap lunar day -> solar
        // Each useful line has six fields separated by blanks: the solar date in ISO form, the
        // lunar year, month and day, a leap flag, and a last one that isn't read. Splitting leaves
        // an empty piece after the final line break, which the size check drops.
        for (const QByteArray &line : peer.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 6)
                continue;
            const QDate solar = QDate::fromString(QString::fromLatin1(f[0]), Qt::ISODate);
            lunarOf.insert(solar, {f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()});
            // A leap month repeats the number of the month before it, so its days would replace
            // the ordinary ones under the same key. The key is built from the printed fields as
            // they are and must have the same form as the one looked up below, without leading
            // zeros.
            if (f[4] == "0")
                solarOf.insert(QString::fromLatin1(f[1] + '-' + f[2] + '-' + f[3]), solar);
        }
        // Birthdays on either side of today's lunar date (2025-03-10 is lunar 2025-2-11).
        for (const QDate &birthday : {QDate(1988, 3, 1), QDate(1988, 3, 29), QDate(1975, 10, 3)}) {
            const QList<int> lunar = lunarOf.value(birthday);
            // The birthday must lie in an ordinary month, since solarOf knows no leap ones.
            QCOMPARE(lunar.value(3), 0);
            QDate expected;
            // The years are tried in rising order, so the first day not before today is the
            // nearest. For 1 March 1988, lunar 1-14, lunar 2024 gives 23 February 2024 and lunar
            // 2025 gives 11 February 2025, both past; lunar 2026 gives 2 March 2026, which is
            // taken. The loop starts at 2024 because a lunar year runs on into the next solar one.
            for (int year = 2024; year <= 2026 && !expected.isValid(); ++year) {
                // A day that the lunar month doesn't have in that year is missing from the map and
                // gives an invalid date, so the search goes on to the next year.
                const QDate d = solarOf.value(QStringLiteral("%1-%2-%3").arg(year).arg(lunar[1]).arg(lunar[2]));
                if (d.isValid() && d >= Clock::today())
                    expected = d;
            }
            QVERIFY(expected.isValid());
            const int id = savedWith({{QStringLiteral("CustomBirth"), birthday}, {QStringLiteral("userDefField5"), QStringLiteral("农历提醒")}});
            const ScheduleEvent e = reminder(QStringLiteral("2"), id);
            QCOMPARE(e.start.date(), expected);
            // The year stored is the lunar year of birth, not the year in which the reminder
            // falls.
            QCOMPARE(e.userText, QStringLiteral("%1-%2-%3").arg(lunar[0]).arg(lunar[1]).arg(lunar[2]));
        }
    }

    // The kind says which reminder has to disappear. The birthday one can go in two ways, by
    // choosing 不提醒 or by clearing the date; the other goes when the end date is cleared.
    void remindersGoAway_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("kind");
        QTest::newRow("不提醒") << QStringLiteral("userDefField5") << QVariant(QStringLiteral("不提醒")) << QStringLiteral("2");
        QTest::newRow("birthday cleared") << QStringLiteral("CustomBirth") << QVariant() << QStringLiteral("2");
        QTest::newRow("end date cleared") << QStringLiteral("endDate") << QVariant() << QStringLiteral("3");
    }
    void remindersGoAway()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, kind);
        // Both dates are set so that both reminders exist before one is taken away; without that
        // the final checks would prove nothing.
        const int id = savedWith({{QStringLiteral("CustomBirth"), QDate(1980, 6, 1)},
                                  {QStringLiteral("userDefField5"), QStringLiteral("公历提醒")},
                                  {QStringLiteral("endDate"), QDate(2025, 12, 31)}});
        const ScheduleEvent end = reminder(QStringLiteral("3"), id);
        QCOMPARE(end.description, QStringLiteral("王五:服务到期提醒"));
        QCOMPARE(end.start.date(), QDate(2025, 12, 31));
        // The static builder is asked directly for the times, 07:00 to 07:30, while the stored
        // event above is checked only for its text and day.
        const CustomerEditorSave::Reminder asked =
            CustomerEditorSave::membershipReminder(id, QStringLiteral("王五"), QDate(2025, 12, 31));
        QCOMPARE(asked.start, QDateTime(QDate(2025, 12, 31), QTime(7, 0)));
        QCOMPARE(asked.end, QDateTime(QDate(2025, 12, 31), QTime(7, 30)));
        QVERIFY(reminder(QStringLiteral("2"), id).recordId > 0);

        CustomerEditorSave record(m_db);
        QVERIFY(record.load(id).isFound());
        record.setValue(column, value);
        // Only the flag of the reminder under test is raised, as the editor's user touched only
        // that date.
        record.birthdayChanged = kind == QLatin1String("2");
        record.endDateChanged = kind == QLatin1String("3");
        QVERIFY(record.save(QString()).ok);
        QCOMPARE(reminder(kind, id).recordId, 0);
        // The other reminder must still be there, so the removal goes by kind and does not clear
        // all events of the customer.
        QVERIFY(reminder(kind == QLatin1String("2") ? QStringLiteral("3") : QStringLiteral("2"), id).recordId > 0);
        // A successful save lowers the flags; a failed one keeps them, as
        // failureRollsEverythingBack shows.
        QVERIFY(!record.birthdayChanged && !record.endDateChanged);
    }

    // A rename rewrites the reminders that carry the name, whether or not the dates changed.
    void renameRewritesReminders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("prefix");
        // The prefix includes the colon that the solar and lunar texts use differently, so a
        // rename that rebuilt a lunar reminder as a solar one would be noticed.
        QTest::newRow("solar") << QStringLiteral("公历提醒") << QStringLiteral("赵六:生日快乐[公历1980-6-1]");
        QTest::newRow("lunar") << QStringLiteral("农历提醒") << QStringLiteral("赵六：生日快乐[农历");
    }
    void renameRewritesReminders()
    {
        QFETCH(QString, kind);
        QFETCH(QString, prefix);
        const int id = savedWith({{QStringLiteral("CustomBirth"), QDate(1980, 6, 1)},
                                  {QStringLiteral("userDefField5"), kind},
                                  {QStringLiteral("endDate"), QDate(2025, 12, 31)}});
        QVERIFY(reminder(QStringLiteral("2"), id).description.startsWith(QStringLiteral("王五")));

        CustomerEditorSave record(m_db);
        QVERIFY(record.load(id).isFound());
        // Neither date flag is raised here. The changed name alone has to bring both reminders up
        // to date.
        record.setValue(QStringLiteral("CustomName"), QStringLiteral("赵六"));
        QVERIFY(record.save(QString()).ok);
        const ScheduleEvent birthday = reminder(QStringLiteral("2"), id);
        QVERIFY2(birthday.description.startsWith(prefix), qPrintable(birthday.description));
        QCOMPARE(reminder(QStringLiteral("3"), id).description, QStringLiteral("赵六:服务到期提醒"));
        // One birthday and one end of service make 2. A higher count would mean that the rename
        // had added new events beside the old ones.
        QCOMPARE(Sql::value(m_db, QStringLiteral("SELECT count(*) FROM Events WHERE UserField1 = ?"), {QString::number(id)})
                     .valueOr(-1).toInt(), 2);
    }

    void relinksCallsAndMessages()
    {
        const QString mobile = QStringLiteral("13912345678");
        // The call has the number without its area code, while the customer gets
        // 0411-88776655;0411-12345678. The link is therefore found by the call's number occurring
        // in the customer's text, not by equality.
        const int byTel = addCall(-1, QStringLiteral("88776655"), QString());
        // Differs from the customer's second number only in the last digit, 9 instead of 8, so it
        // must not match.
        const int other = addCall(-1, QStringLiteral("12345679"), QString());
        const int empty = addCall(-1, QString(), QString());
        const int byMobile = addCall(-1, QString(), mobile);
        // Has a matching number but already belongs to customer 7. Only unclaimed calls may be
        // linked, so it has to keep its owner.
        const int taken = addCall(7, QStringLiteral("88776655"), QString());
        // The name already stored in this message is to be replaced. The message after it comes
        // from another number and must stay without a name.
        QVERIFY(Sql::insert(m_db, QStringLiteral("Receive_sms"), {{QStringLiteral("MobileNo"), mobile}, {QStringLiteral("CustomName"), QStringLiteral("?")}}));
        QVERIFY(Sql::insert(m_db, QStringLiteral("Receive_sms"), {{QStringLiteral("MobileNo"), QStringLiteral("13000000000")}}));

        CustomerEditorSave record(m_db);
        record.startNew({{QStringLiteral("NodeId"), 1}});
        // The apostrophes in the name, the company and the node name below would end a quoted SQL
        // text early, so they show that these values reach each statement intact.
        record.setValue(QStringLiteral("CustomName"), QStringLiteral("O'Brien"));
        record.setValue(QStringLiteral("CustomCompany"), QStringLiteral("Smith's"));
        record.setValue(QStringLiteral("ContactTel"), QStringLiteral("0411-88776655;0411-12345678"));
        record.setValue(QStringLiteral("mobileNo"), mobile);
        record.setValue(QStringLiteral("MobileType"), QStringLiteral("移动"));
        // The two flags guard separate work: the telephone one links calls by number, and the
        // mobile one takes in the calls and the received messages with that mobile.
        record.telChanged = true;
        record.mobileChanged = true;
        const auto outcome = record.save(QStringLiteral("客户's"));
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        const int id = record.customId();
        QCOMPARE(record.customName(), QStringLiteral("O'Brien"));
        QCOMPARE(callOwner(byTel), id);
        QCOMPARE(callOwner(byMobile), id);
        QCOMPARE(callOwner(other), -1);
        QCOMPARE(callOwner(empty), -1); // an empty number occurs in every text
        QCOMPARE(callOwner(taken), 7);
        QVERIFY(!record.telChanged && !record.mobileChanged);

        const auto sms = Sql::record(m_db, QStringLiteral("SELECT nodeName, CustomName, CustomCompany, MobileType FROM Receive_sms WHERE MobileNo = ?"), {mobile});
        QVERIFY(sms.isFound());
        // The text passed to save is stored as the node name of the message; the other three
        // columns are copied from the customer.
        QCOMPARE(sms.value().value(0).toString(), QStringLiteral("客户's"));
        QCOMPARE(sms.value().value(1).toString(), QStringLiteral("O'Brien"));
        QCOMPARE(sms.value().value(2).toString(), QStringLiteral("Smith's"));
        QCOMPARE(sms.value().value(3).toString(), QStringLiteral("移动"));
        QVERIFY(Sql::value(m_db, QStringLiteral("SELECT CustomName FROM Receive_sms WHERE MobileNo = '13000000000'")).value().isNull());

        // Without the flags, a later save links nothing new.
        const int later = addCall(-1, QStringLiteral("88776655"), QString());
        // Typing something unrelated makes the second save really write. The flags were lowered by
        // the first, so the new call stays unclaimed although its number matches.
        record.setValue(QStringLiteral("CustomSex"), QStringLiteral("男"));
        QVERIFY(record.save(QString()).ok);
        QCOMPARE(callOwner(later), -1);
    }

    // What others write while the editor is open stays: the editor's own follow-up tab, an SMS
    // settled, a sale, another station's editor. Only the columns typed here are written.
    void othersWritesSurviveASave_data()
    {
        // The writer names who changes the row after it was loaded, and typed holds the columns
        // changed in the editor, by name. In each row the two touch different columns, so no
        // question may come up.
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QVariantMap>("typed");
        const QVariantMap name{{QStringLiteral("CustomName"), QStringLiteral("张三丰")}};
        QTest::newRow("follow-up from the editor's tab") << QStringLiteral("follow-up") << name;
        QTest::newRow("SMS settled") << QStringLiteral("sms") << QVariantMap{{QStringLiteral("customMemo"), QStringLiteral("老客户")}};
        QTest::newRow("sale saved") << QStringLiteral("sale") << name;
        // With nothing typed the save still runs, because loading puts the record into editing. It
        // is the case where writing back all loaded values would undo the sale.
        QTest::newRow("sale saved, nothing typed") << QStringLiteral("sale") << QVariantMap{};
        QTest::newRow("sale saved, card type typed")
            << QStringLiteral("sale") << QVariantMap{{QStringLiteral("AlarmContent"), QStringLiteral("刷卡自动扣金额和次数")}};
        QTest::newRow("mobile changed on another station")
            << QStringLiteral("mobile") << QVariantMap{{QStringLiteral("ContactTel"), QStringLiteral("0411-7654321")}};
    }
    void othersWritesSurviveASave()
    {
        QFETCH(QString, writer);
        QFETCH(QVariantMap, typed);
        const int id = stampedCustomer();
        CustomerEditorSave record(m_db);
        // Loaded before the writer acts, so the record holds values that are out of date by the
        // time it is saved.
        QVERIFY(record.load(id).isFound());
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            record.setValue(it.key(), it.value());

        QSqlDatabase other = otherStation();
        QVERIFY(other.isOpen());
        const QVariant today = DbValue::date(Clock::today());
        if (writer == QLatin1String("follow-up")) {
            ContactHistory::FollowUp followUp;
            followUp.customId = id;
            followUp.recTime = Clock::today();
            followUp.subject = QStringLiteral("回访");
            // The follow-up is saved on the editor's own connection, as its tab would do it. The
            // other writers use the second one.
            QVERIFY(ContactHistory::saveFollowUp(m_db, followUp, false, Clock::today()));
        } else if (writer == QLatin1String("sms")) {
            QVERIFY(Sql::exec(other, QStringLiteral("UPDATE S_CustomInfo SET LastSmsDate = ?, alarmDate = ? WHERE mobileNo = ?"),
                              {today, today, QStringLiteral("13900000001")}));
        } else if (writer == QLatin1String("sale")) {
            // The stamped customer has 5 points and a balance of 100, so 8.5 and 60 can be told
            // from the values the record loaded.
            QVERIFY(Sql::exec(other,
                              QStringLiteral("UPDATE S_CustomInfo SET NowPoint = 8.5, totalPoint = 8.5, RemainMoney = 60, "
                                             "alarmDate = ?, LastSaleDate = ? WHERE CustomId = ?"),
                              {today, today, id}));
        } else {
            // Here the second writer is a full editor of its own, so two saves of the same
            // customer are played against each other.
            CustomerEditorSave station(other);
            QVERIFY(station.load(id).isFound());
            station.setValue(QStringLiteral("mobileNo"), QStringLiteral("13900000002"));
            station.mobileChanged = true;
            QVERIFY(station.save(QString()).ok);
        }
        // Taken after the foreign write and before the save, so it already holds the others'
        // changes. Each column not typed must come out equal to it.
        const QSqlRecord before = rowOf(id);

        // An answer is prepared, but the test wants the question never to be asked. If a conflict
        // were wrongly seen, it would show up in asked.
        AnsweringConflicts question(AnsweringConflicts::Answer::KeepMine);
        const auto outcome = record.save(QString(), nullptr, &question);
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QVERIFY(question.asked.isEmpty());
        const QSqlRecord after = rowOf(id);
        // Goes through all columns of the row and not a chosen few, so a column added to the table
        // later is covered too.
        for (int i = 0; i < after.count(); ++i) {
            const QString column = after.fieldName(i);
            bool wasTyped = false;
            for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
                // SQL column names ignore case, so the table may spell a name differently from the
                // typed key.
                if (it.key().compare(column, Qt::CaseInsensitive) == 0) {
                    QCOMPARE(after.value(i).toString(), it.value().toString());
                    wasTyped = true;
                }
            }
            if (!wasTyped)
                QVERIFY2(after.value(i) == before.value(i), qPrintable(column));
            // The record shows the row as it now stands, others' changes included.
            if (CustomerEditorSave::isDateColumn(column))
                QCOMPARE(record.date(column), DbValue::toDate(after.value(i)));
            else
                QCOMPARE(record.text(column), after.value(i).toString());
        }
    }

    // Both sides changed the same column: the question comes, and each answer does what it says.
    // Without a question the save is refused rather than overwriting.
    void conflictAsksWhoseChangeStays_data()
    {
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<int>("answer"); // -1: no one to ask
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("expected");
        using Answer = AnsweringConflicts::Answer;
        // Both sides arrived at the same number, so there is nothing to decide and the save goes
        // through without asking.
        QTest::newRow("same number both sides") << QStringLiteral("13900000003") << int(Answer::KeepMine) << false
                                                << QStringLiteral("13900000003");
        QTest::newRow("keep mine") << QStringLiteral("13900000002") << int(Answer::KeepMine) << true
                                   << QStringLiteral("13900000003");
        QTest::newRow("take theirs") << QStringLiteral("13900000002") << int(Answer::TakeTheirs) << true
                                     << QStringLiteral("13900000002");
        // No question can be put, so the save is refused and the other station's number stays in
        // the row.
        QTest::newRow("no one to ask") << QStringLiteral("13900000002") << -1 << false << QStringLiteral("13900000002");
    }
    void conflictAsksWhoseChangeStays()
    {
        QFETCH(QString, theirs);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QString, expected);
        const int id = stampedCustomer();
        CustomerEditorSave record(m_db);
        QVERIFY(record.load(id).isFound());
        record.setValue(QStringLiteral("mobileNo"), QStringLiteral("13900000003"));
        // A second typed column that nobody else changes. It shows that an answer about the mobile
        // number doesn't hold back the name, and that a refused save writes neither.
        record.setValue(QStringLiteral("CustomName"), QStringLiteral("张三丰"));

        QSqlDatabase other = otherStation();
        QVERIFY(other.isOpen());
        // The memo is changed only on this side, so it has to survive whichever way the conflict
        // over the number is settled.
        QVERIFY(Sql::exec(other, QStringLiteral("UPDATE S_CustomInfo SET mobileNo = ?, customMemo = '改过' WHERE CustomId = ?"),
                          {theirs, id}));
        // The save holds no lock while the user reads the question: another station writes meanwhile.
        AnsweringConflicts question(AnsweringConflicts::Answer(qMax(answer, 0)), [&] {
            // Runs while the question is open. SQLite allows one writer at a time, so if the save
            // kept its write transaction during the question, this update could not go through.
            QVERIFY(Sql::exec(other, QStringLiteral("UPDATE S_CustomInfo SET LastSmsDate = ? WHERE CustomId = ?"),
                              {DbValue::date(Clock::today()), id}));
        });
        // A negative answer leaves out the question object altogether. The qMax above only keeps
        // the conversion to Answer within its values; that object is then unused.
        const auto outcome = record.save(QString(), nullptr, answer < 0 ? nullptr : &question);
        const QSqlRecord row = rowOf(id);
        QCOMPARE(row.value(QStringLiteral("mobileNo")).toString(), expected);
        QCOMPARE(row.value(QStringLiteral("customMemo")).toString(), QStringLiteral("改过"));
        QCOMPARE(question.asked.size(), asked ? 1 : 0);
        if (answer < 0) {
            QVERIFY(!outcome.ok);
            QVERIFY(!outcome.error.isEmpty());
            // The refusal covers the whole save: the name, which was in no conflict, has not been
            // written either.
            QCOMPARE(row.value(QStringLiteral("CustomName")).toString(), QStringLiteral("张三"));
            QCOMPARE(record.text(QStringLiteral("mobileNo")), QStringLiteral("13900000003")); // still typed, still pending
            QVERIFY(record.hasRealChanges());
            return;
        }
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(row.value(QStringLiteral("CustomName")).toString(), QStringLiteral("张三丰"));
        // After the save the record shows what the row holds. With "take theirs" it gives up the
        // typed 13900000003 for 13900000002, and no change is left pending.
        QCOMPARE(record.text(QStringLiteral("mobileNo")), expected);
        QVERIFY(!record.hasRealChanges());
        // The remaining checks read the first question, which exists only in the rows where one
        // was asked.
        if (!asked)
            return;
        // The value was written after the conflict had been found, so the save must not go on with
        // an older copy of the row once the answer is there.
        QCOMPARE(row.value(QStringLiteral("LastSmsDate")).toString(), QStringLiteral("2025-03-10 00:00:00"));
        const QList<CustomerEditorSave::Conflict> &conflicts = question.asked.first();
        QCOMPARE(conflicts.size(), 1); // the name was changed here only
        QCOMPARE(conflicts.first().column, QStringLiteral("mobileNo"));
        // A conflict carries three values: the one loaded (ending in 1), the one typed (3) and the
        // one now in the row (2). It is a conflict because the last two differ from the first and
        // from each other.
        QCOMPARE(conflicts.first().loaded.toString(), QStringLiteral("13900000001"));
        QCOMPARE(conflicts.first().mine.toString(), QStringLiteral("13900000003"));
        QCOMPARE(conflicts.first().theirs.toString(), theirs);
    }

    // A customer deleted elsewhere while open is not written back as nothing, nor inserted again.
    void deletedElsewhereFailsTheSave()
    {
        const int id = stampedCustomer();
        CustomerEditorSave record(m_db);
        QVERIFY(record.load(id).isFound());
        record.setValue(QStringLiteral("CustomName"), QStringLiteral("张三丰"));
        // Deleted after loading, so the record still has an id and typed values for a row that no
        // longer exists.
        QVERIFY(Sql::exec(m_db, QStringLiteral("DELETE FROM S_CustomInfo WHERE CustomId = ?"), {id}));
        const auto outcome = record.save(QString());
        QVERIFY(!outcome.ok);
        // The text is compared in full, so changing the message means changing it here as well.
        QCOMPARE(outcome.error, QStringLiteral("该客户已被删除。"));
        // The typed values stay pending after the failure, and the count below shows that the save
        // did not fall back to inserting the customer anew.
        QVERIFY(record.isPending());
        QCOMPARE(Sql::value(m_db, QStringLiteral("SELECT count(*) FROM S_CustomInfo")).valueOr(-1).toInt(), 0);
    }

    void emailPattern_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("one") << QStringLiteral("a.b@mail.example.com") << true;
        // Several addresses are separated by semicolons, with blanks allowed around them. The
        // comma list below is refused.
        QTest::newRow("two with blanks") << QStringLiteral("a@x.cn ; b-c@y.com.cn") << true;
        QTest::newRow("no domain dot") << QStringLiteral("a@localhost") << false;
        QTest::newRow("comma list") << QStringLiteral("a@x.cn,b@y.cn") << false;
        QTest::newRow("Chinese letters are not \\w") << QStringLiteral("张@x.cn") << false;
        // A semicolon must be followed by another address, so one at the end makes the whole text
        // invalid.
        QTest::newRow("trailing semicolon") << QStringLiteral("a@x.cn;") << false;
    }
    void emailPattern()
    {
        QFETCH(QString, email);
        // QTEST compares the result with the "valid" column of the current row, so that column
        // needs no QFETCH.
        QTEST(CustomerEditorSave::emailLooksValid(email), "valid");
    }

    void newPositionJoinsItsList()
    {
        const QString path = m_folder->file(QStringLiteral("CustomPosition.ini"));
        // The list exists only in memory at first and there is no file yet, so a file can only
        // come from addToPickList.
        QStringList items{QStringLiteral("经理")};
        // Blanks around the text are cut before comparing, so this is a duplicate. The next call
        // has nothing left after cutting. Both return false, and neither may create the file.
        QVERIFY(!CustomerEditorSave::addToPickList(path, QStringLiteral(" 经理 "), items));
        QVERIFY(!CustomerEditorSave::addToPickList(path, QStringLiteral("  "), items));
        QVERIFY(!QFile::exists(path));
        QVERIFY(CustomerEditorSave::addToPickList(path, QStringLiteral(" 主管"), items));
        // The file holds the whole list and not just the new entry: 经理, which was never saved
        // before, is in it too, and 主管 has lost its leading blank.
        QCOMPARE(PickList::load(path), (QStringList{QStringLiteral("经理"), QStringLiteral("主管")}));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCustomerEditorSave)
#include "test_customer_editor_save.moc"
