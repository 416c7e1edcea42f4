#include "core/ui/FormKit.h"

#include "WindowFixture.h"

#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Counts the cells written back once the window's destructor has begun.
class LateCells : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        lateWrites += destroying ? 1 : 0;
        return QStandardItemModel::setData(index, value, role);
    }
    static inline int lateWrites = 0;
    static inline bool destroying = false;
};

// A window that remembers each box it left, in a member that its destructor frees. slotCalls
// counts every call, lateCalls those made once the destructor had begun (which then touch
// nothing of the window, so the row without the kit shows the late call and nothing worse).
class Remembering : public QDialog
{
public:
    explicit Remembering(bool detach)
        : m_detach(detach)
    {
        box = FormKit::edit(this, "E_name");
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(box);
        grid = new QTableView(this);
        grid->setModel(new LateCells(1, 1, this));
        layout->addWidget(grid);
        connect(box, &QLineEdit::editingFinished, this, [this] {
            ++slotCalls;
            if (destroying) {
                ++lateCalls;
                return;
            }
            m_left.insert(box->text());
        });
    }
    ~Remembering() override
    {
        destroying = LateCells::destroying = true;
        if (m_detach)
            FormKit::detachChildren(this);
    }

    QLineEdit *box;
    QTableView *grid;
    static inline int slotCalls = 0;
    static inline int lateCalls = 0;
    static inline bool destroying = false;

private:
    bool m_detach;
    QSet<QString> m_left;
};

} // namespace

class TestFormKit : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
    }
    void cleanup()
    {
        m_fixture.reset();
    }

    void problemIsShownAndTheCursorGoesToItsField()
    {
        QDialog window;
        auto *form = new QFormLayout(&window);
        QLineEdit *name = FormKit::row(form, QStringLiteral("用户名："), FormKit::edit(&window, "E_name"));
        QLineEdit *password = FormKit::row(form, QStringLiteral("密码："), FormKit::edit(&window, "E_password"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        name->setFocus();

        FormKit::showProblem(&window, {QStringLiteral("E_password"), QStringLiteral("请填写新口令！")});
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(Prompt::history().first().kind, Prompt::Warning);
        QCOMPARE(Prompt::lastText(), QStringLiteral("请填写新口令！"));
        QVERIFY(password->hasFocus());
    }

    // Deleted while shown, with the cursor in a box or in a cell being edited: the box's
    // editingFinished, or the cell editor's write-back, comes from QWidget's destructor, after
    // the window's own members are gone.
    void aWindowDeletedWhileShownLeavesNothingLate_data()
    {
        QTest::addColumn<bool>("inCell");
        QTest::addColumn<bool>("detach");
        QTest::addColumn<int>("late");
        QTest::newRow("box, as the windows do") << false << true << 0;
        QTest::newRow("box, without: the fault it prevents") << false << false << 1;
        QTest::newRow("cell, as the windows do") << true << true << 0;
        QTest::newRow("cell, without: the fault it prevents") << true << false << 1;
    }
    void aWindowDeletedWhileShownLeavesNothingLate()
    {
        QFETCH(bool, inCell);
        QFETCH(bool, detach);
        QFETCH(int, late);
        Remembering::slotCalls = Remembering::lateCalls = LateCells::lateWrites = 0;
        Remembering::destroying = LateCells::destroying = false;
        auto *window = new Remembering(detach);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (inCell) {
            const QModelIndex cell = window->grid->model()->index(0, 0);
            window->grid->setCurrentIndex(cell);
            window->grid->edit(cell);
        } else {
            window->box->setFocus();
        }
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("12.50"));
        delete window;
        QCOMPARE(inCell ? LateCells::lateWrites : Remembering::lateCalls, late);
        // Nothing else reached the slot either.
        QCOMPARE(Remembering::slotCalls, inCell ? 0 : late);
    }
};

QTEST_MAIN(TestFormKit)
#include "test_form_kit.moc"
