/*
 * Drives the recharge, card password and sale deduction windows by clicking their child widgets,
 * and checks what ends up on the card, in the database and in the recorded prompts. A typical test
 * inserts a customer, lays a card with a chosen balance in the rig, opens the port, hands the
 * customer to the window and clicks. The block formats, recharge totals and committed deductions
 * are also tested by direct calls without a window. Clock, prompt history and database connection
 * are global, so they are set up afresh and put back around every run. A question's answer has to
 * be queued before the click that raises it.
 */
#include "customers/ui/TFEditPerson.h"
#include "devices/DeviceService.h"
#include "devices/ui/DeviceCommands.h"
#include "devices/ui/TFCardPass.h"
#include "devices/ui/TFSaleDec.h"
#include "devices/ui/TFSaveMoney.h"

#include "common/Clock.h"
#include "core/MainWindowTexts.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "devices/CardBlocks.h"
#include "devices/CardDeduction.h"
#include "devices/CardReader.h"
#include "devices/CardRecharge.h"
#include "devices/TimingProfile.h"

#include "CardReaderRig.h"
#include "WindowDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlRecord>
#include <QtTest>

namespace {

const QString serialA = QStringLiteral("1A2B3C4D");
const QString serialB = QStringLiteral("99887766");
// The mode text is stored in the customer row's AlarmContent and is also handed to the deduction
// window. In failedSaleUpdate it goes together with which of the two deduction buttons is clicked,
// so the literals have to stay exactly as they are.
const QString saleMode = QStringLiteral("销售时手动扣卡金额和次数");
const QString noCardMode = QStringLiteral("销售时手动扣金额和次数(无卡)");
// The expected texts are computed from this day: a recharge writes 261212 as save day, and an
// expiry of 261211 counts as expired by one day. Changing the date means changing those literals
// too.
const QDateTime fixedNow(QDate(2026, 12, 12), QTime(10, 20, 30));
// Fills a dates block up to 32 hex digits: 6 for the save day, 6 for the expiry and these 20.
const QString zeros20(20, QLatin1Char('0'));

// Goes through the program's own formatter, so cards are laid and compared in the layout the
// windows use. Upper case makes the result comparable with the text of a card block. An amount the
// formatter refuses gives an empty string here, so pass only amounts that a card can hold.
QString balance(qint64 cents, qint64 count)
{
    return CardBlocks::formatBalance({cents, count}).value_or(QString()).toUpper();
}

// The save day is 1 December 2026, earlier than the fixed clock, so a test can tell a dates block
// rewritten by a recharge (261212) from the one laid at the start. The expiry is six digits
// yyMMdd, or FFFFFF for a card that never expires.
QString dates(const QString &expiry)
{
    return QStringLiteral("261201") + expiry + zeros20;
}

void click(QWidget *window, const char *name)
{
    QTest::mouseClick(child<QPushButton>(window, name), Qt::LeftButton);
}

// Money is in yuan here, while balance() takes cents: 20 in this row matches 2000 on the card. An
// empty serial stands for a customer with no card registered yet. The id of the new row is
// returned for the windows and for customer().
int addCustomer(const QString &serial, const QString &mode, double money, int count)
{
    return Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"),
                       {{QStringLiteral("CustomName"), QStringLiteral("会员")},
                        {QStringLiteral("MyField12"), serial},
                        {QStringLiteral("AlarmContent"), mode},
                        {QStringLiteral("RemainMoney"), money},
                        {QStringLiteral("RemainCount"), count}})
        .lastInsertId.toInt();
}

// Callers read the columns by position: 0 money, 1 count, 2 card serial, 3 expiry. Keep the order
// of the SELECT when adding a column, and pass the id of a row that exists.
QSqlRecord customer(int id)
{
    return Sql::record(Database::connection(),
                       QStringLiteral("SELECT RemainMoney, RemainCount, MyField12, endDate FROM S_CustomInfo "
                                      "WHERE CustomId = ?"),
                       {id})
        .value();
}

// Ordered by id, so first() is the oldest row and last() the newest one.
QList<QSqlRecord> moneyLog()
{
    return Sql::rows(Database::connection(), QStringLiteral("SELECT * FROM S_MoneyLog ORDER BY MoneyLogId"));
}

// Read by position as well: 0 money taken, 1 count taken, 2 the done flag. The row S1 has to be
// inserted by the test first. Columns it did not fill come back as null, which some tests check.
QSqlRecord sale()
{
    return Sql::record(Database::connection(),
                       QStringLiteral("SELECT DecMoney, DecCounter, IsDecOK FROM S_SaleMaster WHERE SaleNo = 'S1'"))
        .value();
}

QStringList texts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

} // namespace

// Each test starts from its own program folder, emptied tables and a new card reader rig, so the
// tests do not depend on one another's rows or cards. Tests with a _data partner run once per row,
// with init and cleanup around each row.
class TestCardWindows : public QObject
{
    Q_OBJECT
private slots:
    // Short pauses, but a reader on a busy machine may answer late.
    void initTestCase()
    {
        TimingProfile::setScale(0.25);
        TimingProfile::setLimitScale(10);
    }
    void cleanupTestCase() { TimingProfile::setLimitScale(0); }
    void init();
    void cleanup();

    void blocks_data();
    void blocks();
    void rechargeTotalsFromText_data();
    void rechargeTotalsFromText();

    void firstRechargeRegistersCard();
    void rechargeSaysWhatTheReaderLacks_data();
    void rechargeSaysWhatTheReaderLacks();
    void otherCustomersCardRefused();
    void negativeRechargeLogsSix();
    void sub1YuanTotalRefusedBeforeQuestion();
    void passwordNeedsTheRegisteredCard();
    void cardPageRechargesAndRereads();

    void deductCountOnly();
    void deductionRefusals_data();
    void deductionRefusals();
    void failedSaleUpdate_data();
    void failedSaleUpdate();
    void deductionTakesTheBalanceAsStored();
    void moneyAndCountFields();

private:
    void openSaveMoney(TFSaveMoney &window, int id, const QString &registered, double money, int count);

    // Declared before the rig, which is built from it. Members are destroyed in reverse order, so
    // the folder also outlives the rig when cleanup has not released them.
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<CardReaderRig> m_rig;
};

void TestCardWindows::init()
{
    // The folder comes first because both the data module and the rig are started from it. A
    // failed QVERIFY leaves init at once, so the later steps can count on an open database.
    m_folder = std::make_unique<TempProgramFolder>();
    QVERIFY(startDataModule(*m_folder));
    // The tests count log rows and reuse the sale number S1, so the tables must start empty.
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_CustomInfo")));
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_MoneyLog")));
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_SaleMaster")));
    m_rig = std::make_unique<CardReaderRig>(*m_folder);
    Clock::setFixed(fixedNow);
    // Recording is what fills the history that lastText() and texts() read. Clearing it afterwards
    // drops whatever the start of the data module may have shown.
    Prompt::setRecording(true);
    Prompt::clearHistory();
}

void TestCardWindows::cleanup()
{
    // Taken down in the reverse order of use: the rig goes before the database is closed, and the
    // folder that both were started from goes last.
    Prompt::clearHistory();
    Clock::reset();
    m_rig.reset();
    Database::closeAll();
    m_folder.reset();
}

// Blocks ------------------------------------------------------------------------------------------

void TestCardWindows::blocks_data()
{
    QTest::addColumn<QDate>("expiry");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("expiryText");
    // A null date is how the code expresses no expiry; on the card it becomes FFFFFF in the second
    // group of six digits.
    QTest::newRow("never") << QDate() << QStringLiteral("261212FFFFFF") + zeros20 << QStringLiteral("永不过期");
    QTest::newRow("date") << QDate(2027, 6, 30) << QStringLiteral("261212270630") + zeros20
                          << MainWindowTexts::shortDate(QDate(2027, 6, 30));
}

// Checks both directions: two dates are written as a block, then each half is read back as text.
// Dates that do not exist have to give the invalid date text instead of a shifted date.
void TestCardWindows::blocks()
{
    QFETCH(QDate, expiry);
    QFETCH(QString, block);
    QFETCH(QString, expiryText);
    const QString written = CardBlocks::formatDates(QDate(2026, 12, 12), expiry);
    QCOMPARE(written, block);
    QCOMPARE(CardBlocks::expiryText(written), expiryText);
    QCOMPARE(CardBlocks::saveDayText(written), MainWindowTexts::shortDate(QDate(2026, 12, 12)));
    // Month 13 in the save day: only the first six digits are replaced, the rest of the block
    // stays valid.
    QCOMPARE(CardBlocks::saveDayText(QStringLiteral("261340") + block.mid(6)), QStringLiteral("无效的日期"));
    QCOMPARE(CardBlocks::expiryText(QStringLiteral("261212279999") + zeros20), QStringLiteral("无效的日期"));
}

void TestCardWindows::rechargeTotalsFromText_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("balance"); // empty: refused
    QTest::addColumn<int>("logFlag");
    // In doubles 2.30 + (-0.30) is 1.9999999999999998: one yuan lost.
    QTest::newRow("2.30 - 0.30") << "2.30" << "-0.30" << QStringLiteral("0000000200") << 6;
    QTest::newRow("0.10 + 0.20") << "0.10" << "0.20" << QStringLiteral("0000000030") << 2;
    QTest::newRow("half cent rounds away") << "1" << "0.005" << QStringLiteral("0000000101") << 2;
    QTest::newRow("-5.50 total") << "0" << "-5.50" << QStringLiteral("FFFFFFFB50") << 6;
    // Whole yuan would be 0, which cannot carry a minus sign, so -0.50 has no form on the card and
    // the plan is refused. The flag in a refused row is not compared.
    QTest::newRow("-0.50 total") << "1.00" << "-1.50" << QString() << 6;
    QTest::newRow("no number") << "1.00" << "abc" << QString() << 0;
}

void TestCardWindows::rechargeTotalsFromText()
{
    QFETCH(QString, card);
    QFETCH(QString, now);
    QFETCH(QString, balance);
    QFETCH(int, logFlag);
    // Card money and count come first, then the amounts added now. The count is 3 + 1 = 4 in every
    // row, which is checked in the eight digits after the money.
    CardRecharge::Form form{card, QStringLiteral("3"), now, QStringLiteral("1"), QDate(2026, 12, 12), QDate()};
    QString refusal;
    const auto plan = CardRecharge::plan(form, fixedNow, &refusal);
    // A refusal has to give both no plan and a text for the user.
    if (balance.isEmpty()) {
        QVERIFY(!plan);
        QVERIFY(!refusal.isEmpty());
        return;
    }
    QVERIFY2(plan, qPrintable(refusal));
    QCOMPARE(plan->balance.left(10).toUpper(), balance);
    QCOMPARE(plan->balance.mid(10, 8), QStringLiteral("00000004"));
    QCOMPARE(plan->logFlag, logFlag);
}

// Recharge ----------------------------------------------------------------------------------------

void TestCardWindows::openSaveMoney(TFSaveMoney &window, int id, const QString &registered, double money, int count)
{
    // The port must be open before the customer is set, because setCustomCard decides then whether
    // checking a card is possible. Afterwards the window holds the reader as busy. A failed check
    // ends only this helper, not the calling test, though the test still counts as failed.
    QVERIFY(m_rig->open());
    window.setCustomCard(id, count, money, registered, QString(), QStringLiteral("会员"), QStringLiteral("13800000000"),
                         QStringLiteral("A001"));
    QVERIFY(m_rig->reader->cardBusy());
    QVERIFY(child<QPushButton>(&window, "btnCheck")->isEnabled());
}

void TestCardWindows::rechargeSaysWhatTheReaderLacks_data()
{
    QTest::addColumn<QString>("port"); // "-": the ports were never opened
    QTest::addColumn<QString>("message");
    const QString notSetUp = QStringLiteral("会员卡设备没有正确设置。\r\n请在“系统设置”菜单的“通讯设置”中选择会员卡端口。");
    QTest::newRow("no port set") << QString() << notSetUp;
    QTest::newRow("port closed in the settings") << QStringLiteral("关闭") << notSetUp;
    QTest::newRow("port that does not open") << QStringLiteral("COM9") << notSetUp;
    QTest::newRow("ports still opening") << QStringLiteral("-") << QStringLiteral("设备初始化没有完成，请关闭窗口稍后操作。");
}

// Does not use openSaveMoney, since that insists on a working port. The message is expected from
// setCustomCard itself, before any click, and the check button stays disabled.
void TestCardWindows::rechargeSaysWhatTheReaderLacks()
{
    QFETCH(QString, port);
    QFETCH(QString, message);
    // Maps COM9 to a path with no file behind it, so opening that port is bound to fail.
    ComPortMap::setDevicePath(9, m_folder->file(QStringLiteral("no-such-tty")));
    if (port != QLatin1String("-"))
        m_rig->reader->openCardPort(port);
    const int id = addCustomer(QString(), saleMode, 0, 0);
    TFSaveMoney window(nullptr, m_rig->reader.get());
    window.setCustomCard(id, 0, 0, QString(), QString(), QStringLiteral("会员"), QStringLiteral("13800000000"),
                         QStringLiteral("A001"));
    QCOMPARE(Prompt::lastText(), message);
    QVERIFY(!child<QPushButton>(&window, "btnCheck")->isEnabled());
}

// The full way of a new card: check it, enter amounts, confirm, then compare card, customer row
// and log with each other. The customer starts without a serial, and the recharge has to register
// the card that lies on the reader.
void TestCardWindows::firstRechargeRegistersCard()
{
    const int id = addCustomer(QString(), saleMode, 0, 0);
    m_rig->layCard(serialA, dates(QStringLiteral("FFFFFF")), balance(0, 0));
    TFSaveMoney window(nullptr, m_rig->reader.get());
    openSaveMoney(window, id, QString(), 0, 0);
    click(&window, "btnCheck");
    QCOMPARE(child<QLineEdit>(&window, "edtLastExpiredDate")->text(), QStringLiteral("永不过期"));
    QVERIFY(child<QPushButton>(&window, "btnSavemoney")->isEnabled());
    child<QLineEdit>(&window, "CE_NowSaveMoney")->setText(QStringLiteral("100.5"));
    child<QLineEdit>(&window, "CE_NowSaveCounter")->setText(QStringLiteral("10"));
    // The total is updated as soon as the text changes: 0 on the card plus 100.5, shown with two
    // decimals.
    QCOMPARE(child<QLineEdit>(&window, "CE_SaveMoney")->text(), QStringLiteral("100.50"));
    child<OptionalDateEdit>(&window, "DE_ExpiredDate")->setValue(QDate(2027, 6, 30));
    // The question is raised inside the click, so its answer has to be waiting already.
    Prompt::setNextAnswer(Prompt::Yes);
    click(&window, "btnSavemoney");
    QCOMPARE(Prompt::lastText(), QStringLiteral("充值完成。"));
    QVERIFY(!child<QPushButton>(&window, "btnSavemoney")->isEnabled());
    QVERIFY(child<QPushButton>(&window, "btnPrint")->isEnabled());

    // Block 32 holds money and count, block 45 the dates. The save day has moved from the laid
    // 261201 to the fixed clock's 261212.
    QCOMPARE(m_rig->cardBlock(32), balance(10050, 10));
    QCOMPARE(m_rig->cardBlock(45), QStringLiteral("261212270630") + zeros20);
    const QSqlRecord row = customer(id);
    // Compared in whole cents, as the column is read as a double.
    QCOMPARE(CardBlocks::centsOf(row.value(0).toDouble()), qint64(10050));
    QCOMPARE(row.value(1).toInt(), 10);
    QCOMPARE(row.value(2).toString(), serialA);
    QCOMPARE(DbValue::toDate(row.value(3)), QDate(2027, 6, 30));
    QCOMPARE(moneyLog().size(), 1);
    QCOMPARE(moneyLog().first().value(QStringLiteral("LogFlag")).toInt(), 2);

    // The receipt: its template beside the program, else the message that it is missing.
    const QString receipt = m_folder->file(QStringLiteral("cardreport/充值小票.html"));
    // Printed first without a template, to see the message; then the template is copied into place
    // and the same button is clicked again.
    click(&window, "btnPrint");
    QCOMPARE(Prompt::lastText(), QStringLiteral("不存在报表文件，请到官方网站下载完整版软件安装到原目录。"));
    QVERIFY(QDir().mkpath(QFileInfo(receipt).path()));
    QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/cardreport/充值小票.html"), receipt));
    const QString pdf = m_folder->file(QStringLiteral("receipt.pdf"));
    GridPrinter::setPdfOutput(pdf);
    click(&window, "btnPrint");
    // The PDF target is global, so it is cleared as soon as the receipt is written.
    GridPrinter::setPdfOutput(QString());
    QProcess text;
    // Needs pdftotext on the search path; the dash sends the text to standard output. If the
    // program cannot be started, the wait below fails the test.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(Patience::ms(30000)));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // 0.00 is not a part of 100.50, so finding it needs a figure of its own on the receipt.
    for (const QString &figure : {QStringLiteral("A001"), QStringLiteral("13800000000"), QStringLiteral("100.50"),
                                  QStringLiteral("0.00")})
        QVERIFY2(printed.contains(figure), qPrintable(figure + QLatin1String(" in ") + printed));

    // Closed with its close button after the recharge: still 1, and the reader is armed again.
    const int before = m_rig->requests().size();
    click(&window, "btnClose");
    QCOMPARE(window.result(), 1);
    QVERIFY(!m_rig->reader->cardBusy());
    // The reader hears the commands when its port has passed them on.
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->requests().mid(before), (QStringList{QStringLiteral("0101"), QStringLiteral("021326")}),
                              Patience::ms(10000));
}

void TestCardWindows::otherCustomersCardRefused()
{
    // The first customer already owns serialA. The second has no card and tries to recharge with
    // that one, so the check has to find the serial in the other row.
    addCustomer(serialA, saleMode, 5, 1);
    const int id = addCustomer(QString(), saleMode, 0, 0);
    m_rig->layCard(serialA, dates(QStringLiteral("FFFFFF")), balance(500, 1));
    TFSaveMoney window(nullptr, m_rig->reader.get());
    openSaveMoney(window, id, QString(), 0, 0);
    click(&window, "btnCheck");
    QCOMPARE(Prompt::lastText(), QStringLiteral("该卡已经被别的用户使用！"));
    // The refusal must come early enough that neither of these requests ever goes out to the
    // reader.
    for (const QString &request : m_rig->requests())
        QVERIFY2(!request.startsWith(QLatin1String("0906")) && !request.startsWith(QLatin1String("0620")),
                 qPrintable(request));
    QVERIFY(!child<QPushButton>(&window, "btnSavemoney")->isEnabled());
}

// A negative amount is a valid recharge while the total can be stored: 20.00 - 5 = 15.00 and 2 + 3
// = 5. The money's sign alone decides the flag 6, even though the count goes up.
void TestCardWindows::negativeRechargeLogsSix()
{
    const int id = addCustomer(serialA, saleMode, 20, 2);
    m_rig->layCard(serialA, dates(QStringLiteral("FFFFFF")), balance(2000, 2));
    TFSaveMoney window(nullptr, m_rig->reader.get());
    openSaveMoney(window, id, serialA, 20, 2);
    click(&window, "btnCheck");
    QCOMPARE(child<QLabel>(&window, "lblMoney")->text(), QStringLiteral("与卡金额一致，"));
    child<QLineEdit>(&window, "CE_NowSaveMoney")->setText(QStringLiteral("-5"));
    child<QLineEdit>(&window, "CE_NowSaveCounter")->setText(QStringLiteral("3"));
    Prompt::setNextAnswer(Prompt::Yes);
    click(&window, "btnSavemoney");
    QCOMPARE(Prompt::lastText(), QStringLiteral("充值完成。"));
    const QList<QSqlRecord> log = moneyLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].value(QStringLiteral("LogFlag")).toInt(), 6);
    QCOMPARE(m_rig->cardBlock(32), balance(1500, 5));
}

// 1.00 - 1.50 leaves -0.50, which a card cannot hold. The user must hear this before being asked
// to confirm, and card, log and button stay as they were so that the amount can be corrected.
void TestCardWindows::sub1YuanTotalRefusedBeforeQuestion()
{
    const int id = addCustomer(serialA, saleMode, 1, 0);
    m_rig->layCard(serialA, dates(QStringLiteral("FFFFFF")), balance(100, 0));
    TFSaveMoney window(nullptr, m_rig->reader.get());
    openSaveMoney(window, id, serialA, 1, 0);
    click(&window, "btnCheck");
    child<QLineEdit>(&window, "CE_NowSaveMoney")->setText(QStringLiteral("-1.50"));
    const QString block32 = m_rig->cardBlock(32);
    // Drops earlier prompts, so that the size of 1 below covers only this click.
    Prompt::clearHistory();
    click(&window, "btnSavemoney");
    QCOMPARE(Prompt::history().size(), 1);
    QVERIFY(Prompt::history().first().kind != Prompt::Question);
    QString error;
    // The expected text is taken from the formatter itself, so the test follows it when the
    // wording changes.
    CardBlocks::formatBalance({-50, 0}, &error);
    QCOMPARE(Prompt::lastText(), error);
    QCOMPARE(m_rig->cardBlock(32), block32);
    QVERIFY(moneyLog().isEmpty());
    QVERIFY(child<QPushButton>(&window, "btnSavemoney")->isEnabled());
}

// Clicks the same button through the refusals in their order: the two entries are compared first,
// then the card on the reader against the registered serial. Only the third click, with the right
// card laid, sets the password.
void TestCardWindows::passwordNeedsTheRegisteredCard()
{
    m_rig->layCard(serialB, dates(QStringLiteral("FFFFFF")), balance(0, 0));
    QVERIFY(m_rig->open());
    TFCardPass window(nullptr, m_rig->reader.get());
    window.setCardSerial(serialA);
    child<QLineEdit>(&window, "EnewPass")->setText(QStringLiteral("密码1"));
    child<QLineEdit>(&window, "ERepass")->setText(QStringLiteral("密码2"));
    click(&window, "BB_OK");
    QCOMPARE(Prompt::lastText(), QStringLiteral("两次输入的密码不同！"));
    // Spaces around an entry are ignored: this one matches, and the password returned below
    // contains none.
    child<QLineEdit>(&window, "ERepass")->setText(QStringLiteral(" 密码1 "));
    click(&window, "BB_OK");
    QCOMPARE(Prompt::lastText(), QStringLiteral("该会员使用的不是这张卡！"));
    m_rig->layCard(serialA, dates(QStringLiteral("FFFFFF")), balance(0, 0));
    click(&window, "BB_OK");
    QCOMPARE(Prompt::lastText(), QStringLiteral("会员卡密码设置完成！"));
    QCOMPARE(window.result(), 1);
    // "密码1" in GBK is C3 DC C2 EB 31.
    QCOMPARE(window.password(), QStringLiteral("w9zC6zE="));
}

// From the customer editor's card page: the row read again after the recharge, so saving it
// logs nothing for the recharged money, and the new card can be cancelled.
void TestCardWindows::cardPageRechargesAndRereads()
{
    DeviceCommands::registerCommands();
    const int id = addCustomer(QString(), saleMode, 0, 0);
    // The customer is put into a class before being edited. min() over an empty table returns one
    // row holding null, so isNull covers the case of no class, and one is then inserted.
    QVariant classId = Sql::scalar(QStringLiteral("SELECT min(ClassId) FROM S_ClassType"));
    if (classId.isNull())
        classId = Sql::insert(Database::connection(), QStringLiteral("S_ClassType"), {{QStringLiteral("NodeName"), QStringLiteral("会员")}})
                      .lastInsertId;
    QVERIFY(Sql::exec(QStringLiteral("UPDATE S_CustomInfo SET NodeId = ? WHERE CustomId = ?"), {classId, id}));
    m_rig->layCard(serialA, dates(QStringLiteral("FFFFFF")), balance(0, 0));
    // The card windows take the program's reader, the service's, here on COM7.
    DeviceService service;
    DeviceService::setInstance(&service);
    // Declared after the service, so it runs first on leaving and nobody can reach the instance
    // once the service is destroyed. It also covers an early return from a failed check.
    const auto unset = qScopeGuard([] { DeviceService::setInstance(nullptr); });
    service.cardReader().openCardPort(QStringLiteral("COM7"));
    QVERIFY(service.cardReader().isCardReaderReady());

    TFEditPerson editor;
    QVERIFY(editor.EditState(QString::number(id)));
    editor.show();
    QVERIFY(!child<QPushButton>(&editor, "btnLogoff")->isEnabled());
    // Has to exist before the button is clicked, since it operates the recharge window that this
    // click opens. seen() then proves that the window came up exactly once.
    WindowDriver<TFSaveMoney> recharge([](TFSaveMoney *window) {
        clickButton(window, "btnCheck");
        child<QLineEdit>(window, "CE_NowSaveMoney")->setText(QStringLiteral("50"));
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(window, "btnSavemoney");
        clickButton(window, "btnClose");
    });
    clickButton(&editor, "btnSaveMoney");
    QCOMPARE(recharge.seen(), 1);
    QVERIFY(texts().contains(QStringLiteral("充值完成。")));
    QCOMPARE(child<QLineEdit>(&editor, "DBCE_RemainMoney")->text().toDouble(), 50.0);
    QVERIFY(child<QPushButton>(&editor, "btnLogoff")->isEnabled());
    // A save of another change: the balance is as the recharge left it, nothing to log.
    auto *name = child<QLineEdit>(&editor, "DBE_name");
    name->setText(QStringLiteral("会员二"));
    // setText does not emit textEdited, and no focus change ends the edit, so both signals are
    // sent by hand to make the editor notice the new name.
    emit name->textEdited(name->text());
    emit name->editingFinished();
    QVERIFY2(editor.savePerson(), qPrintable(texts().join(QLatin1Char('|'))));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomName FROM S_CustomInfo WHERE CustomId = ?"), {id}).toString(),
             QStringLiteral("会员二"));
    QCOMPARE(moneyLog().size(), 1); // the recharge's own row only
    QVERIFY(!service.cardReader().cardBusy());
}

// Deduction ---------------------------------------------------------------------------------------

void TestCardWindows::deductCountOnly()
{
    // The sale already has 1.50 and a count of 1 taken. Deducting another count must add to that,
    // giving 1 + 1 = 2, and leave the 1.50 alone. With no money deducted, the closing text names
    // only the count.
    const int id = addCustomer(serialA, saleMode, 30, 4);
    QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_SaleMaster"),
                        {{QStringLiteral("SaleNo"), QStringLiteral("S1")}, {QStringLiteral("DecMoney"), 1.5},
                         {QStringLiteral("DecCounter"), 1}}));
    m_rig->layCard(serialA, dates(QStringLiteral("FFFFFF")), balance(3000, 4));
    QVERIFY(m_rig->open());
    TFSaleDec window(nullptr, m_rig->reader.get());
    window.setSaleDeduction(saleMode, id, 0, QStringLiteral("S1"));
    child<QLineEdit>(&window, "CE_DecCounter")->setText(QStringLiteral("1"));
    click(&window, "btnDecCardMoney");
    QCOMPARE(Prompt::lastText(), QStringLiteral("扣值完成。\r\n\r\n扣次数：1，余次数： 3"));
    QCOMPARE(Prompt::history().last().caption, QStringLiteral("扣值提示"));
    QCOMPARE(window.result(), 1);
    QCOMPARE(m_rig->cardBlock(32), balance(3000, 3));
    QCOMPARE(customer(id).value(1).toInt(), 3);
    QCOMPARE(moneyLog().last().value(QStringLiteral("LogFlag")).toInt(), 4);
    QCOMPARE(CardBlocks::centsOf(sale().value(0).toDouble()), qint64(150));
    QCOMPARE(sale().value(1).toInt(), 2);
    // The done flag is stored as -1 for true.
    QCOMPARE(sale().value(2).toInt(), -1);
}

// The card date is one day before the fixed clock in the first row. An expiry such as 269999,
// which is no date at all, does not block the deduction: 30 - 12.5 leaves 17.5. The texts print 30
// without decimals but 29.50 with two, so the literals must keep both forms.
void TestCardWindows::deductionRefusals_data()
{
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<qint64>("cardCents");
    QTest::addColumn<QString>("text"); // empty: deducted
    QTest::newRow("expired") << QStringLiteral("261211") << qint64(3000) << QStringLiteral("该卡已过期！");
    QTest::newRow("expiry no date") << QStringLiteral("269999") << qint64(3000) << QString();
    QTest::newRow("money differs") << QStringLiteral("FFFFFF") << qint64(2950)
                                   << QStringLiteral("数据库中的数据与卡的数据不一致，请核对！\r\n\r\n"
                                                     "数据库中的目前金额：30，卡中金额：29.50\r\n\r\n");
    QTest::newRow("too little") << QStringLiteral("FFFFFF") << qint64(3000)
                                << QStringLiteral("余额不够！\r\n\r\n目前余额：30，余次数：4");
}

void TestCardWindows::deductionRefusals()
{
    QFETCH(QString, expiry);
    QFETCH(qint64, cardCents);
    QFETCH(QString, text);
    const int id = addCustomer(serialA, saleMode, 30, 4);
    QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_SaleMaster"), {{QStringLiteral("SaleNo"), QStringLiteral("S1")}}));
    m_rig->layCard(serialA, dates(expiry), balance(cardCents, 4));
    QVERIFY(m_rig->open());
    TFSaleDec window(nullptr, m_rig->reader.get());
    // Only the too little row asks for 30.01, one cent above the balance of 30; the others ask for
    // 12.5, so that nothing but their own reason can stop them.
    window.setSaleDeduction(saleMode, id, text.startsWith(QStringLiteral("余额不够！")) ? 30.01 : 12.5, QStringLiteral("S1"));
    click(&window, "btnDecCardMoney");
    if (text.isEmpty()) {
        QCOMPARE(Prompt::lastText(), QStringLiteral("扣值完成。\r\n\r\n扣金额：12.5，余额：17.5"));
        return;
    }
    QCOMPARE(Prompt::lastText(), text);
    // A refusal leaves no trace: the card block, the log and the customer's balance are unchanged.
    QCOMPARE(m_rig->cardBlock(32), balance(cardCents, 4));
    QVERIFY(moneyLog().isEmpty());
    QCOMPARE(customer(id).value(0).toDouble(), 30.0);
}

void TestCardWindows::failedSaleUpdate_data()
{
    QTest::addColumn<bool>("withCard");
    QTest::newRow("without card") << false;
    QTest::newRow("with card") << true;
}

// Makes the last part of a deduction fail and checks that the database keeps none of it: customer
// balance, log and sale stay as before. With a card, the card has already been charged by then, 30
// - 10 = 20, and the message must say so.
void TestCardWindows::failedSaleUpdate()
{
    QFETCH(bool, withCard);
    const QString mode = withCard ? saleMode : noCardMode;
    const int id = addCustomer(serialA, mode, 30, 4);
    QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_SaleMaster"), {{QStringLiteral("SaleNo"), QStringLiteral("S1")}}));
    // The trigger aborts any update of a sale with a text that the test can look for. Being
    // temporary, it belongs to this connection and is gone when cleanup closes it.
    QVERIFY(Sql::exec(Database::connection(),
                      QStringLiteral("CREATE TEMP TRIGGER no_sale_update BEFORE UPDATE ON S_SaleMaster "
                                     "BEGIN SELECT RAISE(ABORT, 'sale locked'); END")));
    m_rig->layCard(serialA, dates(QStringLiteral("FFFFFF")), balance(3000, 4));
    QVERIFY(m_rig->open());
    TFSaleDec window(nullptr, m_rig->reader.get());
    window.setSaleDeduction(mode, id, 10, QStringLiteral("S1"));
    click(&window, withCard ? "btnDecCardMoney" : "btnDecDbMoney");
    QVERIFY2(Prompt::lastText().contains(QStringLiteral("sale locked")), qPrintable(Prompt::lastText()));
    QCOMPARE(customer(id).value(0).toDouble(), 30.0);
    QCOMPARE(customer(id).value(1).toInt(), 4);
    QVERIFY(moneyLog().isEmpty());
    QVERIFY(sale().value(2).isNull() || sale().value(2).toInt() == 0);
    if (withCard) {
        // The card cannot be taken back: the text says it was charged.
        QCOMPARE(m_rig->cardBlock(32), balance(2000, 4));
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("卡中已扣款，余额：20")));
    } else {
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("保存出错！")));
        QCOMPARE(m_rig->cardBlock(32), balance(3000, 4));
    }
}

// The balance read when the deduction was asked for is 30; another station has taken 20 since.
// The commit reads it again under the write lock: too much is refused with the balance now,
// and what fits comes off the stored 10, the log row starting there.
void TestCardWindows::deductionTakesTheBalanceAsStored()
{
    const int id = addCustomer(serialA, noCardMode, 30, 4);
    QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_SaleMaster"), {{QStringLiteral("SaleNo"), QStringLiteral("S1")}}));
    // The balance as first read, 30 and 4. The update below changes the row behind its back, as
    // another station would.
    const CardDeduction::Customer seen = CardDeduction::customer(Database::connection(), id).value();
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("UPDATE S_CustomInfo SET RemainMoney = 10 WHERE CustomId = ?"), {id}));

    // Against the 30 seen, 15 is affordable, so this step succeeds. It is the commit that must
    // refuse, because only 10 is left in the row.
    const auto tooMuch = CardDeduction::deduct({seen.cents, seen.count}, {1500, 0}, nullptr);
    QVERIFY(tooMuch);
    const CardDeduction::Committed refused =
        CardDeduction::commit(Database::connection(), seen, *tooMuch, CardReader::NoCardDeduct, QStringLiteral("S1"));
    QCOMPARE(refused.result, CardDeduction::Committed::Result::Refused);
    QCOMPARE(refused.text, QStringLiteral("余额不够！\r\n\r\n目前余额：10，余次数：4"));
    QCOMPARE(customer(id).value(0).toDouble(), 10.0);
    QVERIFY(moneyLog().isEmpty());
    // Still null: the refused commit has not touched the sale either.
    QVERIFY(sale().value(0).isNull());

    // 5.50 fits the stored balance: 10.00 - 5.50 = 4.50, not the 24.50 that the old reading would
    // give. The count goes from 4 to 3, and the sale, empty until now, shows 5.5.
    const auto fits = CardDeduction::deduct({seen.cents, seen.count}, {550, 1}, nullptr);
    const CardDeduction::Committed done =
        CardDeduction::commit(Database::connection(), seen, *fits, CardReader::NoCardDeduct, QStringLiteral("S1"));
    QVERIFY2(done, qPrintable(done.text));
    QCOMPARE(done.step.after.cents, qint64(450));
    QCOMPARE(customer(id).value(0).toDouble(), 4.5);
    QCOMPARE(customer(id).value(1).toInt(), 3);
    const QList<QSqlRecord> log = moneyLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].value(QStringLiteral("OldMoney")).toDouble(), 10.0);
    QCOMPARE(log[0].value(QStringLiteral("NewMoney")).toDouble(), 4.5);
    QCOMPARE(log[0].value(QStringLiteral("OldCounter")).toInt(), 4);
    QCOMPARE(log[0].value(QStringLiteral("NewCounter")).toInt(), 3);
    QCOMPARE(sale().value(0).toDouble(), 5.5);
}

// Money takes two decimals and shows "0.00", counts whole numbers, both within ±999999999;
// full-width digits of a Chinese input method count as digits.
void TestCardWindows::moneyAndCountFields()
{
    TFSaleDec window(nullptr, m_rig->reader.get());
    window.show();
    // The fields are formatted when they lose focus, and focus only moves within an active window,
    // so the test waits until this one is.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *money = child<QLineEdit>(&window, "CE_DecMoney");
    auto *count = child<QLineEdit>(&window, "CE_DecCounter");
    money->setFocus();
    money->clear();
    // Sent by their text with an unknown key code, as the full-width characters are not plain
    // ASCII keys that keyClicks could type.
    for (const QString &key : {u"１"_qs, u"２"_qs, u"．"_qs, u"５"_qs, u"x"_qs, u"7"_qs, u"9"_qs})
        QTest::sendKeyEvent(QTest::Click, money, Qt::Key_unknown, key, Qt::NoModifier);
    QCOMPARE(money->text(), QStringLiteral("12.57")); // a letter and a third decimal refused
    count->setFocus();
    QCOMPARE(money->text(), QStringLiteral("12.57"));
    count->clear();
    QTest::keyClicks(count, QStringLiteral("-1.5"));
    // The point is refused in a count but the digit after it is taken, so -1.5 ends as -15.
    QCOMPARE(count->text(), QStringLiteral("-15"));
    count->clear();
    QTest::keyClicks(count, QStringLiteral("9999999999"));
    // Ten nines are typed; the tenth would pass the upper limit and is dropped.
    QCOMPARE(count->text(), QStringLiteral("999999999"));
    money->setFocus();
    money->clear();
    QTest::keyClicks(money, QStringLiteral("1000000000"));
    // The tenth character would make 1000000000, one above the limit, so the field stops at nine
    // digits. Decimals can still follow, and leaving the field fills .5 up to .50.
    QCOMPARE(money->text(), QStringLiteral("100000000"));
    QTest::keyClicks(money, QStringLiteral(".5"));
    count->setFocus();
    QCOMPARE(money->text(), QStringLiteral("100000000.50"));
}

// Supplies a main with an application object, which the widgets need. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestCardWindows)
#include "test_card_windows.moc"
