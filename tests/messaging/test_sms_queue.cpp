/*
 * Follows a text message from its raw input to the outbox table Ready_sms. The first tests check
 * pure text rules: carrier by prefix, length limits and the splitting of number lists. The next
 * ones cover customer lookup and direct queueing, then the staging table Temp_Ready_sms, whose
 * rows moveStaged turns into personalised messages. Temporary triggers make an insert fail partway
 * to show that a batch is queued whole or not at all. The last tests check which customers are
 * offered as candidates and how rows are staged and removed again. Every test works on its own
 * freshly upgraded database.
 */
#include "common/Clock.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "messaging/GroupSmsStaging.h"
#include "messaging/SmsQueue.h"
#include "messaging/SmsText.h"

#include "OutboxRows.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// Looked up on every call, since init and cleanup close the connections and a kept handle would
// not survive them.
QSqlDatabase db()
{
    return Database::connection();
}

// Returns the new id, which is used as a customer's NodeId or as the parent of another category. A
// parent of 0 makes a top-level category. The column really is spelled prentId here.
int category(const QString &name, int parent = 0)
{
    return Sql::insert(db(), QStringLiteral("S_ClassType"), {{QStringLiteral("nodeName"), name}, {QStringLiteral("prentId"), parent}})
        .lastInsertId.toInt();
}

// The mobile number is a QVariant so that a test can store either an empty string or SQL NULL;
// candidatesByCategoryCarrierAndQueue needs both.
int customer(int node, const QString &name, const QVariant &mobile, const QString &carrier = QStringLiteral("移动"))
{
    return Sql::insert(db(), QStringLiteral("S_CustomInfo"),
                       {{QStringLiteral("NodeId"), node},
                        {QStringLiteral("CustomName"), name},
                        {QStringLiteral("mobileNo"), mobile},
                        {QStringLiteral("MobileType"), carrier}})
        .lastInsertId.toInt();
}

// A staging row as the other fillers write it (no points).
void stageRaw(const QVariant &mobile, const QString &name, const QString &sex = {}, const QString &position = {},
              const QVariant &nickname = {}, const QVariant &points = {})
{
    // NodeName and MobileType are not set, so rows staged this way reach the outbox with an empty
    // category and carrier. A default QVariant is stored as NULL, which is how a row without
    // points differs from one with 0 points. QVERIFY marks the test as failed and returns from
    // this helper, not from the calling test.
    QVERIFY(Sql::insert(db(), QStringLiteral("Temp_Ready_sms"),
                        {{QStringLiteral("MobileNo"), mobile},
                         {QStringLiteral("CustomName"), name},
                         {QStringLiteral("CustomSex"), sex},
                         {QStringLiteral("CustomPosition"), position},
                         {QStringLiteral("StrDef1"), nickname},
                         {QStringLiteral("StrDef2"), points}}));
}

// Lets the outbox grow to existingRows rows and aborts the next insert: with 2, the third message
// fails. The count includes rows left from earlier steps, so the outbox has to be emptied first if
// the failure is to hit a given message of a batch.
void failInsertsFrom(int existingRows)
{
    QVERIFY(Sql::exec(db(), QStringLiteral("CREATE TEMP TRIGGER fail_late BEFORE INSERT ON Ready_sms "
                                           "WHEN (SELECT count(*) FROM Ready_sms) >= %1 "
                                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                .arg(existingRows)));
}

// Runs the candidate statement and keeps the names in the order returned. The callers fill the
// filter by position: category ids, carrier, hours without a send, and the current time.
QStringList candidateNames(const GroupSmsStaging::CandidateFilter &filter)
{
    const GroupSmsStaging::Statement statement = GroupSmsStaging::candidates(filter);
    QStringList names;
    for (const QSqlRecord &row : Sql::rows(db(), statement.sql, statement.args))
        names << row.value(QStringLiteral("CustomName")).toString();
    return names;
}

} // namespace

class TestSmsQueue : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;

private slots:
    // Empties the category table after the upgrade, so the categories in a test are just those it
    // creates. The clock is not fixed here; a test that depends on the time sets it itself.
    void init()
    {
        Database::closeAll();
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(openUpgradedDatabase(*m_folder).isOpen());
        QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM S_ClassType")));
    }
    // Closes the connections before dropping the folder that holds the database file. The clock is
    // reset because candidatesLeaveOutRecentSends fixes it.
    void cleanup()
    {
        Database::closeAll();
        m_folder.reset();
        Clock::reset();
    }

    // The country code, written +86 or 86, is skipped before the first three digits decide:
    // 8613012345678 is judged by 130. The 15x numbers do not share one carrier: 153 and 159
    // differ, and 150 is expected to be unknown. 10086 has no known prefix and is unknown as well.
    void carrierByPrefix_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("carrier");
        QTest::newRow("+86 138") << "+8613812345678" << "移动";
        QTest::newRow("86 then 130") << "8613012345678" << "联通";
        QTest::newRow("153") << "15312345678" << "联通";
        QTest::newRow("133") << "13312345678" << "联通";
        QTest::newRow("159") << "15912345678" << "移动";
        QTest::newRow("189 unknown") << "18912345678" << "未知";
        QTest::newRow("150 unknown") << "15012345678" << "未知";
        QTest::newRow("service number") << "10086" << "未知";
    }
    void carrierByPrefix()
    {
        QFETCH(QString, number);
        QFETCH(QString, carrier);
        QCOMPARE(SmsText::carrierOf(number), carrier);
    }

    // The limits are inclusive: 70 wide or 160 Latin characters raise no question, one more does.
    // Empty text counts as Latin.
    void lengthRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("question");
        const QString wide = QStringLiteral("中文短信内容超过70字将分批发送，继续吗？");
        const QString narrow = QStringLiteral("英文短信内容超过160字将分批发送，继续吗？");
        QTest::newRow("70 Chinese") << QString(70, QChar(0x4E2D)) << "(中文：70/70)" << QString();
        QTest::newRow("71 Chinese") << QString(71, QChar(0x4E2D)) << "(中文：71/70)" << wide;
        // A single Chinese character puts the whole text under the 70 limit, and each character
        // counts as one: 100 letters plus 好 give 101/70, so the question appears although 101
        // would fit within 160.
        QTest::newRow("one Chinese among Latin") << QStringLiteral("a").repeated(100) + QStringLiteral("好")
                                                 << "(中文：101/70)" << wide;
        QTest::newRow("160 Latin") << QString(160, QLatin1Char('a')) << "(英文：160/160)" << QString();
        QTest::newRow("161 Latin") << QString(161, QLatin1Char('a')) << "(英文：161/160)" << narrow;
        QTest::newRow("empty") << QString() << "(英文：0/160)" << QString();
    }
    void lengthRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, counter);
        QFETCH(QString, question);
        // The counter and the question are both derived from one measurement, so they cannot
        // disagree about the length or the limit.
        const SmsText::Measure measured = SmsText::measure(text);
        QCOMPARE(SmsText::counterText(measured), counter);
        QCOMPARE(SmsText::splitQuestion(measured), question);
    }

    // dialable runs parallel to segments, one flag for each piece. A separator at the end adds no
    // piece, but one at the start or a doubled one leaves an empty piece, which is kept and is not
    // dialable.
    void numberSegments_data()
    {
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QList<bool>>("dialable");
        QTest::newRow("trailing separator") << "13812345678;" << texts({"13812345678"}) << QList<bool>{true};
        QTest::newRow("leading separator") << ";13812345678" << texts({"", "13812345678"}) << QList<bool>{false, true};
        QTest::newRow("doubled separator") << "13812345678;;13912345678" << texts({"13812345678", "", "13912345678"})
                                           << QList<bool>{true, false, true};
        // Spaces around a piece are trimmed, and a leading plus is allowed. Five digits are enough
        // for a service number.
        QTest::newRow("prefix and service number") << " +8613812345678 ; 10086" << texts({"+8613812345678", "10086"})
                                                   << QList<bool>{true, true};
        // An apostrophe inside the number, two digits, or a plus without digits are each refused,
        // yet the pieces themselves come back unchanged.
        QTest::newRow("apostrophe and short") << "138'12345678;12;+" << texts({"138'12345678", "12", "+"})
                                              << QList<bool>{false, false, false};
        // The splitting has no length limit; it is isDialable that turns down 21 digits.
        QTest::newRow("21 digits") << QString(21, QLatin1Char('1')) << QStringList{QString(21, QLatin1Char('1'))}
                                   << QList<bool>{false};
    }
    void numberSegments()
    {
        QFETCH(QString, numbers);
        QFETCH(QStringList, segments);
        QFETCH(QList<bool>, dialable);
        // QCOMPARE leaves the test on a mismatch, so the loop runs only when the split is right.
        // It then walks the expected pieces, which have as many entries as dialable.
        QCOMPARE(SmsText::segments(numbers), segments);
        for (int i = 0; i < segments.size(); ++i)
            QCOMPARE(SmsText::isDialable(segments[i]), dialable[i]);
    }

    void lookupTakesTheStoredCustomerAsItIs()
    {
        // The category name contains a semicolon, and the lookup is expected to return it without
        // one: 老;客户 becomes 老客户.
        const int node = category(QStringLiteral("老;客户"));
        customer(node, QStringLiteral("张三"), QStringLiteral("13812345678"), QString());
        SmsQueue queue(db());
        const NumberLookup stored = queue.lookup(QStringLiteral("13812345678")).value();
        QCOMPARE(stored.nodeName, QStringLiteral("老客户"));
        QCOMPARE(stored.customName, QStringLiteral("张三"));
        QCOMPARE(stored.carrier, QString()); // the stored empty carrier, not the prefix's
        // Looked up exactly as written: with the prefix no customer matches.
        const NumberLookup prefixed = queue.lookup(QStringLiteral("+8613812345678")).value();
        // With no customer found, category and name fall back to 未知, while the carrier is worked
        // out from the prefix: 138 after +86 gives 移动.
        QCOMPARE(prefixed.nodeName, QStringLiteral("未知"));
        QCOMPARE(prefixed.customName, QStringLiteral("未知"));
        QCOMPARE(prefixed.carrier, QStringLiteral("移动"));
    }

    void numbersQueueTogetherOrNotAtAll()
    {
        SmsQueue queue(db());
        // Each entry holds number, category, name and carrier. The second has an empty carrier
        // although its prefix 130 would give one; the outbox must keep it empty, because queueing
        // stores what the lookup supplied and does not work it out again.
        const QList<NumberLookup> numbers{{QStringLiteral("+8613812345678"), QStringLiteral("未知"), QStringLiteral("未知"), QStringLiteral("移动")},
                                          {QStringLiteral("13012345678"), QStringLiteral("客户"), QStringLiteral("李四"), QString()},
                                          {QStringLiteral("10086"), QStringLiteral("未知"), QStringLiteral("未知"), QStringLiteral("未知")}};
        const QString text = QStringLiteral("It's 李四's day");
        QVERIFY(queue.queueNumbers(text, numbers));
        // Direct messages are queued with priority 0, whereas staged ones below get 1. The
        // apostrophes in the text must arrive unchanged.
        QCOMPARE(queuedSms(), (texts({"+8613812345678|It's 李四's day|未知|未知|移动|0|默认",
                                        "13012345678|It's 李四's day|客户|李四||0|默认",
                                        "10086|It's 李四's day|未知|未知|未知|0|默认"})));

        // The trigger counts all outbox rows, so the three from the first batch must go first.
        // Otherwise the very first insert would abort, and the test would no longer show a partly
        // written batch being undone.
        QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM Ready_sms")));
        failInsertsFrom(2);
        const SqlResult failed = queue.queueNumbers(text, numbers);
        QVERIFY(!failed);
        QVERIFY(failed.error.contains(QStringLiteral("disk full")));
        QCOMPARE(queuedSms(), QStringList());
    }

    // Each type replaces the ?%? mark in "?%?您好" with a different form of address; the row names
    // start with the type number. nicknameFirst is true except in the last row, but it has an
    // effect only when a nickname is stored.
    void salutations_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QVariant>("nickname");
        QTest::addColumn<bool>("nicknameFirst");
        QTest::addColumn<QString>("text");
        const QVariant none;
        // Type 0 does no replacement, so the mark stays in the text.
        QTest::newRow("0 unchanged") << 0 << "王芳" << "女" << "" << none << true << "?%?您好";
        QTest::newRow("1 name") << 1 << "王芳" << "女" << "" << none << true << "王芳您好";
        // With no position stored, 经理 is used after the name; a stored one such as 主任 replaces it.
        // Type 4 does the same after the surname.
        QTest::newRow("2 empty position") << 2 << "王芳" << "女" << "" << none << true << "王芳经理您好";
        QTest::newRow("2 position") << 2 << "王芳" << "女" << "主任" << none << true << "王芳主任您好";
        QTest::newRow("3 woman") << 3 << "王芳" << "女" << "" << none << true << "王芳小姐您好";
        QTest::newRow("3 man") << 3 << "王刚" << "男" << "" << none << true << "王刚先生您好";
        // Without a stored sex no title is added, and the full name stands alone.
        QTest::newRow("3 no sex") << 3 << "王芳" << "" << "" << none << true << "王芳您好";
        QTest::newRow("4 empty position") << 4 << "王芳" << "女" << "" << none << true << "王经理您好";
        QTest::newRow("5 surname woman") << 5 << "王芳" << "女" << "" << none << true << "王小姐您好";
        QTest::newRow("6 lady") << 6 << "王芳" << "女" << "" << none << true << "王芳女士您好";
        QTest::newRow("7 surname lady") << 7 << "王芳" << "女" << "" << none << true << "王女士您好";
        // Type 8 depends on the sex: a woman gets the surname with 姐, a man the surname with 先生.
        QTest::newRow("8 sister") << 8 << "王芳" << "女" << "" << none << true << "王姐您好";
        QTest::newRow("8 man") << 8 << "王刚" << "男" << "" << none << true << "王先生您好";
        // Type 9 uses the position without any name, and falls back to the full name if there is
        // no position.
        QTest::newRow("9 position") << 9 << "王芳" << "女" << "主任" << none << true << "主任您好";
        QTest::newRow("9 no position") << 9 << "王芳" << "女" << "" << none << true << "王芳您好";
        // Type 10 takes the last two characters, or the whole name if it is shorter: 欧阳芳 gives 阳芳
        // and 芳 stays 芳.
        QTest::newRow("10 one character") << 10 << "芳" << "女" << "" << none << true << "芳您好";
        QTest::newRow("10 three characters") << 10 << "欧阳芳" << "女" << "" << none << true << "阳芳您好";
        // The surname is simply the first character, so the two-character surname 欧阳 is cut to 欧.
        QTest::newRow("11 surname") << 11 << "欧阳芳" << "女" << "" << none << true << "欧您好";
        // A nickname of spaces counts as missing, so type 3 still applies. A real one replaces the
        // whole form of address, title included, and keeps its leading space as stored.
        QTest::newRow("nickname blank") << 3 << "王芳" << "女" << "" << QVariant(QStringLiteral("  ")) << true << "王芳小姐您好";
        QTest::newRow("nickname set") << 3 << "王芳" << "女" << "" << QVariant(QStringLiteral(" 芳芳")) << true << " 芳芳您好";
        QTest::newRow("nickname unticked") << 3 << "王芳" << "女" << "" << QVariant(QStringLiteral("芳芳")) << false
                                           << "王芳小姐您好";
    }
    void salutations()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, sex);
        QFETCH(QString, position);
        QFETCH(QVariant, nickname);
        QFETCH(bool, nicknameFirst);
        QFETCH(QString, text);
        // Stages a single row and moves it, so the one text found in the outbox must be the one
        // built from this data row.
        stageRaw(QStringLiteral("13812345678"), name, sex, position, nickname);
        const SmsQueue::Moved moved = SmsQueue(db()).moveStaged(QStringLiteral("?%?您好"), type, nicknameFirst);
        QVERIFY2(moved, qPrintable(moved.error));
        QCOMPARE(moved.queued, 1);
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT SmsInfo FROM Ready_sms")).value().toString(), text);
    }

    void pointsFillOnlyWhereTheComposerStagedThem()
    {
        // Fields go by position: category, number, name, carrier, position, sex, nickname, points.
        // The second row has 0 points, which is a value and not a missing one.
        QVERIFY(GroupSmsStaging::stage(db(), {{QStringLiteral("会员"), QStringLiteral("13812345678"),
                                               QStringLiteral("张三"), QStringLiteral("移动"), {}, QStringLiteral("男"), {}, 12.5},
                                              {QStringLiteral("会员"), QStringLiteral("13912345678"), QStringLiteral("李四"),
                                               QStringLiteral("移动"), {}, QStringLiteral("女"), {}, 0}}));
        stageRaw(QStringLiteral("13012345678"), QStringLiteral("王五")); // another filler: no points
        // The [积分] mark appears twice to show that every occurrence is filled, not just the first.
        const SmsQueue::Moved moved = SmsQueue(db()).moveStaged(QStringLiteral("?%?：积分[积分]，[积分]"), 1, true);
        QVERIFY2(moved, qPrintable(moved.error));
        // Points are written with two decimals, so 12.5 becomes 12.50 and 0 becomes 0.00. The row
        // staged without points has both marks removed, leaving nothing in their place.
        QCOMPARE(queuedSms(), (texts({"13812345678|张三：积分12.50，12.50|会员|张三|移动|1|默认",
                                        "13912345678|李四：积分0.00，0.00|会员|李四|移动|1|默认",
                                        "13012345678|王五：积分，||王五||1|默认"})));
        // The move empties the staging table, so the same rows cannot be queued by a second move.
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Temp_Ready_sms")), 0);
    }

    void stagedRowsWithoutNumberAreDropped()
    {
        // A NULL number and one made of whitespace both count as blank. They are reported in
        // blankDropped and do not stop the valid row from being queued.
        stageRaw(QVariant(), QStringLiteral("空号"));
        stageRaw(QStringLiteral(" \t"), QStringLiteral("空白"));
        stageRaw(QStringLiteral("13812345678"), QStringLiteral("张三"));
        const SmsQueue::Moved moved = SmsQueue(db()).moveStaged(QStringLiteral("您好"), 0, true);
        QVERIFY2(moved, qPrintable(moved.error));
        QCOMPARE(moved.blankDropped, 2);
        QCOMPARE(moved.queued, 1);
        QCOMPARE(queuedSms(), texts({"13812345678|您好||张三||1|默认"}));
    }

    void aFailedMoveLeavesEverythingAndASecondTryQueuesOnce()
    {
        stageRaw(QVariant(), QStringLiteral("空号"));
        for (int i = 0; i < 3; ++i)
            stageRaw(QStringLiteral("1381234567%1").arg(i), QStringLiteral("客户%1").arg(i));
        // The trigger matches the last of the three numbers, so the blank row and two good rows
        // come before the failure in insertion order.
        QVERIFY(Sql::exec(db(), QStringLiteral("CREATE TEMP TRIGGER fail_move BEFORE INSERT ON Ready_sms "
                                               "WHEN NEW.MobileNo = '13812345672' BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        SmsQueue queue(db());
        const SmsQueue::Moved failed = queue.moveStaged(QStringLiteral("您好"), 0, true);
        QVERIFY(!failed);
        QCOMPARE(queuedSms(), QStringList());
        // All four rows are still staged, the blank one included: dropping blanks belongs to the
        // same transaction as queueing.
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Temp_Ready_sms")), 4);

        QVERIFY(Sql::exec(db(), QStringLiteral("DROP TRIGGER fail_move")));
        // The retry again finds one blank row to drop, which confirms that the failed move had
        // kept it. Three rows with three distinct numbers show that nothing was queued twice.
        const SmsQueue::Moved moved = queue.moveStaged(QStringLiteral("您好"), 0, true);
        QVERIFY2(moved, qPrintable(moved.error));
        QCOMPARE(moved.blankDropped, 1);
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms")), 3);
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(DISTINCT MobileNo) FROM Ready_sms")), 3);
    }

    // The current time is 10:30:40, but the cut-off is taken from the start of the minute,
    // 10:30:00, minus the hours. For 1 hour it is 09:30:00: a send at 09:29:00 no longer blocks
    // the customer, one at 09:30:30 still does, even though that is over an hour before 10:30:40.
    // A send exactly on the cut-off also blocks, as the 24-hour row shows.
    void candidatesLeaveOutRecentSends_data()
    {
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<int>("hours");
        QTest::addColumn<bool>("listed");
        QTest::newRow("this minute, hours 0") << 0 << 20 << 0 << false;
        QTest::newRow("last minute, hours 0") << 1 << 0 << 0 << true;
        QTest::newRow("61 minutes, hours 1") << 61 << 0 << 1 << true;
        QTest::newRow("60 minutes, hours 1") << 60 << 30 << 1 << false;
        QTest::newRow("a day, hours 24") << 24 * 60 << 0 << 24 << false;
    }
    void candidatesLeaveOutRecentSends()
    {
        QFETCH(int, minutesAgo);
        QFETCH(int, secondsAgo);
        QFETCH(int, hours);
        QFETCH(bool, listed);
        const QDateTime now(QDate(2026, 12, 12), QTime(10, 30, 40));
        Clock::setFixed(now);
        const int node = category(QStringLiteral("客户"));
        customer(node, QStringLiteral("张三"), QStringLiteral("13812345678"));
        customer(node, QStringLiteral("李四"), QStringLiteral("13912345678"));
        // Seconds back from the start of this minute when minutes are given, else from now.
        const QDateTime minute(now.date(), QTime(10, 30));
        // With minutes given, the seconds are added after stepping back: 60 and 30 give 10:30:00
        // minus 3600 s plus 30 s, which is 09:30:30. With 0 minutes and 20 seconds the result is
        // 10:30:20.
        const QDateTime sent = minutesAgo > 0 ? minute.addSecs(-60 * minutesAgo + secondsAgo) : now.addSecs(-secondsAgo);
        // The logged message is marked as failed, yet it must still block the customer: any
        // attempt to send counts, not just a successful one.
        QVERIFY(Sql::insert(db(), QStringLiteral("S_smsLog"), {{QStringLiteral("MobileNo"), QStringLiteral("13812345678")},
                                                                {QStringLiteral("isOk"), QStringLiteral("否")},
                                                                {QStringLiteral("CurTime"), DbValue::dateTime(sent)}}));
        const QStringList names = candidateNames({{}, {}, hours, now});
        QCOMPARE(names.contains(QStringLiteral("张三")), listed);
        // This customer has no log entry and has to be listed in every case, so an empty result
        // cannot pass as a correct exclusion.
        QVERIFY(names.contains(QStringLiteral("李四")));
    }

    void candidatesByCategoryCarrierAndQueue()
    {
        const int top = category(QStringLiteral("总部"));
        const int branch = category(QStringLiteral("分部"), top);
        const int other = category(QStringLiteral("其它"));
        customer(top, QStringLiteral("甲"), QStringLiteral("13812345671"), QStringLiteral("移动"));
        customer(branch, QStringLiteral("乙"), QStringLiteral("13012345672"), QStringLiteral("联通"));
        customer(other, QStringLiteral("丙"), QStringLiteral("13812345673"), QStringLiteral("移动"));
        // Neither an empty nor a NULL number can receive a message, so these two customers must be
        // missing from every list below.
        customer(other, QStringLiteral("丁"), QString(), QStringLiteral("移动"));
        customer(other, QStringLiteral("戊"), QVariant(), QStringLiteral("移动"));
        customer(other, QStringLiteral("己"), QStringLiteral("13812345676"), QStringLiteral("移动"));
        customer(other, QStringLiteral("庚"), QStringLiteral("13812345677"), QStringLiteral("移动"));
        // This number is already staged, and 庚's number is put in the outbox below. Both customers
        // must be left out, so nobody is picked twice.
        stageRaw(QStringLiteral("13812345676"), QStringLiteral("己"));
        // In SQL a NOT IN test against a list containing NULL is never true, so a single staged
        // row without a number could otherwise empty the candidate list.
        stageRaw(QVariant(), QStringLiteral("无号")); // a NULL number must not hide everyone
        QVERIFY(SmsQueue(db()).queueNumbers(QStringLiteral("x"), {{QStringLiteral("13812345677"), {}, {}, {}}}));
        const QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
        // An empty id list means all categories and an empty carrier means all carriers. Of the
        // seven customers, four drop out: two without a number, one staged and one queued.
        QCOMPARE(candidateNames({{}, {}, 24, now}), (texts({"甲", "乙", "丙"})));
        QCOMPARE(candidateNames({{top, branch}, {}, 24, now}), (texts({"甲", "乙"})));
        QCOMPARE(candidateNames({{}, QStringLiteral("联通"), 24, now}), texts({"乙"}));
        // Category and carrier must both match. The other customers in this category are already
        // excluded for the reasons above, which leaves 丙.
        QCOMPARE(candidateNames({{other}, QStringLiteral("移动"), 24, now}), texts({"丙"}));
    }

    void stagingAndUnstaging()
    {
        // 3.125 is exact in binary, so rounding it to two decimals is a true tie: half away from
        // zero gives 3.13, half to even would give 3.12.
        QVERIFY(GroupSmsStaging::stage(db(), {{QStringLiteral("会员"), QStringLiteral("13812345678"), QStringLiteral("张三"),
                                               QStringLiteral("移动"), QStringLiteral("经理"), QStringLiteral("男"),
                                               QStringLiteral("三哥"), 3.125}}));
        const QSqlRecord row = Sql::record(db(), GroupSmsStaging::stagedStatement()).value();
        QCOMPARE(row.value(QStringLiteral("NodeName")).toString(), QStringLiteral("会员"));
        QCOMPARE(row.value(QStringLiteral("CustomPosition")).toString(), QStringLiteral("经理"));
        QCOMPARE(row.value(QStringLiteral("StrDef1")).toString(), QStringLiteral("三哥"));
        QCOMPARE(row.value(QStringLiteral("StrDef2")).toString(), QStringLiteral("3.13")); // half away from zero
        // Rows are removed by their staging id, which the staged statement therefore has to return
        // along with the visible columns.
        QVERIFY(GroupSmsStaging::unstage(db(), {row.value(QStringLiteral("TempReadySmsID")).toLongLong()}));
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Temp_Ready_sms")), 0);
    }
};

// Needs no display, since it creates a QCoreApplication. The moc output is included last because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSmsQueue)
#include "test_sms_queue.moc"
