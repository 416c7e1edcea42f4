/*
 * Tests the batch birthday table: customers go into a temporary database, loadCustomers reads
 * those without a reminder, edits go through the model as the grid would make them, and save
 * writes customer rows and schedule events together. Results are read on both sides, from the
 * model for what the user sees and straight from the database for what was stored. Loading itself
 * already writes derived birthdays, whereas edits wait for save. The fixed clock decides which
 * coming birthday a reminder is made for.
 */
#include "common/Clock.h"
#include "core/RecordTableModel.h"
#include "customers/BatchBirthdays.h"
#include "customers/CustomerFilter.h"
#include "customers/ScheduleStore.h"

#include "ScheduleFixture.h"

#include <QtTest>

// QSignalSpy can record the notice signal's enum argument only if its type is known to the meta
// type system; initTestCase registers it before any spy is made.
Q_DECLARE_METATYPE(BatchBirthdays::NoticeKind)

class TestBatchBirthdays : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // Shared by the helpers and handed to each BatchBirthdays; cleanup has to release it before
    // the connections are closed.
    QSqlDatabase m_db;

    // Inserts a customer with the two columns set here plus the extra ones given, and returns the
    // new row's id. That id is also the model's key and, as text, the key of the customer's
    // birthday event.
    int addCustomer(const QString &name, const SqlValues &values = {})
    {
        SqlValues row{{QStringLiteral("NodeId"), 1}, {QStringLiteral("CustomName"), name}};
        row += values;
        return Sql::insert(m_db, QStringLiteral("S_CustomInfo"), row).lastInsertId.toInt();
    }
    // Reads the table directly, past the batch's model. The column name is joined into the
    // statement because SQL cannot bind identifiers. The fallback text keeps a failed lookup apart
    // from a NULL column, which failedSaveWritesNothing tests for.
    QVariant stored(int id, const QString &column)
    {
        return Sql::value(m_db, QStringLiteral("SELECT ") + column + QStringLiteral(" FROM S_CustomInfo WHERE CustomId = ?"), {id})
            .valueOr(QStringLiteral("<no row>"));
    }
    // Gives the customer's event of kind '2', or a default event with record id 0 if there is
    // none; saveWritesRowsAndReminders relies on that 0.
    ScheduleEvent birthdayEvent(int id)
    {
        const QVariant recordId = Sql::value(m_db, QStringLiteral("SELECT RecordID FROM Events WHERE UserField0 = '2' AND UserField1 = ?"),
                                             {QString::number(id)})
                                      .valueOr({});
        return recordId.isNull() ? ScheduleEvent() : ScheduleStore(m_db).event(recordId.toInt()).value();
    }
    // Looks the row up anew by customer id each time; -1 means that the customer was not loaded.
    static int rowOf(BatchBirthdays &batch, int id) { return batch.model()->rowOfKey(id); }
    // An edit as the grid makes it.
    static void type(BatchBirthdays &batch, int id, const QString &field, const QVariant &value)
    {
        // The batch reacts to the change within setData, so derived dates and notices can be
        // checked straight after this helper returns.
        RecordTableModel *model = batch.model();
        QVERIFY(model->setData(model->index(rowOf(batch, id), model->columnOfField(field)), value));
    }
    static QString lunarOf(BatchBirthdays &batch, int id)
    {
        // Joins the three lunar cells as they stand, even if they form no real date. Empty cells
        // give "--", the expected text where no lunar date was derived.
        const int row = rowOf(batch, id);
        return QStringLiteral("%1-%2-%3")
            .arg(batch.model()->value(row, QStringLiteral("CnBirthYear")).toString(),
                 batch.model()->value(row, QStringLiteral("CnBirthMonth")).toString(),
                 batch.model()->value(row, QStringLiteral("CnBirthDay")).toString());
    }
    static QDate birthOf(BatchBirthdays &batch, int id)
    {
        // An empty cell comes back as an invalid QDate, which equals the QDate() used in the data
        // rows.
        return DbValue::toDate(batch.model()->value(rowOf(batch, id), QStringLiteral("CustomBirth")));
    }

private slots:
    void initTestCase() { qRegisterMetaType<BatchBirthdays::NoticeKind>(); }
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        m_db = openSchedule(*m_folder);
        QVERIFY(m_db.isOpen());
        // Late enough in the year for 28 February to have passed, which pushes the leap day
        // reminder to 2026.
        Clock::setFixed(at("2025-03-10 09:30"));
    }
    void cleanup()
    {
        m_db = {};
        Database::closeAll();
        m_folder.reset();
        Clock::reset();
    }

    void loadingDerivesAndWritesBirthdays_data()
    {
        QTest::addColumn<QString>("personId");
        QTest::addColumn<QDate>("storedBirth");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("lunar");
        // The birthday is digits 7 to 14, here 19800815. The 15 digit form in the next row has
        // only 800815 there and must be read as 1980.
        QTest::newRow("18 digits fill an empty birthday")
            << QStringLiteral("11010119800815001X") << QDate() << QDate(1980, 8, 15) << QStringLiteral("1980-7-5");
        QTest::newRow("15 digits fill an empty birthday")
            << QStringLiteral("110101800815001") << QDate() << QDate(1980, 8, 15) << QStringLiteral("1980-7-5");
        QTest::newRow("no number: lunar from the birthday")
            << QString() << QDate(1980, 8, 15) << QDate(1980, 8, 15) << QStringLiteral("1980-7-5");
        // The stored birthday wins on loading, and because it disagrees with the number the lunar
        // cells are left empty too.
        QTest::newRow("a differing birthday stays, silently")
            << QStringLiteral("11010119800815001X") << QDate(1981, 1, 1) << QDate(1981, 1, 1) << QStringLiteral("--");
        QTest::newRow("16 digits: nothing")
            << QStringLiteral("1101011980081500") << QDate() << QDate() << QStringLiteral("--");
        // The digits give month 13 and day 45, so nothing is derived.
        QTest::newRow("no real date in the number")
            << QStringLiteral("110101198013450011") << QDate() << QDate() << QStringLiteral("--");
    }
    void loadingDerivesAndWritesBirthdays()
    {
        QFETCH(QString, personId);
        QFETCH(QDate, storedBirth);
        QFETCH(QDate, birth);
        QFETCH(QString, lunar);
        // An empty number is stored as NULL, not as an empty string.
        const int id = addCustomer(QStringLiteral("张三"), {{QStringLiteral("PersonId"), personId.isEmpty() ? QVariant() : personId},
                                                            {QStringLiteral("CustomBirth"), DbValue::date(storedBirth)}});
        BatchBirthdays batch(m_db);
        QSignalSpy notices(&batch, &BatchBirthdays::notice);
        QVERIFY(batch.loadCustomers(CustomerFilter::all()));
        // Loading stays silent in all rows, even for a wrong number; notices belong to edits, as
        // columnEdits shows.
        QCOMPARE(notices.count(), 0);
        QCOMPARE(birthOf(batch, id), birth);
        QCOMPARE(lunarOf(batch, id), lunar);
        // Written at once, before any save.
        QCOMPARE(DbValue::toDate(stored(id, QStringLiteral("CustomBirth"))), birth);
        // The middle part is the month: "7" from "1980-7-5". From "--" it is empty, which is also
        // the text of a NULL column.
        QCOMPARE(stored(id, QStringLiteral("CnBirthMonth")).toString(), lunar.split(u'-').at(1));
        // What was derived is already stored, so it must not count as an unsaved edit.
        QVERIFY(!batch.hasPendingRows());
    }

    void loadsOnlyCustomersWithoutReminder()
    {
        const int none = addCustomer(QStringLiteral("甲"));
        // An explicit 不提醒 counts as having no reminder, just like the empty column of the first
        // customer.
        const int off = addCustomer(QStringLiteral("乙"), {{QStringLiteral("userDefField5"), QStringLiteral("不提醒")}});
        const int solar = addCustomer(QStringLiteral("丙"), {{QStringLiteral("userDefField5"), QStringLiteral("公历提醒")}});
        BatchBirthdays batch(m_db);
        QVERIFY(batch.loadCustomers(CustomerFilter::all()));
        QCOMPARE(batch.model()->rowCount(), 2);
        QVERIFY(rowOf(batch, none) >= 0);
        QVERIFY(rowOf(batch, off) >= 0);
        QCOMPARE(rowOf(batch, solar), -1);
    }

    void columnEdits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("lunar");
        // Each row starts from this birthday, so a refused edit is recognised by the dates still
        // matching it.
        const QDate before(1990, 1, 1); // lunar 1989-12-5
        QTest::newRow("16-digit number warns, nothing changes")
            << QStringLiteral("PersonId") << QVariant(QStringLiteral("1101011980081500"))
            << QStringLiteral("身份证号码必须是15位或者18位数字，请检查！") << before << QStringLiteral("1989-12-5");
        // The number contains 30 February 1980. It has a valid length, so it gets the other
        // message.
        QTest::newRow("a number without a real date")
            << QStringLiteral("PersonId") << QVariant(QStringLiteral("110101198002300011"))
            << QStringLiteral("身份证号码输入有误！") << before << QStringLiteral("1989-12-5");
        // Unlike on loading, a number typed by the user replaces a differing birthday, and the
        // notice shows both dates.
        QTest::newRow("a number over a differing birthday replaces it")
            << QStringLiteral("PersonId") << QVariant(QStringLiteral("11010119800815001X"))
            << QStringLiteral("根据身份证号码自动计算的生日是：1980-08-15\n您已经录入的生日是：1990-01-01\n系统将以身份证生日为准。")
            << QDate(1980, 8, 15) << QStringLiteral("1980-7-5");
        QTest::newRow("solar birthday gives the lunar one")
            << QStringLiteral("CustomBirth") << QVariant(QStringLiteral("1980-08-15")) << QString() << QDate(1980, 8, 15)
            << QStringLiteral("1980-7-5");
        // Works the other way round: moving the lunar day from 5 to 6 moves the solar birthday
        // from 1 to 2 January 1990.
        QTest::newRow("lunar day gives the solar birthday")
            << QStringLiteral("CnBirthDay") << QVariant(QStringLiteral("6")) << QString() << QDate(1990, 1, 2)
            << QStringLiteral("1989-12-6");
        // The refused day stays in its cell while the solar birthday keeps its last good value, so
        // the two no longer match after the notice.
        QTest::newRow("lunar 7-30 of 1980 does not exist")
            << QStringLiteral("CnBirthDay") << QVariant(QStringLiteral("30")) << QStringLiteral("该日期不是个合法的农历日期：")
            << QDate(1980, 8, 15) << QStringLiteral("1980-7-30");
        QTest::newRow("lunar month 0")
            << QStringLiteral("CnBirthMonth") << QVariant(QStringLiteral("0")) << QStringLiteral("该日期不是个合法的农历日期：")
            << before << QStringLiteral("1989-0-5");
    }
    void columnEdits()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, notice);
        QFETCH(QDate, birth);
        QFETCH(QString, lunar);
        const int id = addCustomer(QStringLiteral("李四"), {{QStringLiteral("CustomBirth"), DbValue::date(QDate(1990, 1, 1))}});
        BatchBirthdays batch(m_db);
        QVERIFY(batch.loadCustomers(CustomerFilter::all()));
        QCOMPARE(lunarOf(batch, id), QStringLiteral("1989-12-5"));
        // This row needs a different start. The year and then the month are typed first, taking
        // lunar 1989-12-5 to 1980-12-5 and on to 1980-7-5.
        if (QTest::currentDataTag() == QByteArray("lunar 7-30 of 1980 does not exist")) {
            type(batch, id, QStringLiteral("CnBirthYear"), 1980);
            type(batch, id, QStringLiteral("CnBirthMonth"), 7);
            QCOMPARE(birthOf(batch, id), birth); // lunar 1980-7-5
        }
        // Made only now, so that the preparing edits above cannot add to the count.
        QSignalSpy notices(&batch, &BatchBirthdays::notice);
        type(batch, id, field, value);
        QCOMPARE(notices.count(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty())
            QCOMPARE(notices.at(0).at(1).toString(), notice);
        QCOMPARE(birthOf(batch, id), birth);
        QCOMPARE(lunarOf(batch, id), lunar);
    }

    void advanceDaysForEveryRowWithBirthday_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("days");
        QTest::newRow("0") << QStringLiteral("0") << int(BatchBirthdays::AdvanceAnswer::Applied) << QStringLiteral("0");
        // 0 and 18 are the ends of the accepted range, and the rows with -1 and 19 lie just
        // outside it.
        QTest::newRow("18") << QStringLiteral("18") << int(BatchBirthdays::AdvanceAnswer::Applied) << QStringLiteral("18");
        QTest::newRow("19 refused") << QStringLiteral("19") << int(BatchBirthdays::AdvanceAnswer::Refused) << QStringLiteral("3");
        QTest::newRow("-1 refused") << QStringLiteral("-1") << int(BatchBirthdays::AdvanceAnswer::Refused) << QStringLiteral("3");
        QTest::newRow("text refused") << QStringLiteral("两天") << int(BatchBirthdays::AdvanceAnswer::Refused) << QStringLiteral("3");
        // An empty answer changes nothing and, unlike a refused one, raises no notice.
        QTest::newRow("empty: nothing") << QString() << int(BatchBirthdays::AdvanceAnswer::Nothing) << QStringLiteral("3");
    }
    void advanceDaysForEveryRowWithBirthday()
    {
        QFETCH(QString, answer);
        QFETCH(int, outcome);
        QFETCH(QString, days);
        // Both customers start with 3 days, so an unchanged value is told apart from an applied 0
        // or an empty cell.
        const int born = addCustomer(QStringLiteral("甲"), {{QStringLiteral("CustomBirth"), DbValue::date(QDate(1990, 1, 1))},
                                                           {QStringLiteral("userDefField4"), QStringLiteral("3")}});
        const int unborn = addCustomer(QStringLiteral("乙"), {{QStringLiteral("userDefField4"), QStringLiteral("3")}});
        BatchBirthdays batch(m_db);
        QVERIFY(batch.loadCustomers(CustomerFilter::all()));
        QSignalSpy notices(&batch, &BatchBirthdays::notice);
        // Compared as int, the type of the data column, so the enum needs no meta type of its own.
        QCOMPARE(int(batch.setAllAdvance(answer)), outcome);
        QCOMPARE(batch.model()->value(rowOf(batch, born), QStringLiteral("userDefField4")).toString(), days);
        // Without a birthday the row keeps its 3 days even when the answer is applied.
        QCOMPARE(batch.model()->value(rowOf(batch, unborn), QStringLiteral("userDefField4")).toString(), QStringLiteral("3"));
        QCOMPARE(notices.count(), outcome == int(BatchBirthdays::AdvanceAnswer::Refused) ? 1 : 0);
        if (!notices.isEmpty())
            QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("请输入0-18之间的数字！"));
    }

    void saveWritesRowsAndReminders()
    {
        const int leap = addCustomer(QStringLiteral("闰日"), {{QStringLiteral("CustomBirth"), DbValue::date(QDate(2000, 2, 29))}});
        const int lunar = addCustomer(QStringLiteral("农历"), {{QStringLiteral("CustomBirth"), DbValue::date(QDate(1980, 8, 15))}});
        // Already stored as 不提醒, so loadCustomers still picks this customer up.
        const int quiet = addCustomer(QStringLiteral("不提"), {{QStringLiteral("CustomBirth"), DbValue::date(QDate(1970, 5, 5))},
                                                              {QStringLiteral("userDefField5"), QStringLiteral("不提醒")}});
        const int unborn = addCustomer(QStringLiteral("无生日"));
        // An older birthday reminder of the quiet customer, which a save must leave alone.
        QVERIFY(ScheduleStore(m_db).DoMyEvent(QStringLiteral("2"), QString::number(quiet), QStringLiteral("旧提醒"), {}, {},
                                              at("2025-05-05 00:01"), at("2025-05-05 00:30"), true, 0));
        BatchBirthdays batch(m_db);
        QVERIFY(batch.loadCustomers(CustomerFilter::all()));
        // Three of the four rows change: the customer without a birthday is passed over.
        QCOMPARE(batch.setAllKinds(QStringLiteral("公历提醒")), 3);
        // The rows are now made to differ: one lunar with 2 days' notice, one switched back to no
        // reminder, and one with a reminder kind but no birthday.
        type(batch, lunar, QStringLiteral("userDefField5"), QStringLiteral("农历提醒"));
        type(batch, lunar, QStringLiteral("userDefField4"), QStringLiteral("2"));
        type(batch, quiet, QStringLiteral("userDefField5"), QStringLiteral("不提醒"));
        type(batch, unborn, QStringLiteral("userDefField5"), QStringLiteral("公历提醒"));
        QVERIFY(batch.save());

        const ScheduleEvent leapDay = birthdayEvent(leap);
        // 2025's has passed and 2026 has no 29 February; the schedule keeps a birthday as the whole day.
        QCOMPARE(leapDay.start, at("2026-02-28 00:00"));
        QVERIFY(leapDay.allDay);
        // The text names the real birth date, 2000-2-29, without padding, although the event
        // itself falls on 28 February.
        QCOMPARE(leapDay.description, QStringLiteral("闰日:生日快乐[公历2000-2-29]"));
        QVERIFY(leapDay.alarmSet);
        QCOMPARE(leapDay.alarmAdvanceType, int(ScheduleEvent::Minutes)); // no advance days: 15 minutes
        QCOMPARE(leapDay.alarmAdvance, 15);
        QCOMPARE(stored(leap, QStringLiteral("userDefField5")).toString(), QStringLiteral("公历提醒"));

        const ScheduleEvent lunarDay = birthdayEvent(lunar);
        // A lunar reminder also keeps the lunar birth date in the event.
        QCOMPARE(lunarDay.userText, QStringLiteral("1980-7-5"));
        QCOMPARE(lunarDay.start, at("2025-08-27 00:00")); // lunar 2025-7-5, after the leap sixth month
        // Two days were typed for this customer, so the advance is counted in days and not in
        // minutes.
        QCOMPARE(lunarDay.alarmAdvanceType, int(ScheduleEvent::Days));
        QCOMPARE(lunarDay.alarmAdvance, 2);
        QCOMPARE(stored(lunar, QStringLiteral("userDefField4")).toString(), QStringLiteral("2"));

        // The reminder made before the save is still there, with its old text.
        QCOMPARE(birthdayEvent(quiet).description, QStringLiteral("旧提醒"));
        // Record id 0 means no event: choosing a reminder kind is not enough without a birthday.
        QCOMPARE(birthdayEvent(unborn).recordId, 0);
        QVERIFY(!batch.hasPendingRows());
    }

    void failedSaveWritesNothing()
    {
        const int first = addCustomer(QStringLiteral("甲"), {{QStringLiteral("CustomBirth"), DbValue::date(QDate(1990, 1, 1))}});
        const int second = addCustomer(QStringLiteral("乙"), {{QStringLiteral("CustomBirth"), DbValue::date(QDate(1991, 1, 1))}});
        BatchBirthdays batch(m_db);
        QVERIFY(batch.loadCustomers(CustomerFilter::all()));
        batch.setAllKinds(QStringLiteral("公历提醒"));
        // Taken just before the save, as the base for both the failed and the repeated attempt.
        const int events = countEvents(m_db);
        // The second reminder fails after the rows and the first reminder were written.
        QVERIFY(Sql::exec(m_db, QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON Events WHEN NEW.UserField1 = '%1' "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                    .arg(second)));
        // The trigger's own message must reach the caller through the result's error text.
        const SqlResult saved = batch.save();
        QVERIFY(!saved);
        QVERIFY(saved.error.contains(QStringLiteral("refused")));
        QCOMPARE(countEvents(m_db), events);
        // The first customer's row is undone as well, although nothing was wrong with it: the kind
        // is back to NULL.
        QVERIFY(stored(first, QStringLiteral("userDefField5")).isNull());
        // The edits stay pending and visible in the model, which lets the user repeat the save
        // without typing them again.
        QVERIFY(batch.hasPendingRows());
        QCOMPARE(batch.model()->value(rowOf(batch, first), QStringLiteral("userDefField5")).toString(), QStringLiteral("公历提醒"));
        // Once the cause is gone the same edits save.
        QVERIFY(Sql::exec(m_db, QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY(batch.save());
        // One reminder for each customer and no duplicate of the first from the failed attempt.
        QCOMPARE(countEvents(m_db), events + 2);
    }
};

QTEST_GUILESS_MAIN(TestBatchBirthdays)
#include "test_batch_birthdays.moc"
