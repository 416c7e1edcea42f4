#include "core/WorkbookReader.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes a workbook with openpyxl or xlwt (see the script for the cell forms).
bool writeWorkbook(const QString &path, const QByteArray &json, const QStringList &flags = {})
{
    QProcess python;
    const QString kind = WorkbookReader::isXlsx(path) ? QStringLiteral("xlsx") : QStringLiteral("xls");
    python.start(systemPython(), QStringList{QStringLiteral(TAVOLI_PEERS_DIR "/workbooks/write_workbook.py"), kind,
                                             path, QString::fromUtf8(json)} + flags);
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return false;
    }
    return true;
}

// Both formats hold the same cells where both can: titles, a text, a numeric mobile, a
// fraction, a huge number, dates, an empty middle cell, and a second sheet.
const QByteArray commonSheets = R"([
 ["客户", [["姓名", "手机号码", "费用", "生日", "登记"],
           ["张三", 13812345678, 0.1, {"date": "1980-05-17", "format": "yyyy/m/d"},
            {"date": "2020-01-02 03:04:05", "format": "yyyy/m/d h:mm:ss"}],
           ["李四", null, 1e20, {"date": "2001-12-31", "format": "yyyy-mm-dd"}, -2.5]]],
 ["第二页", [[null, "甲"], [null, 42]]]
])";

} // namespace

class TestWorkbookReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeWorkbook(path("common.xlsx"), commonSheets));
        QVERIFY(writeWorkbook(path("common.xls"), commonSheets));
        const QByteArray kinds = R"json([["种类", [
            [{"shared": "共享"}, {"inline": "内联"}, {"rich": ["红", "字"]}],
            [{"bool": 1}, {"bool": 0}, {"formula": "CONCATENATE(A1,B1)", "cached": "共享内联"}],
            [{"formula": "1+1", "number": 2}, {"date": "2019-03-04", "format": "builtin:31"},
             {"date": "2019-03-04", "format": "builtin:14"}],
            [{"date": "2019-03-04 18:30:00", "format": "builtin:22"}, {"date": "2019-03-04", "format": "[Red]0.00"},
             {"date": "2019-03-04", "format": "\u0022d\u00220"}]]]])json";
        QVERIFY(writeWorkbook(path("kinds.xlsx"), kinds));
        const QByteArray mac = R"([["Mac", [[{"date": "1999-07-08", "format": "yyyy/m/d"}]]]])";
        QVERIFY(writeWorkbook(path("mac.xlsx"), mac, {QStringLiteral("--1904")}));
    }

    void sheetNamesInWorkbookOrder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << u"common.xlsx"_qs;
        QTest::newRow("xls") << u"common.xls"_qs;
    }
    void sheetNamesInWorkbookOrder()
    {
        QFETCH(QString, file);
        WorkbookReader reader(path(file));
        QVERIFY2(reader.isOpen(), qPrintable(reader.error()));
        QCOMPARE(reader.sheetNames(), QStringList({QStringLiteral("客户"), QStringLiteral("第二页")}));
    }

    void cellTexts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        for (const char *file : {"common.xlsx", "common.xls"}) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s %s", file, name) << QString::fromLatin1(file) << QStringLiteral("客户");
            };
            row("title") << 0 << 1 << u"手机号码"_qs;
            row("text") << 1 << 0 << u"张三"_qs;
            row("numeric mobile") << 1 << 1 << u"13812345678"_qs;
            row("fraction") << 1 << 2 << u"0.1"_qs;
            row("huge number written out") << 2 << 2 << u"100000000000000000000"_qs;
            row("negative") << 2 << 4 << u"-2.5"_qs;
            row("date") << 1 << 3 << u"1980-5-17"_qs;
            row("date and time") << 1 << 4 << u"2020-1-2 3:04:05"_qs;
            row("dash date") << 2 << 3 << u"2001-12-31"_qs;
            row("empty middle cell") << 2 << 1 << u""_qs;
            QTest::addRow("%s second sheet by name, from its first used column", file)
                << QString::fromLatin1(file) << QStringLiteral("第二页") << 1 << 0 << u"42"_qs;
        }
        auto kind = [](const char *name) -> QTestData & {
            return QTest::newRow(name) << QStringLiteral("kinds.xlsx") << QStringLiteral("种类");
        };
        kind("shared string") << 0 << 0 << u"共享"_qs;
        kind("inline string") << 0 << 1 << u"内联"_qs;
        kind("rich runs without the phonetic run") << 0 << 2 << u"红字"_qs;
        kind("true") << 1 << 0 << u"TRUE"_qs;
        kind("false") << 1 << 1 << u"FALSE"_qs;
        kind("formula text") << 1 << 2 << u"共享内联"_qs;
        kind("formula number") << 2 << 0 << u"2"_qs;
        kind("built-in Chinese date 31") << 2 << 1 << u"2019-3-4"_qs;
        kind("built-in date 14") << 2 << 2 << u"2019-3-4"_qs;
        kind("built-in date time 22") << 3 << 0 << u"2019-3-4 18:30:00"_qs;
        kind("bracketed colour is no date") << 3 << 1 << u"43528"_qs;
        kind("quoted letter is no date") << 3 << 2 << u"43528"_qs;
        QTest::newRow("date1904") << QStringLiteral("mac.xlsx") << QStringLiteral("Mac") << 0 << 0 << u"1999-7-8"_qs;
    }
    void cellTexts()
    {
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        WorkbookReader reader(path(file));
        QVERIFY2(reader.isOpen(), qPrintable(reader.error()));
        QList<QStringList> rows;
        QVERIFY2(reader.readSheet(sheet, &rows), qPrintable(reader.error()));
        QVERIFY(row < rows.size());
        QVERIFY(column < rows.at(row).size());
        QCOMPARE(rows.at(row).at(column), text);
    }

    void rowsAreAsWideAsTheSheet()
    {
        WorkbookReader reader(path("common.xlsx"));
        QList<QStringList> rows;
        QVERIFY(reader.readSheet(QStringLiteral("第二页"), &rows));
        QCOMPARE(rows, QList<QStringList>({{QStringLiteral("甲")}, {QStringLiteral("42")}}));
        QVERIFY(reader.readSheet(QStringLiteral("客户"), &rows));
        QCOMPARE(rows.size(), 3);
        for (const QStringList &cells : rows)
            QCOMPARE(cells.size(), 5);
    }

    void refusesWhatIsNoWorkbook_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("text as xlsx") << u"plain.xlsx"_qs;
        QTest::newRow("text as xls") << u"plain.xls"_qs;
        QTest::newRow("missing") << u"missing.xls"_qs;
    }
    void refusesWhatIsNoWorkbook()
    {
        QFETCH(QString, file);
        QFile plain(path(file.startsWith(u"plain") ? file : QStringLiteral("unused")));
        if (file.startsWith(u"plain")) {
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("姓名,手机号码\n");
            plain.close();
        }
        WorkbookReader reader(path(file));
        QVERIFY(!reader.isOpen());
        QVERIFY(!reader.error().isEmpty());
        QVERIFY(reader.sheetNames().isEmpty());
    }

    void unknownSheetIsRefused()
    {
        WorkbookReader reader(path("common.xlsx"));
        QList<QStringList> rows{{QStringLiteral("old")}};
        QVERIFY(!reader.readSheet(QStringLiteral("无此页"), &rows));
        QVERIFY(rows.isEmpty());
    }

private:
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "test_workbook_reader.moc"
