/*
 * Checks what WorkbookReader makes of .xlsx and .xls files: sheet names, cell texts and row
 * numbers from good ones, and a clear error from damaged, oversized or slow ones. initTestCase()
 * writes the good workbooks into m_dir, where the tests find them through path(), while the
 * damaged ones lie in the source tree. An .xls file is opened through a separate reader program,
 * so its crash or hang must come back as an error message. The time limit and the folder of that
 * program are shared by the whole process, and tests that change them restore them with a scope
 * guard.
 */
#include "core/WorkbookReader.h"

#include "common/AppPaths.h"

#include "Patience.h"
#include "TestSupport.h"
#include "WorkbookCells.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

// Damaged and crafted workbooks, each with what reading it gives.
const QString reproducers = QStringLiteral(TAVOLI_TESTS_DIR "/core/workbooks");

// One row for replayReproducers(). The file name is relative to the reproducers folder, and
// failure is a piece of the message, which the test looks for with contains().
struct Reproducer {
    const char *name;
    QString file;
    QString failure; // empty: the sheet reads
};

// The .xls files are the workbook write_workbook.py writes from
// [["客户", [["姓名","手机号码","生日"],["张三",13812345678,"1980-5-17"],["李四",13987654321]]]]
// with one record length changed, which makes freexl read past its buffer.
QList<Reproducer> reproducerTable()
{
    // Expected where a wrong record length kills the reader program. The "killed" row of
    // readerProgramFailures_data() expects the same text for a program ended by a signal.
    const QString crashed = QStringLiteral("读取程序异常退出，文件可能已损坏。");
    // Column XFD is number 24 * 676 + 6 * 26 + 4 = 16384, the width that
    // farCornerReadsOnlyTheUsedRows() finds.
    const QString beyond = QStringLiteral("超出了Excel的范围（最多1048576行，列到XFD为止）。");
    // The row numbers sit at the edges of int. A row without a number follows the one before it,
    // and after 2147483647 the next would not fit, so it has to be refused instead of wrapping
    // round. INT_MIN lies below the first row and so has a message of its own. The last two files
    // are odd but valid and must read.
    return {
        {"xls margin record length", u"margin-record-length.xls"_qs, crashed},
        {"xls page-break record length", u"page-break-record-length.xls"_qs, crashed},
        {"xls number record length", u"number-record-length.xls"_qs, crashed},
        {"xls cut after 3000 bytes", u"truncated.xls"_qs, u"文件已损坏或不是Excel文件"_qs},
        {"xls dimensions past row 1048576", u"beyond-last-row.xls"_qs, u"文件已损坏或不是Excel文件（sheet beyond Excel's limits）。"_qs},
        {"seven column letters", u"seven-letter-column.xlsx"_qs, beyond},
        {"row 1048577", u"beyond-last-row.xlsx"_qs, beyond},
        {"row without number after row INT_MAX", u"row-after-int-max.xlsx"_qs, beyond},
        {"row INT_MIN", u"row-int-min.xlsx"_qs, u"第-2147483648行不存在。"_qs},
        {"date-styled 1e300", u"huge-date-serial.xlsx"_qs, QString()},
        {"cells A1, A2 and XFD1048576", u"far-corner.xlsx"_qs, QString()},
    };
}

qint64 peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, hence the division. It is the highest value since the process
    // started and does not fall again, so earlier tests count too; a reader program run as a child
    // does not.
    return usage.ru_maxrss / 1024;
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

// The tests share m_dir, so a test that writes a workbook of its own gives it a name no other test
// uses.
class TestWorkbookReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The reader program's time limit, stretched on a busy machine: a reader that reads is never
        // cut short, and one that hangs is waited out only where a test says so.
        WorkbookReader::setReadTimeLimitMs(Patience::ms(WorkbookReader::readTimeLimitMs()));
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
        // In the 1904 date system a serial number is 1462 lower for the same day. A reader that
        // ignored the workbook's setting would show 1995-7-7 in place of 1999-7-8.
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
        // The constructor already opens the file and finds the sheets. It reports trouble through
        // isOpen() and error(), so a test looks at these before it trusts the names.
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
            // Fills in the file and sheet columns and returns the row, so that the caller streams
            // the rest: row, column and text, both indexes counted from 0. It has to return a
            // reference, as the later values must land in the same QTestData.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s %s", file, name) << QString::fromLatin1(file) << QStringLiteral("客户");
            };
            row("title") << 0 << 1 << u"手机号码"_qs;
            row("text") << 1 << 0 << u"张三"_qs;
            // This number is too large for a 32-bit int and must come out in plain digits, without
            // an exponent or a decimal part.
            row("numeric mobile") << 1 << 1 << u"13812345678"_qs;
            row("fraction") << 1 << 2 << u"0.1"_qs;
            // 1e20 is beyond a 64-bit integer too, so the digits cannot come from a conversion to
            // qint64.
            row("huge number written out") << 2 << 2 << u"100000000000000000000"_qs;
            row("negative") << 2 << 4 << u"-2.5"_qs;
            row("date") << 1 << 3 << u"1980-5-17"_qs;
            // Dates come out in one form whatever the cell's format: month, day and hour without
            // padding, minutes and seconds with two digits.
            row("date and time") << 1 << 4 << u"2020-1-2 3:04:05"_qs;
            row("dash date") << 2 << 3 << u"2001-12-31"_qs;
            row("empty middle cell") << 2 << 1 << u""_qs;
            // Column A of this sheet is empty and is left out, so the 42 in cell B2 is found at
            // row 1, column 0.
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
        // The expected text is the result stored beside the formula in the workbook.
        kind("formula text") << 1 << 2 << u"共享内联"_qs;
        kind("formula number") << 2 << 0 << u"2"_qs;
        kind("built-in Chinese date 31") << 2 << 1 << u"2019-3-4"_qs;
        kind("built-in date 14") << 2 << 2 << u"2019-3-4"_qs;
        kind("built-in date time 22") << 3 << 0 << u"2019-3-4 18:30:00"_qs;
        // 43528 is the serial number of 2019-03-04. The d in [Red] and the quoted d in the next
        // row are not date letters, so both cells must stay numbers although a date was written
        // into them.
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
        // Both indexes are checked first because at() must not be called out of range; a failing
        // QVERIFY leaves the test before that.
        QVERIFY(row < rows.size());
        QVERIFY(column < rows.at(row).size());
        QCOMPARE(rows.at(row).at(column), text);
    }

    void rowsAreAsWideAsTheSheet()
    {
        WorkbookReader reader(path("common.xlsx"));
        QList<QStringList> rows;
        QVERIFY(reader.readSheet(QStringLiteral("第二页"), &rows));
        // The narrow sheet is read first and the same list is used again for the wide one. The
        // three rows expected below show that readSheet() replaces the content and does not append
        // to it.
        QCOMPARE(rows, QList<QStringList>({{QStringLiteral("甲")}, {QStringLiteral("42")}}));
        QVERIFY(reader.readSheet(QStringLiteral("客户"), &rows));
        QCOMPARE(rows.size(), 3);
        for (const QStringList &cells : rows)
            QCOMPARE(cells.size(), 5);
    }

    void rowNumbersAreTheSheets_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << u"gaps.xlsx"_qs;
        QTest::newRow("xls") << u"gaps.xls"_qs;
    }
    void rowNumbersAreTheSheets()
    {
        QFETCH(QString, file);
        // Sheet rows 1, 3 and 5 are empty and get skipped, while row 6 counts as used because its
        // cell holds a blank. The numbers therefore are 2, 4, 6 and 7, counted from 1 as in the
        // sheet, and a row's index in the list must not be taken for its number.
        QVERIFY(writeWorkbook(path(file), R"([["页", [[null], ["标题"], [null, null], ["甲"], [null], [" "], [null, "乙"]]]])"));
        WorkbookReader reader(path(file));
        QList<QStringList> rows;
        QList<int> numbers;
        QVERIFY2(reader.readSheet(QStringLiteral("页"), &rows, &numbers), qPrintable(reader.error()));
        // The sheet is two columns wide because of the last row, so the shorter rows are filled up
        // with empty strings.
        QCOMPARE(rows, QList<QStringList>({{u"标题"_qs, {}}, {u"甲"_qs, {}}, {u" "_qs, {}}, {{}, u"乙"_qs}}));
        QCOMPARE(numbers, QList<int>({2, 4, 6, 7}));
    }

    void refusesWhatIsNoWorkbook_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason"); // the end of the error; empty: any
        QTest::newRow("text as xlsx") << u"plain.xlsx"_qs << QString();
        QTest::newRow("text as xls") << u"plain.xls"_qs << u"（freexl error -8）。"_qs;
        QTest::newRow("missing") << u"missing.xls"_qs << u"（freexl error -1）。"_qs;
    }
    void refusesWhatIsNoWorkbook()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        // Only the plain files are created. For the missing one the name "unused" is just a
        // filler, as that file is not opened.
        QFile plain(path(file.startsWith(u"plain") ? file : QStringLiteral("unused")));
        if (file.startsWith(u"plain")) {
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("姓名,手机号码\n");
            plain.close();
        }
        WorkbookReader reader(path(file));
        QVERIFY(!reader.isOpen());
        QVERIFY(!reader.error().isEmpty());
        // endsWith() accepts an empty reason for whatever message there is, which is why the error
        // is first checked not to be empty.
        QVERIFY2(reader.error().endsWith(reason), qPrintable(reader.error()));
        QVERIFY(reader.sheetNames().isEmpty());
    }

    void replayReproducers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("failure"); // empty: the sheet reads
        for (const Reproducer &reproducer : reproducerTable())
            QTest::newRow(reproducer.name) << reproducer.file << reproducer.failure;
    }
    // Each reproducer reads or is refused with a message naming the file, and the reader
    // survives it.
    void replayReproducers()
    {
        QFETCH(QString, file);
        QFETCH(QString, failure);
        // This variable hides the member path(): reproducers are read from the source tree and not
        // from m_dir.
        const QString path = QDir(reproducers).filePath(file);
        QVERIFY(QFileInfo::exists(path));
        QList<QStringList> rows;
        WorkbookReader reader(path);
        // A file may be refused on opening or only when its sheet is read, and either counts. With
        // no sheet, value(0) gives an empty name instead of failing on the index.
        const bool read = reader.isOpen() && reader.readSheet(reader.sheetNames().value(0), &rows);
        if (failure.isEmpty()) {
            QVERIFY2(read, qPrintable(reader.error()));
            QVERIFY(!rows.isEmpty());
            return;
        }
        QVERIFY(!read);
        // A refused sheet must not leave the rows read before the damage was met.
        QVERIFY(rows.isEmpty());
        QVERIFY2(reader.error().startsWith(QStringLiteral("Excel文件打开失败：") + QDir::toNativeSeparators(path)
                                           + QStringLiteral("\r\n")),
                 qPrintable(reader.error()));
        QVERIFY2(reader.error().contains(failure), qPrintable(reader.error()));
    }

    void everyReproducerIsReplayed()
    {
        QStringList listed;
        for (const Reproducer &reproducer : reproducerTable())
            listed.append(reproducer.file);
        // Sorted to match the name order of entryList(). The comparison fails for a file without a
        // table entry, an entry without a file, and an entry listed twice.
        listed.sort();
        QCOMPARE(QDir(reproducers).entryList(QDir::Files, QDir::Name), listed);
    }

    void farCornerReadsOnlyTheUsedRows()
    {
        WorkbookReader reader(QDir(reproducers).filePath(u"far-corner.xlsx"_qs));
        QList<QStringList> rows;
        QVERIFY2(reader.readSheet(QStringLiteral("客户"), &rows), qPrintable(reader.error()));
        // Only rows 1, 2 and 1048576 hold cells, so three come back, each 16384 cells wide.
        // Filling in the rows between would take 1048576 * 16384 cells, about 17 billion.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).size(), 16384);
        QCOMPARE(rows.at(0).first(), QStringLiteral("姓名"));
        QCOMPARE(rows.at(1).first(), QStringLiteral("张三"));
        QCOMPARE(rows.at(2).last(), QStringLiteral("远"));
        // The bound covers the peak of the whole process so far, so a test added before this one
        // that needs much memory can make it fail.
        QVERIFY2(peakMemoryMiB() < 100, qPrintable(QString::number(peakMemoryMiB())));
    }

    // The reader program's failures, played by scripts in its place.
    void readerProgramFailures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("hangs");
        // exec puts sleep in the place of the shell, so ending the reader program ends the sleep
        // as well and leaves no child behind.
        QTest::newRow("hangs") << u"exec sleep 60"_qs << u"读取超时，文件可能已损坏。"_qs << true;
        QTest::newRow("killed") << u"kill -KILL $$"_qs << u"读取程序异常退出，文件可能已损坏。"_qs << false;
        // What the program writes to its error output appears in brackets in the message.
        QTest::newRow("refuses") << u"echo 'freexl error -2' >&2; exit 1"_qs
                                 << u"文件已损坏或不是Excel文件（freexl error -2）。"_qs << false;
        // The list of sheets is well formed and the exit code is 0, so only the absent end line
        // tells that the output was cut short.
        QTest::newRow("stops before the end line") << u"echo '{\"sheets\":[\"客户\"]}'"_qs
                                                   << u"读取程序的输出不完整。"_qs << false;
        // A null script writes no file at all, which leaves the helper folder empty.
        QTest::newRow("missing") << QString() << u"找不到读取程序"_qs << false;
    }
    void readerProgramFailures()
    {
        QFETCH(QString, script);
        QFETCH(QString, failure);
        QFETCH(bool, hangs);
        QTemporaryDir folder;
        if (!script.isNull()) {
            QFile reader(folder.filePath(QString::fromLatin1(WorkbookReader::xlsReaderName)));
            QVERIFY(reader.open(QIODevice::WriteOnly));
            reader.write("#!/bin/sh\n" + script.toUtf8() + "\n");
            // Closed before it is run: the script has to be on disk, and Linux refuses to execute
            // a file that is still open for writing.
            reader.close();
            QVERIFY(reader.setPermissions(reader.permissions() | QFileDevice::ExeOwner));
        }
        AppPaths::setHelperFolder(folder.path());
        // Only the reader that hangs is waited out, briefly; the others end by themselves and keep
        // the whole limit, so a slow shell still ends as its script says.
        const int limit = WorkbookReader::readTimeLimitMs();
        WorkbookReader::setReadTimeLimitMs(hangs ? 1000 : limit);
        // Runs also when a QVERIFY below returns early. As it is declared after folder it is
        // destroyed first, so the helper folder points back to the program's directory before the
        // temporary one is deleted.
        const auto restore = qScopeGuard([limit] {
            AppPaths::setHelperFolder(QStringLiteral(TAVOLI_PROGRAM_DIR));
            WorkbookReader::setReadTimeLimitMs(limit);
        });
        // The workbook itself is a good one, so the error can only come from the script.
        WorkbookReader reader(path("common.xls"));
        QVERIFY(!reader.isOpen());
        QVERIFY(reader.sheetNames().isEmpty());
        QVERIFY2(reader.error().startsWith(QStringLiteral("Excel文件打开失败：") + QDir::toNativeSeparators(path("common.xls"))),
                 qPrintable(reader.error()));
        QVERIFY2(reader.error().contains(failure), qPrintable(reader.error()));
    }

    void serialDates_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<QString>("text");
        // 2958465 is the last day of year 9999 and the half is noon. One day later there is no
        // such date, and the number is returned as text; the rows around -693593 do the same at
        // the start of year 1.
        QTest::newRow("last day") << 2958465.5 << u"9999-12-31 12:00:00"_qs;
        QTest::newRow("after the last day") << 2958466.0 << u"2958466"_qs;
        QTest::newRow("first day of year 1") << -693593.0 << u"0001-1-1"_qs;
        QTest::newRow("before year 1") << -693594.0 << u"-693594"_qs;
        // The double nearest to 1e300 is not exactly that power of ten. The text is expected from
        // its shortest digits, a 1 and 300 zeros, and not from its exact value.
        QTest::newRow("1e300") << 1e300 << u"1"_qs + QString(300, u'0');
        QTest::newRow("-1e300") << -1e300 << u"-1"_qs + QString(300, u'0');
    }
    void serialDates()
    {
        QFETCH(double, serial);
        QFETCH(QString, text);
        QCOMPARE(WorkbookReader::serialDateText(serial, false), text);
    }

    // QXmlStreamReader holds a text or a comment whole before it hands it over: a part with one
    // longer than any cell can hold is refused before it is held, '<' in a CDATA section or not.
    void overlongTokenIsRefused_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::newRow("text") << QStringList();
        QTest::newRow("CDATA full of '<'") << QStringList{u"--cdata"_qs};
    }
    void overlongTokenIsRefused()
    {
        QFETCH(QStringList, flags);
        // The number of flags, 0 or 1, keeps the files of the two rows apart.
        const QString file = path(u"token%1.xlsx"_qs.arg(flags.size()));
        // One cell of 2000000 characters, well above the 1048576 bytes named in the message. The
        // refusal is expected on opening, before a sheet is asked for.
        QVERIFY(writeLongTexts(file, 1, 1, 2000000, flags));
        WorkbookReader reader(file);
        QVERIFY(!reader.isOpen());
        QVERIFY2(reader.error().contains(u"xl/sharedStrings.xml中有一段超过1048576字节的内容"_qs), qPrintable(reader.error()));
    }

    // The longest text a cell holds reads whole, as a shared text and in CDATA.
    void longestCellReads_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QChar>("filler");
        QTest::newRow("text") << QStringList() << QChar(u'x');
        // A bare '<' is allowed inside CDATA but not in ordinary text, so this filler shows that
        // the content is taken literally.
        QTest::newRow("CDATA") << QStringList{u"--cdata"_qs} << QChar(u'<');
    }
    void longestCellReads()
    {
        QFETCH(QStringList, flags);
        QFETCH(QChar, filler);
        const QString file = path(u"longest%1.xlsx"_qs.arg(flags.size()));
        QVERIFY(writeLongTexts(file, 2, 3, 32767, flags));
        WorkbookReader reader(file);
        QList<QStringList> rows;
        QVERIFY2(reader.readSheet(u"长文字"_qs, &rows), qPrintable(reader.error()));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).size(), 3);
        // The generated text has one wide character in each group of ten: 3276 groups make 32760
        // characters and seven more make 32767, the most an Excel cell holds. The last cell of the
        // 2 by 3 sheet is compared.
        const QString text = (u"长"_qs + QString(9, filler)).repeated(3276) + QString(7, u'长');
        QCOMPARE(rows.at(1).at(2), text);
    }

    // The time bound holds for both formats: a deadline already passed refuses any opening.
    void timeBoundCoversBothFormats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << u"common.xlsx"_qs;
        QTest::newRow("xls") << u"common.xls"_qs;
    }
    void timeBoundCoversBothFormats()
    {
        QFETCH(QString, file);
        const int limit = WorkbookReader::readTimeLimitMs();
        WorkbookReader::setReadTimeLimitMs(0);
        // Without this the limit of 0 would stay in force and the tests that follow could open
        // nothing.
        const auto restore = qScopeGuard([limit] { WorkbookReader::setReadTimeLimitMs(limit); });
        WorkbookReader reader(path(file));
        QVERIFY(!reader.isOpen());
        QVERIFY2(reader.error().contains(u"读取超时，文件可能已损坏。"_qs), qPrintable(reader.error()));
    }

    void quote_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("quoted");
        const QString fifty = QString(50, u'甲');
        QTest::newRow("short") << u"张三"_qs << u"张三"_qs;
        QTest::newRow("50 characters") << fifty << fifty;
        // The limit is 50 characters, with the ellipsis added on top: 50 pass unchanged, and of 51
        // the last one is replaced.
        QTest::newRow("51 characters") << fifty + u'乙' << fifty + u'…';
        // The emoji takes two UTF-16 units, here the 50th and 51st. A cut after 50 would leave
        // half of it, so the text is cut after 49.
        QTest::newRow("a pair across the cut") << QString(49, u'a') + u"😀b"_qs << QString(49, u'a') + u'…';
    }
    void quote()
    {
        QFETCH(QString, cell);
        QFETCH(QString, quoted);
        QCOMPARE(WorkbookReader::quote(cell), quoted);
    }

    void unknownSheetIsRefused()
    {
        WorkbookReader reader(path("common.xlsx"));
        // The old content shows that a refused sheet empties the list, so a caller does not
        // mistake the rows of an earlier read for the result.
        QList<QStringList> rows{{QStringLiteral("old")}};
        QVERIFY(!reader.readSheet(QStringLiteral("无此页"), &rows));
        QVERIFY(rows.isEmpty());
    }

private:
    // Takes the literals used in the tests, the other overload the names fetched from a data
    // table. Both only build a path in m_dir and do not check that the file exists.
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Deleted with its workbooks when the test object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "test_workbook_reader.moc"
