/*
 * Takes the customer import through its steps: loading a sheet's cells, tying its titles to
 * customer fields, checking the rows, importing them, and writing the texts shown to the user.
 * fieldTable gives the fields with no title set; mapped or mapAutomatically then sets the titles,
 * and checkRows, checkMapping and importRows work from them. checkRows also changes the sheet it
 * is given, by dropping blank rows. Each test has its own temporary database with no customers in
 * it, so counts and ids refer only to what the test itself put in.
 */
#include "common/Clock.h"
#include "customers/CustomerImport.h"

#include "core/DataEvents.h"
#include "core/WorkbookReader.h"
#include "SchemaFixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace CustomerImport;

namespace {

// Builds a sheet as if already loaded, without the title checks of loadSheet. The cells of a row
// follow the order of the titles.
Sheet sheetOf(const QStringList &titles, const QList<QStringList> &rows)
{
    return Sheet{titles, rows};
}

// Maps each (column, title) pair and leaves the rest unmapped.
QList<Field> mapped(QList<Field> fields, const QList<QPair<QString, QString>> &pairs)
{
    // The list is a copy, so the caller's fields stay as they were. Pairs that name an unknown
    // column have no effect.
    for (Field &field : fields) {
        // Titles set earlier are cleared first, so exactly the fields named in the pairs end up
        // mapped.
        field.sheetTitle = noTitle();
        for (const auto &[column, title] : pairs) {
            if (field.column == column)
                field.sheetTitle = title;
        }
    }
    return fields;
}

} // namespace

// The import from a loaded sheet into a fresh database.
class TestCustomerImport : public QObject
{
    Q_OBJECT
private:
    TempProgramFolder *folder = nullptr;
    QSqlDatabase db;

    int count(const QString &sql, const QVariantList &args = {})
    {
        return Sql::value(db, sql, args).value().toInt();
    }
    // Stored customers go into category 1, while the duplicate tests import into category 7, so a
    // query on NodeId can tell the two apart.
    void addCustomer(const QString &name, const QString &tel, const QString &mobile)
    {
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                            {{QStringLiteral("CustomName"), name}, {QStringLiteral("ContactTel"), tel},
                             {QStringLiteral("mobileNo"), mobile}, {QStringLiteral("NodeId"), 1}}));
    }

private slots:
    void init()
    {
        folder = new TempProgramFolder;
        QVERIFY(startDataModule(*folder));
        db = Database::connection();
        // Several tests count or read the whole table, so it has to start empty.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
    }
    void cleanup() { delete folder; }

    void fieldTableFollowsTheDatabase()
    {
        // With the shipped captions gone, the one row below is the only source for a user field's
        // caption. It has to be in place before fieldTable reads it.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_MyField")));
        QVERIFY(Sql::insert(db, QStringLiteral("S_MyField"),
                            {{QStringLiteral("MyFieldName"), QStringLiteral("MyField3")},
                             {QStringLiteral("MyFieldShow"), QStringLiteral("爱好")}}));
        const QList<Field> fields = fieldTable(db);
        QCOMPARE(fields.size(), 45);
        QCOMPARE(fields.first().column, QStringLiteral("CustomCompany"));
        // Indexes start at 1, so the last one equals the number of fields.
        QCOMPARE(fields.last().index, 45);
        QCOMPARE(fields.last().column, QStringLiteral("MyField10"));
        for (const Field &field : fields) {
            QCOMPARE(field.sheetTitle, noTitle());
            // The allowed length comes from the database's own column declaration, not from a
            // second list that could drift away from it.
            if (field.column == u"CustomName" || field.column == u"mobileNo")
                QCOMPARE(field.length, Schema::declaredLength(db, QStringLiteral("S_CustomInfo"), field.column));
            if (field.column == u"MyField3")
                QCOMPARE(field.caption, QStringLiteral("爱好"));
            if (field.column == u"fee")
                QCOMPARE(typeText(field.type), QStringLiteral("数字"));
        }
    }

    void titlesMapByCaptionOrColumn_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("captions") << QStringList{QStringLiteral("姓名"), QStringLiteral("地址"), QStringLiteral("手机号码")};
        // A title may be the caption or the column name, and one sheet may mix the two. 地址 matches
        // neither in both rows of this table, so it stays without a field.
        QTest::newRow("columns") << QStringList{QStringLiteral("CustomName"), QStringLiteral("地址"), QStringLiteral("mobileNo")};
    }
    void titlesMapByCaptionOrColumn()
    {
        QFETCH(QStringList, titles);
        QList<Field> fields = fieldTable(db);
        // A title left from an earlier sheet. Mapping anew has to clear it, or the field would
        // stay tied to a column the new sheet lacks.
        fields[3].sheetTitle = QStringLiteral("旧");
        mapAutomatically(fields, titles);
        // Three titles, of which 地址 finds no field.
        QCOMPARE(mappedCount(fields), 2);
        for (const Field &field : fields) {
            if (field.column == u"CustomName")
                QCOMPARE(field.sheetTitle, titles.at(0));
            else if (field.column == u"mobileNo")
                QCOMPARE(field.sheetTitle, titles.at(2));
            else
                QCOMPARE(field.sheetTitle, noTitle());
        }
    }

    void loadingRefusesBadTitles_data()
    {
        QTest::addColumn<QList<QStringList>>("cells");
        QTest::addColumn<QString>("message");
        // The message lists the positions counted from 1. The second title is a blank and the
        // fourth is empty, and both count as empty.
        QTest::newRow("empty titles") << QList<QStringList>{{u"姓名"_qs, u" "_qs, u"电话"_qs, u""_qs}, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}}
                                      << u"存在空标题：2 4 \r\n请检查您的Excel文件，或者将列选中复制到一新建的Excel文件。"_qs;
        // Titles are compared after trimming, so "姓名 " repeats 姓名.
        QTest::newRow("equal titles") << QList<QStringList>{{u"姓名"_qs, u"电话"_qs, u"姓名 "_qs}, {u"a"_qs, u"b"_qs, u"c"_qs}}
                                      << u"Excel文件中有重复的标题：姓名"_qs;
        // Only the first 50 of these 60 characters are quoted, followed by an ellipsis.
        const QString longTitle(60, u'题');
        QTest::newRow("equal long titles, quoted") << QList<QStringList>{{longTitle, u"电话"_qs, longTitle}, {u"a"_qs, u"b"_qs, u"c"_qs}}
                                                   << u"Excel文件中有重复的标题："_qs + longTitle.left(50) + u'…';
        // A row made only of blanks is no data.
        QTest::newRow("no data") << QList<QStringList>{{u"姓名"_qs}, {u"  "_qs}} << u"该Excel文件没有数据。"_qs;
        // Tab, line break and the ideographic space U+3000 count as blanks too.
        QTest::newRow("only blanks of every kind") << QList<QStringList>{{u"姓名"_qs, u"电话"_qs}, {u" \t"_qs, u"\r\n\u3000"_qs}}
                                                   << u"该Excel文件没有数据。"_qs;
        // With no rows at all, not even titles, the answer is the same message, and no title row
        // may be read.
        QTest::newRow("nothing") << QList<QStringList>{} << u"该Excel文件没有数据。"_qs;
    }
    void loadingRefusesBadTitles()
    {
        QFETCH(QList<QStringList>, cells);
        QFETCH(QString, message);
        const Loaded loaded = loadSheet(cells);
        QCOMPARE(loaded.message, message);
        // A refused file hands back an empty sheet, so nothing of it can be mapped or imported by
        // mistake.
        QVERIFY(loaded.sheet.titles.isEmpty());
        QVERIFY(loaded.sheet.rows.isEmpty());
    }

    void loadingSkipsBlankRowsAndKeepsCellsAsRead()
    {
        // The second row is blank and falls out; a single filled cell, as in the last row, is
        // enough to keep one. Titles are trimmed, but " 张三" keeps its blank here and is trimmed
        // only on import.
        const Loaded loaded = loadSheet({{u" 姓名 "_qs, u"电话"_qs}, {u""_qs, u" "_qs}, {u" 张三"_qs, u""_qs}, {u""_qs, u"1"_qs}});
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.sheet.titles, QStringList({u"姓名"_qs, u"电话"_qs}));
        QCOMPARE(loaded.sheet.rows, QList<QStringList>({{u" 张三"_qs, u""_qs}, {u""_qs, u"1"_qs}}));
    }

    void checkPassListsFaults_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        const QString name41(41, u'名');
        // Each fault starts with the sheet's title, which in this test is the word 标题 itself, and
        // ends with the cell's text. The whole string is compared, so the full-width colon here
        // and the plain one in the next rows both matter.
        QTest::newRow("text too long") << u"CustomName"_qs << name41 << u"标题超过长度："_qs + name41;
        // A valid number, refused for its size, with another message than text that is no number
        // at all.
        QTest::newRow("nine digits") << u"fee"_qs << u"123456789"_qs << u"标题数字太大了:123456789"_qs;
        QTest::newRow("letter") << u"fee"_qs << u"12a"_qs << u"标题不是数字:12a"_qs;
        // It has the shape of a date, but there is no month 13 or day 40.
        QTest::newRow("bad date") << u"CustomBirth"_qs << u"2001-13-40"_qs << u"标题日期格式错误:2001-13-40"_qs;
        // A fault quotes a cell's first 50 characters.
        const QString memo(4001, u'备');
        QTest::newRow("memo too long, quoted") << u"CustomMemo"_qs << memo << u"标题超过长度："_qs + memo.left(50) + u'…';
        // The quoted text is cut to 50 characters here as well, so one long cell cannot flood the
        // list.
        QTest::newRow("long number text, quoted") << u"fee"_qs << QString(60, u'9') << u"标题数字太大了:"_qs + QString(50, u'9') + u'…';
    }
    void checkPassListsFaults()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, fault);
        const QList<Field> fields = mapped(fieldTable(db), {{column, QStringLiteral("标题")}});
        // The second row is blank and must add no fault of its own.
        Sheet sheet = sheetOf({QStringLiteral("标题")}, {{text}, {QString()}});
        const Checked checked = checkRows(fields, sheet);
        // Rows are numbered as in the spreadsheet, where the titles take row 1, so the first data
        // row is row 2.
        QCOMPARE(checked.faults, QStringLiteral("第2行：\r\n") + fault + QStringLiteral("\r\n"));
    }

    void checkPassPutsTheLastFaultFirstAndDropsBlankRows()
    {
        const QList<Field> fields = mapped(fieldTable(db), {{QStringLiteral("fee"), QStringLiteral("费")},
                                                            {QStringLiteral("NowPoint"), QStringLiteral("分")}});
        // The first row has text only in 备, which is mapped to no field. Nothing of it could be
        // imported, so it counts as blank.
        Sheet sheet = sheetOf({QStringLiteral("备"), QStringLiteral("费"), QStringLiteral("分")},
                              {{u"只有备注"_qs, u" "_qs, u""_qs}, {u""_qs, u"1.5"_qs, u"30"_qs}, {u""_qs, u"x"_qs, u"y"_qs}});
        const Checked checked = checkRows(fields, sheet);
        // The number is still 4 although the blank row 2 was dropped: it gives the place in the
        // user's file, not in the shortened sheet. Within the row, the fault found last (分) stands
        // before the earlier one (费).
        QCOMPARE(checked.faults, QStringLiteral("第4行：\r\n分不是数字:y\r\n费不是数字:x\r\n"));
        QCOMPARE(checked.emptyRows, 1);
        // checkRows takes the blank row out of the caller's sheet, which is why the sheet is not
        // const here. Three rows become two, and the row with 1.5 moves to the front.
        QCOMPARE(sheet.rows.size(), 2);
        QCOMPARE(sheet.rows.first().at(1), QStringLiteral("1.5"));
    }

    void mappingRefusals_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<bool>("byMobile");
        QTest::addColumn<bool>("byNameAndTel");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing mapped") << QStringList{} << false << false << u"请选择Excel标题与系统字段的对应关系！"_qs;
        // A duplicate rule needs its fields mapped, or there would be nothing to compare with the
        // stored customers. The mobile rule needs mobileNo.
        QTest::newRow("mobile rule") << QStringList{u"CustomName"_qs} << true << false
                                     << u"您选择了手机号码重复的记录不导入，但\r\n您没有调整Excel文件相应的标题与系统中\r\n的手机号码字段对应。请检查！"_qs;
        // The other rule needs both name and telephone. This row lacks the name and the next one
        // the telephone, and each has its own message.
        QTest::newRow("name rule") << QStringList{u"ContactTel"_qs} << false << true
                                   << u"您选择了姓名和联系电话同时重复的记录不导入，\r\n但您没有调整Excel文件相应的标题与系统中的\r\n姓名字段对应。请检查！"_qs;
        QTest::newRow("tel rule") << QStringList{u"CustomName"_qs} << false << true
                                  << u"您选择了姓名和联系电话同时重复的记录不导入，\r\n但您没有调整Excel文件相应的标题与系统中的\r\n联系电话字段对应。请检查！"_qs;
        // An empty text means the mapping is accepted, even with both rules switched on.
        QTest::newRow("allowed") << QStringList{u"CustomName"_qs, u"ContactTel"_qs, u"mobileNo"_qs} << true << true << u""_qs;
    }
    void mappingRefusals()
    {
        QFETCH(QStringList, columns);
        QFETCH(bool, byMobile);
        QFETCH(bool, byNameAndTel);
        QFETCH(QString, text);
        QList<QPair<QString, QString>> pairs;
        for (const QString &column : columns)
            pairs.append({column, column});
        QCOMPARE(checkMapping(mapped(fieldTable(db), pairs), byMobile, byNameAndTel).text, text);
    }

    void duplicateRules_data()
    {
        QTest::addColumn<bool>("byMobile");
        QTest::addColumn<bool>("byNameAndTel");
        QTest::addColumn<QStringList>("imported");
        // Stored: 王五 / 010-1 / 13900000000. Sheet rows: name, tel, mobile.
        QTest::newRow("no rule") << false << false << QStringList{u"王五"_qs, u"王五"_qs, u"赵六"_qs, u"赵六"_qs, u"钱七"_qs};
        // Only the second row repeats a stored mobile. The two 赵六 rows share a number with each
        // other, but both go in: rows are compared with the customers stored before the import,
        // not with one another.
        QTest::newRow("by mobile") << true << false << QStringList{u"王五"_qs, u"赵六"_qs, u"赵六"_qs, u"钱七"_qs};
        // The first row goes, since " 010-1 " is trimmed before it is compared. The second has the
        // same name but no telephone, so this rule does not catch it.
        QTest::newRow("by name and tel") << false << true << QStringList{u"王五"_qs, u"赵六"_qs, u"赵六"_qs, u"钱七"_qs};
        // The first row has no mobile and falls to name and telephone; the second has no telephone
        // and falls to the mobile. Three of five remain.
        QTest::newRow("both; no tel tests the mobile only") << true << true << QStringList{u"赵六"_qs, u"赵六"_qs, u"钱七"_qs};
    }
    void duplicateRules()
    {
        QFETCH(bool, byMobile);
        QFETCH(bool, byNameAndTel);
        QFETCH(QStringList, imported);
        addCustomer(QStringLiteral("王五"), QStringLiteral("010-1"), QStringLiteral("13900000000"));
        const QList<Field> fields = mapped(fieldTable(db), {{QStringLiteral("CustomName"), QStringLiteral("名")},
                                                            {QStringLiteral("ContactTel"), QStringLiteral("电")},
                                                            {QStringLiteral("mobileNo"), QStringLiteral("手")}});
        const Sheet sheet = sheetOf({QStringLiteral("名"), QStringLiteral("电"), QStringLiteral("手")},
                                    {{u"王五"_qs, u" 010-1 "_qs, u""_qs},         // same name and tel
                                     {u"王五"_qs, u""_qs, u"13900000000"_qs},     // same mobile, no tel
                                     {u"赵六"_qs, u""_qs, u"13700000000"_qs},     // two sheet rows with one mobile
                                     {u"赵六"_qs, u""_qs, u"13700000000"_qs},
                                     {u"钱七"_qs, u"o'neil"_qs, u"'; DROP"_qs}}); // quotes are values
        const Imported result = importRows(db, fields, sheet, 7, byMobile, byNameAndTel);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.imported, imported.size());
        // Each row is either imported or counted as a duplicate, so the two numbers add up to the
        // five rows of the sheet.
        QCOMPARE(result.duplicates, 5 - int(imported.size()));
        QStringList names;
        // Category 7 leaves out the 王五 stored beforehand, and the order by CustomId is the order
        // in which the rows were inserted.
        for (const QSqlRecord &row : Sql::rows(db, QStringLiteral("SELECT CustomName FROM S_CustomInfo WHERE NodeId = 7 ORDER BY CustomId")))
            names << row.value(0).toString();
        QCOMPARE(names, imported);
        // Both texts have to arrive unchanged, quotes included, which they do only as bound
        // values.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE ContactTel = ? AND mobileNo = ?"),
                       {QStringLiteral("o'neil"), QStringLiteral("'; DROP")}), 1);
    }

    void duplicatesIgnoreTheCaseOfLatinLettersOnly()
    {
        addCustomer(QStringLiteral("Ann Lee"), QStringLiteral("ext 9"), QStringLiteral("13900000000"));
        const QList<Field> fields = mapped(fieldTable(db), {{QStringLiteral("CustomName"), QStringLiteral("名")},
                                                            {QStringLiteral("ContactTel"), QStringLiteral("电")}});
        // As the columns' NOCASE collation compares: full-width letters keep their case.
        const Sheet sheet = sheetOf({QStringLiteral("名"), QStringLiteral("电")},
                                    {{u"ANN LEE"_qs, u"EXT 9"_qs}, {u"\uFF21nn Lee"_qs, u"ext 9"_qs}});
        const Imported result = importRows(db, fields, sheet, 7, false, true);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.duplicates, 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE NodeId = 7 AND CustomName = ?"),
                       {QStringLiteral("\uFF21nn Lee")}), 1);
    }

    void importedValuesAreConvertedByType()
    {
        const QList<Field> fields = mapped(fieldTable(db), {{QStringLiteral("CustomName"), QStringLiteral("名")},
                                                            {QStringLiteral("fee"), QStringLiteral("费")},
                                                            {QStringLiteral("CustomBirth"), QStringLiteral("生")},
                                                            {QStringLiteral("curDate"), QStringLiteral("登")}});
        // Months, days and hours may come without a leading zero. The second row leaves all but
        // the name empty.
        const Sheet sheet = sheetOf({QStringLiteral("名"), QStringLiteral("费"), QStringLiteral("生"), QStringLiteral("登")},
                                    {{u" 张三 "_qs, u"12.5"_qs, u"1980-5-17"_qs, u"2020-1-2 3:04:05"_qs}, {u"李四"_qs, u""_qs, u""_qs, u""_qs}});
        // The spy has to exist before the import, or the signal would be missed.
        QSignalSpy changed(DataEvents::instance(), &DataEvents::customersChanged);
        QVERIFY(importRows(db, fields, sheet, 3, false, false).ok);
        // One signal for the whole import, not one per row: two rows were written.
        QCOMPARE(changed.count(), 1);
        const QList<QSqlRecord> rows = Sql::rows(db, QStringLiteral("SELECT CustomName, fee, CustomBirth, curDate FROM S_CustomInfo ORDER BY CustomId"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(0).toString(), QStringLiteral("张三"));
        QCOMPARE(rows[0].value(1).toDouble(), 12.5);
        QCOMPARE(DbValue::toDate(rows[0].value(2)), QDate(1980, 5, 17));
        QCOMPARE(DbValue::toDateTime(rows[0].value(3)), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        // An empty cell becomes NULL, not 0, so "no fee given" stays distinct from a fee of zero.
        QVERIFY(rows[1].value(1).isNull());
        QVERIFY(rows[1].value(2).isNull());
    }

    // As the editor does: a registration date of today and the carrier of the mobile, unless the
    // sheet gives them.
    void registrationDateAndCarrierFilledLikeTheEditor()
    {
        // Today is fixed, so the registration date that the import fills in can be compared with a
        // known day.
        Clock::setFixed(QDateTime(QDate(2025, 6, 1), QTime(10, 0)));
        // Neither the date nor the carrier is mapped here, so both can only come from the import
        // itself.
        const QList<Field> bare = mapped(fieldTable(db), {{QStringLiteral("CustomName"), QStringLiteral("名")},
                                                          {QStringLiteral("mobileNo"), QStringLiteral("手机")}});
        QVERIFY(importRows(db, bare, sheetOf({QStringLiteral("名"), QStringLiteral("手机")},
                                             {{u"甲"_qs, u"13912345678"_qs}, {u"乙"_qs, u""_qs}}),
                           3, false, false)
                    .ok);
        // Now both are mapped. 丙 leaves the cells blank and still gets the filled-in values: a
        // mapped field with an empty cell counts as not given. 丁 has values, and they are kept.
        const QList<Field> full = mapped(fieldTable(db), {{QStringLiteral("CustomName"), QStringLiteral("名")},
                                                          {QStringLiteral("mobileNo"), QStringLiteral("手机")},
                                                          {QStringLiteral("curDate"), QStringLiteral("登")},
                                                          {QStringLiteral("MobileType"), QStringLiteral("类")}});
        QVERIFY(importRows(db, full,
                           sheetOf({QStringLiteral("名"), QStringLiteral("手机"), QStringLiteral("登"), QStringLiteral("类")},
                                   {{u"丙"_qs, u"13012345678"_qs, u""_qs, u""_qs},
                                    {u"丁"_qs, u"13912345678"_qs, u"2020-1-2"_qs, u"小灵通"_qs}}),
                           3, false, false)
                    .ok);
        const QList<QSqlRecord> rows = Sql::rows(db, QStringLiteral("SELECT CustomName, curDate, MobileType FROM S_CustomInfo ORDER BY CustomId"));
        QCOMPARE(rows.size(), 4);
        // 乙 has no mobile, so no carrier can be derived and the column stays NULL. 丁 keeps 小灵通
        // although its number starts with 139, which gives 移动 for 甲.
        const QList<std::tuple<QString, QDate, QVariant>> expected{
            {u"甲"_qs, QDate(2025, 6, 1), u"移动"_qs},
            {u"乙"_qs, QDate(2025, 6, 1), QVariant()},
            {u"丙"_qs, QDate(2025, 6, 1), u"联通"_qs},
            {u"丁"_qs, QDate(2020, 1, 2), u"小灵通"_qs}};
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].value(0).toString(), std::get<0>(expected[i]));
            QCOMPARE(DbValue::toDate(rows[i].value(1)), std::get<1>(expected[i]));
            QCOMPARE(rows[i].value(2).toString(), std::get<2>(expected[i]).toString());
            // NULL and an empty string both read as "" in the line above; only this check tells
            // them apart.
            QCOMPARE(rows[i].value(2).isNull(), std::get<2>(expected[i]).isNull());
        }
        // The fixed time is held by Clock, not by this object, and would otherwise carry over into
        // the tests that follow.
        Clock::reset();
    }

    void aFailingRowWritesNothing()
    {
        // ABORT undoes only the refused INSERT and leaves earlier rows of the transaction in
        // place. The four customers before 五 can therefore only disappear if importRows itself
        // rolls back.
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TRIGGER refuse_fifth BEFORE INSERT ON S_CustomInfo "
                                             "WHEN NEW.CustomName = '五' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        const QList<Field> fields = mapped(fieldTable(db), {{QStringLiteral("CustomName"), QStringLiteral("名")}});
        const Sheet sheet = sheetOf({QStringLiteral("名")}, {{u"一"_qs}, {u"二"_qs}, {u"三"_qs}, {u"四"_qs}, {u"五"_qs}, {u"六"_qs}});
        QSignalSpy changed(DataEvents::instance(), &DataEvents::customersChanged);
        const Imported result = importRows(db, fields, sheet, 1, false, false);
        QVERIFY(!result.ok);
        // The database's own message has to reach the caller, so the user can see why the import
        // stopped.
        QVERIFY2(result.error.contains(QStringLiteral("refused")), qPrintable(result.error));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 0);
        // Listeners must not be told of customers that were rolled back.
        QCOMPARE(changed.count(), 0);
    }

    void mergingWritesTitledLinesIntoTheMemo()
    {
        QList<Field> fields = fieldTable(db);
        Sheet sheet = sheetOf({QStringLiteral("姓名"), QStringLiteral("爱好"), QStringLiteral("说明")},
                              {{u"张三"_qs, u"书"_qs, u"好人"_qs}, {u"李四"_qs, u""_qs, u"新"_qs}});
        // The columns are merged in the order given here, 说明 before 爱好, not in the order of the
        // sheet. 爱好 is also the target, so its old text has to be read before it is overwritten.
        // An empty result means success.
        QCOMPARE(mergeColumns(sheet, fields, {QStringLiteral("说明"), QStringLiteral("爱好")}, QStringLiteral("爱好"),
                              QStringLiteral("客户")),
                 QString());
        // Only the target cell changes; the merged column 说明 keeps its own text.
        QCOMPARE(sheet.rows[0], QStringList({u"张三"_qs, u"说明:好人\r\n爱好:书"_qs, u"好人"_qs}));
        // An empty cell still gets its titled line, so each merged memo has the same lines.
        QCOMPARE(sheet.rows[1][1], QStringLiteral("说明:新\r\n爱好:"));
        // The merge also ties CustomMemo to the target title, so the merged text goes into the
        // memo without a further step by the user.
        for (const Field &field : fields) {
            if (field.column == u"CustomMemo")
                QCOMPARE(field.sheetTitle, QStringLiteral("爱好"));
        }
    }

    void faultListIsUtf8WithCrLf()
    {
        const QString path = folder->file(QStringLiteral("ErrorInfo.txt"));
        QVERIFY(writeFaults(path, QStringLiteral("第2行：\r\n名超过长度：甲\r\n")));
        QFile file(path);
        // Opened without the Text flag, so line ends are not translated on reading and the
        // comparison sees the bytes on disk.
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An exact match also shows that no byte order mark is written and that \r\n is not turned
        // into \r\r\n.
        QCOMPARE(file.readAll(), QStringLiteral("第2行：\r\n名超过长度：甲\r\n").toUtf8());
    }

    void resultMessage_data()
    {
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<int>("empty");
        QTest::addColumn<QString>("text");
        // Counts of zero leave their lines out of the message.
        QTest::newRow("plain") << 0 << 0 << u"Excel文件共有记录5条。\r\n\r\n导入的有效记录5条。"_qs;
        // The 5 is made up of 3 imported and 2 duplicate rows. The blank row comes on top, since
        // the check pass had already removed it from the sheet.
        QTest::newRow("all") << 2 << 1
                             << u"Excel文件共有记录5条。\r\n\r\n导入的有效记录3条。\r\n\r\n未导入的重复记录2条。\r\n\r\n删除的空记录1条。"_qs;
    }
    void resultMessage()
    {
        QFETCH(int, duplicates);
        QFETCH(int, empty);
        QFETCH(QString, text);
        Imported imported;
        imported.imported = 5 - duplicates;
        imported.duplicates = duplicates;
        // The namespace has to be written out: inside the class, the plain name means this test
        // slot and hides the function.
        QCOMPARE(CustomerImport::resultMessage(5, imported, empty), text);
    }
};

QTEST_GUILESS_MAIN(TestCustomerImport)
#include "test_customer_import.moc"
