/*
 * Works the number generator and quick chat windows through their child widgets, found by object
 * name, and checks the database rows, prompts and files that result. Before each test, init builds
 * a new fixture and empties the messaging tables, so exact row counts can be compared. Free
 * helpers read the database and work the generator, while the class's own helpers open a chat
 * window and pick a directory in its tree. Answers to prompts and file dialogs are queued before
 * the action that asks for them.
 */
#include "core/Sql.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/Prompt.h"
#include "customers/CategoryTree.h"
#include "messaging/ChatPhrases.h"
#include "messaging/ui/MessagingCommands.h"
#include "messaging/ui/TColorPopupMenu.h"
#include "messaging/ui/TFAutoGen.h"
#include "messaging/ui/TFQuickChat.h"
#include "messaging/ui/TZnHideForm.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

QSqlDatabase db()
{
    return Database::connection();
}

// The table name is pasted into the SQL because identifiers cannot be bound as parameters, so pass
// only fixed names.
int count(const char *table)
{
    return Sql::value(db(), QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).value().toInt();
}

// Gives the first three queued rows in id order, which is the order they were inserted, with the
// cells joined by '|'. Missing names become empty cells, so a row reads like
// 13905320009|text|||移动|默认. The loop bound of 6 must match the number of selected columns.
QStringList outbox()
{
    QStringList out;
    for (const QSqlRecord &row : Sql::rows(db(), QStringLiteral("SELECT MobileNo, SmsInfo, coalesce(NodeName, ''), "
                                                             "coalesce(CustomName, ''), MobileType, WhoSend "
                                                             "FROM Ready_sms ORDER BY ReadySmsId LIMIT 3"))) {
        QStringList cells;
        for (int i = 0; i < 6; ++i)
            cells << row.value(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// There is no WHERE clause, so the answer is only definite while s_ChatSetup holds a single row.
QVariant setting(const char *column)
{
    return Sql::value(db(), QStringLiteral("SELECT %1 FROM s_ChatSetup").arg(QLatin1String(column))).value();
}

// Sets only the last segment of the range; the leading segments keep whatever the window holds.
// Both ends count, so 0000 to 0009 gives ten numbers.
void generate(TFAutoGen *window, const QString &first, const QString &last)
{
    child<QLineEdit>(window, "E_begin")->setText(first);
    child<QLineEdit>(window, "E_end")->setText(last);
    clickButton(window, "B_add");
}

// Skipping empty parts makes an empty memo an empty list instead of a list with one empty string.
QStringList generated(TFAutoGen *window)
{
    return child<QPlainTextEdit>(window, "M_gen")->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A missing action fails the test and returns before the null pointer is used. That return leaves
// only this helper, not the test that called it.
void trigger(QWidget *window, const char *action)
{
    auto *item = window->findChild<QAction *>(QLatin1String(action));
    QVERIFY2(item, action);
    item->trigger();
}

} // namespace

class TestGeneratorAndChatWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

    // The window has no parent, and closing it destroys it, so callers must take what they need
    // from the pointer before calling close(). QVERIFY expands to a bare return, which does not
    // fit a function returning a pointer, hence the warning.
    TFQuickChat *openChat()
    {
        auto *chat = new TFQuickChat;
        chat->show();
        if (!QTest::qWaitForWindowExposed(chat))
            qWarning("chat window not exposed");
        return chat;
    }
    // With no current row the index is invalid and its data converts to 0, so a result above 0
    // means that a directory is selected.
    int currentDirectory(TFQuickChat *chat)
    {
        auto *tree = child<QTreeView>(chat, "DBTreeView1");
        return tree->currentIndex().data(CategoryTreeModel::IdRole).toInt();
    }
    // The search starts at the first top-level row and goes down into children, stopping at the
    // first hit. The exact match keeps 常用 from also finding 常用的子目录.
    void selectDirectory(TFQuickChat *chat, const QString &name)
    {
        auto *tree = child<QTreeView>(chat, "DBTreeView1");
        const QModelIndexList found =
            tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(!found.isEmpty(), qPrintable(name));
        tree->setCurrentIndex(found.first());
    }

private slots:
    // Runs once before all tests; theToolsEntryOpensOneWindow looks up an opener by name and needs
    // the commands registered.
    void initTestCase() { MessagingCommands::registerCommands(); }
    void init()
    {
        // make_unique builds the new fixture before the pointer lets go of an old one, so
        // cleanup() has to reset it first or two fixtures would overlap.
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        for (const char *table : {"Ready_sms", "Temp_Ready_sms", "S_ChatType", "S_ChatInfo", "s_ChatSetup"})
            QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))));
    }
    void cleanup() { m_fixture.reset(); }

    void generatesAndQueuesWithOneText()
    {
        TFAutoGen window;
        generate(&window, QStringLiteral("0000"), QStringLiteral("0009"));
        QCOMPARE(child<QLineEdit>(&window, "E_type")->text(), QStringLiteral("移动"));
        QCOMPARE(child<QLineEdit>(&window, "E_recCount")->text(), QStringLiteral("10"));
        QCOMPARE(generated(&window).first(), QStringLiteral("13905320000"));

        // A line cut to ten digits by hand is not queued and stays.
        auto *list = child<QPlainTextEdit>(&window, "M_gen");
        // Drops one zero, turning the eleven digits of 13905320003 into ten, so nine of the ten
        // lines can still be queued.
        list->setPlainText(list->toPlainText().replace(QStringLiteral("13905320003"), QStringLiteral("1390532003")));
        child<QPlainTextEdit>(&window, "M_sms")->setPlainText(QStringLiteral("?%?您好"));
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("短信添加到待发送列表完成，共9条记录。"));
        QCOMPARE(count("Ready_sms"), 9);
        // Last line first; no name, no category, the text as typed.
        QCOMPARE(outbox(), (QStringList{QStringLiteral("13905320009|?%?您好|||移动|默认"),
                                        QStringLiteral("13905320008|?%?您好|||移动|默认"),
                                        QStringLiteral("13905320007|?%?您好|||移动|默认")}));
        QCOMPARE(generated(&window), QStringList{QStringLiteral("1390532003")});
        // The window is accepted even though one line stays behind in the memo.
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(count("Temp_Ready_sms"), 0);
    }

    // The first two rows sit one past a limit: 0000 to 1000 inclusive is 1001 numbers against
    // 1000, and 71 Chinese characters stand against 70. An empty "last" tells refusals() not to
    // generate at all.
    void refusals_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("1001 lines") << "1000" << "hi" << "自动生成的号码请勿超过1000条。";
        QTest::newRow("71 Chinese") << "0001" << QString(71, QChar(0x4E2D))
                                    << "不能发送消息。\n\r\n\r中文短信内容不能超过70字。";
        QTest::newRow("no numbers") << "" << "hi" << "不能发送消息。\n\r\n\r请先生成号码。";
    }
    void refusals()
    {
        QFETCH(QString, last);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TFAutoGen window;
        if (!last.isEmpty())
            generate(&window, QStringLiteral("0000"), last);
        const QStringList before = generated(&window);
        child<QPlainTextEdit>(&window, "M_sms")->setPlainText(text);
        // Cleared after generating, so the prompt read below can only come from the save button.
        Prompt::clearHistory();
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), message);
        QCOMPARE(count("Ready_sms"), 0);
        QCOMPARE(generated(&window), before);
    }

    void aThousandGoTogetherOrNotAtAll()
    {
        TFAutoGen window;
        generate(&window, QStringLiteral("0000"), QStringLiteral("0999"));
        child<QPlainTextEdit>(&window, "M_sms")->setPlainText(QStringLiteral("hello"));
        // The trigger fires once 499 rows are in, so the 500th insert fails. RAISE(ABORT) undoes
        // only the failing statement, so the count of 0 below holds only if the whole send is
        // rolled back as one.
        QVERIFY(Sql::exec(db(), QStringLiteral("CREATE TEMP TRIGGER fail_500th BEFORE INSERT ON Ready_sms "
                                               "WHEN (SELECT count(*) FROM Ready_sms) >= 499 "
                                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        clickButton(&window, "BB_save");
        QVERIFY(Prompt::lastText().contains(QStringLiteral("disk full")));
        QCOMPARE(count("Ready_sms"), 0);
        // After the failure the numbers are all still listed and the dialog is not accepted, which
        // lets the same window try again once the trigger is dropped.
        QCOMPARE(generated(&window).size(), 1000);
        QCOMPARE(window.result(), int(QDialog::Rejected));

        QVERIFY(Sql::exec(db(), QStringLiteral("DROP TRIGGER fail_500th")));
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("短信添加到待发送列表完成，共1000条记录。"));
        QCOMPARE(count("Ready_sms"), 1000);
        QVERIFY(generated(&window).isEmpty());
    }

    void keysAndPatterns()
    {
        TFAutoGen window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *head = child<QLineEdit>(&window, "E_head");
        head->clear();
        // Typed as key events, so the filtering of single keys is tested: the letters are refused
        // and 1, 3 and 0 go in.
        QTest::keyClicks(head, QStringLiteral("1a3x0"));
        QCOMPARE(head->text(), QStringLiteral("130"));
        clickButton(&window, "SB_SelectAll");
        child<QCheckBox>(&window, "CB_all4")->setChecked(true);
        // The range offers 10000 endings, and the patterns chosen above leave 543 of them. The
        // type follows the first segment: 130 gives 联通, where 139 gave 移动 in the first test.
        generate(&window, QStringLiteral("0000"), QStringLiteral("9999"));
        QCOMPARE(child<QLineEdit>(&window, "E_type")->text(), QStringLiteral("联通"));
        QCOMPARE(child<QLineEdit>(&window, "E_recCount")->text(), QStringLiteral("543"));

        // The cursor keys move; the characters that share their codes do not go in.
        auto *list = child<QPlainTextEdit>(&window, "M_gen");
        list->setPlainText(QStringLiteral("12"));
        list->moveCursor(QTextCursor::End);
        // Moves the cursor from the end to between 1 and 2. Of the characters typed next only the
        // 9 goes in, at that spot, which makes 192.
        QTest::keyClick(list, Qt::Key_Left);
        QTest::keyClicks(list, QStringLiteral("#$%&'(.x9"));
        QCOMPARE(list->toPlainText(), QStringLiteral("192"));

        // Two digits are one short of a full first segment, so B_add refuses.
        head->setText(QStringLiteral("13"));
        clickButton(&window, "B_add");
        QCOMPARE(Prompt::lastText(), QStringLiteral("手机号码第一段必须为3位数字。"));
    }

    void exportAndClear()
    {
        TFAutoGen window;
        generate(&window, QStringLiteral("0000"), QStringLiteral("0001"));
        const QString chosen = m_fixture->file(QStringLiteral("numbers"));
        FileDialog::setNextFileName(chosen);
        trigger(&window, "N_export");
        QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成。"));
        // The chosen name has no extension; the export adds .txt to it.
        QFile file(chosen + QStringLiteral(".txt"));
        // Opened without the Text flag, so the line ends reach the comparison untranslated. Each
        // number, the last included, ends in CR LF.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("13905320000\r\n13905320001\r\n"));
        QCOMPARE(child<QLineEdit>(&window, "E_recCount")->text(), QStringLiteral("2"));
        trigger(&window, "N_clear");
        QVERIFY(generated(&window).isEmpty());
        QCOMPARE(child<QLineEdit>(&window, "E_recCount")->text(), QStringLiteral("0"));
    }

    // Named as the tools list names it, its buttons whole, closed by Esc.
    void chatWindowShowsWholeAndEscCloses()
    {
        // QPointer turns null when the window is destroyed, which is how the end of this test sees
        // that Esc closed it.
        QPointer<TFQuickChat> chat = openChat();
        QCOMPARE(chat->windowTitle(), QStringLiteral("网络客服辅助工具"));
        for (QToolButton *button : chat->findChildren<QToolButton *>()) {
            if (!button->text().isEmpty() && button->isVisibleTo(chat))
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        }
        chat->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chat));
        // The key goes to the text box, so Esc must work from there too and not just when the
        // window itself has the focus.
        QTest::keyClick(child<QPlainTextEdit>(chat, "cxmInfo"), Qt::Key_Escape);
        QTRY_VERIFY(!chat);
    }

    void chatSettingsAreMadeAndKept()
    {
        TFQuickChat *chat = openChat();
        // init() emptied the table, so opening the window is what made this row.
        QCOMPARE(count("s_ChatSetup"), 1);
        QCOMPARE(setting("posTop").toInt(), -1);
        auto *memo = child<QPlainTextEdit>(chat, "cxmInfo");
        QCOMPARE(memo->font().family(), QStringLiteral("宋体"));

        QTest::mouseClick(child<QToolButton>(chat, "btnBold"), Qt::LeftButton);
        QVERIFY(memo->font().bold());
        QCOMPARE(setting("isBold").toInt(), 1);
        auto *colours = child<TColorPopupMenu>(chat, "cpmnFore");
        colours->chooseTag(9);
        QCOMPARE(setting("cFontColor").toString(), QStringLiteral("clRed"));
        QCOMPARE(memo->palette().color(QPalette::Text), QColor(Qt::red));
        // The custom colour is answered in advance. It is not stored: cFontColor stays clRed, and
        // the reopened window is red again.
        TColorPopupMenu::setNextCustomAnswer(QColor(1, 2, 3));
        colours->chooseTag(TColorPopupMenu::customTag);
        QCOMPARE(setting("cFontColor").toString(), QStringLiteral("clRed"));

        chat->move(120, 90);
        // A window system may carry out a move later, so the position is awaited before the
        // geometry is noted.
        QTRY_COMPARE(chat->pos(), QPoint(120, 90));
        // Taken before close() destroys the window. geometry() leaves out the frame, so posLeft
        // holds the left edge of the client area and not of the frame.
        const QRect placed = chat->geometry();
        chat->close();
        QCOMPARE(setting("posLeft").toInt(), placed.left());

        chat = openChat();
        memo = child<QPlainTextEdit>(chat, "cxmInfo");
        QVERIFY(child<QToolButton>(chat, "btnBold")->isChecked());
        QVERIFY(memo->font().bold());
        QCOMPARE(memo->palette().color(QPalette::Text), QColor(Qt::red));
        QCOMPARE(count("s_ChatSetup"), 1);
        QCOMPARE(chat->geometry(), placed);
        chat->close();
    }

    void aPhraseIsTypedIntoANewDirectory()
    {
        TFQuickChat *chat = openChat();
        // Focus only moves between widgets in an active window, and the saving tested here depends
        // on focus leaving the text box.
        QVERIFY(QTest::qWaitForWindowActive(chat));
        trigger(chat, "N_addSibling");
        const int id = currentDirectory(chat);
        QVERIFY(id > 0);
        auto *memo = child<QPlainTextEdit>(chat, "cxmInfo");
        auto *tree = child<QTreeView>(chat, "DBTreeView1");
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("hello"));
        // Leaving the text box is what stores the phrase; no save button is pressed. The second
        // round must update the same row, so the count stays at 1.
        tree->setFocus();
        QTRY_COMPARE(count("S_ChatInfo"), 1);
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral(" there"));
        tree->setFocus();
        QTRY_COMPARE(Sql::value(db(), QStringLiteral("SELECT chatText FROM S_ChatInfo")).value().toString(),
                     QStringLiteral("hello there"));
        QCOMPARE(count("S_ChatInfo"), 1);
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT nodeId FROM S_ChatInfo")).value().toInt(), id);
        QCOMPARE(chat->dragText(), QStringLiteral("hello there"));
        chat->close();
    }

    void directoriesWithAChildStay()
    {
        // The rows are added before the window opens, so that its tree loads them: 常用 with one
        // child, and 空 with no child but one phrase.
        const CategoryTable table = ChatPhrases::directories();
        const int top = CategoryStore::add(db(), QStringLiteral("常用"), 0, table).lastInsertId.toInt();
        CategoryStore::add(db(), QStringLiteral("常用的子目录"), top, table);
        const int lone = CategoryStore::add(db(), QStringLiteral("空"), 0, table).lastInsertId.toInt();
        QVERIFY(Sql::insert(db(), QStringLiteral("S_ChatInfo"), {{QStringLiteral("nodeId"), lone}, {QStringLiteral("chatText"), QStringLiteral("再见")}}));
        TFQuickChat *chat = openChat();

        selectDirectory(chat, QStringLiteral("空"));
        QCOMPARE(child<QPlainTextEdit>(chat, "cxmInfo")->toPlainText(), QStringLiteral("再见"));
        Prompt::setNextAnswer(Prompt::Yes);
        trigger(chat, "N_delete");
        QCOMPARE(Prompt::history().first().text, QStringLiteral("确定要删除目录:空？"));
        // Three directories become two, and the phrase belonging to the deleted one goes with it.
        QCOMPARE(count("S_ChatType"), 2);
        QCOMPARE(count("S_ChatInfo"), 0);

        selectDirectory(chat, QStringLiteral("常用"));
        Prompt::setNextAnswer(Prompt::Yes);
        trigger(chat, "N_delete");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先删除该目录下的子目录。"));
        QCOMPARE(count("S_ChatType"), 2);

        // The new child gets a name made from its parent's, the same as the child added at the
        // start. Duplicate names are allowed, so two rows match.
        trigger(chat, "N_addChild");
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_ChatType WHERE parentId = ? AND nodeName = ?"),
                            {top, QStringLiteral("常用的子目录")})
                     .value()
                     .toInt(),
                 2);
        chat->close();
    }

    void docksAtTheTopAndHidesThere()
    {
        QString error;
        QObject loose;
        // A plain QObject is not a window that could be docked, so attach returns null and fills
        // in the error text.
        QVERIFY(!TZnHideForm::attach(&loose, &error));
        QCOMPARE(error, QStringLiteral("未找到主窗体"));

        TFQuickChat *chat = openChat();
        TZnHideForm *dock = chat->docking();
        QVERIFY(dock->AutoDock());
        // A refused value comes back as a message and changes nothing: 4 is below the minimum of
        // 5, so the distance stays 10.
        QCOMPARE(dock->setValidSpace(4), QStringLiteral("请填写5-50以内的数字"));
        QCOMPARE(dock->ValidSpace(), 10);
        QCOMPARE(dock->EdgeSpace(), 3);
        // A fixed screen area keeps the edge distances independent of the real display.
        dock->setScreenRect(QRect(0, 0, 1920, 1080));
        QSignalSpy docked(dock, &TZnHideForm::DockEvent);

        chat->move(300, 200);
        QTRY_COMPARE(chat->pos(), QPoint(300, 200));
        QCOMPARE(dock->DockPos(), 0);
        // A top of 8 lies within the distance of 10, so the window docks and its frame snaps to 0;
        // the 200 before was too far away.
        chat->move(300, 8);
        QTRY_COMPARE(dock->DockPos(), 1);
        QTRY_COMPARE(chat->frameGeometry().top(), 0);
        QCOMPARE(docked.first().first().toInt(), 1);

        // The pointer is far from the window when it leaves: only a 3-pixel strip stays.
        QCursor::setPos(1500, 900);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(chat, &leave);
        // QRect::bottom() is top plus height minus 1, so a strip showing rows 0 to 2 has its
        // bottom at 2, and adding 1 gives the EdgeSpace of 3.
        QTRY_COMPARE(chat->frameGeometry().bottom() + 1, 3);
        QVERIFY(dock->isHidden());
        // The global point (305, 1) is the local (5, 1) in a window whose left edge is at 300, and
        // it falls inside the visible strip.
        QEnterEvent enter(QPointF(5, 1), QPointF(5, 1), QPointF(305, 1));
        QCoreApplication::sendEvent(chat, &enter);
        QTRY_COMPARE(chat->frameGeometry().top(), 0);
        QVERIFY(!dock->isHidden());
        chat->close();
    }

    void theToolsEntryOpensOneWindow()
    {
        const auto open = CommandOpeners::get(QStringLiteral("lvTools/网络客服辅助工具"));
        QVERIFY(open);
        open(nullptr);
        // The second call must reuse the first window. Only visible chat windows are counted.
        open(nullptr);
        int chats = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            chats += qobject_cast<TFQuickChat *>(top) && top->isVisible() ? 1 : 0;
        QCOMPARE(chats, 1);
    }
};

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is declared in
// a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestGeneratorAndChatWindows)
#include "test_generator_and_chat_windows.moc"
