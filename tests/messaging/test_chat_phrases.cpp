/*
 * Checks how chat phrases, their directories and the chat window's settings are stored, and how
 * that window snaps to a screen edge, hides and comes back. The storage tests write through
 * ChatPhrases and CategoryStore, then read back through the same interface or by plain SQL. They
 * share the process-wide connection, which init() reopens on a fresh database before each test,
 * with the three chat tables emptied. The docking tests need no data of their own: they pass
 * rectangles to DockLogic and compare the rectangles and edge numbers that come back.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "customers/CategoryTree.h"
#include "messaging/ChatPhrases.h"
#include "messaging/DockLogic.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QtTest>

#include <memory>

namespace {

// Asked for anew at each use, because init() closes and reopens the database between tests and a
// handle kept from an earlier test would refer to a closed one.
QSqlDatabase db()
{
    return Database::connection();
}

// Adds a directory and returns its row id, which the tests use both as the parent of further
// directories and as the key given to PhraseEditor::choose(). Parent 0 puts it at the top level.
int directory(const QString &name, int parent = 0)
{
    return CategoryStore::add(db(), name, parent, ChatPhrases::directories()).lastInsertId.toInt();
}

// Reads the table by SQL instead of through ChatPhrases, so that an insert in place of an update
// shows up as an extra entry. Each entry is the directory id, a bar and the text, such as "3|在的",
// in the order of ChatInfoID.
QStringList phrases()
{
    QStringList out;
    for (const QSqlRecord &row : Sql::rows(db(), QStringLiteral("SELECT nodeId, chatText FROM S_ChatInfo ORDER BY ChatInfoID")))
        out << row.value(0).toString() + QLatin1Char('|') + row.value(1).toString();
    return out;
}

// The docking rows are worked out for this size: a window 200 wide that touches the right edge has
// its left side at 1920 - 200 = 1720.
const QRect screen(0, 0, 1920, 1080);

} // namespace

class TestChatPhrases : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;

private slots:
    // The old connection is closed before m_folder is replaced, since it belongs to a database in
    // the previous folder. The deletions come after the upgrade, so that whatever rows the opened
    // database brings along do not disturb the tests that count rows or expect no settings row
    // yet.
    void init()
    {
        Database::closeAll();
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(openUpgradedDatabase(*m_folder).isOpen());
        for (const char *table : {"S_ChatType", "S_ChatInfo", "s_ChatSetup"})
            QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))));
    }
    // Closes the database first, so that no connection is open on it when its folder object is
    // destroyed.
    void cleanup()
    {
        Database::closeAll();
        m_folder.reset();
    }

    // The editor remembers the chosen directory and whether it has a phrase yet: the first store()
    // inserts a row, later ones change that row. Three calls to store() therefore leave a single
    // entry, holding the last text.
    void aPhraseIsAddedOnceThenUpdated()
    {
        const int greeting = directory(QStringLiteral("问候"));
        const int other = directory(QStringLiteral("售后"));
        ChatPhrases::PhraseEditor editor(db());
        // Not found means only that the directory has no phrase yet. It is still the chosen one,
        // and the store() that follows writes under its id.
        QVERIFY(editor.choose(greeting).isNotFound());
        QVERIFY(editor.store(QStringLiteral("您好")));
        QVERIFY(editor.store(QStringLiteral("您好，请问有什么可以帮您？")));
        QVERIFY(editor.store(QStringLiteral("您好，请问有什么可以帮您？"))); // unchanged: nothing written
        QCOMPARE(phrases(), QStringList{QString::number(greeting) + QStringLiteral("|您好，请问有什么可以帮您？")});

        // Another directory starts empty; coming back loads the stored phrase and edits it.
        QVERIFY(editor.choose(other).isNotFound());
        QCOMPARE(editor.choose(greeting).value(), QStringLiteral("您好，请问有什么可以帮您？"));
        QVERIFY(editor.store(QStringLiteral("在的")));
        QCOMPARE(phrases(), QStringList{QString::number(greeting) + QStringLiteral("|在的")});

        // Without a directory nothing is stored.
        editor.choose(0);
        // store() returns success here although it writes nothing, so its result does not tell
        // whether a row was saved. The count below does.
        QVERIFY(editor.store(QStringLiteral("丢失")));
        QCOMPARE(phrases().size(), 1);
    }

    // A directory with sub-directories is refused, and one without them takes its phrases along
    // when it goes. The order of removals matters: top is refused while child exists and accepted
    // once child is gone.
    void directoriesWithChildrenStay()
    {
        const CategoryTable table = ChatPhrases::directories();
        const int top = directory(QStringLiteral("常用"));
        const int child = directory(QStringLiteral("常用的子目录"), top);
        const int empty = directory(QStringLiteral("空目录"));
        ChatPhrases::PhraseEditor editor(db());
        editor.choose(child);
        QVERIFY(editor.store(QStringLiteral("子目录的话")));
        editor.choose(top);
        QVERIFY(editor.store(QStringLiteral("顶层的话")));

        // One sub-directory is enough to refuse.
        QCOMPARE(CategoryStore::remove(db(), top, nullptr, table), CategoryStore::Removal::HasChildren);
        QCOMPARE(CategoryStore::remove(db(), empty, nullptr, table), CategoryStore::Removal::Removed);
        QCOMPARE(CategoryStore::remove(db(), child, nullptr, table), CategoryStore::Removal::Removed);
        // The phrase of child went with its directory, while the one of top survived the refused
        // removal.
        QCOMPARE(phrases(), QStringList{QString::number(top) + QStringLiteral("|顶层的话")});
        QCOMPARE(CategoryStore::remove(db(), top, nullptr, table), CategoryStore::Removal::Removed);
        QVERIFY(phrases().isEmpty());
        // With no directory left, load() answers not found instead of an empty tree.
        QVERIFY(CategoryStore::load(db(), table).isNotFound());
    }

    // Removing a directory touches two tables. When the row in S_ChatType cannot be deleted, the
    // phrases in S_ChatInfo must still be there, otherwise the directory would stay behind without
    // its text.
    void aFailedDeletionKeepsThePhrases()
    {
        const CategoryTable table = ChatPhrases::directories();
        const int id = directory(QStringLiteral("常用"));
        ChatPhrases::PhraseEditor editor(db());
        editor.choose(id);
        QVERIFY(editor.store(QStringLiteral("话")));
        // Makes SQLite abort each deletion of a directory row. A temporary trigger belongs to the
        // connection that made it, so it disappears when the database is closed after the test.
        QVERIFY(Sql::exec(db(), QStringLiteral("CREATE TEMP TRIGGER keep BEFORE DELETE ON S_ChatType "
                                               "BEGIN SELECT RAISE(ABORT, 'locked'); END")));
        QString error;
        QCOMPARE(CategoryStore::remove(db(), id, &error, table), CategoryStore::Removal::Failed);
        // The text given to RAISE has to reach the caller through the error argument.
        QVERIFY(error.contains(QStringLiteral("locked")));
        QCOMPARE(phrases().size(), 1);
    }

    // Each setter changes one part of the single settings row, so after the whole series a reload
    // must show all the values together, and bold, which was not set, must still be off.
    void settingsRow()
    {
        // The first call creates the row but reports not found. Only the second call finds it,
        // which is why the function is called twice before anything is checked.
        QVERIFY(ChatPhrases::loadOrCreateSetup(db()).isNotFound());
        auto setup = ChatPhrases::loadOrCreateSetup(db());
        QVERIFY(setup.isFound());
        // A newly created row carries top -1 until a position is stored.
        QCOMPARE(setup.value().top, -1);
        QVERIFY(ChatPhrases::storeStyle(db(), ChatPhrases::Style::Italic, true));
        QVERIFY(ChatPhrases::storeFontColor(db(), QStringLiteral("clRed")));
        QVERIFY(ChatPhrases::storeFontColor(db(), QString())); // a custom colour: kept as it was
        QVERIFY(ChatPhrases::storeFontName(db(), QStringLiteral("黑体")));
        QVERIFY(ChatPhrases::storeFontSize(db(), 18));
        QVERIFY(ChatPhrases::storePosition(db(), QRect(40, 30, 260, 480)));
        setup = ChatPhrases::loadOrCreateSetup(db());
        QVERIFY(setup.value().italic);
        QVERIFY(!setup.value().bold);
        QCOMPARE(setup.value().fontColor, QStringLiteral("clRed"));
        // SQLite stores a type with each value, not only with the column. This makes sure that the
        // colour name is kept as text.
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT typeof(cFontColor) FROM s_ChatSetup")).value().toString(),
                 QStringLiteral("text"));
        QCOMPARE(setup.value().fontName, QStringLiteral("黑体"));
        QCOMPARE(setup.value().fontSize, 18);
        QCOMPARE(QRect(setup.value().left, setup.value().top, setup.value().width, setup.value().height),
                 QRect(40, 30, 260, 480));

        // A window squeezed to 3 pixels keeps its stored height.
        QVERIFY(ChatPhrases::storePosition(db(), QRect(0, 0, 260, 3)));
        setup = ChatPhrases::loadOrCreateSetup(db());
        // Only the height is held back: 480 stays instead of 3, while top changes from 30 to 0
        // with the same call.
        QCOMPARE(setup.value().height, 480);
        QCOMPARE(setup.value().top, 0);
    }

    // Maps the numbers of the colour choices to names and back. A number outside the list gives an
    // empty string, the value that storeFontColor() ignores in settingsRow(), and a text that is
    // no known name gives -1.
    void colorIdentifiers()
    {
        QCOMPARE(ChatPhrases::colorIdentifier(0), QStringLiteral("clBlack"));
        QCOMPARE(ChatPhrases::colorIdentifier(9), QStringLiteral("clRed"));
        QCOMPARE(ChatPhrases::colorIdentifier(15), QStringLiteral("clWhite"));
        QCOMPARE(ChatPhrases::colorIdentifier(-1), QString());
        QCOMPARE(ChatPhrases::colorTag(QStringLiteral("clRed")), 9);
        QCOMPARE(ChatPhrases::colorTag(QStringLiteral("255")), -1);
    }

    // Rows for a snapping distance of 10. A window snaps when its gap to an edge is below 10 and
    // it moved towards that edge: 8 snaps, 10 does not. dockPos is 0 for free, 1 for top, 2 for
    // left and 3 for right.
    void docking_data()
    {
        QTest::addColumn<QRect>("last");
        QTest::addColumn<QRect>("proposed");
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<int>("dockPos");
        QTest::newRow("up to top 8 snaps") << QRect(300, 40, 200, 400) << QRect(300, 8, 200, 400)
                                           << QRect(300, 0, 200, 400) << 1;
        // A gap of 5 is within reach, but the window moves away from the edge. Snapping here would
        // make it impossible to pull a docked window off in small steps.
        QTest::newRow("down from the top stays") << QRect(300, 0, 200, 400) << QRect(300, 5, 200, 400)
                                                 << QRect(300, 5, 200, 400) << 0;
        QTest::newRow("top 10 is too far") << QRect(300, 40, 200, 400) << QRect(300, 10, 200, 400)
                                           << QRect(300, 10, 200, 400) << 0;
        QTest::newRow("left edge") << QRect(50, 300, 200, 400) << QRect(6, 300, 200, 400)
                                   << QRect(0, 300, 200, 400) << 2;
        QTest::newRow("rightwards from the left stays") << QRect(0, 300, 200, 400) << QRect(6, 300, 200, 400)
                                                        << QRect(6, 300, 200, 400) << 0;
        // The right side is at 1715 + 200 = 1915, a gap of 5, so the window moves to 1720.
        QTest::newRow("right edge") << QRect(1600, 300, 200, 400) << QRect(1715, 300, 200, 400)
                                    << QRect(1720, 300, 200, 400) << 3;
        QTest::newRow("leftwards from the right stays") << QRect(1720, 300, 200, 400) << QRect(1715, 300, 200, 400)
                                                        << QRect(1715, 300, 200, 400) << 0;
        // Both gaps are 4, yet only the top one is closed: y becomes 0 and x stays at 4.
        QTest::newRow("top wins over left") << QRect(50, 50, 200, 400) << QRect(4, 4, 200, 400)
                                            << QRect(4, 0, 200, 400) << 1;
    }
    void docking()
    {
        QFETCH(QRect, last);
        QFETCH(QRect, proposed);
        QFETCH(QRect, placed);
        QFETCH(int, dockPos);
        const DockLogic::Snapped snapped = DockLogic::moved(proposed, last, screen, 10);
        QCOMPARE(snapped.rect, placed);
        QCOMPARE(snapped.dockPos, dockPos);
    }

    // Three pixels stay on the screen. At the top y is 3 - 400 = -397, at the left x is 3 - 200 =
    // -197, and at the right x is 1920 - 3 = 1917.
    void hidingLeavesTheEdgeSpace_data()
    {
        QTest::addColumn<int>("dockPos");
        QTest::addColumn<QRect>("docked");
        QTest::addColumn<QRect>("hidden");
        QTest::newRow("top") << 1 << QRect(300, 0, 200, 400) << QRect(300, -397, 200, 400);
        QTest::newRow("left") << 2 << QRect(0, 300, 200, 400) << QRect(-197, 300, 200, 400);
        QTest::newRow("right") << 3 << QRect(1720, 300, 200, 400) << QRect(1917, 300, 200, 400);
    }
    void hidingLeavesTheEdgeSpace()
    {
        QFETCH(int, dockPos);
        QFETCH(QRect, docked);
        QFETCH(QRect, hidden);
        const QRect away = DockLogic::hidden(docked, dockPos, screen, 3);
        QCOMPARE(away, hidden);
        // The visible part is a strip along the docked edge: 3 * 200 = 600 pixels at the top, 3 *
        // 400 = 1200 at either side.
        QCOMPARE(away.intersected(screen).width() * away.intersected(screen).height(),
                 dockPos == 1 ? 3 * 200 : 3 * 400);
        // shown() must undo hidden() exactly, or a window would drift a little each time it slides
        // out and back.
        QCOMPARE(DockLogic::shown(away, dockPos, screen), docked);
    }

    // Rows on both sides of each limit. The edge space may be 1 to 50 and the snapping distance 5
    // to 50, both ends included; an empty text means the number is accepted.
    void spaceLimits_data()
    {
        QTest::addColumn<bool>("edge");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("problem");
        QTest::newRow("edge 0") << true << 0 << "请填写1-50以内的数字";
        QTest::newRow("edge 1") << true << 1 << QString();
        QTest::newRow("edge 50") << true << 50 << QString();
        QTest::newRow("edge 51") << true << 51 << "请填写1-50以内的数字";
        QTest::newRow("valid 4") << false << 4 << "请填写5-50以内的数字";
        QTest::newRow("valid 5") << false << 5 << QString();
        QTest::newRow("valid 51") << false << 51 << "请填写5-50以内的数字";
    }
    void spaceLimits()
    {
        QFETCH(bool, edge);
        QFETCH(int, pixels);
        QFETCH(QString, problem);
        QCOMPARE(edge ? DockLogic::edgeSpaceProblem(pixels) : DockLogic::validSpaceProblem(pixels), problem);
    }
};

// Rectangles and SQL need no window system, so the test runs on a machine without a display.
QTEST_GUILESS_MAIN(TestChatPhrases)
#include "test_chat_phrases.moc"
