/*
 * Checks the grid, its footer of sums and the keeper of its column layout on a real SQLite table
 * with three customers. GridWindow joins the parts: the model loads the rows, the view shows them
 * and the footer is built on the view, while the layout test adds a keeper that stores the columns
 * in an ini file. Columns are named by their logical index, 0 for the name up to 4 for the fee,
 * which stays the same wherever a column is moved. The database is made anew for each test under
 * the connection name "grid".
 */
#include "core/RecordTableModel.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"

#include "WindowFixture.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QtTest>

// A window as the list windows build it: a grid over the model and the footer under it.
struct GridWindow {
    // Owns the view and the footer once the layout has taken them in, so the plain pointers below
    // are not deleted by hand.
    QWidget window;
    RecordTableModel model;
    GridView *view;
    GridFooter *footer;

    explicit GridWindow(QSqlDatabase db)
    {
        model.setColumns({GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                          GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机号码")),
                          GridColumn::money(QStringLiteral("NowPoint"), QStringLiteral("当前积分")).withSum(),
                          GridColumn::date(QStringLiteral("curDate"), QStringLiteral("登记日期")).centred(),
                          GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用")).withSum()});
        // The key is not among the shown columns. It identifies a customer when a reload shifts
        // the row numbers.
        model.setKeyField(QStringLiteral("CustomId"));
        model.load(db, QStringLiteral("select * from S_CustomInfo order by CustomId"));
        view = new GridView(&window);
        view->setObjectName(QStringLiteral("DBGE_list"));
        view->setRecordModel(&model);
        footer = new GridFooter(view);
        footer->setCaption(QStringLiteral("合计"));
        auto *layout = new QVBoxLayout(&window);
        layout->setSpacing(0);
        layout->addWidget(view);
        layout->addWidget(footer);
        // Narrow enough that one column widened to 300 makes the grid scroll.
        window.resize(420, 300);
        window.show();
    }
    QHeaderView *header() const { return view->horizontalHeader(); }
    // Where the column's title lies, in footer coordinates.
    int titleLeft(int column) const
    {
        // The section position already includes the scrolling. The way leads through window
        // because mapTo() and mapFrom() need an ancestor, and window is the one that header and
        // footer share.
        return footer->mapFrom(&window, header()->mapTo(&window, QPoint(header()->sectionViewportPosition(column), 0))).x();
    }
};

class TestGridKit : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_dir;
    QSqlDatabase m_db;

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grid"));
        m_db.setDatabaseName(m_dir->filePath(QStringLiteral("grid.db")));
        QVERIFY(m_db.open());
        QSqlQuery query(m_db);
        QVERIFY(query.exec(QStringLiteral("create table S_CustomInfo (CustomId INTEGER PRIMARY KEY, CustomName TEXT, "
                                          "mobileNo TEXT, NowPoint REAL, curDate DATETIME, fee REAL)")));
        const QVariantList rows[] = {
            {1, QStringLiteral("张三"), QStringLiteral("13900000001"), 12.5, QStringLiteral("2024-03-01 00:00:00"), 100.0},
            {2, QStringLiteral("李四"), QStringLiteral("13900000002"), 0.25, QStringLiteral("2024-01-15 00:00:00"), 50.0},
            {3, QStringLiteral("阿明"), QStringLiteral("13900000003"), 1.0, QStringLiteral("2023-05-20 00:00:00"), 0.5},
        };
        for (const QVariantList &row : rows) {
            QVERIFY(query.prepare(QStringLiteral("insert into S_CustomInfo values (?,?,?,?,?,?)")));
            for (const QVariant &value : row)
                query.addBindValue(value);
            QVERIFY(query.exec());
        }
    }
    void cleanup()
    {
        m_fixture.reset();
        m_db.close();
        // The member has to let go of the connection first, as removeDatabase() complains about
        // one that is still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("grid"));
        // The folder goes last, because some systems refuse to delete a file that is still open.
        m_dir.reset();
    }

    void footerSumsStayUnderTheirColumns()
    {
        GridWindow grid(m_db);
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        // 12.5 + 0.25 + 1.0 = 13.75.
        QCOMPARE(grid.footer->cellText(2), QStringLiteral("13.75"));
        // 100 + 50 + 0.5, shown with two decimals.
        QCOMPARE(grid.footer->cellText(4), QStringLiteral("150.50"));
        QCOMPARE(grid.footer->cellText(0), QStringLiteral("合计"));
        // A column without a sum stays blank, apart from the first one, which bears the caption.
        QCOMPARE(grid.footer->cellText(1), QString());

        // Compares the left edge and the width, since either alone could match by chance after a
        // move.
        auto underItsTitle = [&](int column) {
            const QRect cell = grid.footer->cellRect(column);
            return cell.left() == grid.titleLeft(column) && cell.width() == grid.header()->sectionSize(column);
        };
        QVERIFY(underItsTitle(2));

        const int before = grid.footer->cellRect(2).left();
        grid.header()->resizeSection(0, grid.header()->sectionSize(0) + 40);
        // Column 2 lies to the right of the widened one, so its sum moves by the same 40 pixels.
        QCOMPARE(grid.footer->cellRect(2).left(), before + 40);
        QVERIFY(underItsTitle(2));

        // moveSection() takes positions on the screen, hence the conversion from the logical
        // index. The fee comes to the front and pushes the others to the right.
        grid.header()->moveSection(grid.header()->visualIndex(4), 0);
        QVERIFY(underItsTitle(4));
        QVERIFY(underItsTitle(2));

        grid.header()->resizeSection(1, 300);
        // Makes sure there is something to scroll, or the next check would prove nothing.
        QVERIFY(grid.view->horizontalScrollBar()->maximum() > 0);
        grid.view->horizontalScrollBar()->setValue(grid.view->horizontalScrollBar()->maximum());
        QVERIFY(underItsTitle(2));

        grid.header()->hideSection(4);
        // A hidden column has no place in the footer either.
        QVERIFY(grid.footer->cellRect(4).isEmpty());

        // New rows, new sums.
        QSqlQuery(m_db).exec(QStringLiteral("update S_CustomInfo set fee = 1 where CustomId = 3"));
        QVERIFY(grid.model.reload());
        // 100 + 50 + 1. The footer is not told anything here: the model's reload alone must renew
        // its sums.
        QCOMPARE(grid.footer->cellText(4), QStringLiteral("151.00"));
    }

    void titleClickSortsAndRowsAreMultiSelected()
    {
        GridWindow grid(m_db);
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        auto clickTitle = [&](int column) {
            // Clicks a few pixels inside the title, because a press right on the border would
            // start a resize.
            QTest::mouseClick(grid.header()->viewport(), Qt::LeftButton, {},
                              QPoint(grid.header()->sectionViewportPosition(column) + 5, grid.header()->height() / 2));
        };
        clickTitle(0);
        // Names follow their pinyin: A, Li, Zhang. By code point 张 (U+5F20) would come before 阿
        // (U+963F).
        QCOMPARE(grid.model.value(0, QStringLiteral("CustomName")).toString(), QStringLiteral("阿明"));
        QCOMPARE(grid.header()->sortIndicatorSection(), 0);
        clickTitle(0);
        QCOMPARE(grid.model.value(0, QStringLiteral("CustomName")).toString(), QStringLiteral("张三"));
        QCOMPARE(grid.model.sortOrder(), Qt::DescendingOrder);

        auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(grid.view->viewport(), Qt::LeftButton, modifiers,
                              grid.view->visualRect(grid.model.index(row, 1)).center());
        };
        clickRow(0, {});
        // Ctrl adds row 2 to the selection and leaves row 1 between them out.
        clickRow(2, Qt::ControlModifier);
        QCOMPARE(grid.view->selectedRecordRows(), (QList<int>{0, 2}));
        clickRow(1, {});
        clickRow(2, Qt::ShiftModifier);
        QList<int> range = grid.view->selectedRecordRows();
        // Sorted first, so the check does not depend on the order in which a range is reported.
        std::sort(range.begin(), range.end());
        QCOMPARE(range, (QList<int>{1, 2}));
        // A double click must not open a cell editor in the list.
        QVERIFY(!(grid.view->editTriggers() & QAbstractItemView::DoubleClicked));
    }

    void reloadReturnsToTheSameCustomer()
    {
        GridWindow grid(m_db);
        grid.view->selectRecordRow(1); // 李四
        QSqlQuery(m_db).exec(QStringLiteral("insert into S_CustomInfo (CustomId, CustomName) values (0, 'first')"));
        QVERIFY(grid.model.reload());
        // The new customer has key 0 and sorts to the front, so 李四 moves from row 1 to row 2 and
        // the current row must follow the customer, not the number.
        QCOMPARE(grid.view->currentRecordRow(), 2);
        QCOMPARE(grid.model.value(grid.view->currentRecordRow(), QStringLiteral("CustomName")).toString(), QStringLiteral("李四"));
    }

    void layoutIsSavedAfterTheQuestionAndRestored()
    {
        const QString ini = m_dir->filePath(QStringLiteral("GLCustomInfo.ini"));
        {
            GridWindow grid(m_db);
            GridLayoutKeeper keeper(grid.view, ini, QStringLiteral("Sec_kwq"));
            // There is no ini file yet, so the grid stays as built. The layout after restore() is
            // the one that later changes are measured against.
            keeper.restore();

            // Unchanged: no question.
            QVERIFY(!keeper.askToSave(&grid.window, GridLayoutKeeper::customerListChangedText()));
            QVERIFY(Prompt::history().isEmpty());

            // One change of each kind that has to survive: a width, a position and a hidden
            // column.
            grid.header()->resizeSection(1, 150);
            grid.header()->moveSection(grid.header()->visualIndex(3), 0);
            grid.header()->hideSection(4);
            QVERIFY(keeper.isChanged());

            Prompt::setNextAnswer(Prompt::No);
            // Declining writes nothing and leaves the layout marked as changed, so the next call
            // asks again.
            QVERIFY(!keeper.askToSave(&grid.window, GridLayoutKeeper::customerListChangedText()));
            QCOMPARE(Prompt::lastText(), QStringLiteral("客户列表布局已经改变，保存当前布局吗？"));
            QCOMPARE(Prompt::history().last().caption, QStringLiteral("提示"));
            QVERIFY(!QFile::exists(ini));

            Prompt::setNextAnswer(Prompt::Yes);
            QVERIFY(keeper.askToSave(&grid.window, GridLayoutKeeper::customerListChangedText()));
            // Saving makes the present layout the new reference.
            QVERIFY(!keeper.isChanged());
            // The call with an unchanged layout added no box, which leaves the No and the Yes.
            QCOMPARE(Prompt::history().size(), 2);
        }
        deleteTopLevelWindows();

        // A new window starts with the default columns, so what differs after restore() can only
        // come from the ini file.
        GridWindow again(m_db);
        GridLayoutKeeper keeper(again.view, ini, QStringLiteral("Sec_kwq"));
        keeper.restore();
        QCOMPARE(again.header()->logicalIndex(0), 3);
        QCOMPARE(again.header()->sectionSize(1), 150);
        QVERIFY(again.header()->isSectionHidden(4));
        // Applying a stored layout must not count as a change, or every window would ask when it
        // closes.
        QVERIFY(!keeper.isChanged());
        QCOMPARE(again.footer->cellText(3), QStringLiteral("合计")); // the first shown column now
    }
};

QTEST_MAIN(TestGridKit)
#include "test_grid_kit.moc"
