/*
 * Checks the log of stored-value card changes, S_MoneyLog, together with the customer saves that
 * feed it. A test loads or starts a customer in CustomerEditorSave, lets CardChangeLog take a
 * snapshot, edits some fields and saves with that log passed in; it then reads both tables back.
 * The order matters: the snapshot has to be taken after the load and before the edits. Other tests
 * cancel a card through CardLog and check the card type codes and the texts that refuse an action.
 * The clock is fixed, so logged times can be compared exactly.
 */
#include "common/Clock.h"
#include "customers/CardLog.h"
#include "customers/CustomerEditorSave.h"

#include "EditorConflicts.h"
#include "ScheduleFixture.h"

#include <QtTest>

namespace {

// These are the full texts as the customer's AlarmContent column stores them; the log holds only
// their codes, 2 and 3.
const QString cardType2 = QStringLiteral("刷卡自动扣金额和次数");
const QString cardType3 = QStringLiteral("销售时手动扣卡金额和次数");

// Makes inserts into the stored-value log fail, as a full or locked table would.
const QString blockLog = QStringLiteral(
    "CREATE TRIGGER block_money_log BEFORE INSERT ON S_MoneyLog BEGIN SELECT RAISE(ABORT, 'log refused'); END");

} // namespace

class TestCardLog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // A handle to the open connection; cleanup has to let go of it before the connections are
    // closed.
    QSqlDatabase m_db;

    // Inserts straight into the table, past the editor, so preparing a customer leaves no log row.
    // Returns the new CustomId.
    int addCustomer(const SqlValues &values)
    {
        SqlValues row{{QStringLiteral("NodeId"), 1}, {QStringLiteral("CustomName"), QStringLiteral("赵六")}};
        row << values;
        return Sql::insert(m_db, QStringLiteral("S_CustomInfo"), row).lastInsertId.toInt();
    }
    // Reads the rows of all customers in the order they were written. A test can use the size as
    // its own count because each one has a new database.
    QList<QSqlRecord> logRows()
    {
        return Sql::rows(m_db, QStringLiteral("SELECT * FROM S_MoneyLog ORDER BY MoneyLogId"));
    }
    // The columns of a log row that hold a value, besides its key.
    static QStringList filled(const QSqlRecord &row)
    {
        QStringList out;
        for (int i = 0; i < row.count(); ++i) {
            // Only NULL counts as not filled. A stored 0 is listed, which matters for a new
            // customer whose old balance is logged as 0. The key is left out because every row has
            // one.
            if (!row.isNull(i) && row.fieldName(i) != QLatin1String("MoneyLogId"))
                out << row.fieldName(i);
        }
        return out;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        m_db = openSchedule(*m_folder);
        QVERIFY(m_db.isOpen());
        // Fixes the time that the log rows are expected to carry in LogTime.
        Clock::setFixed(at("2025-03-10 09:30"));
    }
    void cleanup()
    {
        // A live copy of the handle would keep the connection in use while closeAll runs. The
        // folder is dropped last because it holds the database files.
        m_db = {};
        Database::closeAll();
        m_folder.reset();
        Clock::reset();
    }

    void typeCodesAndMarks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("deduction");
        QTest::addColumn<bool>("balance");
        QTest::addColumn<bool>("recharge");
        QTest::newRow("empty") << QString() << 0 << false << false << false;
        // A text that is not known is treated like an empty one: code 0 and no marks.
        QTest::newRow("unknown text") << QStringLiteral("金卡") << 0 << false << false << false;
        QTest::newRow("no card") << QStringLiteral("不使用会员卡功能") << 0 << false << false << false;
        // Recharging is possible for codes 1 to 3, the types with a card. The deduction mark
        // belongs to code 2 alone and the balance mark to code 4 alone.
        QTest::newRow("identity only") << QStringLiteral("会员卡仅用于身份识别") << 1 << false << false << true;
        QTest::newRow("swipe deducts") << cardType2 << 2 << true << false << true;
        QTest::newRow("deduct at sale") << cardType3 << 3 << false << false << true;
        QTest::newRow("no card balance") << QStringLiteral("销售时手动扣金额和次数(无卡)") << 4 << false << true << false;
    }
    void typeCodesAndMarks()
    {
        QFETCH(QString, type);
        QFETCH(int, code);
        QCOMPARE(CardTypes::code(type), code);
        const CardTypes::Marks marks = CardTypes::marks(type);
        // QTEST compares the value with the column of that name in the current row.
        QTEST(marks.deductionWhite, "deduction");
        QTEST(marks.balanceWhite, "balance");
        QTEST(marks.rechargeEnabled, "recharge");
    }

    // A save through the editor's record, then its log: what the row holds.
    void logsOnlyWhatChanged_data()
    {
        QTest::addColumn<QVariantMap>("stored"); // the customer as loaded; none: a new customer
        QTest::addColumn<QVariantMap>("edits");
        QTest::addColumn<QVariantMap>("row");    // the pairs of the one row; empty: no row

        // Edits come as text, as typed into a field, while the stored and logged values are
        // numbers.
        QTest::newRow("balance 100 to 150")
            << QVariantMap{{QStringLiteral("RemainMoney"), 100.0}} << QVariantMap{{QStringLiteral("RemainMoney"), QStringLiteral("150.00")}}
            << QVariantMap{{QStringLiteral("OldMoney"), 100.0}, {QStringLiteral("NewMoney"), 150.0}};
        QTest::newRow("name only")
            << QVariantMap{{QStringLiteral("RemainMoney"), 100.0}} << QVariantMap{{QStringLiteral("CustomName"), QStringLiteral("赵七")}}
            << QVariantMap{};
        // A new customer has no stored balance, so the old side of the pair is 0, not NULL.
        QTest::newRow("new customer with 50")
            << QVariantMap{} << QVariantMap{{QStringLiteral("RemainMoney"), QStringLiteral("50")}}
            << QVariantMap{{QStringLiteral("OldMoney"), 0.0}, {QStringLiteral("NewMoney"), 50.0}};
        // The change is in the text of AlarmContent, but the log gets the two codes.
        QTest::newRow("card type 2 to 3")
            << QVariantMap{{QStringLiteral("AlarmContent"), cardType2}} << QVariantMap{{QStringLiteral("AlarmContent"), cardType3}}
            << QVariantMap{{QStringLiteral("OldCardType"), 2}, {QStringLiteral("newCardType"), 3}};
        // Amounts are compared at two decimals: both sides become 10.00, so there is no change to
        // log.
        QTest::newRow("10.004 against 10.001")
            << QVariantMap{{QStringLiteral("RemainMoney"), 10.001}} << QVariantMap{{QStringLiteral("RemainMoney"), QStringLiteral("10.004")}}
            << QVariantMap{};
        // 2.345 is logged as 2.35; rounding half to even would give 2.34.
        QTest::newRow("points rounded half up")
            << QVariantMap{{QStringLiteral("NowPoint"), 1.0}} << QVariantMap{{QStringLiteral("NowPoint"), QStringLiteral("2.345")}}
            << QVariantMap{{QStringLiteral("OldPoint"), 1.0}, {QStringLiteral("NewPoint"), 2.35}};
        // Two changes in one save share one row. The end date had no value before, so only its new
        // side is filled, written as text with a midnight time.
        QTest::newRow("count and end date")
            << QVariantMap{{QStringLiteral("RemainCount"), 5}}
            << QVariantMap{{QStringLiteral("RemainCount"), QStringLiteral("4")}, {QStringLiteral("endDate"), QDate(2025, 12, 31)}}
            << QVariantMap{{QStringLiteral("OldCounter"), 5}, {QStringLiteral("NewCounter"), 4},
                           {QStringLiteral("newEndDate"), QStringLiteral("2025-12-31 00:00:00")}};
        // The text changes from empty to "no card", but both have code 0, so nothing is logged.
        QTest::newRow("no card chosen from nothing")
            << QVariantMap{} << QVariantMap{{QStringLiteral("AlarmContent"), QStringLiteral("不使用会员卡功能")}} << QVariantMap{};
    }
    void logsOnlyWhatChanged()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QVariantMap, edits);
        QFETCH(QVariantMap, row);

        CustomerEditorSave record(m_db);
        if (stored.isEmpty()) {
            record.startNew({{QStringLiteral("NodeId"), 1}});
        } else {
            SqlValues values;
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                values.append({it.key(), it.value()});
            QVERIFY(record.load(addCustomer(values)));
        }
        CardChangeLog log;
        // Taken before the edits, so that it holds the values as loaded, for example 100 in the
        // first row.
        log.takeSnapshot(record);
        for (auto it = edits.cbegin(); it != edits.cend(); ++it)
            record.setValue(it.key(), it.value());
        const CustomerEditorSave::Outcome saved = record.save(QStringLiteral("老客户"), &log);
        QVERIFY(saved.ok);

        const QList<QSqlRecord> rows = logRows();
        // The outcome has to agree with the table: cardLogged is true exactly when a row is
        // expected.
        QCOMPARE(saved.cardLogged, !row.isEmpty());
        QCOMPARE(rows.size(), row.isEmpty() ? 0 : 1);
        if (row.isEmpty())
            return;
        const QSqlRecord &written = rows.first();
        // These three columns are filled in each row, whatever changed.
        QStringList expected{QStringLiteral("LogFlag"), QStringLiteral("LogTime"), QStringLiteral("CustomID")};
        expected << row.keys();
        // A pair is written whole: an end date set from none has no old one.
        if (row.contains(QStringLiteral("newEndDate")))
            expected.removeAll(QStringLiteral("OldEndDate"));
        QStringList columns = filled(written);
        // Sorted on both sides, since the table's column order does not matter. Comparing the full
        // set also proves that pairs which did not change stay NULL.
        columns.sort();
        expected.sort();
        QCOMPARE(columns, expected);
        // Flag 1 marks a change made through a save; cancelling a card writes -1.
        QCOMPARE(written.value(QStringLiteral("LogFlag")).toInt(), 1);
        QCOMPARE(written.value(QStringLiteral("LogTime")).toString(), QStringLiteral("2025-03-10 09:30:00"));
        QCOMPARE(written.value(QStringLiteral("CustomID")).toInt(), record.customId());
        // Compared as text, so one loop serves whole numbers, amounts and dates: 150.0 reads "150"
        // on both sides.
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            QCOMPARE(written.value(it.key()).toString(), it.value().toString());

        // Logged once: saving again after a further unrelated change writes nothing more.
        record.setValue(QStringLiteral("CustomCompany"), QStringLiteral("大连港"));
        const CustomerEditorSave::Outcome again = record.save(QStringLiteral("老客户"), &log);
        QVERIFY(again.ok);
        QVERIFY(!again.cardLogged);
        QCOMPARE(logRows().size(), 1);
    }

    // The log row is part of the save: when it cannot be written the record is not written
    // either, and the save that succeeds later logs the whole change.
    void failedLogFailsTheSave()
    {
        CustomerEditorSave record(m_db);
        const int id = addCustomer({{QStringLiteral("RemainMoney"), 100.0}});
        QVERIFY(record.load(id));
        CardChangeLog log;
        log.takeSnapshot(record);
        // From here on any insert into the log is aborted with the trigger's text, which must
        // reach the user inside the error message.
        QVERIFY(Sql::exec(m_db, blockLog));
        record.setValue(QStringLiteral("RemainMoney"), QStringLiteral("150"));
        const CustomerEditorSave::Outcome refused = record.save(QString(), &log);
        QVERIFY(!refused.ok);
        QVERIFY(!refused.cardLogged);
        QVERIFY(refused.error.startsWith(QStringLiteral("添加日志出错！")));
        QVERIFY(refused.error.contains(QStringLiteral("log refused")));
        // The snapshot may move on only when the log row is really stored. Had it become 150 here,
        // the next save would see no difference and the change would never be logged.
        QCOMPARE(log.snapshot().money, 100.0);
        // The edit stays in the record, so the user can simply save again.
        QVERIFY(record.isPending());
        // Reads the table itself, not the record, which still holds the edited value. A missing
        // row would give 0 and fail the comparison.
        const auto stored = [&] {
            return Sql::value(m_db, QStringLiteral("SELECT RemainMoney FROM S_CustomInfo WHERE CustomId = ?"), {id})
                .valueOr({})
                .toDouble();
        };
        QCOMPARE(stored(), 100.0);
        QVERIFY(logRows().isEmpty());

        QVERIFY(Sql::exec(m_db, QStringLiteral("DROP TRIGGER block_money_log")));
        // Only the name is set again. The 150 that is stored below comes from the edit kept since
        // the refused save.
        record.setValue(QStringLiteral("CustomName"), QStringLiteral("赵七"));
        const CustomerEditorSave::Outcome saved = record.save(QString(), &log);
        QVERIFY(saved.ok);
        QVERIFY(saved.cardLogged);
        QCOMPARE(stored(), 150.0);
        const QList<QSqlRecord> rows = logRows();
        QCOMPARE(rows.size(), 1);
        // The old value is still 100, from before the refused save, so the row covers the whole
        // change from 100 to 150.
        QCOMPARE(rows.first().value(QStringLiteral("OldMoney")).toDouble(), 100.0);
        QCOMPARE(rows.first().value(QStringLiteral("NewMoney")).toDouble(), 150.0);
        // After the successful save the snapshot holds the new balance, from which the next change
        // is measured.
        QCOMPARE(log.snapshot().money, 150.0);
    }

    // A new customer's log row carries the id the save just drew.
    void newCustomerIsLoggedUnderItsNewId()
    {
        CustomerEditorSave record(m_db);
        record.startNew({{QStringLiteral("NodeId"), 1}});
        CardChangeLog log;
        // At this point the customer has no row and no id yet, so the log cannot take the id from
        // the snapshot; it has to use the one the save obtains.
        log.takeSnapshot(record);
        record.setValue(QStringLiteral("CustomName"), QStringLiteral("孙九"));
        record.setValue(QStringLiteral("RemainMoney"), QStringLiteral("30"));
        const CustomerEditorSave::Outcome saved = record.save(QString(), &log);
        QVERIFY(saved.ok);
        QVERIFY(saved.cardLogged);
        const QList<QSqlRecord> rows = logRows();
        QCOMPARE(rows.size(), 1);
        // Without this check two equal but invalid ids would pass the comparison below.
        QVERIFY(record.customId() > 0);
        QCOMPARE(rows.first().value(QStringLiteral("CustomID")).toInt(), record.customId());
    }

    // A sale took from the card while the editor was open: saving the name keeps the sale's
    // balance; points typed over the sale's are the user's to keep, and the log says from what.
    void balanceMovedElsewhereSurvivesASave()
    {
        CustomerEditorSave record(m_db);
        const int id = addCustomer({{QStringLiteral("RemainMoney"), 100.0}, {QStringLiteral("NowPoint"), 5.0}});
        QVERIFY(record.load(id));
        CardChangeLog log;
        log.takeSnapshot(record);
        // Plays the sale: it goes past the record, which still holds 100 and 5 as loaded, while
        // the table now has 60 and 9.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_CustomInfo SET RemainMoney = 60, NowPoint = 9 WHERE CustomId = ?"), {id}));
        record.setValue(QStringLiteral("CustomName"), QStringLiteral("赵七"));
        record.setValue(QStringLiteral("NowPoint"), QStringLiteral("7"));
        // Answers each conflict with "keep mine" and remembers what it was asked.
        AnsweringConflicts keepMine(AnsweringConflicts::Answer::KeepMine);
        QVERIFY(record.save(QString(), &log, &keepMine).ok);
        QCOMPARE(keepMine.asked.size(), 1);
        // Only NowPoint was changed on both sides, from 5 to 9 in the table and to 7 by hand.
        // RemainMoney was not touched in the editor, so it is no conflict and must not be asked
        // about.
        QCOMPARE(keepMine.asked.first().size(), 1);
        QCOMPARE(keepMine.asked.first().first().column, QStringLiteral("NowPoint"));
        const QSqlRecord row = Sql::record(m_db, QStringLiteral("SELECT * FROM S_CustomInfo WHERE CustomId = ?"), {id}).value();
        // The save must not write back the 100 it loaded; that would undo the sale.
        QCOMPARE(row.value(QStringLiteral("RemainMoney")).toDouble(), 60.0);
        QCOMPARE(row.value(QStringLiteral("NowPoint")).toDouble(), 7.0); // typed by hand
        QCOMPARE(row.value(QStringLiteral("CustomName")).toString(), QStringLiteral("赵七"));
        // The hand edit went from the sale's 9 to 7; the sale's own balance change is not logged.
        const QList<QSqlRecord> rows = logRows();
        QCOMPARE(rows.size(), 1);
        QStringList columns = filled(rows.first());
        columns.sort();
        QCOMPARE(columns, (QStringList{QStringLiteral("CustomID"), QStringLiteral("LogFlag"), QStringLiteral("LogTime"),
                                       QStringLiteral("NewPoint"), QStringLiteral("OldPoint")}));
        // The old side is the sale's 9, not the 5 of the snapshot, so the log matches what the
        // save really replaced.
        QCOMPARE(rows.first().value(QStringLiteral("OldPoint")).toDouble(), 9.0);
        QCOMPARE(rows.first().value(QStringLiteral("NewPoint")).toDouble(), 7.0);
    }

    // Cancelling removes only the card's serial in MyField12. Balance and card type stay on the
    // customer, and the log row names no amounts.
    void cancelCard()
    {
        const int id = addCustomer({{QStringLiteral("MyField12"), QStringLiteral("A1B2C3")},
                                    {QStringLiteral("RemainMoney"), 88.5},
                                    {QStringLiteral("AlarmContent"), cardType2}});
        QVERIFY(CardLog::cancelCard(m_db, id));
        const QSqlRecord customer =
            Sql::record(m_db, QStringLiteral("SELECT * FROM S_CustomInfo WHERE CustomId = ?"), {id}).value();
        // A NULL and an empty text both pass here, as each reads as an empty string.
        QCOMPARE(customer.value(QStringLiteral("MyField12")).toString(), QString());
        QCOMPARE(customer.value(QStringLiteral("RemainMoney")).toDouble(), 88.5);
        QCOMPARE(customer.value(QStringLiteral("AlarmContent")).toString(), cardType2);
        const QList<QSqlRecord> rows = logRows();
        QCOMPARE(rows.size(), 1);
        QStringList columns = filled(rows.first());
        columns.sort();
        QCOMPARE(columns, (QStringList{QStringLiteral("CustomID"), QStringLiteral("LogFlag"), QStringLiteral("LogTime")}));
        // -1 tells a cancelled card from the changes logged with 1.
        QCOMPARE(rows.first().value(QStringLiteral("LogFlag")).toInt(), -1);
        QCOMPARE(rows.first().value(QStringLiteral("CustomID")).toInt(), id);
    }

    // Without its log row the card is not cancelled: the serial stays.
    void cancelWithoutLogKeepsTheCard()
    {
        const int id = addCustomer({{QStringLiteral("MyField12"), QStringLiteral("A1B2C3")}});
        // The serial is cleared in one table and the log written in another, so a refused log row
        // must leave the customer unchanged as well.
        QVERIFY(Sql::exec(m_db, blockLog));
        QVERIFY(!CardLog::cancelCard(m_db, id));
        QCOMPARE(Sql::value(m_db, QStringLiteral("SELECT MyField12 FROM S_CustomInfo WHERE CustomId = ?"), {id}).value().toString(),
                 QStringLiteral("A1B2C3"));
        QVERIFY(logRows().isEmpty());
    }

    void refusal_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<int>("customId");
        QTest::addColumn<QString>("text");
        QTest::newRow("saved customer") << false << 7 << QString();
        QTest::newRow("never saved") << false << -1 << QStringLiteral("请保存后再操作。");
        QTest::newRow("changes pending") << true << 7 << QStringLiteral("请先保存！");
        // Pending changes are checked before the id: a new customer with typed text gets the same
        // message as a saved one with changes.
        QTest::newRow("new with typing") << true << -1 << QStringLiteral("请先保存！");
    }
    void refusal()
    {
        QFETCH(bool, unsaved);
        QFETCH(int, customId);
        // The decision needs only the flag and the id, so the 7 does not have to exist in the
        // database. An empty text means that the action may go on.
        QTEST(CardLog::refusal(unsaved, customId), "text");
    }
};

QTEST_GUILESS_MAIN(TestCardLog)
#include "test_card_log.moc"
