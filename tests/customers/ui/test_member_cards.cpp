/*
 * Drives the member card windows and the card number lookup against a database that is rebuilt for
 * each test. init() leaves two customers and four log rows, and the expected lists, sums and
 * messages follow from those rows. The tests work as a user would, setting named child widgets and
 * clicking buttons, then read the grid's model, the prompt history, the database or the printed
 * PDF. Answers to prompts and file names are queued before the click that needs them, and dialogs
 * opened during a call are handled and closed by a WindowDriver set up beforehand.
 */
#include "core/ui/FileDialog.h"
#include "core/ui/MainWindowSwipe.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "customers/CardLogQueries.h"
#include "core/ui/CommandOpeners.h"
#include "customers/ui/CustomerCommands.h"
#include "customers/ui/MemberLookup.h"
#include "customers/ui/TFCardLogQuery.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFFeeStat.h"
#include "customers/ui/TFInputCardSN.h"
#include "customers/ui/TFSearchPerson.h"
#include "customers/ui/TFStatCard.h"

#include "core/RecordTableModel.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "LockHolder.h"
#include "Patience.h"
#include "PrintedText.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// In a category, as every customer the lists show.
int addCustomer(const QString &name, const QString &customNo)
{
    // On an empty table min() still returns one row, holding NULL; that is how a missing category
    // is noticed and one is created. Later calls then reuse it.
    QVariant classId = Sql::scalar(QStringLiteral("SELECT min(ClassId) FROM S_ClassType"));
    if (classId.isNull())
        classId = Sql::insert(Database::connection(), QStringLiteral("S_ClassType"),
                              {{QStringLiteral("NodeName"), QStringLiteral("会员")}})
                      .lastInsertId;
    return Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"),
                       {{QStringLiteral("CustomName"), name},
                        {QStringLiteral("CustomNo"), customNo},
                        {QStringLiteral("NodeId"), classId}})
        .lastInsertId.toInt();
}

// The amount of a row is newMoney minus oldMoney. With the rows of init() the windows show flag 2
// as 充值, flag 4 as 手动扣卡值 and flag 6 as 充值扣款. Returns the key of the new row, for tests that change
// or delete exactly that one.
qint64 addLog(int customId, const QString &time, int flag, double oldMoney, double newMoney)
{
    return Sql::insert(Database::connection(), QStringLiteral("S_MoneyLog"),
                       {{QStringLiteral("CustomID"), customId},
                        {QStringLiteral("LogTime"), time},
                        {QStringLiteral("LogFlag"), flag},
                        {QStringLiteral("OldMoney"), oldMoney},
                        {QStringLiteral("NewMoney"), newMoney},
                        {QStringLiteral("OldCounter"), 0},
                        {QStringLiteral("NewCounter"), 0}})
        .lastInsertId.toLongLong();
}

int logRows()
{
    return Sql::scalar(QStringLiteral("SELECT count(*) FROM S_MoneyLog")).toInt();
}

// Values come in the model's row order, so comparing the list checks the sorting as well as the
// content.
QStringList column(const RecordTableModel *model, const QString &field)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->value(row, field).toString();
    return out;
}

} // namespace

class TestMemberCards : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup()
    {
        // The PDF target is static and would outlive the test, sending a later print job to this
        // test's file.
        GridPrinter::setPdfOutput({});
        m_fixture.reset();
    }

    void logRange_data();
    void logRange();
    void deleteCurrentRowWithoutSelection();
    void failedDeleteKeepsAll();
    void statisticsSignNegativeRecharge();
    void statisticsExplainAnAmountNoSumHolds_data();
    void statisticsExplainAnAmountNoSumHolds();
    void statisticsTellALockInChinese();
    void statisticsPrintTitleNamesThePeriod_data();
    void statisticsPrintTitleNamesThePeriod();

    void feesOfEveryCustomerAtFirst();

    void swipe_data();
    void swipe();
    void sharedNumberOpensPicker();
    void unknownNumberStartsMember();
    void numberDialog_data();
    void numberDialog();

private:
    void swipeKeys(QWidget *target, const QString &keys, int gapMs);

    std::unique_ptr<WindowFixture> m_fixture;
    int m_a = 0, m_b = 0;
    qint64 m_startRow = 0, m_endRow = 0, m_afterRow = 0, m_otherRow = 0;
    // Simulated milliseconds, read by the swipe detector in place of a real clock and advanced
    // only by swipeKeys(). init() does not reset it, so time keeps running forward from one data
    // row to the next.
    qint64 m_ticks = 1000;
};

void TestMemberCards::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(startDataModule(*m_fixture));
    // Whatever the data module starts with is removed, so the tests can compare exact row counts.
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_CustomInfo")));
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_MoneyLog")));
    m_a = addCustomer(QStringLiteral("甲"), QStringLiteral("1234567890"));
    m_b = addCustomer(QStringLiteral("乙"), QStringLiteral("B1"));
    // The rows sit on the edges of the range 1 to 10 December that most tests search. Midnight of
    // the first day and 15:00 of the last day belong to it, midnight of the 11th does not. An end
    // bound taken as 10 December 00:00 would lose m_endRow, and one that includes the next
    // midnight would let m_afterRow in.
    m_startRow = addLog(m_a, QStringLiteral("2026-12-01 00:00:00"), 2, 0, 100);
    m_endRow = addLog(m_a, QStringLiteral("2026-12-10 15:00:00"), 6, 100, 90);
    m_afterRow = addLog(m_a, QStringLiteral("2026-12-11 00:00:00"), 4, 90, 80);
    m_otherRow = addLog(m_b, QStringLiteral("2026-12-05 09:00:00"), 4, 50, 40);
}

// Log ---------------------------------------------------------------------------------------------

void TestMemberCards::logRange_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("times");
    QTest::newRow("one customer") << false
                                  << QStringList{QStringLiteral("2026-12-10 15:00:00"), QStringLiteral("2026-12-01 00:00:00")};
    QTest::newRow("所有会员") << true
                             << QStringList{QStringLiteral("2026-12-10 15:00:00"), QStringLiteral("2026-12-05 09:00:00"),
                                            QStringLiteral("2026-12-01 00:00:00")};
}

void TestMemberCards::logRange()
{
    QFETCH(bool, all);
    QFETCH(QStringList, times);
    TFCardLogQuery log;
    QCOMPARE(log.grid()->recordModel()->rowCount(), 4); // every customer before the first search
    log.setCustomId(m_a);
    child<OptionalDateEdit>(&log, "DE_Begin")->setValue(QDate(2026, 12, 1));
    child<OptionalDateEdit>(&log, "DE_End")->setValue(QDate(2026, 12, 10));
    // Ticking the box has to reload the list by itself, so this branch presses no search button.
    if (all)
        QTest::mouseClick(child<QCheckBox>(&log, "chkAllCard"), Qt::LeftButton);
    else
        clickButton(&log, "btnSearch");
    const RecordTableModel *model = log.grid()->recordModel();
    QCOMPARE(column(model, QStringLiteral("LogTime")), times);
    QCOMPARE(child<QLabel>(&log, "lblRecrdCount")->text(), QString::number(times.size()));
    // A negative recharge is money spent here; a recharge money saved.
    QCOMPARE(model->value(0, QStringLiteral("LogFlag")).toString(), QStringLiteral("充值扣款"));
    // The newest row went from 100 to 90, so 10 was spent and the saved column stays null, not 0.
    // The oldest row, last in both lists, went from 0 to 100.
    QCOMPARE(model->value(0, QStringLiteral("spendMoney")).toDouble(), 10.0);
    QVERIFY(model->value(0, QStringLiteral("saveMoney")).isNull());
    QCOMPARE(model->value(times.size() - 1, QStringLiteral("saveMoney")).toDouble(), 100.0);
    if (all) {
        // Clearing the box restricts the list again at once.
        QTest::mouseClick(child<QCheckBox>(&log, "chkAllCard"), Qt::LeftButton);
        QCOMPARE(model->rowCount(), 2);
    }
}

void TestMemberCards::deleteCurrentRowWithoutSelection()
{
    TFCardLogQuery log;
    log.setCustomId(m_a);
    log.btnSearchClick();
    GridView *grid = log.grid();
    grid->selectRecordRow(1);
    // Clearing the selection keeps the current index in Qt, so the grid has a current row but no
    // selected one. Deletion has to act on the current row.
    grid->selectionModel()->clearSelection();
    // Read before the deletion, because afterwards the same row position would hold another
    // record.
    const qint64 current = grid->recordModel()->value(grid->currentRecordRow(), QStringLiteral("MoneyLogId")).toLongLong();
    Prompt::setNextAnswer(Prompt::Yes);
    clickButton(&log, "BB_delete");
    QCOMPARE(Prompt::lastText(), QStringLiteral("删除完成。"));
    QCOMPARE(logRows(), 3);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM S_MoneyLog WHERE MoneyLogId = ?"), {current}).toInt(), 0);
}

void TestMemberCards::failedDeleteKeepsAll()
{
    TFCardLogQuery log;
    log.setCustomId(m_a);
    log.btnSearchClick();
    QCOMPARE(log.grid()->recordModel()->rowCount(), 3);
    // The list is newest first: the middle row of three is the 15:00 one.
    QVERIFY(Sql::exec(Database::connection(),
                      QStringLiteral("CREATE TEMP TRIGGER keep_row BEFORE DELETE ON S_MoneyLog WHEN OLD.MoneyLogId = %1 "
                                     "BEGIN SELECT RAISE(ABORT, 'row kept'); END")
                          .arg(m_endRow)));
    // Whichever end the deletion starts from, another row comes before the refused one. If the
    // rows go one by one, that earlier delete has already succeeded and has to be undone as well.
    Prompt::setNextAnswer(Prompt::Yes);
    log.N_DeleteAllClick();
    QVERIFY(Prompt::lastText().startsWith(QStringLiteral("无法删除。\n\r\n\r")));
    QVERIFY(Prompt::lastText().contains(QStringLiteral("row kept")));
    // The three listed rows of 甲 and the one of 乙, which was not in the list.
    QCOMPARE(logRows(), 4);
}

void TestMemberCards::statisticsSignNegativeRecharge()
{
    TFStatCard statistics;
    child<OptionalDateEdit>(&statistics, "DE_Begin")->setValue(QDate(2026, 12, 1));
    child<OptionalDateEdit>(&statistics, "DE_End")->setValue(QDate(2026, 12, 10));
    clickButton(&statistics, "btnStat");
    const RecordTableModel *model = statistics.grid()->recordModel();
    // Keyed by flag name, so the order of the statistic's rows does not matter.
    QMap<QString, double> money;
    for (int row = 0; row < model->rowCount(); ++row)
        money.insert(model->value(row, QStringLiteral("logflag")).toString(),
                     model->value(row, QStringLiteral("cardMoney")).toDouble());
    // Both customers count: 100 - 0 for m_startRow, 40 - 50 for m_otherRow and 90 - 100 for
    // m_endRow. If the row of 11 December slipped in, 手动扣卡值 would be -20.
    const QMap<QString, double> expected{{QStringLiteral("充值"), 100.0},
                                         {QStringLiteral("手动扣卡值"), -10.0},
                                         {QStringLiteral("充值扣款"), -10.0}};
    QCOMPARE(money, expected);

    // Exported like the log windows' lists.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("会员卡统计.txt"));
    FileDialog::setNextFileName(file);
    clickButton(&statistics, "BB_report");
    QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成"));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    QVERIFY2(text.contains(QStringLiteral("充值扣款")), qPrintable(text));
}

// Text or a figure past any sum in either amount fails the statistic in words that name the log
// row, and no figure of the run before stays under the new dates.
void TestMemberCards::statisticsExplainAnAmountNoSumHolds_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    // SQLite keeps text that does not read as a number even in a numeric column, so such values
    // can be stored. The comma makes 12,50 text too, while 1e30 is a real number and fails by its
    // size alone.
    QTest::newRow("text in NewMoney") << "NewMoney" << QVariant(QStringLiteral("abc"));
    QTest::newRow("1e30 in NewMoney") << "NewMoney" << QVariant(1e30);
    QTest::newRow("text in OldMoney") << "OldMoney" << QVariant(QStringLiteral("12,50"));
}

void TestMemberCards::statisticsExplainAnAmountNoSumHolds()
{
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    TFStatCard statistics;
    child<OptionalDateEdit>(&statistics, "DE_Begin")->setValue(QDate(2026, 12, 1));
    child<OptionalDateEdit>(&statistics, "DE_End")->setValue(QDate(2026, 12, 10));
    clickButton(&statistics, "btnStat");
    const RecordTableModel *model = statistics.grid()->recordModel();
    // The first run has to succeed: only then does the empty list at the end show that old figures
    // were taken away.
    QCOMPARE(model->rowCount(), 3);

    // A column name cannot be a bound parameter, so each column has its own statement; the value
    // and the key are bound.
    const QString update = column == QLatin1String("NewMoney") ? QStringLiteral("UPDATE S_MoneyLog SET NewMoney = ? WHERE MoneyLogId = ?")
                                                               : QStringLiteral("UPDATE S_MoneyLog SET OldMoney = ? WHERE MoneyLogId = ?");
    QVERIFY(Sql::exec(Database::connection(), update, {stored, m_endRow}));
    // The new start drops the row of 1 December but keeps the damaged one of the 10th. The message
    // must quote the new dates, and rows still standing would belong to the old ones.
    child<OptionalDateEdit>(&statistics, "DE_Begin")->setValue(QDate(2026, 12, 2));
    clickButton(&statistics, "btnStat");
    QCOMPARE(Prompt::lastText(), QStringLiteral("保存的金额超出范围，无法合计（统计日期：2026-12-02至2026-12-10）。"
                                                "请检查2026-12-10客户“甲”的会员卡记录（充值扣款）的原金额和剩余金额。"));
    QCOMPARE(model->rowCount(), 0);
    // Its footer has no total: the failed range's amounts are not 0.
    const GridFooter *footer = statistics.findChild<GridFooter *>();
    // Each cell may be blank or hold the label 合计; a 0 in any of them would read as a real total.
    for (int shown = 0; shown < model->columnCount(); ++shown)
        QVERIFY2(footer->cellText(shown).isEmpty() || footer->cellText(shown) == QStringLiteral("合计"),
                 qPrintable(footer->cellText(shown)));
}

// Another station keeps the shared book locked past the wait: the statistic says so in the
// program's words, not the driver's, and lists none of its last run's rows.
void TestMemberCards::statisticsTellALockInChinese()
{
    // Taken while the database is open, since it is needed to reopen it here and to open it a
    // second time in the lock holder.
    const QString path = Database::filePath();
    Database::setBusyTimeoutOverride(50);
    // Runs on each way out, including a failed check, so the short wait does not reach the next
    // test.
    const auto restoreTimeout = qScopeGuard([] { Database::setBusyTimeoutOverride(0); });
    Database::closeAll();
    // With a rollback journal an exclusive lock keeps readers out. In WAL mode a reader would go
    // on seeing the last committed state and the statistic would not fail.
    QVERIFY(Database::open(path, Database::Journal::Rollback));
    TFStatCard statistics;
    child<OptionalDateEdit>(&statistics, "DE_Begin")->setValue(QDate(2026, 12, 1));
    child<OptionalDateEdit>(&statistics, "DE_End")->setValue(QDate(2026, 12, 10));
    clickButton(&statistics, "btnStat");
    const RecordTableModel *model = statistics.grid()->recordModel();
    QCOMPARE(model->rowCount(), 3);

    LockHolder other(path, Database::Journal::Rollback, Patience::ms(60000),
                     QStringLiteral("UPDATE s_DBInfo SET UserDefField2 = 'other station'"), QStringLiteral("BEGIN EXCLUSIVE"));
    // Declared after the holder, so it runs before the holder is destroyed, also when a check
    // below returns early.
    const auto release = qScopeGuard([&] { other.release(); });
    // Waiting for done() as well ends the wait early if the holder stops without getting the lock;
    // the next line then reports that.
    QTRY_VERIFY_WITH_TIMEOUT(other.held() || other.done(), Patience::ms(10000));
    QVERIFY(other.held());
    // From here exactly one prompt may appear, so a second message about the same lock would fail
    // the count.
    Prompt::clearHistory();
    clickButton(&statistics, "btnStat");
    QCOMPARE(Prompt::history().size(), 1);
    QCOMPARE(Prompt::lastText(), Database::lockedText());
    QCOMPARE(model->rowCount(), 0);
}

// The printed title names the period as the trade statistics do, an empty box leaving no bare 至,
// then the statistic: a job without dates is named too, in the queue and in the PDF.
void TestMemberCards::statisticsPrintTitleNamesThePeriod_data()
{
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("title");
    QTest::newRow("both days") << QDate(2026, 12, 1) << QDate(2026, 12, 10) << QStringLiteral("2026-12-01至2026-12-10会员卡统计");
    QTest::newRow("from a day") << QDate(2026, 12, 1) << QDate() << QStringLiteral("2026-12-01起会员卡统计");
    QTest::newRow("up to a day") << QDate() << QDate(2026, 12, 10) << QStringLiteral("至2026-12-10会员卡统计");
    QTest::newRow("no dates") << QDate() << QDate() << QStringLiteral("会员卡统计");
}

void TestMemberCards::statisticsPrintTitleNamesThePeriod()
{
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(QString, title);
    TFStatCard statistics;
    child<OptionalDateEdit>(&statistics, "DE_Begin")->setValue(begin);
    child<OptionalDateEdit>(&statistics, "DE_End")->setValue(end);
    clickButton(&statistics, "btnStat");
    const QString pdf = m_fixture->file(QStringLiteral("card.pdf"));
    GridPrinter::setPdfOutput(pdf);
    clickButton(&statistics, "BB_print");
    const QString text = pdfText(pdf);
    // The title does not contain 充值, so finding it shows that the rows were printed and not just
    // the heading.
    QVERIFY2(text.contains(QStringLiteral("充值")), qPrintable(text));
    QVERIFY2(text.contains(title), qPrintable(text));
    // Looking for the title is not enough: 会员卡统计, the title without dates, is part of the other
    // three as well. Counting 至 catches a stray one left by an empty box, and the document title
    // is compared exactly.
    QCOMPARE(text.count(QStringLiteral("至")), title.count(QStringLiteral("至")));
    QCOMPARE(pdfTitle(pdf), title);
}

void TestMemberCards::feesOfEveryCustomerAtFirst()
{
    QVERIFY(Sql::exec(QStringLiteral("UPDATE S_CustomInfo SET fee = 120.5, beginDate = '2026-01-01 00:00:00', "
                                     "endDate = '2026-12-31 00:00:00' WHERE CustomId = ?"),
                      {m_a}));
    QVERIFY(Sql::exec(QStringLiteral("UPDATE S_CustomInfo SET fee = 30, beginDate = '2025-06-01 00:00:00' WHERE CustomId = ?"),
                      {m_b}));
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    TFFeeStat fees;
    const RecordTableModel *model = fees.grid()->recordModel();
    QCOMPARE(model->rowCount(), 2);
    // 120.5 for 甲 plus 30 for 乙, with no filter set.
    QCOMPARE(fees.findChild<GridFooter *>()->cellText(7), QStringLiteral("150.50"));
    // Joined at most a year ago: the start range ticked, from a year back to today.
    QTest::mouseClick(child<QCheckBox>(&fees, "chkBegin"), Qt::LeftButton);
    // With today fixed at 12 December 2026 the range covers one year. 甲 began on 1 January 2026
    // and is inside it; 乙 began on 1 June 2025 and is not.
    child<QDateEdit>(&fees, "DTPicker_Begin")->setDate(QDate(2025, 12, 12));
    clickButton(&fees, "BB_query");
    QCOMPARE(column(model, QStringLiteral("CustomName")), QStringList{QStringLiteral("甲")});
}

// Lookup ------------------------------------------------------------------------------------------

void TestMemberCards::swipeKeys(QWidget *target, const QString &keys, int gapMs)
{
    for (const QChar c : keys) {
        m_ticks += gapMs;
        if (c == QLatin1Char('\r'))
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClicks(target, QString(c));
    }
}

void TestMemberCards::swipe_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("opened");
    // Number and speed both count: ten digits 10 ms apart are a swipe, one digit at that pace is
    // too short, and the same ten digits 150 ms apart are typing.
    QTest::newRow("ten digits swiped") << QStringLiteral("1234567890\r") << 10 << 1;
    QTest::newRow("one digit") << QStringLiteral("1\r") << 10 << 0;
    QTest::newRow("typed by hand") << QStringLiteral("1234567890\r") << 150 << 0;
}

void TestMemberCards::swipe()
{
    QFETCH(QString, keys);
    QFETCH(int, gapMs);
    QFETCH(int, opened);
    QWidget main;
    auto *edit = new QLineEdit(&main);
    int lookups = 0;
    new MainWindowSwipe(
        &main,
        [&](const QString &number) {
            ++lookups;
            MemberLookup::lookupCardNo(&main, number);
        },
        [this] { return m_ticks; });
    main.show();
    main.activateWindow();
    // Focus, and with it the key events, depends on the window being active.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    edit->setFocus();
    QList<int> shown;
    WindowDriver<TFEditPerson> editors([&](TFEditPerson *editor) {
        QCOMPARE(editor->windowTitle(), QStringLiteral("编辑客户资料"));
        shown << editor->currentCustomId();
        editor->done(2);
    });
    swipeKeys(edit, keys, gapMs);
    // For the rows that expect no editor this passes at once, which is why events are processed
    // and the count is taken again below.
    QTRY_COMPARE(shown.size(), opened);
    if (opened)
        QCOMPARE(shown.first(), m_a);
    // Nothing comes later either: the lookup is queued, not lost.
    QCoreApplication::processEvents();
    QCOMPARE(shown.size(), opened);
    QCOMPARE(lookups, opened);
    // The digits still reach the control; only the swipe's Enter is swallowed.
    QCOMPARE(edit->text(), keys.left(keys.size() - 1));
}

void TestMemberCards::sharedNumberOpensPicker()
{
    const int other = addCustomer(QStringLiteral("丙"), QStringLiteral("1234567890"));
    // Tells the failures apart: -1 means no picker opened, -2 that it opened without the number in
    // its search box. Otherwise it is the number of customers offered, 甲 and the new 丙.
    int rows = -1;
    WindowDriver<TFSearchPerson> pickers([&](TFSearchPerson *picker) {
        rows = picker->findChild<QLineEdit *>(QStringLiteral("E_CustomNo"))->text() == QStringLiteral("1234567890")
            ? picker->grid()->recordModel()->rowCount()
            : -2;
        picker->done(2);
    });
    MemberLookup::lookupCardNo(nullptr, QStringLiteral("1234567890"));
    // No waiting is needed: the picker opens and closes inside lookupCardNo(), so it has been
    // handled by the time the call returns.
    QCOMPARE(pickers.seen(), 1);
    QCOMPARE(rows, 2);
    Q_UNUSED(other);
}

void TestMemberCards::unknownNumberStartsMember()
{
    // Copied out while the editor is open and compared only after the lookup has returned.
    QString number, page, title;
    WindowDriver<TFEditPerson> editors([&](TFEditPerson *editor) {
        title = editor->windowTitle();
        number = editor->record().text(QStringLiteral("CustomNo"));
        page = child<QTabWidget>(editor, "PC_editPerson")->currentWidget()->objectName();
        editor->done(2);
    });
    // Yes leads on to the editor for a new customer, with the unknown number filled in and the
    // card page in front.
    Prompt::setNextAnswer(Prompt::Yes);
    MemberLookup::lookupCardNo(nullptr, QStringLiteral("77001"));
    QCOMPARE(Prompt::history().first().text, QStringLiteral("卡号：77001不存在。\n\r\n\r添加该卡号到新记录吗？"));
    QCOMPARE(editors.seen(), 1);
    QCOMPARE(title, QStringLiteral("添加客户"));
    QCOMPARE(number, QStringLiteral("77001"));
    QCOMPARE(page, QStringLiteral("TS_Card"));
}

// F6 and the menu item open the number dialog; its number, ended with Enter as a swipe ends it,
// is looked up, and a dialog closed with Esc looks nothing up.
void TestMemberCards::numberDialog_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("editorOf"); // the customer whose editor opens, empty: none
    QTest::addColumn<QString>("question"); // empty: none asked
    const QString unknown = QStringLiteral("卡号：77001不存在。\n\r\n\r添加该卡号到新记录吗？");
    // Both commands must reach the same dialog, and B1 shows that a number need not consist of
    // digits.
    QTest::newRow("F6, a member's number") << "kwqhotkeyF6" << "1234567890" << false << "甲" << "";
    QTest::newRow("menu, a member's number") << "N_InputCardSN" << "B1" << false << "乙" << "";
    QTest::newRow("number of no one") << "kwqhotkeyF6" << "77001" << false << "" << unknown;
    // Enter on an empty box ends the dialog without a lookup, so there is neither an editor nor a
    // question about an unknown number.
    QTest::newRow("nothing typed") << "kwqhotkeyF6" << "" << false << "" << "";
    QTest::newRow("closed with Esc") << "N_InputCardSN" << "1234567890" << true << "" << "";
}

void TestMemberCards::numberDialog()
{
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QFETCH(bool, escape);
    QFETCH(QString, editorOf);
    QFETCH(QString, question);
    CustomerCommands::registerCommands();
    // Openers are found by command name and exist only once they are registered, so the order of
    // these two calls matters.
    const CommandOpeners::Opener open = CommandOpeners::get(command);
    QVERIFY(open);
    QWidget main;
    QString caption;
    WindowDriver<TFInputCardSN> dialogs([&](TFInputCardSN *dialog) {
        caption = dialog->windowTitle();
        auto *edit = child<QLineEdit>(dialog, "edtCardSN");
        QTest::keyClicks(edit, typed);
        // Enter goes to the edit, as from a card reader, and Esc to the dialog itself. The cast
        // gives both branches of the conditional a common pointer type.
        QTest::keyClick(escape ? static_cast<QWidget *>(dialog) : edit, escape ? Qt::Key_Escape : Qt::Key_Return);
    });
    QStringList editors;
    WindowDriver<TFEditPerson> editing([&](TFEditPerson *editor) {
        editors << editor->record().text(QStringLiteral("CustomName"));
        editor->done(2);
    });
    // Queued only if a question is expected. The check for pending answers at the end then shows
    // that it was really used. No also keeps the editor for a new customer from opening.
    if (!question.isEmpty())
        Prompt::setNextAnswer(Prompt::No);
    open(&main);
    QCOMPARE(dialogs.seen(), 1);
    QCOMPARE(caption, QStringLiteral("输入会员卡号"));
    QCOMPARE(editors, editorOf.isEmpty() ? QStringList() : QStringList{editorOf});
    QStringList asked;
    for (const auto &shown : Prompt::history())
        asked << shown.text;
    // The whole history is compared, so an extra prompt fails the test as much as a missing one.
    QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(Prompt::pendingAnswers(), 0);
}

// The class with Q_OBJECT is defined in this .cpp, so its generated .moc has to be included here;
// without it the meta-object is missing when linking.
QTEST_MAIN(TestMemberCards)
#include "test_member_cards.moc"
