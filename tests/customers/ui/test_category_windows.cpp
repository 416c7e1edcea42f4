/*
 * Exercises three category windows on a small tree that init() builds anew for each test. The
 * manager's buttons and Delete key change S_ClassType, so its tests read the table back and
 * compare the prompts shown. The two selection dialogs change nothing themselves: they hand the
 * chosen id to a receiver passed to their constructor, here a small class that records it. Dialog
 * results are compared as well, since they tell the caller whether something was changed or
 * chosen.
 */
#include "customers/ui/CategoryReceivers.h"
#include "customers/ui/TFManContact.h"
#include "customers/ui/TFSaveAsNode.h"
#include "customers/ui/TFselectNode.h"

#include "core/BelongList.h"
#include "customers/CategoryTree.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QtTest>

namespace {

// Collects the ids in the order they arrive, so a test can see both that a refused move sent
// nothing and that a confirmed one sent its id once.
class MoveOwner : public QWidget, public MoveTargetOwner
{
public:
    void setMoveClassId(int classId) override { received << classId; }
    QList<int> received;
};

// This receiver gets the id as text, unlike the move dialog's owner, and does not have to be a
// widget.
class PhoneBook : public NodeIdReceiver
{
public:
    void setNodeId(const QString &classId) override { received << classId; }
    QStringList received;
};

// Returns the texts in the order of the history, so a test can compare a whole sequence of
// questions and refusals.
QStringList promptTexts()
{
    QStringList texts;
    for (const Prompt::Shown &shown : Prompt::history())
        texts << shown.text;
    return texts;
}

} // namespace

// The category manager, the move dialog and the save-target dialog over 客户 > 北方 > 大连 and 朋友.
class TestCategoryWindows : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fixture;
    QSqlDatabase db;
    // Filled by init() from the inserted rows; the tests use these instead of fixed numbers, as
    // emptying a table need not restart its ids.
    int customers = 0, north = 0, dalian = 0, friends = 0;

    // Parent 0 makes a top-level category.
    int add(const QString &name, int parent) { return CategoryStore::add(db, name, parent).lastInsertId.toInt(); }
    void select(QTreeView *tree, CategoryTreeModel *model, int id)
    {
        tree->setCurrentIndex(model->indexOfId(id));
    }
    // Sorted by id, so the category added last comes last.
    QStringList categoryNames()
    {
        QStringList names;
        for (const QSqlRecord &row : Sql::rows(db, QStringLiteral("SELECT nodeName FROM S_ClassType ORDER BY ClassId")))
            names << row.value(0).toString();
        return names;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType")));
        // Parents are added before their children, because a child row stores the id its parent
        // has just received. 客户 comes first and is thereby the category the move dialog falls back
        // to.
        customers = add(QStringLiteral("客户"), 0);
        north = add(QStringLiteral("北方"), customers);
        dalian = add(QStringLiteral("大连"), north);
        friends = add(QStringLiteral("朋友"), 0);
    }
    void cleanup()
    {
        // Waits until no modal window is active before the fixture goes, so a dialog still closing
        // cannot reach into the next test.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        m_fixture.reset();
    }

    void managerAddsWithoutAndWithSelection()
    {
        TFManContact manager;
        QCOMPARE(manager.windowTitle(), QStringLiteral("目录管理"));
        clickButton(&manager, "BB_addCur");
        clickButton(&manager, "BB_addCur");
        // Nothing selected at first: two top-level categories of the same name.
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM S_ClassType WHERE nodeName = ? AND prentId = 0"),
                            {QStringLiteral("新目录")})
                     .value()
                     .toInt(),
                 2);
        auto *tree = child<QTreeView>(&manager, "DBTreeView1");
        select(tree, manager.treeModel(), north);
        clickButton(&manager, "BB_addChild");
        // The new child takes its name from the selected parent, and the edit field shows the new
        // category rather than 北方.
        QCOMPARE(categoryNames().constLast(), QStringLiteral("北方的子目录"));
        QCOMPARE(child<QLineEdit>(&manager, "DBEdit1")->text(), QStringLiteral("北方的子目录"));
        select(tree, manager.treeModel(), dalian);
        clickButton(&manager, "BB_addCur");
        // Descending order puts the category just added in the first row. It was added beside 大连,
        // so its parent is 北方 and not 大连.
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT prentId FROM S_ClassType ORDER BY ClassId DESC")).value().toInt(), north);
        manager.close();
        // Closing reports Accepted because categories were added; the next test shows Rejected for
        // a manager closed without a change.
        QCOMPARE(manager.result(), int(QDialog::Accepted));
    }

    void managerWithoutChangeReportsCancel()
    {
        TFManContact manager;
        clickButton(&manager, "BB_exit");
        QCOMPARE(manager.result(), int(QDialog::Rejected));
    }

    void deletionRefusals()
    {
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                            {{QStringLiteral("CustomName"), QStringLiteral("甲")}, {QStringLiteral("NodeId"), friends}}));
        // 乙 lives in 朋友 and names 大连 only in its belonging list. That reference does not block a
        // deletion, whereas NodeId does.
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                            {{QStringLiteral("CustomName"), QStringLiteral("乙")},
                             {QStringLiteral("NodeId"), friends},
                             {QStringLiteral("MyDbField3"), BelongList::encode({dalian})}}));
        TFManContact manager;
        auto *tree = child<QTreeView>(&manager, "DBTreeView1");
        select(tree, manager.treeModel(), north);
        // The question is asked before the check for subcategories or people, so even a deletion
        // that will be refused needs a Yes queued.
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&manager, "BB_delete");
        select(tree, manager.treeModel(), friends);
        Prompt::setNextAnswer(Prompt::Yes);
        // The tree's own Delete key asks and refuses the same way.
        QTest::keyClick(tree, Qt::Key_Delete);
        // Only named by a belonging list: may go.
        select(tree, manager.treeModel(), dalian);
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&manager, "BB_delete");
        // Two refusals give a question and a reason each, the successful deletion only its
        // question: 2 + 2 + 1 = 5 texts.
        QCOMPARE(promptTexts(), (QStringList{QStringLiteral("确定要删除目录:北方？"),
                                             QStringLiteral("该目录下有子目录，请先删除该目录下的所有子目录。"),
                                             QStringLiteral("确定要删除目录:朋友？"),
                                             QStringLiteral("该目录下有人员数据，请先删除该目录下的人员数据。"),
                                             QStringLiteral("确定要删除目录:大连？")}));
        QCOMPARE(categoryNames(), (QStringList{QStringLiteral("客户"), QStringLiteral("北方"), QStringLiteral("朋友")}));
        // A drop onto its own descendant is refused; the tree stays as it was.
        CategoryTreeModel *model = manager.treeModel();
        // Row -1 with 北方 as parent means a drop onto the item itself. 客户 below its own child would
        // form a loop. The caller owns the object from mimeData() and deletes it.
        QMimeData *data = model->mimeData({model->indexOfId(customers)});
        QVERIFY(!model->dropMimeData(data, Qt::MoveAction, -1, 0, model->indexOfId(north)));
        delete data;
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT prentId FROM S_ClassType WHERE ClassId = ?"), {customers}).value().toInt(), 0);
    }

    void defaultCategory()
    {
        {
            TFManContact manager;
            auto *tree = child<QTreeView>(&manager, "DBTreeView1");
            select(tree, manager.treeModel(), north);
            auto *item = manager.findChild<QAction *>(QStringLiteral("N_defaultClass"));
            QVERIFY(item);
            item->trigger();
            // The id is stored as plain digits with a CRLF line end.
            QCOMPARE(m_fixture->read(QStringLiteral("nodeid.ini")), QByteArray::number(north) + "\r\n");
            QCOMPARE(child<QLineEdit>(&manager, "edtClass")->text(), QStringLiteral("北方"));
        }
        // The first manager is gone by now, so the next one has to read the file itself. Text that
        // is no number leaves the field empty and raises no prompt.
        m_fixture->write(QStringLiteral("nodeid.ini"), "abc\r\n");
        Prompt::clearHistory();
        TFManContact manager;
        QCOMPARE(child<QLineEdit>(&manager, "edtClass")->text(), QString());
        QVERIFY(Prompt::history().isEmpty());
    }

    void moveDialogHandsTheIdToItsOwner()
    {
        MoveOwner owner;
        {
            // Confirming without a click takes the first stored category.
            TFSaveAsNode dialog(&owner);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("请选择要移入的目录"));
            // After a No the owner has received nothing, and the same dialog can be confirmed
            // again.
            Prompt::setNextAnswer(Prompt::No);
            clickButton(&dialog, "BB_move");
            QVERIFY(owner.received.isEmpty());
            Prompt::setNextAnswer(Prompt::Yes);
            clickButton(&dialog, "BB_move");
            QCOMPARE(Prompt::lastText(), QStringLiteral("确定要将所选记录移动到 客户 吗？"));
            QCOMPARE(owner.received, QList<int>{customers});
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        {
            TFSaveAsNode dialog(&owner);
            select(dialog.treeView(), dialog.treeModel(), dalian);
            Prompt::setNextAnswer(Prompt::Yes);
            clickButton(&dialog, "BB_move");
            // The list still holds 客户 from the block above; this dialog adds 大连.
            QCOMPARE(owner.received, (QList<int>{customers, dalian}));
        }
        // With no category left there is nothing to fall back to: the dialog asks for a choice and
        // keeps Rejected, the result a QDialog starts with.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType")));
        TFSaveAsNode empty(&owner);
        clickButton(&empty, "BB_move");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择要移入的目录。"));
        QCOMPARE(empty.result(), int(QDialog::Rejected));
    }

    void saveTargetDialog()
    {
        PhoneBook book;
        TFselectNode dialog(&book);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("请选择要保存到的目录"));
        select(dialog.treeView(), dialog.treeModel(), friends);
        // No answer is queued, unlike for the move dialog, and one click hands over the id and
        // accepts.
        clickButton(&dialog, "BB_import");
        QCOMPARE(book.received, QStringList{QString::number(friends)});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestCategoryWindows)
#include "test_category_windows.moc"
