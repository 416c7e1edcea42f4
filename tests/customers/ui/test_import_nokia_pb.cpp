/*
 * Saves phone book entries to pbclientxml.xml, opens the import window over them and checks what
 * it lists, imports, refuses and shows as columns. The window reads the list as it is created, so
 * each test writes the file first. An import asks for confirmation, adds the entries to the
 * category shown and reports how many were added or were duplicates. The last test reaches the
 * window through the opener in CustomerOpeners, not by creating it.
 */
#include "customers/ui/CustomerCommands.h"
#include "customers/ui/CustomerOpeners.h"
#include "customers/ui/TFImportNokiaPB.h"

#include "common/AppPaths.h"
#include "core/RecordTableModel.h"
#include "core/ui/GridView.h"
#include "customers/CategoryTree.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

using namespace PhoneBookPacket;

namespace {

// The row is made with all FieldCount cells at once, since the field constants index straight into
// it; cells not set here stay empty.
Row contact(const QString &name, const QString &mobile)
{
    Row row(FieldCount);
    row[CustomName] = name;
    row[MobileNo] = mobile;
    return row;
}

} // namespace

// The import window over a downloaded phone book, into a fresh database.
class TestImportNokiaPB : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fixture;
    QSqlDatabase db;

    // The arguments are bound to the ? marks in order, so names with quotes or markup need no
    // escaping.
    int count(const QString &sql, const QVariantList &args = {})
    {
        return Sql::value(db, sql, args).value().toInt();
    }
    // A failed QVERIFY2 leaves only this helper: the test is marked as failed but its body goes
    // on.
    void writeList(const QList<Row> &rows)
    {
        QString error;
        QVERIFY2(PhoneBookPacket::save(AppPaths::file(QStringLiteral("pbclientxml.xml")), rows, &error), qPrintable(error));
    }
    // The model holds the columns of all phone kinds and the grid hides those that do not apply,
    // so the titles are taken from the model but filtered by the grid.
    QStringList shownTitles(TFImportNokiaPB &window)
    {
        QStringList titles;
        for (int column = 0; column < window.listModel()->columnCount(); ++column) {
            if (!window.grid()->isColumnHidden(column))
                titles << window.listModel()->headerData(column, Qt::Horizontal).toString();
        }
        return titles;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
    }
    void cleanup() { m_fixture.reset(); }

    // The box shows the category the entries go to before the user picks one.
    void importsIntoTheCategoryShown()
    {
        // Emptied so that 客户 is the first category. 供应商 is added to show that the first one is
        // preselected, not merely the only one.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType")));
        const int first = CategoryStore::add(db, QStringLiteral("客户"), 0).lastInsertId.toInt();
        CategoryStore::add(db, QStringLiteral("供应商"), 0);
        // Same name and number as the second entry in the file, which therefore has to count as a
        // duplicate.
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                            {{QStringLiteral("CustomName"), QStringLiteral("旧人")},
                             {QStringLiteral("mobileNo"), QStringLiteral("13900000000")}, {QStringLiteral("NodeId"), first}}));
        // &, < and > have to be escaped in XML, so this name shows whether they survive the way
        // from file to grid to database.
        writeList({contact(QStringLiteral("A&B <店>"), QStringLiteral("13812345678")),
                   contact(QStringLiteral("旧人"), QStringLiteral("13900000000"))});

        TFImportNokiaPB window;
        QCOMPARE(window.categoryList()->currentText(), QStringLiteral("客户"));
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("共2条记录"));
        // Escaped in the file, plain in the grid.
        QCOMPARE(window.listModel()->value(0, QStringLiteral("customname")).toString(), QStringLiteral("A&B <店>"));

        Prompt::setNextAnswer(Prompt::Yes);
        window.btnImportClick();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        const auto shown = Prompt::history();
        // First the question naming the category, then the report: of two entries, one was
        // imported and one was a duplicate.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).text, QStringLiteral("确实要将手机通讯薄导入到目录\"客户\"中去吗？"));
        QCOMPARE(shown.at(1).text, QStringLiteral("导入记录数：1\r\n\r\n重复记录1条没有导入。"));
        // Matching on category and name at once proves that the new customer was filed under 客户
        // with its name unescaped.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE NodeId = ? AND CustomName = ?"),
                       {first, QStringLiteral("A&B <店>")}),
                 1);
    }

    // A phone's record with neither a name nor a number is no customer: not listed, not filed.
    void entriesNamingNobodyAreLeftOut()
    {
        CategoryStore::add(db, QStringLiteral("客户"), 0);
        // The name is an ordinary space, the number an ideographic one and the notes a line break,
        // so neither kind of blank may pass for content.
        Row blank = contact(QStringLiteral(" "), QStringLiteral("\u3000"));
        blank[Notes] = QStringLiteral("\r\n");
        // Of four entries two remain: 张三, and the one with only a number, because either a name or
        // a number is enough.
        writeList({contact(QStringLiteral("张三"), QStringLiteral("13812345678")), contact(QString(), QString()), blank,
                   contact(QString(), QStringLiteral("13812345679"))});
        TFImportNokiaPB window;
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("共2条记录"));
        QCOMPARE(window.listModel()->rowCount(), 2);
        Prompt::setNextAnswer(Prompt::Yes);
        window.btnImportClick();
        QCOMPARE(Prompt::lastText(), QStringLiteral("导入记录数：2"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 2);
        // ifnull makes a NULL field count as blank; trim of NULL is NULL, and such a row would
        // slip past the test.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE trim(ifnull(CustomName, '')) = '' "
                                      "AND trim(ifnull(mobileNo, '')) = ''")),
                 0);
    }

    // Each row takes away one thing and leaves the other in place, so the message can come only
    // from what is missing.
    void refusals_data()
    {
        QTest::addColumn<bool>("categories");
        QTest::addColumn<bool>("entries");
        QTest::addColumn<QString>("message");
        QTest::newRow("no category") << false << true << QStringLiteral("请选择要导入的目录！");
        QTest::newRow("empty list") << true << false << QStringLiteral("没有记录！");
    }
    void refusals()
    {
        QFETCH(bool, categories);
        QFETCH(bool, entries);
        QFETCH(QString, message);
        if (!categories)
            QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType")));
        else
            CategoryStore::add(db, QStringLiteral("客户"), 0);
        writeList(entries ? QList<Row>{contact(QStringLiteral("张三"), QStringLiteral("13812345678"))} : QList<Row>{});
        TFImportNokiaPB window;
        window.btnImportClick();
        QCOMPARE(Prompt::lastText(), message);
        // A single prompt means that the refusal came before any question about importing.
        QCOMPARE(Prompt::history().size(), 1);
        // 0 is the value of a dialog that has not finished and also of QDialog::Rejected; either
        // way it was not accepted.
        QCOMPARE(window.result(), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 0);
    }

    // The kind decides both which columns are shown and what they are called: kind 1 has 常用电话
    // where kind 3 has 工作电话, and kind 5 leaves out 生日. Whole lists are compared, so the order
    // counts too.
    void columnsByPhoneKind_data()
    {
        QTest::addColumn<int>("phoneKind");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("bridge") << 1
                                << QStringList{u"姓名"_qs, u"职务"_qs, u"单位名称"_qs, u"手机号码"_qs, u"常用电话"_qs, u"省份"_qs,
                                               u"城市"_qs, u"地址"_qs, u"公司电话"_qs, u"家庭电话"_qs, u"常用传真"_qs, u"备注"_qs,
                                               u"昵称"_qs, u"生日"_qs, u"电子邮件"_qs, u"网址"_qs};
        QTest::newRow("windows mobile") << 3
                                        << QStringList{u"姓名"_qs, u"职务"_qs, u"单位名称"_qs, u"手机号码"_qs, u"工作电话"_qs,
                                                       u"省份"_qs, u"城市"_qs, u"地址"_qs, u"公司电话"_qs, u"公司电话2"_qs,
                                                       u"工作传真"_qs, u"备注"_qs, u"昵称"_qs, u"生日"_qs, u"电子邮件"_qs};
        QTest::newRow("android wifi") << 5
                                      << QStringList{u"姓名"_qs, u"职务"_qs, u"单位名称"_qs, u"手机号码"_qs, u"省份"_qs,
                                                     u"城市"_qs, u"地址"_qs, u"公司电话"_qs, u"家庭电话"_qs, u"工作传真"_qs,
                                                     u"备注"_qs, u"昵称"_qs, u"电子邮件"_qs, u"网址"_qs};
    }
    void columnsByPhoneKind()
    {
        QFETCH(int, phoneKind);
        QFETCH(QStringList, titles);
        // No entries are needed, as the columns are there without rows.
        writeList({});
        TFImportNokiaPB window;
        window.setPhoneKind(phoneKind);
        QCOMPARE(shownTitles(window), titles);
    }

    // The download window opens it through the customers' opener, modal, over the file.
    void openedThroughTheOpener()
    {
        // Registering the commands is what fills in importPhoneBook, and the check below makes
        // sure of it before the call.
        CustomerCommands::registerCommands();
        QVERIFY(CustomerOpeners::instance().importPhoneBook);
        writeList({contact(QStringLiteral("张三"), QStringLiteral("13812345678"))});
        QStringList seenTitles;
        // -1 cannot come from a real list, so a callback that never ran is not mistaken for an
        // empty one.
        int seenRows = -1;
        // Everything is read inside the callback, before the window is closed; the opener is modal
        // and returns only after that.
        WindowDriver<TFImportNokiaPB> driver([&](TFImportNokiaPB *window) {
            seenTitles = shownTitles(*window);
            seenRows = window->listModel()->rowCount();
            window->close();
        });
        CustomerOpeners::instance().importPhoneBook(nullptr, 4);
        QCOMPARE(driver.seen(), 1);
        QCOMPARE(seenRows, 1);
        // Kind 1 would show 生日 and call the fax column 常用传真, so these two checks show that the 4
        // given to the opener reached the window.
        QVERIFY(!seenTitles.contains(QStringLiteral("生日")));
        QVERIFY(seenTitles.contains(QStringLiteral("工作传真")));
    }
};

// Supplies main() with the application object that the widgets need, and runs the slots of the
// class.
QTEST_MAIN(TestImportNokiaPB)
#include "test_import_nokia_pb.moc"
