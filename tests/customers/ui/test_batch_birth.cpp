/*
 * Drives the window that sets birthday reminders for many customers at once, opened from the
 * customer list's action or directly with a filter. The tests press its buttons by object name,
 * queue the answers to its prompts and then compare the grid rows, the S_CustomInfo columns and
 * the Events table. The clock stands at 2025-03-10 for each test. Where the list opens the window,
 * a WindowDriver must exist before the action is triggered, because its callback does the work
 * inside the window.
 */
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/GridView.h"
#include "customers/CustomerFilter.h"
#include "customers/ScheduleStore.h"
#include "customers/ui/CustomerListModel.h"
#include "customers/ui/TFBatchBirth.h"
#include "customers/ui/TFManPerson.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestBatchBirth : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    QSqlDatabase db;

    int addCustomer(const QString &name, const QDate &birth)
    {
        return Sql::insert(db, QStringLiteral("S_CustomInfo"),
                           {{QStringLiteral("NodeId"), 1}, {QStringLiteral("CustomName"), name},
                            {QStringLiteral("CustomBirth"), DbValue::date(birth)}})
            .lastInsertId.toInt();
    }
    // count(*) yields a row even for an empty table, so -1 means that the query failed and cannot
    // pass for the 0 expected after a refused save.
    int events() { return Sql::value(db, QStringLiteral("SELECT count(*) FROM Events WHERE UserField0 = '2'")).valueOr(-1).toInt(); }
    // The fallback text is not null, so an isNull() check on the result holds only if the row was
    // read and its column is NULL.
    QVariant stored(int id, const char *column)
    {
        return Sql::value(db, QStringLiteral("SELECT %1 FROM S_CustomInfo WHERE CustomId = ?").arg(QLatin1String(column)), {id})
            .valueOr(QStringLiteral("<none>"));
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        Clock::setFixed(QDateTime(QDate(2025, 3, 10), QTime(9, 30)));
        db = Database::connection();
        QVERIFY(ScheduleStore(db).connectStore());
        TFManPerson::resetUnitState();
    }
    void cleanup()
    {
        // This copy of the handle is given up first; Qt warns when a connection is removed while a
        // QSqlDatabase still refers to it.
        db = {};
        m_fixture.reset();
    }

    void listOpensItAndReloadsAfterASave()
    {
        const int first = addCustomer(QStringLiteral("甲"), QDate(1990, 1, 1));
        addCustomer(QStringLiteral("乙"), QDate(1991, 2, 2));
        TFManPerson list;
        QAction *item = child<QAction>(&list, "N_BatchBirth");
        // No grid can have -1 rows, so a callback that did not run makes the later comparison
        // fail.
        int shown = -1;
        {
            WindowDriver<TFBatchBirth> batch([&](TFBatchBirth *w) {
                shown = child<GridView>(w, "DBGE_List")->recordModel()->rowCount();
                QCOMPARE(child<QLabel>(w, "lblCount")->text(), QStringLiteral("记录数：2"));
                clickButton(w, "btnAllCnNl");
                // The answer is queued before the click because the prompt comes up while the
                // click is being handled. 19 lies just above the range 0-18 and is refused; the 3
                // queued next is accepted and ends up in userDefField4.
                Prompt::setNextText(QStringLiteral("19"));
                clickButton(w, "btnPreday");
                QCOMPARE(Prompt::lastText(), QStringLiteral("请输入0-18之间的数字！"));
                Prompt::setNextText(QStringLiteral("3"));
                clickButton(w, "btnPreday");
                clickButton(w, "btnSave");
                QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
                QVERIFY(!child<QPushButton>(w, "btnSave")->isEnabled());
                clickButton(w, "btnClose");
            });
            item->trigger();
            QCOMPARE(batch.seen(), 1);
        }
        QCOMPARE(shown, 2);
        // One event for each of the two customers.
        QCOMPARE(events(), 2);
        QCOMPARE(stored(first, "userDefField5").toString(), QStringLiteral("农历提醒"));
        QCOMPARE(stored(first, "userDefField4").toString(), QStringLiteral("3"));
    }

    // The window takes the category's customers, not the not-contacted list shown at the moment.
    void listHandsItsBatchSelection()
    {
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_ComSetup SET userDefField1 = '30'")));
        addCustomer(QStringLiteral("甲"), QDate(1990, 1, 1));
        addCustomer(QStringLiteral("乙"), QDate(1991, 2, 2));
        // 甲's date lies 68 days before the fixed clock and 乙's on the same day, which leaves one
        // row in the not-contacted list and two in the category.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET alarmDate = ? WHERE CustomName = ?"),
                          {DbValue::date(QDate(2025, 1, 1)), QStringLiteral("甲")}));
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET alarmDate = ? WHERE CustomName = ?"),
                          {DbValue::date(QDate(2025, 3, 10)), QStringLiteral("乙")}));
        TFManPerson list;
        QTest::mouseClick(child<QLabel>(&list, "lblNotContact"), Qt::LeftButton);
        QCOMPARE(list.listModel()->rowCount(), 1);
        int shown = -1;
        WindowDriver<TFBatchBirth> batch([&](TFBatchBirth *w) {
            shown = child<GridView>(w, "DBGE_List")->recordModel()->rowCount();
            clickButton(w, "btnClose");
        });
        child<QAction>(&list, "N_BatchBirth")->trigger();
        QCOMPARE(batch.seen(), 1);
        QCOMPARE(shown, 2);
    }

    void failedSaveKeepsTheWindowAndTheRows()
    {
        const int first = addCustomer(QStringLiteral("甲"), QDate(1990, 1, 1));
        TFBatchBirth window;
        // No list passes a selection here, so the rows have to be loaded by hand before the
        // buttons can act on them.
        QVERIFY(window.loadCustomers(CustomerFilter::all()));
        window.show();
        clickButton(&window, "btnAllGl");
        // A TEMP trigger belongs to this connection and goes with it. It is created after loading,
        // so the first thing it can stop is the save.
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON Events BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        clickButton(&window, "btnSave");
        QCOMPARE(Prompt::history().last().kind, Prompt::Error);
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存出错。\n") + Database::errorText(QStringLiteral("disk full")));
        QVERIFY(window.isVisible());
        QVERIFY(child<QPushButton>(&window, "btnSave")->isEnabled());
        // Table and grid differ on purpose after the failure: the customer row still holds NULL
        // and no event remains, while the grid keeps 公历提醒, so the user can press the enabled save
        // button again.
        QVERIFY(stored(first, "userDefField5").isNull());
        QCOMPARE(events(), 0);
        QCOMPARE(child<GridView>(&window, "DBGE_List")->recordModel()->value(0, QStringLiteral("userDefField5")).toString(),
                 QStringLiteral("公历提醒"));
        window.close();
        QCOMPARE(window.result(), int(TFBatchBirth::ResultCancelled));
    }

    void identityEditWarnsInTheWindow()
    {
        const int id = addCustomer(QStringLiteral("甲"), QDate(1990, 1, 1));
        TFBatchBirth window;
        QVERIFY(window.loadCustomers(CustomerFilter::all()));
        RecordTableModel *model = child<GridView>(&window, "DBGE_List")->recordModel();
        // Sixteen digits are neither 15 nor 18. The model still takes the edit, as setData()
        // returns true, and the window warns without touching the birthday. The table keeps NULL
        // because nothing has been saved.
        QVERIFY(model->setData(model->index(0, model->columnOfField(QStringLiteral("PersonId"))), QStringLiteral("1234567890123456")));
        QCOMPARE(Prompt::history().last().kind, Prompt::Warning);
        QCOMPARE(Prompt::lastText(), QStringLiteral("身份证号码必须是15位或者18位数字，请检查！"));
        QCOMPARE(DbValue::toDate(model->value(0, QStringLiteral("CustomBirth"))), QDate(1990, 1, 1));
        QCOMPARE(stored(id, "PersonId").isNull(), true);
    }
};

QTEST_MAIN(TestBatchBirth)
#include "test_batch_birth.moc"
