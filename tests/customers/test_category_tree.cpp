/*
 * Checks the customer category tree through both the model that shows it and the store that writes
 * it. Before each test init opens a database in a new temporary folder; it already holds three
 * top-level categories, so the expected counts start from three. Rows added through the store
 * reach a model with its next reload, while a rename or drop in the model is written at once.
 */
#include "customers/CategoryTree.h"

#include "SchemaFixture.h"

#include <QMimeData>
#include <QtTest>

class TestCategoryTree : public QObject
{
    Q_OBJECT
private:
    TempProgramFolder *folder = nullptr;
    QSqlDatabase db;

    // Returns the id of the new category, or -1 when the insert failed. Parent 0 puts it at the
    // top.
    int add(const QString &name, int parent)
    {
        const SqlResult added = CategoryStore::add(db, name, parent);
        return added ? added.lastInsertId.toInt() : -1;
    }

private slots:
    void init()
    {
        folder = new TempProgramFolder;
        QVERIFY(startDataModule(*folder));
        db = Database::connection();
    }
    void cleanup()
    {
        delete folder;
    }

    void treeFollowsParents()
    {
        CategoryTreeModel model;
        QVERIFY(model.reload(db));
        QCOMPARE(model.rowCount(), 3); // the template's top-level categories
        const int top = model.idOf(model.index(0, 0));
        const int child = add(QStringLiteral("子目录"), top);
        const int grandchild = add(QStringLiteral("孙目录"), child);
        // A parent that no longer exists leaves its child at the top, not lost.
        const int orphan = add(QStringLiteral("孤儿"), 9999);
        QVERIFY(model.reload(db));
        // Three template categories plus the orphan make 4; child and grandchild sit below top and
        // don't count here.
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.parent(model.indexOfId(grandchild)), model.indexOfId(child));
        QVERIFY(!model.parent(model.indexOfId(orphan)).isValid());
        QCOMPARE(model.depthOf(grandchild), 2);
        // A category comes before its descendants, and its branch is finished before the next
        // sibling starts.
        QCOMPARE(model.idsInTreeOrder().mid(0, 3), (QList<int>{top, child, grandchild}));
    }

    void storedLoopStaysVisible()
    {
        const int a = add(QStringLiteral("甲"), 0);
        const int b = add(QStringLiteral("乙"), a);
        const int c = add(QStringLiteral("丙"), b);
        // Puts a under b, which is already under a. The store refuses such a move, so the loop has
        // to be written by plain SQL.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_ClassType SET prentId = ? WHERE ClassId = ?"), {b, a}));
        CategoryTreeModel model;
        QVERIFY(model.reload(db));
        QVERIFY(!model.parent(model.indexOfId(a)).isValid());
        // The loop is cut at a, so the walk ends and names each id once.
        QCOMPARE(model.withDescendants(a), (QList<int>{a, b, c}));
        // Three template categories and the three added here: none is lost to the loop.
        QCOMPARE(model.idsInTreeOrder().size(), 6);
    }

    void renameAndDragWriteAtOnce()
    {
        CategoryTreeModel model;
        QVERIFY(model.reload(db));
        QSignalSpy written(&model, &CategoryTreeModel::treeWritten);
        const int first = model.idOf(model.index(0, 0));
        const int second = model.idOf(model.index(1, 0));
        QVERIFY(model.setData(model.indexOfId(first), QStringLiteral("老客户")));
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT nodeName FROM S_ClassType WHERE ClassId = ?"), {first}).value(),
                 QVariant(QStringLiteral("老客户")));

        std::unique_ptr<QMimeData> dragged(model.mimeData({model.indexOfId(second)}));
        // Row -1 names no place between siblings, so the parent index, here first, is the target.
        QVERIFY(model.dropMimeData(dragged.get(), Qt::MoveAction, -1, 0, model.indexOfId(first)));
        QCOMPARE(model.parent(model.indexOfId(second)), model.indexOfId(first));
        // One signal for the rename and one for the drop.
        QCOMPARE(written.size(), 2);

        // Onto its own child, or outside any category: refused.
        std::unique_ptr<QMimeData> back(model.mimeData({model.indexOfId(first)}));
        QVERIFY(!model.canDropMimeData(back.get(), Qt::MoveAction, -1, 0, model.indexOfId(second)));
        QVERIFY(!model.canDropMimeData(back.get(), Qt::MoveAction, -1, 0, QModelIndex()));
        QVERIFY(!CategoryStore::move(db, first, second));
        QVERIFY(!CategoryStore::move(db, first, first));
    }

    void removalRefusals()
    {
        const int parent = add(QStringLiteral("上级"), 0);
        const int child = add(QStringLiteral("下级"), parent);
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                            {{QStringLiteral("CustomName"), QStringLiteral("张三")}, {QStringLiteral("NodeId"), child}}));
        // The order matters: parent can't go while child exists, and child can't go while a
        // customer is filed under it.
        QCOMPARE(CategoryStore::remove(db, parent), CategoryStore::Removal::HasChildren);
        QCOMPARE(CategoryStore::remove(db, child), CategoryStore::Removal::HasCustomers);
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        QCOMPARE(CategoryStore::remove(db, child), CategoryStore::Removal::Removed);
        QCOMPARE(CategoryStore::remove(db, parent), CategoryStore::Removal::Removed);
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM S_ClassType WHERE ClassId IN (?, ?)"), {parent, child})
                     .value()
                     .toInt(),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestCategoryTree)
#include "test_category_tree.moc"
