/*
 * Drives the single and group SMS composer windows through their widgets against a database that
 * is reseeded before a test runs. A test finds controls by object name, fills them and clicks. It
 * then reads the outcome from three places: the prompt history, the Ready_sms queue and the
 * Temp_Ready_sms staging table that backs the group composer's recipient list. Answers to
 * questions have to be queued with Prompt::setNextAnswer before the click that raises them, and a
 * WindowDriver has to exist before the click that opens its window. Expected names, texts and
 * counts depend on the customers seeded in init and on the fixed clock.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "core/RecordTableModel.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "customers/CategoryTree.h"
#include "customers/ui/CustomerListModel.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchPerson.h"
#include "devices/DeviceService.h"
#include "devices/ui/TFSmsState.h"
#include "messaging/ui/TFGroupSend.h"
#include "messaging/ui/TFSendOneSms.h"

#include "LockHolder.h"
#include "OutboxRows.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

QSqlDatabase db()
{
    return Database::connection();
}

// Keeps the model's row order, so comparing the result checks the sort order as well as which
// customers passed the filter.
QStringList names(RecordTableModel *model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->value(row, QStringLiteral("CustomName")).toString();
    return out;
}

// Gives -1 when the name is not in the model, and the first match if a name occurs twice. The
// result is a model row, as selectRecordRow takes it.
int rowOf(RecordTableModel *model, const QString &name)
{
    return int(names(model).indexOf(name));
}

} // namespace

class TestSmsComposers : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // Category name to database id, filled by addCategory. Looking up a name that was not added
    // yields 0, so a category has to be added before a customer or child category refers to it.
    QHash<QString, int> m_category;

    // A parent of 0 is used for top-level categories. The id is remembered under the name, so
    // adding a name twice would leave the later id in the map.
    int addCategory(const QString &name, int parent = 0)
    {
        const int id = CategoryStore::add(db(), name, parent).lastInsertId.toInt();
        m_category.insert(name, id);
        return id;
    }
    // The entries in more are appended after the three basic columns and must not repeat them. A
    // failed insert is only logged here; it shows up later as a customer missing from a list.
    int addCustomer(const QString &name, const QString &node, const QVariant &mobile, const SqlValues &more = {})
    {
        SqlValues values{{QStringLiteral("CustomName"), name},
                         {QStringLiteral("NodeId"), m_category.value(node)},
                         {QStringLiteral("mobileNo"), mobile}};
        values.append(more);
        const SqlResult added = Sql::insert(db(), QStringLiteral("S_CustomInfo"), values);
        if (!added)
            qWarning() << added.error;
        return added.lastInsertId.toInt();
    }
    // Writes to the staging table directly, without a composer, to imitate rows that another
    // window or an earlier session left there. A null mobile is allowed. QVERIFY returns from this
    // helper alone, so the calling test still runs on after a failure.
    static void stage(const QVariant &mobile, const QString &name)
    {
        QVERIFY(Sql::insert(db(), QStringLiteral("Temp_Ready_sms"),
                            {{QStringLiteral("MobileNo"), mobile}, {QStringLiteral("CustomName"), name}}));
    }
    // Works for both composers because their save buttons share one object name.
    static void save(QWidget *composer) { clickButton(composer, "BB_Save"); }

private slots:
    // Runs once for the whole class. The last test fetches its openers from CommandOpeners by key
    // and relies on this registration.
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
    }
    // The fixture and the data module come first because the statements after them need the open
    // database. Both tables are emptied before seeding so that the tests can compare exact lists
    // and counts.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // Recent-send filtering depends on the time of day: a log entry at 09:30 on this date
        // counts as 30 minutes old.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
        TFSearchPerson::resetUnitState();
        m_category.clear();
        QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM S_ClassType")));
        QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM S_CustomInfo")));
        addCategory(QStringLiteral("客户"));
        // The one nested category: a filter on 客户 must also find customers filed under 南方.
        addCategory(QStringLiteral("南方"), m_category.value(QStringLiteral("客户")));
        addCategory(QStringLiteral("朋友"));
        // No carrier, sex or points: this customer checks how empty values are shown, queued and
        // merged into a text.
        addCustomer(QStringLiteral("李四"), QStringLiteral("南方"), QStringLiteral("13012345678"),
                    {{QStringLiteral("MobileType"), QString()}});
        // The sex and the 12.5 points reappear in the group text as 王芳小姐 and 12.50.
        addCustomer(QStringLiteral("王芳"), QStringLiteral("客户"), QStringLiteral("13912345678"),
                    {{QStringLiteral("MobileType"), QStringLiteral("移动")},
                     {QStringLiteral("CustomSex"), QStringLiteral("女")},
                     {QStringLiteral("NowPoint"), 12.5}});
        // MyField10 holds a personal form of address, which salutation type 3 prefers to the plain
        // name.
        addCustomer(QStringLiteral("张三"), QStringLiteral("朋友"), QStringLiteral("13812345678"),
                    {{QStringLiteral("MobileType"), QStringLiteral("移动")},
                     {QStringLiteral("CustomSex"), QStringLiteral("男")},
                     {QStringLiteral("MyField10"), QStringLiteral("三哥")}});
        // Without a number this customer stays out of the group composer's list, so the lists
        // there hold three names, and the picker reports one skipped record.
        addCustomer(QStringLiteral("赵六"), QStringLiteral("朋友"), QString());
    }
    void cleanup()
    {
        // Lets the event loop run until no modal window is left, so that the fixture is not torn
        // down underneath one.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        m_fixture.reset();
    }

    void oneTextQueuesForEveryNumberWithItsLookup()
    {
        DeviceService devices;
        devices.start(false);
        // Built while the queue is still empty, so the two rows it shows at the end must have
        // arrived through a later refresh.
        TFSmsState outbox(devices);
        TFSendOneSms composer;
        QCOMPARE(composer.windowTitle(), QStringLiteral("单条短信发送"));
        QVERIFY(child<QToolButton>(&composer, "btnSmsLib")->isEnabled());
        // The trailing separator must not count as a third number. The +86 form does not match the
        // stored 13812345678, so name and category come back as 未知, while the carrier is still
        // recognised as 移动.
        child<QLineEdit>(&composer, "E_num")->setText(QStringLiteral("13012345678;+8613812345678;"));
        composer.dealInput();
        QVERIFY(Prompt::history().isEmpty());
        QCOMPARE(child<QLineEdit>(&composer, "E_name")->text(), QStringLiteral("李四;未知"));
        QCOMPARE(child<QLineEdit>(&composer, "E_cat")->text(), QStringLiteral("南方;未知"));
        // The display drops a leading empty value; the queued rows below keep it with its number.
        QCOMPARE(child<QLineEdit>(&composer, "E_numType")->text(), QStringLiteral("移动"));
        child<QPlainTextEdit>(&composer, "M_sms")->setPlainText(QStringLiteral("It's 周末'特价"));
        // The count is per character: It's is 4, the space 1, 周末 2, the apostrophe 1 and 特价 2,
        // which makes 10. Chinese characters in the text bring the limit of 70 instead of 160.
        QCOMPARE(child<QLabel>(&composer, "ST_showNum")->text(), QStringLiteral("(中文：10/70)"));
        composer.show();
        save(&composer);
        QCOMPARE(Prompt::lastText(), QStringLiteral("短信添加到待发送列表完成。"));
        QCOMPARE(composer.result(), int(TFSendOneSms::ResultOk));
        // The fields compared are number, text, category, name, carrier and two more. The sixth is
        // 0 for a single text and 1 for a group text.
        QCOMPARE(queuedSms(), (texts({"13012345678|It's 周末'特价|南方|李四||0|默认",
                                        "+8613812345678|It's 周末'特价|未知|未知|移动|0|默认"})));
        // The idle outbox shows the rows as soon as the queue announces them.
        QTRY_COMPARE(outbox.DBGE_wait->recordModel()->rowCount(), 2);
    }

    // Rows up to the apostrophe case are refused outright. The two over-length rows raise a
    // question instead, and the test's No declines it.
    void singleSaveRefusals_data()
    {
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no number") << "" << "hi" << "请填写手机号码。";
        QTest::newRow("no text") << "13812345678" << "" << "不能发送消息。\n\r\n\r必须填写短信内容。";
        // An empty entry before or between separators is refused, and the message then ends at the
        // colon because the offending number is empty. A trailing separator is accepted, as
        // exactlyTheLimitAsksNothing shows.
        QTest::newRow("leading separator") << ";13812345678" << "hi" << "手机号码必须为11位数字:";
        QTest::newRow("doubled separator") << "13812345678;;13912345678" << "hi" << "手机号码必须为11位数字:";
        QTest::newRow("apostrophe") << "138'12345678" << "hi" << "手机号码必须为11位数字:138'12345678";
        // One character over the limit of 70, and the next row one over 160, so both sit right at
        // the boundary.
        QTest::newRow("71 Chinese declined") << "13812345678" << QString(71, QChar(0x597D))
                                             << "中文短信内容超过70字将分批发送，继续吗？";
        QTest::newRow("161 Latin declined") << "13812345678" << QString(161, QLatin1Char('a'))
                                            << "英文短信内容超过160字将分批发送，继续吗？";
    }
    void singleSaveRefusals()
    {
        QFETCH(QString, numbers);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TFSendOneSms composer;
        child<QLineEdit>(&composer, "E_num")->setText(numbers);
        child<QPlainTextEdit>(&composer, "M_sms")->setPlainText(text);
        // Shown first so that the visibility check after saving proves the window stayed open for
        // correction.
        composer.show();
        Prompt::setNextAnswer(Prompt::No);
        save(&composer);
        QCOMPARE(Prompt::lastText(), message);
        QVERIFY(composer.isVisible());
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms")), 0);
    }

    // Exactly 70 Chinese characters lie within one message. The single prompt is the completion
    // notice; a length question would make it two. The one queued row also shows that the trailing
    // separator adds no empty number.
    void exactlyTheLimitAsksNothing()
    {
        TFSendOneSms composer;
        child<QLineEdit>(&composer, "E_num")->setText(QStringLiteral("13812345678;"));
        child<QPlainTextEdit>(&composer, "M_sms")->setPlainText(QString(70, QChar(0x597D)));
        save(&composer);
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(queuedSms().size(), 1);
    }

    void aFailingInsertQueuesNoNumber()
    {
        // The trigger lets two rows in and aborts the third insert. ABORT undoes just the failing
        // statement, so finding no rows afterwards shows that the numbers are written in one
        // transaction that is rolled back. A TEMP trigger exists for this connection only, so the
        // composer has to save through the same one.
        QVERIFY(Sql::exec(db(), QStringLiteral("CREATE TEMP TRIGGER fail_third BEFORE INSERT ON Ready_sms "
                                               "WHEN (SELECT count(*) FROM Ready_sms) >= 2 "
                                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        TFSendOneSms composer;
        child<QLineEdit>(&composer, "E_num")->setText(QStringLiteral("13812345678;13912345678;13012345678"));
        child<QPlainTextEdit>(&composer, "M_sms")->setPlainText(QStringLiteral("hi"));
        composer.show();
        save(&composer);
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("无法保存。")));
        QVERIFY(composer.isVisible());
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms")), 0);
    }

    // Another station holds the write lock past the wait: the message names it in words.
    void anotherStationsLockIsNamed()
    {
        // The wait of 200 must stay well below the 4000 for which the lock is held, otherwise the
        // save could succeed once the lock is released. The guard puts the override back even when
        // a check returns early.
        Database::setBusyTimeoutOverride(200);
        const auto restore = qScopeGuard([] { Database::setBusyTimeoutOverride(0); });
        LockHolder other(Database::filePath(), Database::journal(), 4000);
        // Accepting done() as well ends the wait early if the holder gave up; the next check then
        // tells that apart from a lock really being held.
        QTRY_VERIFY(other.held() || other.done());
        QVERIFY(other.held());
        TFSendOneSms composer;
        child<QLineEdit>(&composer, "E_num")->setText(QStringLiteral("13812345678"));
        child<QPlainTextEdit>(&composer, "M_sms")->setPlainText(QStringLiteral("hi"));
        composer.show();
        save(&composer);
        QCOMPARE(Prompt::lastText(), QStringLiteral("无法保存。\r\n\r\n") + Database::lockedText());
        QVERIFY(composer.isVisible());
    }

    void numberBoxTakesOnlyNumberKeys()
    {
        TFSendOneSms composer;
        composer.show();
        QLineEdit *numbers = child<QLineEdit>(&composer, "E_num");
        numbers->setFocus();
        // The letter, the space and the comma are dropped while digits and ; + . # pass, so 13a8
        // ;+86,1.9# leaves 138;+861.9#.
        QTest::keyClicks(numbers, QStringLiteral("13a8 ;+86,1.9#"));
        // keyClicks works with Latin characters, so the Chinese one is sent as the text of an
        // unknown key. It must be dropped too.
        QTest::sendKeyEvent(QTest::Click, numbers, Qt::Key_unknown, QStringLiteral("好"), Qt::NoModifier);
        QCOMPARE(numbers->text(), QStringLiteral("138;+861.9#"));
        QTest::keyClick(numbers, Qt::Key_Backspace);
        QCOMPARE(numbers->text(), QStringLiteral("138;+861.9"));
        QTest::keyClick(numbers, Qt::Key_A, Qt::ControlModifier); // shortcuts get through
        // Ctrl+A has selected the whole text, so the digit replaces it. Had the shortcut been
        // filtered out, 5 would have been added to the old text.
        QTest::keyClick(numbers, Qt::Key_5);
        QCOMPARE(numbers->text(), QStringLiteral("5"));
    }

    void thePickerAppendsOnlyWhatItHandsBackThisTime()
    {
        TFSendOneSms composer;
        child<QLineEdit>(&composer, "E_num")->setText(QStringLiteral("10086"));
        composer.show();
        {
            // The handler acts on the picker while the click below is still waiting for it to
            // close, and seen() confirms that it ran. The inner scope ends this driver before the
            // next one is set up.
            WindowDriver<TFSearchPerson> picker([](TFSearchPerson *window) {
                GridView *grid = window->grid();
                grid->selectRecordRow(rowOf(window->listModel(), QStringLiteral("张三")));
                emit grid->doubleClicked(grid->currentIndex());
            });
            clickButton(&composer, "SB_Book");
            QCOMPARE(picker.seen(), 1);
        }
        // The picked number is joined with a separator and the lookup runs again over the full
        // list: 10086 belongs to no customer and gives 未知.
        QCOMPARE(child<QLineEdit>(&composer, "E_num")->text(), QStringLiteral("10086;13812345678"));
        QCOMPARE(child<QLineEdit>(&composer, "E_name")->text(), QStringLiteral("未知;张三"));
        {
            // Cancelling must leave the numbers alone; the choice from the first visit must not be
            // appended again.
            WindowDriver<TFSearchPerson> picker([](TFSearchPerson *window) { window->reject(); });
            clickButton(&composer, "SB_Book");
            QCOMPARE(picker.seen(), 1);
        }
        QCOMPARE(child<QLineEdit>(&composer, "E_num")->text(), QStringLiteral("10086;13812345678"));
    }

    void groupComposerMovesCustomersBothWays()
    {
        TFGroupSend composer;
        QCOMPARE(composer.windowTitle(), QStringLiteral("群发短信"));
        QCOMPARE(names(composer.customers()), (texts({"李四", "王芳", "张三"})));
        QCOMPARE(child<QLabel>(&composer, "lblCount")->text(), QStringLiteral("记录数：3"));
        composer.customerGrid()->selectRecordRow(rowOf(composer.customers(), QStringLiteral("王芳")));
        clickButton(&composer, "B_add");
        QCOMPARE(names(composer.customers()), (texts({"李四", "张三"})));
        QCOMPARE(names(composer.staged()), texts({"王芳"}));
        QCOMPARE(child<QLineEdit>(&composer, "E_recCount")->text(), QStringLiteral("1"));
        // Points are staged as text with two decimals, so 12.5 becomes 12.50, ready to replace
        // [积分] in the message.
        QCOMPARE(composer.staged()->value(0, QStringLiteral("StrDef2")).toString(), QStringLiteral("12.50"));
        QCOMPARE(composer.staged()->value(0, QStringLiteral("NodeName")).toString(), QStringLiteral("客户"));

        // Takes the customers still listed; with 王芳 staged already that makes three rows, not
        // four.
        clickButton(&composer, "B_selectAll");
        QCOMPARE(composer.customers()->rowCount(), 0);
        QCOMPARE(composer.staged()->rowCount(), 3);
        composer.stagedGrid()->selectRecordRow(rowOf(composer.staged(), QStringLiteral("张三")));
        clickButton(&composer, "B_delete");
        QCOMPARE(names(composer.customers()), texts({"张三"}));
        clickButton(&composer, "B_deleteAll");
        QCOMPARE(composer.customers()->rowCount(), 3);
        // Checked in the table itself, since moving customers back has to remove their stored rows
        // and not just update the grid.
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Temp_Ready_sms")), 0);

        // Filters: a category with those below it, a carrier, 查找.
        auto *categories = child<QComboBox>(&composer, "DBLTV_cat");
        QCOMPARE(categories->currentText(), QString());
        categories->setCurrentIndex(categories->findData(m_category.value(QStringLiteral("客户"))));
        // Setting the index from code does not emit activated, which Qt reserves for a user's
        // choice, so the signal is sent by hand to apply the filter.
        emit categories->activated(categories->currentIndex());
        QCOMPARE(names(composer.customers()), (texts({"李四", "王芳"})));
        // The carrier filter narrows the category filter instead of replacing it: 李四 drops out for
        // having no carrier.
        child<QRadioButton>(&composer, "RB_yd")->click();
        QCOMPARE(names(composer.customers()), texts({"王芳"}));
        child<QRadioButton>(&composer, "RB_all")->click();
        clickButton(&composer, "B_allPerson");
        QCOMPARE(categories->currentIndex(), -1);
        QCOMPARE(composer.customers()->rowCount(), 3);
        // The search moves the current row to a customer whose name contains the text.
        child<QLineEdit>(&composer, "edtCustomName")->setText(QStringLiteral("王"));
        clickButton(&composer, "btnSearch");
        QCOMPARE(composer.customerGrid()->currentRecordRow(), rowOf(composer.customers(), QStringLiteral("王芳")));

        // Closing empties the staging table.
        clickButton(&composer, "B_selectAll");
        composer.show();
        composer.close();
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Temp_Ready_sms")), 0);
    }

    void groupSaveWritesEachCustomersText()
    {
        DeviceService devices;
        devices.start(false);
        TFSmsState outbox(devices);
        stage(QVariant(), QStringLiteral("提醒来的")); // as the reminder window stages a customer without a number
        // A composer constructed directly keeps rows staged beforehand. The main window entry
        // tested last starts with an empty list instead.
        TFGroupSend composer;
        clickButton(&composer, "B_selectAll");
        auto *type = child<QComboBox>(&composer, "cxCB_head");
        type->setCurrentIndex(3);
        // isVisibleTo reports what would be visible once the composer is shown; isVisible would be
        // false for a child of a hidden window.
        QVERIFY(child<QLabel>(&composer, "ST_Header")->isVisibleTo(&composer));
        QVERIFY(!child<QLabel>(&composer, "lbl_postion")->isVisibleTo(&composer));
        // The mark is typed in full-width characters and must be turned into ?%? before it can be
        // replaced. The full-width colon has to survive that.
        composer.findChild<QPlainTextEdit *>(QStringLiteral("M_sms"))->setPlainText(QStringLiteral("？％？：积分[积分]"));
        composer.show();
        Prompt::setNextAnswer(Prompt::No); // 继续添加吗？
        save(&composer);
        QCOMPARE(composer.findChild<QPlainTextEdit *>(QStringLiteral("M_sms"))->toPlainText(), QStringLiteral("?%?：积分[积分]"));
        const QList<Prompt::Shown> shown = Prompt::history();
        QCOMPARE(shown.size(), 2);
        // Two prompts in this order: the notice about the removed row, then the question that
        // takes the queued No and closes the window.
        QCOMPARE(shown[0].text, QStringLiteral("有1条待发手机号码为空记录，已删除。"));
        QCOMPARE(shown[1].text, QStringLiteral("短信添加到待发送列表完成，共3条记录。\r\n\r\n继续添加吗？"));
        QVERIFY(!composer.isVisible());
        // Type 3 replaces ?%? by the personal address if there is one (三哥), otherwise by the name
        // with a title by sex (王芳小姐), otherwise by the bare name (李四). Missing points are written
        // as 0.00.
        QCOMPARE(queuedSms(), (texts({"13012345678|李四：积分0.00|南方|李四||1|默认",
                                        "13912345678|王芳小姐：积分12.50|客户|王芳|移动|1|默认",
                                        "13812345678|三哥：积分0.00|朋友|张三|移动|1|默认"})));
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Temp_Ready_sms")), 0);
        QTRY_COMPARE(outbox.DBGE_wait->recordModel()->rowCount(), 3);
    }

    // Type 0 stands for no salutation. The chosen type and the ?%? mark in the text have to go
    // together, and either one without the other is refused.
    void groupSaveChecks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("type without mark") << 1 << "您好" << "您选择了称呼，但短信正文没有字符串?%?，请核对！";
        QTest::newRow("mark without type") << 0 << "?%?您好" << "您没有选择称呼类型，但短信正文包含有字符串?%?，请核对！";
        QTest::newRow("no salutation, back to editing")
            << 0 << "您好" << "您没有使用称呼。插入称呼，短信效果将更好。\r\n返回修改短信内容吗？";
        // Type 1 with an empty text would also lack the mark, but the empty text is what gets
        // reported.
        QTest::newRow("empty") << 1 << "" << "不能发送消息。\n\r\n\r必须填写短信内容。";
    }
    void groupSaveChecks()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TFGroupSend composer;
        clickButton(&composer, "B_selectAll");
        child<QComboBox>(&composer, "cxCB_head")->setCurrentIndex(type);
        child<QPlainTextEdit>(&composer, "M_sms")->setPlainText(text);
        composer.show();
        // Yes matters for the salutation question, where it means going back to the text. That is
        // the reverse of the length question, where No stops the save.
        Prompt::setNextAnswer(Prompt::Yes);
        save(&composer);
        QCOMPARE(Prompt::lastText(), message);
        QVERIFY(composer.isVisible());
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms")), 0);
        // A refused save keeps the recipients staged, so the user need not choose them again.
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Temp_Ready_sms")), 3);
    }

    void groupSaveWithoutRecipientsIsRefused()
    {
        TFGroupSend composer;
        // The text is filled in so that the message about empty text cannot be the one shown.
        child<QPlainTextEdit>(&composer, "M_sms")->setPlainText(QStringLiteral("您好"));
        save(&composer);
        QCOMPARE(Prompt::lastText(), QStringLiteral("不能发送消息。\n\r\n\r必须选择客户。"));
    }

    void aFailedGroupSaveCanBeRepeatedWithoutDuplicates()
    {
        // Fails on one particular number, so the other two customers' rows are acceptable by
        // themselves. The checks after the save require that none of the three was queued and that
        // all three are still staged.
        QVERIFY(Sql::exec(db(), QStringLiteral("CREATE TEMP TRIGGER fail_move BEFORE INSERT ON Ready_sms "
                                               "WHEN NEW.MobileNo = '13812345678' BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        TFGroupSend composer;
        clickButton(&composer, "B_selectAll");
        child<QPlainTextEdit>(&composer, "M_sms")->setPlainText(QStringLiteral("您好"));
        composer.show();
        Prompt::setNextAnswer(Prompt::No); // keep the text without salutation
        save(&composer);
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("无法保存。")));
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms")), 0);
        QCOMPARE(composer.staged()->rowCount(), 3);

        QVERIFY(Sql::exec(db(), QStringLiteral("DROP TRIGGER fail_move")));
        // Answers are used in the order they are queued: No keeps the text without a salutation,
        // and the Yes after it answers the closing question.
        Prompt::setNextAnswer(Prompt::No);
        Prompt::setNextAnswer(Prompt::Yes); // 继续添加吗？ keeps the window with an empty staging list
        save(&composer);
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms")), 3);
        // Three rows with three different numbers: the failed first attempt left nothing behind
        // that the second one could double.
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(DISTINCT MobileNo) FROM Ready_sms")), 3);
        QVERIFY(composer.isVisible());
        QCOMPARE(composer.staged()->rowCount(), 0);
    }

    void salutationAids()
    {
        TFGroupSend composer;
        auto *memo = child<QPlainTextEdit>(&composer, "M_sms");
        memo->setPlainText(QStringLiteral("您好"));
        QAction *insertHead = child<QAction>(&composer, "N_insertHead");
        insertHead->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("您没有选择称呼类型！"));
        auto *type = child<QComboBox>(&composer, "cxCB_head");
        type->setCurrentIndex(2);
        QVERIFY(child<QLabel>(&composer, "lbl_postion")->isVisibleTo(&composer));
        // The list closing on a type puts the mark in front of a text without one.
        type->showPopup();
        // Closing the list triggers the insertion, not the change of index above. The check below
        // retries because the mark may arrive through the event loop.
        type->hidePopup();
        QTRY_COMPARE(memo->toPlainText(), QStringLiteral("?%?您好"));
        QTextCursor cursor = memo->textCursor();
        // The points placeholder goes in at the cursor, so the cursor is moved to the end first;
        // the expected text has [积分] after 您好.
        cursor.movePosition(QTextCursor::End);
        memo->setTextCursor(cursor);
        child<QAction>(&composer, "N_insertPoint")->trigger();
        QCOMPARE(memo->toPlainText(), QStringLiteral("?%?您好[积分]"));
        type->setCurrentIndex(0);
        QVERIFY(!child<QLabel>(&composer, "ST_Header")->isVisibleTo(&composer));
        QVERIFY(!child<QLabel>(&composer, "lbl_postion")->isVisibleTo(&composer));
    }

    void recentSendsAndCyclicCategoriesInTheList()
    {
        // 13812345678 was sent to 30 minutes ago; two categories hold each other.
        QVERIFY(Sql::insert(db(), QStringLiteral("S_smsLog"), {{QStringLiteral("MobileNo"), QStringLiteral("13812345678")},
                                                                {QStringLiteral("isOk"), QStringLiteral("是")},
                                                                {QStringLiteral("CurTime"), QStringLiteral("2026-12-12 09:30:00")}}));
        const int a = addCategory(QStringLiteral("甲类"));
        const int b = addCategory(QStringLiteral("乙类"), a);
        // The cycle needs an UPDATE, because addCategory can only name a parent that already
        // exists. Binding b and then a makes 乙类 the parent of 甲类, which is already the parent of
        // 乙类. Walking down the tree must still come to an end.
        QVERIFY(Sql::exec(db(), QStringLiteral("UPDATE S_ClassType SET prentId = ? WHERE ClassId = ?"), {b, a}));
        addCustomer(QStringLiteral("循环"), QStringLiteral("乙类"), QStringLiteral("13512345678"));
        TFGroupSend composer;
        // 张三 is missing because the successful send at 09:30 falls within the default hour span
        // before the fixed 10:00. Setting the span to 0 below switches this exclusion off.
        QCOMPARE(names(composer.customers()), (texts({"李四", "王芳", "循环"})));
        child<QSpinBox>(&composer, "SE_Hour")->setValue(0);
        QCOMPARE(names(composer.customers()), (texts({"李四", "王芳", "张三", "循环"})));
        auto *categories = child<QComboBox>(&composer, "DBLTV_cat");
        categories->setCurrentIndex(categories->findData(a));
        emit categories->activated(categories->currentIndex());
        // Filtering on 甲类 reaches the customer through its child 乙类 and lists it once despite the
        // cycle.
        QCOMPARE(names(composer.customers()), texts({"循环"}));
    }

    void viewingACustomerOpensTheEditor()
    {
        TFGroupSend composer;
        composer.customerGrid()->selectRecordRow(rowOf(composer.customers(), QStringLiteral("张三")));
        QString shown;
        {
            WindowDriver<TFEditPerson> editor([&](TFEditPerson *window) {
                // The title is copied inside the handler, while the editor is certain to exist.
                shown = window->windowTitle();
                window->reject();
            });
            child<QAction>(&composer, "N_viewCustomer")->trigger();
            QCOMPARE(editor.seen(), 1);
        }
        QCOMPARE(shown, QStringLiteral("编辑客户资料"));
    }

    void thePickerStagesItsSelectionForTheComposer()
    {
        TFSearchPerson picker;
        GridView *grid = picker.grid();
        // Selects the four seeded customers, including 赵六, who has no number: three are staged and
        // one is reported as left out.
        grid->selectAll();
        int staged = -1;
        QString stagedNames;
        {
            WindowDriver<TFGroupSend> composer([&](TFGroupSend *window) {
                // Read before the window closes, since closing empties the staging table, as the
                // last check confirms.
                staged = window->staged()->rowCount();
                stagedNames = names(window->staged()).join(QLatin1Char(','));
                window->close();
            });
            clickButton(&picker, "btnRovirUVU");
            QCOMPARE(composer.seen(), 1);
        }
        QCOMPARE(staged, 3);
        QVERIFY(stagedNames.contains(QStringLiteral("张三")));
        QCOMPARE(Prompt::history().first().text, QStringLiteral("所选记录中有1条手机号码为空的记录没有添加。"));
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Temp_Ready_sms")), 0);
    }

    void mainWindowEntriesOpenTheComposers()
    {
        QString single;
        {
            WindowDriver<TFSendOneSms> composer([&](TFSendOneSms *window) {
                single = window->windowTitle();
                window->reject();
            });
            CommandOpeners::get(QStringLiteral("lvSMS/单条发送短信"))(nullptr);
            QCOMPARE(composer.seen(), 1);
        }
        // The title differs from the 单条短信发送 of a composer constructed directly, so this tells that
        // the window came through the command. The group title below differs in the same way.
        QCOMPARE(single, QStringLiteral("短信发送"));

        // A leftover row from an earlier session; opening the group composer from the main window
        // must discard it.
        stage(QStringLiteral("13700000000"), QStringLiteral("上次剩下的"));
        // Starts at -1 so that the expected 0 can only come from the handler having run.
        int staged = -1;
        QString group;
        {
            WindowDriver<TFGroupSend> composer([&](TFGroupSend *window) {
                group = window->windowTitle();
                staged = window->staged()->rowCount();
                window->reject();
            });
            CommandOpeners::get(QStringLiteral("lvSMS/按组群发短信"))(nullptr);
            QCOMPARE(composer.seen(), 1);
        }
        QCOMPARE(group, QStringLiteral("分组群发短信"));
        QCOMPARE(staged, 0);
    }
};

// Creates the QApplication that the widgets need and runs the private slots as tests. The
// generated moc file is included after it because the Q_OBJECT class is defined in this source
// file.
QTEST_MAIN(TestSmsComposers)
#include "test_sms_composers.moc"
