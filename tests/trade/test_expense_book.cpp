/*
 * Exercises the expense, sale fee, receipt and income functions of ExpenseBook against a real
 * SQLite database. Before each test, and each data row of one, init() creates a new program folder
 * holding one customer and sale S1 with a total of 30, and cleanup() closes it again. The tests
 * write through ExpenseBook, then read tables and the sale header with plain SQL, so a wrong
 * stored value cannot hide behind the same code that wrote it. Two tests block updates of the sale
 * header with a trigger to show that a fee or receipt and its header are written together or not
 * at all.
 */
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "trade/ExpenseBook.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// Serves both as the stored payment state and as the expected payIsDone text, so the tests rely on
// the list passing a stored state through unchanged.
const QString unpaid = QStringLiteral("未支付");

} // namespace

class TestExpenseBook : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // Built on the connection, so cleanup() has to drop it before that connection is closed.
    std::unique_ptr<SaleRows> m_rows;
    QSqlDatabase m_db;
    // A fixed day passed in as today, which keeps the expected SendDate independent of the clock.
    const QDate m_today{2026, 12, 9};

    // Inserts the row with plain SQL and so bypasses ExpenseBook::saveExpense: the sale header is
    // not recalculated. An omitted state or sale number is stored as NULL, not as empty text. A
    // failed QVERIFY marks the test as failed but leaves only this helper, not the calling test.
    void expense(const QString &date, const QString &name, const QVariant &money, const QVariant &state = {},
                 const QString &saleNo = {}, const QString &memo = {})
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney, userDefField1, "
                                               "SaleNo, PayoutListMemo) VALUES (?, ?, ?, ?, ?, ?)"),
                          {date, name, money, state, saleNo.isEmpty() ? QVariant() : QVariant(saleNo), memo}));
    }
    int count(const QString &sql, const QVariantList &args = {}) const { return m_rows->value(sql, args).toInt(); }
    // A column name cannot be bound as a parameter, so it is put into the text; the sale number is
    // bound. Callers pass literal column names only.
    QVariant header(const char *column, const QString &saleNo) const
    {
        return m_rows->value(QStringLiteral("SELECT %1 FROM S_SaleMaster WHERE SaleNo = ?").arg(QLatin1String(column)), {saleNo});
    }
    // Returns one field of the statement's rows in the order the database gave them, so comparing
    // the list checks the sorting along with the filter.
    QStringList listed(const ExpenseBook::Statement &statement, const char *field) const
    {
        QStringList out;
        for (const QSqlRecord &row : Sql::rows(m_db, statement.sql, statement.args))
            out << row.value(QString::fromLatin1(field)).toString();
        return out;
    }
    // Makes later updates of the table fail on this connection. The trigger is temporary and
    // disappears when the connection closes. ABORT undoes just the failing statement and leaves an
    // open transaction open, so rows written earlier in it vanish only if the code under test
    // rolls back.
    void failUpdatesOf(const char *table)
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                    .arg(QLatin1String(table))));
    }

private slots:
    // The order matters: the data module opens the database in the new folder, then the connection
    // is fetched, and only then can rows be added through it.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
        m_rows = std::make_unique<SaleRows>(m_db);
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 0, 0, QStringLiteral("东方公司")));
        // The 30 is the sale total that the receipt tests count down from; receiving 10, for
        // example, leaves 20 open.
        QVERIFY(m_rows->sale(SaleRows::Sale::of(QStringLiteral("S1"), QStringLiteral("2026-12-01 00:00:00"), 1, 30, 0)));
    }
    void cleanup()
    {
        // Handles go first: Qt expects no QSqlDatabase copy to be in use when its connection is
        // removed. The folder goes last, because the database file lies in it.
        m_rows.reset();
        m_db = {};
        Database::closeAll();
        DM_ADOConn().reset();
        m_folder.reset();
    }

    // Rows: a fee of a sale that exists, a fee of one that was deleted, an expense without a
    // payment state, an unpaid one, and names with a literal "%".
    void expenseListFilters_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<bool>("unpaidOnly");
        QTest::addColumn<QStringList>("names");

        // Names in the order of falling dates, from 5 December down to 1 December, as the rows are
        // inserted in expenseListFilters().
        const QStringList all{QStringLiteral("房租"), QStringLiteral("100%提成"), QStringLiteral("1000提成"),
                              QStringLiteral("快递费"), QStringLiteral("运费")};
        QTest::newRow("nothing set: all, newest first") << QDate() << QDate() << QString() << QString() << false << all;
        QTest::newRow("one character finds every name containing it")
            << QDate() << QDate() << QStringLiteral("费") << QString() << false
            << QStringList{QStringLiteral("快递费"), QStringLiteral("运费")};
        // Taken as a wildcard, the text would also match 1000提成, which has a 0 but no percent
        // sign.
        QTest::newRow("a typed % is a percent sign") << QDate() << QDate() << QStringLiteral("0%") << QString() << false
                                                     << QStringList{QStringLiteral("100%提成")};
        // Two kinds of row must drop out: the one stored as paid and the three whose state is
        // NULL.
        QTest::newRow("unpaid only leaves out rows without a state")
            << QDate() << QDate() << QString() << QString() << true << QStringList{QStringLiteral("房租")};
        // The row of 3 December is stamped 17:30. An upper bound of midnight at the start of that
        // day would lose it, so the bound has to cover the day to its end.
        QTest::newRow("the end day counts whole") << QDate(2026, 12, 2) << QDate(2026, 12, 3) << QString() << QString() << false
                                                  << QStringList{QStringLiteral("1000提成"), QStringLiteral("快递费")};
        // The blanks around the text are removed before the search; with them it would not be
        // found in 12月底付.
        QTest::newRow("memo contains, trimmed") << QDate() << QDate() << QString() << QStringLiteral(" 月底 ") << false
                                                << QStringList{QStringLiteral("房租")};
    }
    void expenseListFilters()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QString, item);
        QFETCH(QString, memo);
        QFETCH(bool, unpaidOnly);
        QFETCH(QStringList, names);

        expense(QStringLiteral("2026-12-01 00:00:00"), QStringLiteral("运费"), 10, {}, QStringLiteral("S1"));
        // No sale S9 exists, which stands for a fee whose sale was deleted. Its row must still be
        // listed.
        expense(QStringLiteral("2026-12-02 00:00:00"), QStringLiteral("快递费"), 8, {}, QStringLiteral("S9"));
        expense(QStringLiteral("2026-12-03 17:30:00"), QStringLiteral("1000提成"), 3);
        expense(QStringLiteral("2026-12-04 00:00:00"), QStringLiteral("100%提成"), 2, QStringLiteral("已支付"));
        expense(QStringLiteral("2026-12-05 00:00:00"), QStringLiteral("房租"), 1000, unpaid, {}, QStringLiteral("12月底付"));

        ExpenseBook::ExpenseFilter filter;
        filter.begin = begin;
        filter.end = end;
        filter.item = item;
        filter.memo = memo;
        filter.unpaidOnly = unpaidOnly;
        QCOMPARE(listed(ExpenseBook::expensesStatement(filter), "PayoutName"), names);
    }

    // Checks that the join to sale and customer does not remove expenses: both rows come back, and
    // only the joined columns are empty where the sale is gone.
    void expenseListJoinsTheSaleWhileItExists()
    {
        expense(QStringLiteral("2026-12-01 00:00:00"), QStringLiteral("运费"), 10, {}, QStringLiteral("S1"));
        expense(QStringLiteral("2026-12-02 00:00:00"), QStringLiteral("快递费"), 8, unpaid, QStringLiteral("S9"));
        RecordTableModel model;
        const auto statement = ExpenseBook::expensesStatement({});
        QVERIFY(model.load(m_db, statement.sql, statement.args));
        QCOMPARE(model.rowCount(), 2);
        // Newest first: the fee whose sale is gone keeps its own number, without sale or customer.
        QCOMPARE(model.value(0, QStringLiteral("SaleNo")).toString(), QStringLiteral("S9"));
        QVERIFY(model.value(0, QStringLiteral("joinedSaleNo")).toString().isEmpty());
        QVERIFY(model.value(0, QStringLiteral("CustomName")).isNull());
        QCOMPARE(model.value(0, QStringLiteral("payIsDone")).toString(), unpaid);
        QCOMPARE(model.value(1, QStringLiteral("joinedSaleNo")).toString(), QStringLiteral("S1"));
        QCOMPARE(model.value(1, QStringLiteral("CustomName")).toString(), QStringLiteral("张三"));
        QCOMPARE(model.value(1, QStringLiteral("CustomCompany")).toString(), QStringLiteral("东方公司"));
        // This row was stored without a state, yet the list shows it as paid. That agrees with the
        // unpaid filter, which leaves such rows out.
        QCOMPARE(model.value(1, QStringLiteral("payIsDone")).toString(), QStringLiteral("已支付"));
    }

    // The returned value tells whether a row was added. Surrounding blanks and the case of Latin
    // letters do not make a name new, and a blank name adds nothing without counting as an error.
    void newItemNamesAreAddedOnce()
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_PayoutType (PayoutNo, PayoutName) VALUES ('1', 'Rent')")));
        QCOMPARE(ExpenseBook::addMissingItem(m_db, QStringLiteral("运费")).value(), true);
        QCOMPARE(ExpenseBook::addMissingItem(m_db, QStringLiteral("运费")).value(), false);
        QCOMPARE(ExpenseBook::addMissingItem(m_db, QStringLiteral(" 运费 ")).value(), false);
        QCOMPARE(ExpenseBook::addMissingItem(m_db, QStringLiteral("RENT")).value(), false);
        QCOMPARE(ExpenseBook::addMissingItem(m_db, QStringLiteral("  ")).value(), false);
        // The two rows are Rent, inserted by hand, and the single new name from five calls.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_PayoutType")), 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_PayoutType WHERE PayoutName = '运费' AND PayoutNo IS NULL "
                                      "AND PayoutMoney IS NULL")), 1);
    }

    void deletingAnItemKeepsItsExpenses()
    {
        // Id 0 marks an item not stored yet. The price is rounded to cents with the half going up,
        // so 5.005 is stored as 5.01.
        ExpenseBook::PayoutItem item{0, QStringLiteral("2"), QStringLiteral("运费"), Decimal::parse(QStringLiteral("5.005")), {}};
        QVERIFY(ExpenseBook::saveItem(m_db, item));
        QCOMPARE(m_rows->number(QStringLiteral("SELECT PayoutMoney FROM S_PayoutType")), 5.01);
        expense(QStringLiteral("2026-12-01 00:00:00"), QStringLiteral("运费"), 10);
        // saveItem() has written the new row's id into item, which is what makes this delete find
        // it.
        QVERIFY(ExpenseBook::removeItem(m_db, item.payoutTypeId));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_PayoutType")), 0);
        // An expense holds the item's name as its own text, so removing the item leaves the booked
        // row as it was.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_PayoutList WHERE PayoutName = '运费'")), 1);
    }

    // Follows one fee through insert, edit and delete; after each step mrefDef2 of the sale must
    // equal the sum of its fees: 10, then 0.11, then 0.
    void feesKeepTheSaleHeader()
    {
        ExpenseBook::Expense fee;
        fee.payoutDate = m_today;
        fee.payoutName = QStringLiteral("运费");
        fee.payoutMoney = Decimal::parse(QStringLiteral("10"));
        fee.saleNo = QStringLiteral("S1");
        // Also sets fee.payoutListId, which the load and the delete further down depend on.
        QVERIFY(ExpenseBook::saveExpense(m_db, fee));
        QCOMPARE(header("mrefDef2", QStringLiteral("S1")).toDouble(), 10.0);
        const auto fees = ExpenseBook::saleFees(m_db, QStringLiteral("S1"));
        QVERIFY(fees);
        QCOMPARE(ExpenseBook::feesCaption(fees.value()), QStringLiteral("费用(1笔10元)"));

        // Edited elsewhere, the row keeps its sale, and the header follows.
        ExpenseBook::Expense edited = ExpenseBook::loadExpense(m_db, fee.payoutListId).value();
        // Clearing the sale number in the edited copy must not detach the stored row. If it did,
        // S1 would keep an outdated fee sum or lose the fee.
        edited.saleNo.clear();
        edited.payoutMoney = Decimal::parse(QStringLiteral("0.105"));
        QVERIFY(ExpenseBook::saveExpense(m_db, edited));
        QCOMPARE(header("mrefDef2", QStringLiteral("S1")).toDouble(), 0.11);
        QCOMPARE(m_rows->value(QStringLiteral("SELECT SaleNo FROM S_PayoutList")).toString(), QStringLiteral("S1"));

        QVERIFY(ExpenseBook::removeExpense(m_db, fee.payoutListId));
        QCOMPARE(header("mrefDef2", QStringLiteral("S1")).toDouble(), 0.0);
        QCOMPARE(ExpenseBook::feesCaption(ExpenseBook::saleFees(m_db, QStringLiteral("S1")).value()), QStringLiteral("费用(0笔0元)"));
    }

    void feeWriteFailsWithItsHeader()
    {
        failUpdatesOf("S_SaleMaster");
        ExpenseBook::Expense fee;
        fee.payoutDate = m_today;
        fee.payoutName = QStringLiteral("运费");
        fee.payoutMoney = Decimal::parse(QStringLiteral("10"));
        fee.saleNo = QStringLiteral("S1");
        // The fee row itself could be inserted; it is the header update that is refused, and this
        // must undo the insert.
        QVERIFY(!ExpenseBook::saveExpense(m_db, fee));
        // The id must stay 0 after the rollback, or the object would point to a row that does not
        // exist.
        QCOMPARE(fee.payoutListId, 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_PayoutList")), 0);
    }

    void receiptsKeepTheSaleHeader_data()
    {
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("open");
        QTest::addColumn<bool>("paid");

        QTest::newRow("part") << QStringList{QStringLiteral("10")} << 10.0 << 20.0 << false;
        QTest::newRow("completed in two") << QStringList{QStringLiteral("10"), QStringLiteral("20")} << 30.0 << 0.0 << true;
        // The first receipt of 30 settles the sale and the second takes it to 35.5. The open
        // amount becomes 30 - 35.5 = -5.5, and the sale no longer counts as settled: only an open
        // amount of exactly zero does.
        QTest::newRow("above the total") << QStringList{QStringLiteral("30"), QStringLiteral("5.5")} << 35.5 << -5.5 << false;
        // Adding 10.1, 10.2 and 9.7 as binary doubles need not give exactly 30, and a tiny
        // remainder would keep the sale open.
        QTest::newRow("cents add exactly")
            << QStringList{QStringLiteral("10.1"), QStringLiteral("10.2"), QStringLiteral("9.7")} << 30.0 << 0.0 << true;
    }
    void receiptsKeepTheSaleHeader()
    {
        QFETCH(QStringList, amounts);
        QFETCH(double, received);
        QFETCH(double, open);
        QFETCH(bool, paid);

        bool settled = false;
        for (const QString &amount : amounts) {
            ExpenseBook::Receipt receipt{0, QStringLiteral("S1"), m_today, Decimal::parse(amount), {}};
            const auto written = ExpenseBook::saveReceipt(m_db, receipt, m_today);
            QVERIFY(written.result);
            // Only the answer to the last receipt is kept, since an earlier one may have settled
            // the sale before a further one changed that.
            settled = written.settled;
        }
        QCOMPARE(settled, paid);
        QCOMPARE(header("RECIEVEMONEY", QStringLiteral("S1")).toDouble(), received);
        QCOMPARE(header("NOTRECIEVEMONEY", QStringLiteral("S1")).toDouble(), open);
        // SendDate is the day of settling and is empty while the sale is not settled, including
        // after an overpayment.
        QCOMPARE(DbValue::toDate(header("SendDate", QStringLiteral("S1"))), paid ? m_today : QDate());

        // Deleting the last receipt: the header follows what is left.
        const int last = count(QStringLiteral("SELECT max(RECIEVELISTID) FROM S_RECIEVELIST"));
        QVERIFY(ExpenseBook::removeReceipt(m_db, last, m_today).result);
        // Without receipts sum() gives NULL, hence the coalesce to 0, as in the row with a single
        // receipt.
        const double left = m_rows->number(QStringLiteral("SELECT coalesce(sum(RECIEVEMONEY), 0) FROM S_RECIEVELIST"));
        QCOMPARE(header("RECIEVEMONEY", QStringLiteral("S1")).toDouble(), left);
        QCOMPARE(header("NOTRECIEVEMONEY", QStringLiteral("S1")).toDouble(), 30 - left);
        // Settling works in both directions. Deleting 20 of 30 clears the date, while deleting the
        // extra 5.5 brings the sum back to 30 and sets the date again.
        QCOMPARE(header("SendDate", QStringLiteral("S1")).isNull(), left != 30);
    }

    void receiptWithoutItsHeaderIsNotStored()
    {
        const QStringList before = m_rows->snapshot();
        failUpdatesOf("S_SaleMaster");
        // The full 30 would settle the sale, so this also shows that a failed write does not
        // report it as settled.
        ExpenseBook::Receipt receipt{0, QStringLiteral("S1"), m_today, Decimal::parse(QStringLiteral("30")), {}};
        const auto written = ExpenseBook::saveReceipt(m_db, receipt, m_today);
        QVERIFY(!written.result);
        QVERIFY(!written.settled);
        QCOMPARE(m_rows->snapshot(), before);
    }

    void openAmountRoundsEachSide()
    {
        QCOMPARE(ExpenseBook::openAmount(Decimal::parse(QStringLiteral("30")).value(), Decimal()),
                 Decimal::parse(QStringLiteral("30")).value());
        // Rounding comes before subtracting: 30.005 becomes 30.01 and 0.004 becomes 0.00, which
        // leaves 30.01. Rounding the difference 30.001 instead would give 30.00.
        QCOMPARE(ExpenseBook::openAmount(Decimal::parse(QStringLiteral("30.005")).value(), Decimal::parse(QStringLiteral("0.004")).value()),
                 Decimal::parse(QStringLiteral("30.01")).value());
    }

    void incomeListAndAmounts()
    {
        // The first pair is spelled out to fix the element type; the other two can then be plain
        // braces.
        for (const auto &[date, name] : {std::pair{"2026-11-30 00:00:00", "利息"}, {"2026-12-01 09:00:00", "租金"},
                                         {"2026-12-20 00:00:00", "返利"}}) {
            ExpenseBook::Income income{0, DbValue::toDate(QString::fromLatin1(date)), QString::fromUtf8(name),
                                       Decimal::parse(QStringLiteral("1.005")), {}};
            QVERIFY(ExpenseBook::saveIncome(m_db, income));
        }
        ExpenseBook::IncomeFilter from;
        // Only the lower bound is set. It includes its own day, so 1 December stays and 30
        // November drops out, and a missing end leaves the range open.
        from.begin = QDate(2026, 12, 1);
        QCOMPARE(listed(ExpenseBook::incomeStatement(from), "IncomeName"), (QStringList{QStringLiteral("返利"), QStringLiteral("租金")}));
        QCOMPARE(listed(ExpenseBook::incomeStatement({}), "IncomeName").size(), 3);
        ExpenseBook::IncomeFilter item;
        item.item = QStringLiteral("租");
        QCOMPARE(listed(ExpenseBook::incomeStatement(item), "IncomeName"), QStringList{QStringLiteral("租金")});
        // As a double, 1.005 lies slightly below the half cent and could round down to 1.00; the
        // expected 1.01 needs decimal rounding.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT IncomeMoney FROM S_IncomeList WHERE IncomeName = '利息'")), 1.01);

        // An empty amount is kept empty.
        ExpenseBook::Income empty{0, m_today, QStringLiteral("杂项"), std::nullopt, {}};
        QVERIFY(ExpenseBook::saveIncome(m_db, empty));
        QVERIFY(m_rows->value(QStringLiteral("SELECT IncomeMoney FROM S_IncomeList WHERE IncomeListId = ?"), {empty.incomeListId}).isNull());
        QVERIFY(!ExpenseBook::loadIncome(m_db, empty.incomeListId).value().incomeMoney);
        QVERIFY(ExpenseBook::removeIncome(m_db, empty.incomeListId));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_IncomeList")), 3);
    }

    void amountsAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("stored");
        // Blank input is valid but has no value, which differs from text that is not a number:
        // that one is invalid.
        QTest::newRow("empty") << QStringLiteral(" ") << true << QString();
        QTest::newRow("half cent up") << QStringLiteral("2.345") << true << QStringLiteral("2.35");
        // A half cent is rounded away from zero, so the negative amount goes to -0.01 and not to
        // 0.
        QTest::newRow("negative") << QStringLiteral("-0.005") << true << QStringLiteral("-0.01");
        QTest::newRow("no number") << QStringLiteral("12元") << false << QString();
    }
    void amountsAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, stored);
        const ExpenseBook::Amount amount = ExpenseBook::parseAmount(typed);
        QCOMPARE(amount.valid, valid);
        // A missing value is compared as an empty string, which lets one text column cover both
        // cases.
        QCOMPARE(amount.value ? amount.value->toText(2) : QString(), stored);
    }
};

QTEST_GUILESS_MAIN(TestExpenseBook)
#include "test_expense_book.moc"
