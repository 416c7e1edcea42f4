/*
 * Writes a small order file in GBK, loads it into the import window and checks filtering, hiding,
 * category choice and the import itself. Only the rows still listed are imported; those the
 * database refuses are written to an error file, which is then opened. The database, the recorded
 * file openings and the prompts are read afterwards to confirm the result.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "customers/ui/TFImportBuyer.h"

#include "common/AppPaths.h"
#include "common/Gbk.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/ShellOpen.h"
#include "customers/CategoryTree.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

// A shop's order file, in the system code page as the seller pages export it, into customers.
class TestImportBuyer : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fixture;
    QSqlDatabase db;

    // Order 1 is complete, with blanks and a post code inside its quoted address, order 2 has no
    // address, and order 3 carries the name that the trigger in the import test refuses. An empty
    // path means the file could not be created. The file is closed on return, so the window reads
    // it in full.
    QString writeOrders()
    {
        const QString path = m_fixture->file(QStringLiteral("订单.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(Gbk::encode(QStringLiteral(
            "订单编号,买家会员名,买家支付宝账号,收货人姓名,联系电话 ,联系手机,收货地址 ,宝贝标题 \r\n"
            "1,a_tb,a@pay.cn,张三,,13900000001,\"浙江省 杭州市 西湖区 文三路1号(310000)\",红裙子\r\n"
            "2,b_tb,,李四,,13900000002,,上衣\r\n"
            "3,c_tb,,坏,,13900000003,,裙子\r\n")));
        return path;
    }
    // Ordered by id, so names come out in the order they were added.
    QStringList names()
    {
        QStringList out;
        for (const QSqlRecord &row : Sql::rows(db, QStringLiteral("SELECT CustomName FROM S_CustomInfo ORDER BY CustomId")))
            out << row.value(0).toString();
        return out;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // While recording, the openings are collected for opened() to return. The list is shared,
        // so what an earlier test left is cleared.
        ShellOpen::setRecording(true);
        ShellOpen::clear();
        db = Database::connection();
        // Customers and categories are emptied so that the checks meet only rows the tests add.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType")));
    }
    void cleanup()
    {
        ShellOpen::setRecording(false);
        m_fixture.reset();
    }

    void filtersHidesAndImportsTheListedRows()
    {
        CategoryStore::add(db, QStringLiteral("客户"), 0);
        const int friends = CategoryStore::add(db, QStringLiteral("我的朋友"), 0).lastInsertId.toInt();
        // Makes the insert of order 3 fail inside the database, which gives the import exactly one
        // failed row.
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON S_CustomInfo "
                                             "WHEN NEW.CustomName = '坏' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        QVERIFY(CommandOpeners::has(QStringLiteral("N_ImportTaobaoB")));
        TFImportBuyer window;
        window.show();
        // 我的朋友 is preselected although 客户 was added before it.
        QCOMPARE(window.categoryList()->currentData().toInt(), friends);
        QVERIFY(window.openFile(writeOrders()));
        QCOMPARE(window.grid()->rowCount(), 3);

        // 裙 occurs in 红裙子 and 裙子 but not in 上衣, hence 2 rows and then 1. The second filter finds
        // 上衣 again, so each filter works on the whole file and not on what the last one left.
        child<QLineEdit>(&window, "Edit1")->setText(QStringLiteral("裙"));
        clickButton(&window, "btnContains");
        QCOMPARE(window.grid()->rowCount(), 2);
        clickButton(&window, "btnNotContains");
        QCOMPARE(window.grid()->rowCount(), 1);
        clickButton(&window, "btnAll");
        QCOMPARE(window.grid()->rowCount(), 3);
        // 李四 hidden: neither imported nor counted.
        window.grid()->sortItems(0);
        window.grid()->setCurrentCell(1, 0);
        window.hideSelectedRows();
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("2"));

        // The question comes up during the click, so its answer has to be set beforehand.
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&window, "btnBeginImport");
        QCOMPARE(names(), QStringList{QStringLiteral("张三")});
        // Two listed rows split into one imported and one refused; the hidden one appears in no
        // figure.
        QCOMPARE(Prompt::lastText(), QStringLiteral("CSV文件共有记录 2 条。\r\n\r\n导入的有效记录 1 条。\r\n\r\n导入不成功的记录 1 条。"));
        const QString errors = AppPaths::file(QStringLiteral("ErrorInfo.txt"));
        QCOMPARE(ShellOpen::opened(), QList<QUrl>({QUrl::fromLocalFile(errors)}));
        QFile list(errors);
        QVERIFY(list.open(QIODevice::ReadOnly));
        // The error list is UTF-8, unlike the order file.
        QCOMPARE(QString::fromUtf8(list.readAll()),
                 QStringLiteral("以下记录导出失败：\r\n订单编号：3，会员名：c_tb，姓名：坏，手机：13900000003"));
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT NodeId FROM S_CustomInfo")).value().toInt(), friends);
    }

    // Without 我的朋友 nothing is preselected, even though 客户 exists. A missing file is reported
    // first, then a missing category, and nothing is imported.
    void withoutMyFriendsACategoryMustBeChosen()
    {
        CategoryStore::add(db, QStringLiteral("客户"), 0);
        TFImportBuyer window;
        window.show();
        QCOMPARE(window.categoryList()->currentIndex(), -1);
        clickButton(&window, "btnAll");
        QCOMPARE(Prompt::lastText(), QStringLiteral("您没有导入CSV文件。"));
        QVERIFY(window.openFile(writeOrders()));
        clickButton(&window, "btnBeginImport");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择要导入的目录！"));
        QVERIFY(names().isEmpty());
    }
};

QTEST_MAIN(TestImportBuyer)
#include "test_import_buyer.moc"
