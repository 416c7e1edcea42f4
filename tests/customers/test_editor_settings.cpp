/*
 * Tests the custom field captions, the default area file and the category tree with check boxes,
 * each on a program folder made afresh. init opens the database in that folder and keeps the
 * connection in m_db, which the field and category tests pass to the stores; the default area goes
 * through DefaultArea.xml instead. The field and area tests save a value, load it again and
 * compare, so writer and reader have to agree. withShown prepares the rows that isUnbrokenRun
 * judges and save stores.
 */
#include "common/Gbk.h"
#include "core/BelongList.h"
#include "customers/AreaFiles.h"
#include "customers/CategoryTree.h"
#include "customers/MyFields.h"

#include "SchemaFixture.h"

#include <QtTest>

namespace {

// Overwrites shown on every row: a number in the list gives true, any other false, whatever was
// loaded. With {1, 2}, rows 1 and 2 end up shown and 3 to 9 hidden. The rows are taken by value,
// so the caller's list keeps its flags.
QList<MyFieldRow> withShown(QList<MyFieldRow> rows, const QList<int> &shown)
{
    for (MyFieldRow &row : rows)
        row.shown = shown.contains(row.number());
    return rows;
}

} // namespace

class TestEditorSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    QSqlDatabase m_db;

private slots:
    // QtTest calls init before each test function and again for each data row, so nothing saved by
    // one run reaches the next.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
    }
    void cleanup()
    {
        // QSqlDatabase is a shared handle, and a copy still held keeps the connection in use. So
        // the member is emptied before closeAll, and the folder goes last.
        m_db = {};
        Database::closeAll();
        m_folder.reset();
    }

    void myFieldsAsSeeded()
    {
        const auto rows = MyFields::load(m_db);
        QVERIFY(rows);
        // A failed QCOMPARE leaves the function, so the at(n - 1) calls below stay within the
        // list.
        QCOMPARE(rows.value().size(), 9);
        for (int n = 1; n <= 9; ++n) {
            const MyFieldRow &row = rows.value().at(n - 1);
            QCOMPARE(row.number(), n);
            QCOMPARE(row.caption, QStringLiteral("自定义字段%1").arg(n));
            QVERIFY(row.shown);
        }
    }

    void unbrokenRun_data()
    {
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("all nine") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << true;
        QTest::newRow("first three") << QList<int>{1, 2, 3} << true;
        QTest::newRow("none") << QList<int>{} << true;
        QTest::newRow("first only") << QList<int>{1} << true;
        // Field 2 is hidden between two shown ones, which breaks the run. {2, 3} has no gap inside
        // but does not start at 1, so it is refused too; an empty list passes.
        QTest::newRow("gap at two") << QList<int>{1, 3} << false;
        QTest::newRow("first hidden") << QList<int>{2, 3} << false;
        QTest::newRow("last only") << QList<int>{9} << false;
    }
    void unbrokenRun()
    {
        QFETCH(QList<int>, shown);
        const QList<MyFieldRow> rows = withShown(MyFields::load(m_db).value(), shown);
        QTEST(MyFields::isUnbrokenRun(rows), "accepted");
    }

    void myFieldsSaveAndReload()
    {
        QList<MyFieldRow> rows = withShown(MyFields::load(m_db).value(), {1, 2});
        rows[0].caption = QStringLiteral("会员等级");
        QVERIFY(MyFields::save(m_db, rows));
        const QList<MyFieldRow> again = MyFields::load(m_db).value();
        QCOMPARE(again.at(0).caption, QStringLiteral("会员等级"));
        // Only the caption is changed: the default caption must survive the save, still numbered
        // 1.
        QCOMPARE(again.at(0).defaultCaption, QStringLiteral("自定义字段1"));
        QList<bool> flags;
        for (const MyFieldRow &row : again)
            flags << row.shown;
        QCOMPARE(flags, (QList<bool>{true, true, false, false, false, false, false, false, false}));
    }

    // Written as GBK declared GB2312, read back into the same six values, line breaks as they were.
    void defaultAreaRoundTrip()
    {
        // The address holds markup characters and three kinds of trouble for XML: a parser turns
        // both \r\n and a lone \r into \n unless they are written as character references. The
        // region ends in a lone \r to cover the end of a value.
        const DefaultArea area{QStringLiteral("大连"),   QStringLiteral("辽宁"),  QStringLiteral("0411"),
                               QStringLiteral("116000"), QStringLiteral("中山路<1>号 & 2\r\n二楼\r3室"),
                               QStringLiteral("中山区\r")};
        QString error;
        QVERIFY2(saveDefaultArea(area, &error), qPrintable(error));
        const QByteArray bytes = m_folder->read(QStringLiteral("DefaultArea.xml"));
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
        QVERIFY(bytes.contains(Gbk::encode(QStringLiteral("<城市>大连</城市>"))));
        QVERIFY(!bytes.contains(QStringLiteral("大连").toUtf8()));
        const auto back = loadDefaultArea(&error);
        QVERIFY(back);
        QCOMPARE(back->city, area.city);
        QCOMPARE(back->province, area.province);
        QCOMPARE(back->areaCode, area.areaCode);
        QCOMPARE(back->postCode, area.postCode);
        QCOMPARE(back->address, area.address);
        QCOMPARE(back->region, area.region);
    }

    // A value GBK cannot hold would come back as "?": the old file stays as it was.
    void defaultAreaRefusesWhatGbkCannotHold()
    {
        QString error;
        QVERIFY(saveDefaultArea(DefaultArea{QStringLiteral("大连"), {}, {}, {}, {}, {}}, &error));
        QVERIFY(!saveDefaultArea(DefaultArea{QStringLiteral("대련"), {}, {}, {}, {}, {}}, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(loadDefaultArea(&error)->city, QStringLiteral("大连"));
    }

    // The belonging tree: ticks in, ticks out in tree order; ids without a category drop out.
    void checkableTree()
    {
        // 乙 hangs below 甲 and 丙 stands at the top level, so the tree order is 甲, 乙, 丙.
        const int a = CategoryStore::add(m_db, QStringLiteral("甲"), 0).lastInsertId.toInt();
        const int b = CategoryStore::add(m_db, QStringLiteral("乙"), a).lastInsertId.toInt();
        const int c = CategoryStore::add(m_db, QStringLiteral("丙"), 0).lastInsertId.toInt();
        CategoryTreeModel model;
        model.setCheckable(true);
        QVERIFY(model.reload(m_db));
        const QModelIndex ofB = model.indexOfId(b);
        QVERIFY(model.flags(ofB) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(ofB) & Qt::ItemIsEditable));
        QCOMPARE(model.data(ofB, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        for (int id : BelongList::decode(BelongList::encode({c, 9999, b})))
            model.setChecked(id, true);
        QCOMPARE(model.data(ofB, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // c was ticked before b, yet b comes first because it sits under the first top-level
        // category.
        QCOMPARE(BelongList::encode(model.checkedIds()), BelongList::encode({b, c}));
        QVERIFY(model.setData(model.indexOfId(c), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(model.checkedIds(), QList<int>{b});
        // Checking is no rename.
        QCOMPARE(model.nameOf(c), QStringLiteral("丙"));
        QVERIFY(!model.setData(model.indexOfId(c), QStringLiteral("丁"), Qt::EditRole));
    }
};

// Runs the private slots under a QCoreApplication, so no display is needed. The .moc include below
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEditorSettings)
#include "test_editor_settings.moc"
