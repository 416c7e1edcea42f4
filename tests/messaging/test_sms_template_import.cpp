/*
 * Feeds small made-up sheets to fromCells and checks what the import makes of them: titles,
 * default column, row count, accepted texts, empty rows and faults. The cells and the sheet row
 * numbers travel as two parallel lists, because rows without text are missing from the cells and
 * can be told only from gaps in the numbers. The first row given holds the titles, and the rows
 * after it are data.
 */
#include "messaging/SmsTemplateImport.h"

#include <QtTest>

using namespace SmsTemplateImport;

namespace {

// The literals are decoded as UTF-8 explicitly, so the Chinese texts don't depend on the locale.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

} // namespace

// The check pass over a sheet as WorkbookReader hands it over: rows without text left out,
// each remaining row with its sheet number.
class TestSmsTemplateImport : public QObject
{
    Q_OBJECT

private slots:
    void check_data()
    {
        QTest::addColumn<QList<QStringList>>("cells");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("sheetRows");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("emptyRows");
        QTest::addColumn<QString>("faults");

        const QString longest(maxLength, QChar(0x597D));
        const QString tooLong(maxLength + 1, QChar(0x597D));
        // A fault quotes the first 50 characters of a cell.
        const QString quoted = QString(50, QChar(0x597D)) + u'…';
        // Titles are in row 1 and the last row is 6, so there are 5 sheet rows. Rows 3 and 5 hold
        // text, which leaves 3 empty: the missing 2 and 4, and row 6 with only a tab.
        QTest::newRow("gaps count as empty rows")
            << QList<QStringList>{texts({"短信内容"}), texts({" 一 "}), texts({"二"}), texts({"\t"})} << QList<int>{1, 3, 5, 6} << 0 << 5
            << texts({"一", "二"}) << 3 << QString();
        // Counting starts below the titles in row 4: rows 5 to 7 make 3. Row 5 has a number but no
        // text and row 6 is missing, so 2 are empty.
        QTest::newRow("titles below blank rows, text in the second column")
            << QList<QStringList>{texts({"编号", "短信内容"}), texts({"1", ""}), texts({"2", "好"})} << QList<int>{4, 5, 7} << 1 << 3
            << texts({"好"}) << 2 << QString();
        // Rows 3 to 10 make 8: one accepted, two faulty, and the missing 4 to 8 are the 5 empty
        // ones. Faulty rows count as neither text nor empty.
        QTest::newRow("200 characters fit, 201 are named by sheet row")
            << QList<QStringList>{texts({"短信内容"}), {longest}, {tooLong}, {tooLong + u' '}} << QList<int>{2, 3, 9, 10} << 0 << 8
            << QStringList{longest} << 5
            << (u"第9行：短信内容超过长度："_qs + quoted + u"\r\n第10行：短信内容超过长度："_qs + quoted + u"\r\n"_qs);
        QTest::newRow("untitled column") << QList<QStringList>{texts({"甲", ""}), texts({"x", "y"})} << QList<int>{1, 2} << 1 << 1
                                         << texts({"y"}) << 0 << QString();
    }
    void check()
    {
        QFETCH(QList<QStringList>, cells);
        QFETCH(QList<int>, numbers);
        QFETCH(int, column);
        QFETCH(int, sheetRows);
        QFETCH(QStringList, texts);
        QFETCH(int, emptyRows);
        QFETCH(QString, faults);
        const Sheet sheet = fromCells(cells, numbers);
        QCOMPARE(sheet.rowCount(), sheetRows);
        // The qualified name is needed, as a plain check would find the test slot of the same
        // name.
        const Checked checked = SmsTemplateImport::check(sheet, column);
        QCOMPARE(checked.texts, texts);
        QCOMPARE(checked.emptyRows, emptyRows);
        QCOMPARE(checked.faults, faults);
    }

    void titles()
    {
        // Titles are trimmed, an untitled second column becomes F2, and a data row shorter than
        // the titles is padded with empty cells to their width.
        const Sheet sheet = fromCells({texts({" 编号 ", "", "短信内容"}), texts({"1"})}, {1, 2});
        QCOMPARE(sheet.titles, QStringList(texts({"编号", "F2", "短信内容"})));
        QCOMPARE(defaultColumn(sheet), 2);
        QCOMPARE(sheet.rows.value(0), QStringList(texts({"1", "", ""})));
        QVERIFY(!fromCells({texts({"短信内容"})}, {1}).hasData());
        // A title that is only part of the expected one selects no column, hence -1.
        QCOMPARE(defaultColumn(fromCells({texts({"内容"}), texts({"x"})}, {1, 2})), -1);
    }
};

QTEST_GUILESS_MAIN(TestSmsTemplateImport)
#include "test_sms_template_import.moc"
