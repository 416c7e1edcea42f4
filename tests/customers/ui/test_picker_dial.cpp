/*
 * Checks what the customer picker passes on when its dial action is triggered. init stores one
 * customer and installs a callback in the shared CustomerOpeners object, which collects the
 * customers it is handed in m_dialled instead of opening a window. The tests build a picker,
 * trigger N_Dialup and compare the collected data or the prompt. The callback has to be set before
 * the picker is built, as the action is disabled without it.
 */
#include "customers/ui/CustomerListModel.h"
#include "customers/ui/CustomerOpeners.h"
#include "customers/ui/TFSearchPerson.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

#include <optional>

// "拨打客户电话" of the customer picker hands the customer under the cursor to the dialling window.
class TestPickerDial : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fixture;
    // QtTest runs all tests on one object, so init empties this list to keep an earlier test's
    // customers out.
    QList<CustomerOpeners::DialCustomer> m_dialled;
    int m_customer = 0;

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // This state belongs to the class and not to one window, so it would carry over from the
        // previous test's picker.
        TFSearchPerson::resetUnitState();
        QSqlDatabase db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                            {{QStringLiteral("CustomName"), QStringLiteral("王五")},
                                             {QStringLiteral("NodeId"), 1},
                                             {QStringLiteral("CustomPosition"), QStringLiteral("经理")},
                                             {QStringLiteral("CustomCompany"), QStringLiteral("五金店")},
                                             {QStringLiteral("CustomSex"), QStringLiteral("男")},
                                             {QStringLiteral("ContactTel"), QStringLiteral("010-66661234")},
                                             {QStringLiteral("mobileNo"), QStringLiteral("13912345678")},
                                             {QStringLiteral("userDefField3"), QStringLiteral(" 010 ")}});
        // On failure, the database's own error text is printed.
        QVERIFY2(added, qPrintable(added.error));
        m_customer = added.lastInsertId.toInt();
        m_dialled.clear();
        // The lambda captures this test object, so cleanup must take it out of the shared instance
        // again. It stores a copy of the customer, which stays valid after the call.
        CustomerOpeners::instance().dialCustomer = [this](QWidget *, const CustomerOpeners::DialCustomer &customer) {
            m_dialled << customer;
        };
    }
    void cleanup()
    {
        CustomerOpeners::instance().dialCustomer = nullptr;
        m_fixture.reset();
    }

    void handsTheRowToTheDiallingWindow()
    {
        TFSearchPerson picker;
        picker.selectCustomer(QString::number(m_customer));
        auto *dial = picker.findChild<QAction *>(QStringLiteral("N_Dialup"));
        QVERIFY(dial->isEnabled());
        dial->trigger();
        // With a customer under the cursor, dialling goes ahead without asking anything.
        QVERIFY(Prompt::history().isEmpty());
        QCOMPARE(m_dialled.size(), 1);
        const CustomerOpeners::DialCustomer &c = m_dialled.first();
        // Comparing all eight values as one list also catches swapped fields, such as the
        // telephone in place of the mobile number.
        QCOMPARE((QStringList{c.name, c.position, c.company, c.sex, c.customId, c.contactTel, c.mobileNo, c.areaCode}),
                 (QStringList{QStringLiteral("王五"), QStringLiteral("经理"), QStringLiteral("五金店"), QStringLiteral("男"),
                              QString::number(m_customer), QStringLiteral("010-66661234"), QStringLiteral("13912345678"),
                              QStringLiteral("010")}));
    }

    void emptyResultDialsNobody()
    {
        TFSearchPerson picker;
        // No stored customer has this name, so the query leaves the list empty and the cursor
        // without a row.
        child<QLineEdit>(&picker, "E_name")->setText(QStringLiteral("无此人"));
        clickButton(&picker, "BQuery");
        QCOMPARE(picker.listModel()->rowCount(), 0);
        // A disabled QAction ignores trigger(), so the prompt below also shows that the action
        // stays enabled for an empty list.
        picker.findChild<QAction *>(QStringLiteral("N_Dialup"))->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("没有客户记录。"));
        QVERIFY(m_dialled.isEmpty());
    }

    void offWithoutADiallingWindow()
    {
        // init has already installed a callback, so it is removed before the picker is built and
        // decides about its action.
        CustomerOpeners::instance().dialCustomer = nullptr;
        TFSearchPerson picker;
        QVERIFY(!picker.findChild<QAction *>(QStringLiteral("N_Dialup"))->isEnabled());
    }
};

QTEST_MAIN(TestPickerDial)
#include "test_picker_dial.moc"
