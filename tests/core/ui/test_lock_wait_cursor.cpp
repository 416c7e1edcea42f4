/*
 * Lets a second holder lock the database file, writes to it from the interface thread and looks at
 * what the window and the cursor did meanwhile. The order matters: the hook is installed before
 * the database is opened, and the window has painted before the lock is taken.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "core/ui/LockWaitCursor.h"

#include "LockHolder.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>


namespace {

class CountingWidget : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

class TestLockWaitCursor : public QObject
{
    Q_OBJECT
private slots:
    // A save waiting for another station's lock: the hourglass shows, pending paints are done
    // while it waits, and the cursor comes back once the interface runs again.
    void waitShowsTheHourglassAndPaints()
    {
        TempProgramFolder folder;
        const QString path = databaseFromTemplate(folder);
        LockWaitCursor::install();
        QVERIFY(Database::open(path, Database::Journal::Rollback));
        CountingWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.paints > 0);

        LockHolder other(path, Database::Journal::Rollback, 800);
        // Waiting for either state ends the wait early if the holder gave up; the next line then
        // demands the lock itself.
        QTRY_VERIFY(other.held() || other.done());
        QVERIFY(other.held());

        const int paintsBefore = window.paints;
        // update() merely schedules a paint. No event loop runs between here and the comparison,
        // so a higher count must come from painting done inside Sql::exec().
        window.update();
        const SqlResult written = Sql::exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField5 = 'mine'"));
        QVERIFY2(written, qPrintable(written.error));
        QVERIFY(window.paints > paintsBefore);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // QTRY_VERIFY runs the event loop, which is when the cursor is restored; right after
        // exec() it was still set.
        QTRY_VERIFY(!QApplication::overrideCursor());
        QTRY_VERIFY(other.committed());
        Database::setBusyWait({});
        Database::closeAll();
    }
};

QTEST_MAIN(TestLockWaitCursor)
#include "test_lock_wait_cursor.moc"
