// The three workbook imports over sheets made to cost memory: one whose only far cell is
// XFD1048576, ones whose cells all show one long shared text, one whose one text is made of
// hundreds of runs, and long titles merged into every row. Each import reads and checks the
// sheet in a child process whose address space is capped, so laying out the empty rows or
// columns between, or copying the long text cell by cell, would end the child instead of passing.

#include "core/ProgressSink.h"
#include "core/WorkbookReader.h"
#include "customers/CustomerImport.h"
#include "messaging/SmsTemplateImport.h"
#include "trade/GoodsImport.h"

#include "WorkbookCells.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString farCorner = QStringLiteral(TAVOLI_TESTS_DIR "/core/workbooks/far-corner.xlsx");

// The address space mapped now, in bytes (VmSize).
qint64 mappedBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

enum class Import { Customers, SmsTemplates, Goods };

// The text long_texts.py fills its cells with: the longest a cell holds.
constexpr int longLength = 32767;
QString longText()
{
    return (QStringLiteral("长") + QString(9, u'x')).repeated(longLength / 10) + QString(longLength % 10, u'长');
}

// How long a child may take: no step takes more than a second or two, and a child that does not
// end must fail its row, by name, well before ctest ends the whole program without a word (all
// six rows of one test stuck stay within ctest's limit).
constexpr int childLimitSeconds = 40;

// Runs step in a child whose address space may grow by headroom; passes when it returns 0.
// AddressSanitizer reserves terabytes of address space for its shadow, so under it the child
// runs uncapped: what is refused is still checked, the memory it took is not. doing: what the
// step does, named when the child has to be killed.
void runCapped(const QString &doing, qint64 headroom, const std::function<int()> &step)
{
    const qint64 mapped = mappedBytes();
    QVERIFY(mapped > 0);
    // The child's end closes the pipe's last writer: the parent waits for that, not for a time.
    // Close-on-exec keeps the reader program the child starts from holding it open.
    int ended[2];
    QVERIFY(pipe2(ended, O_CLOEXEC) == 0);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        close(ended[0]);
        // A crash ends the child as it is, without the test library's stack dump.
        for (const int sig : {SIGSEGV, SIGABRT, SIGBUS})
            std::signal(sig, SIG_DFL);
#ifndef __SANITIZE_ADDRESS__
        const rlim_t cap = rlim_t(mapped + headroom);
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(9);
#else
        Q_UNUSED(headroom);
#endif
        _exit(step());
    }
    close(ended[1]);
    const QDeadlineTimer deadline{std::chrono::seconds(childLimitSeconds)};
    pollfd end{ended[0], POLLIN, 0};
    char ignored;
    while (!deadline.hasExpired()) {
        const int ready = poll(&end, 1, int(std::max<qint64>(deadline.remainingTime(), 1)));
        if (ready > 0 && read(ended[0], &ignored, 1) <= 0)
            break;
    }
    close(ended[0]);
    int status = 0;
    pid_t reaped = waitpid(child, &status, WNOHANG);
    if (reaped == 0 && deadline.hasExpired()) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        QFAIL(qPrintable(QStringLiteral("still %1 after %2 s: killed").arg(doing).arg(childLimitSeconds)));
    }
    if (reaped == 0)
        reaped = waitpid(child, &status, 0);
    QCOMPARE(reaped, child);
    QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("%1: signal %2").arg(doing).arg(WTERMSIG(status))));
    QVERIFY2(WEXITSTATUS(status) == 0, qPrintable(QStringLiteral("%1: step %2 failed").arg(doing).arg(WEXITSTATUS(status))));
}

// 0 when the sheet past the reader's bound was refused with a message naming file and sheet.
int refusedPastTheBound(const QString &path)
{
    WorkbookReader reader(path);
    QList<QStringList> cells;
    QList<int> numbers;
    if (reader.readSheet(QStringLiteral("长文字"), &cells, &numbers))
        return 2;
    const QString error = reader.error();
    qInfo().noquote() << error;
    if (!error.startsWith(QStringLiteral("Excel文件打开失败：") + QDir::toNativeSeparators(path)))
        return 3;
    if (!error.contains(QStringLiteral("工作表“长文字”：工作表的文字太多")))
        return 4;
    return cells.isEmpty() && numbers.isEmpty() ? 0 : 5;
}

// 0 when the import took a sheet of long texts within the bound, quoting them in its faults.
int longTextsQuoted(const QString &path, Import import)
{
    WorkbookReader reader(path);
    QList<QStringList> cells;
    QList<int> numbers;
    if (!reader.readSheet(QStringLiteral("长文字"), &cells, &numbers))
        return 2;
    const QString quoted = longText().left(WorkbookReader::quoteLength) + u'…';
    switch (import) {
    case Import::Customers: {
        CustomerImport::Loaded loaded = CustomerImport::loadSheet(cells);
        if (!loaded.ok() || loaded.sheet.rows.size() != 1)
            return 3;
        CustomerImport::Field memo;
        memo.column = QStringLiteral("CustomMemo");
        memo.length = 4000;
        memo.sheetTitle = QStringLiteral("备注");
        const CustomerImport::Checked checked = CustomerImport::checkRows({memo}, loaded.sheet);
        return checked.faults == QStringLiteral("第2行：\r\n备注超过长度：") + quoted + QStringLiteral("\r\n") ? 0 : 4;
    }
    case Import::SmsTemplates: {
        const SmsTemplateImport::Sheet sheet = SmsTemplateImport::fromCells(cells, numbers);
        const SmsTemplateImport::Checked checked = SmsTemplateImport::check(sheet, 0);
        return checked.faults == QStringLiteral("第2行：短信内容超过长度：") + quoted + QStringLiteral("\r\n") ? 0 : 3;
    }
    case Import::Goods: {
        GoodsImport::Sheet sheet = GoodsImport::sheetOf(cells, numbers);
        QList<GoodsImport::Field> fields = GoodsImport::fieldTable();
        GoodsImport::mapAutomatically(fields, sheet.titles);
        SilentProgress progress;
        const QString faults = GoodsImport::checkRows(fields, sheet, progress).faults;
        return faults == QStringLiteral("第2行：\r\n备注超过长度：") + quoted + QStringLiteral("\r\n产品名称超过长度：")
                             + quoted + QStringLiteral("\r\n")
                   ? 0
                   : 3;
    }
    }
    return 1;
}

// Hands the cells to the import's first step, as its window does with a sheet it read.
void takeCells(Import import, const QList<QStringList> &cells, const QList<int> &numbers)
{
    switch (import) {
    case Import::Customers:
        CustomerImport::loadSheet(cells);
        break;
    case Import::SmsTemplates:
        SmsTemplateImport::fromCells(cells, numbers);
        break;
    case Import::Goods:
        GoodsImport::sheetOf(cells, numbers);
        break;
    }
}

// 0 when the import's reading of the sheet whose one text is made of many runs was refused by
// name (the file's, and the sheet's for a text in its cell) before it held them all.
int richTextRefusedIn(const QString &path, Import import, bool inlined)
{
    WorkbookReader reader(path);
    QList<QStringList> cells;
    QList<int> numbers;
    if (reader.isOpen() && reader.readSheet(QStringLiteral("长文字"), &cells, &numbers)) {
        takeCells(import, cells, numbers);
        return 2;
    }
    const QString error = reader.error();
    qInfo().noquote() << error;
    if (!error.startsWith(QStringLiteral("Excel文件打开失败：") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n")))
        return 3;
    // The shared strings are read as the workbook opens, before any sheet.
    const QString refusal = inlined ? QStringLiteral("工作表“长文字”：单元格A1的文字超过了可以读取的1048576个字符。")
                                    : QStringLiteral("第1条共享文字超过了可以读取的1048576个字符。");
    return error.endsWith(refusal) && cells.isEmpty() ? 0 : 4;
}

// 0 when merging two titles of the longest a cell holds into every one of 100000 rows was
// refused by name, the sheet and the columns left as they were.
int mergedTitlesRefused()
{
    const QString first = QString(longLength, u'甲');
    const QString second = QString(longLength, u'乙');
    QList<QStringList> cells{{first, second}};
    for (int row = 0; row < 100000; ++row)
        cells.append({QStringLiteral("1"), QStringLiteral("2")});
    CustomerImport::Loaded loaded = CustomerImport::loadSheet(cells);
    cells.clear();
    if (!loaded.ok() || loaded.sheet.rows.size() != 100000)
        return 2;
    CustomerImport::Field memo;
    memo.caption = QStringLiteral("备注");
    memo.column = QStringLiteral("CustomMemo");
    memo.length = 4000;
    memo.sheetTitle = CustomerImport::noTitle();
    QList<CustomerImport::Field> fields{memo};
    const QString refused = CustomerImport::mergeColumns(loaded.sheet, fields, {first, second}, second, QStringLiteral("客户"));
    if (refused != QStringLiteral("工作表“客户”合并到“") + WorkbookReader::quote(second)
                       + QStringLiteral("”后的文字太多，超过了可以读取的33554432个字符。"))
        return 3;
    if (fields.first().sheetTitle != CustomerImport::noTitle())
        return 4;
    for (const QStringList &row : std::as_const(loaded.sheet.rows)) {
        if (row != QStringList{QStringLiteral("1"), QStringLiteral("2")})
            return 5;
    }
    return 0;
}

// 0 when the import took the sheet as it should; any other code names the step that went wrong.
int runImport(Import import)
{
    WorkbookReader reader(farCorner);
    QList<QStringList> cells;
    QList<int> numbers;
    if (!reader.readSheet(QStringLiteral("客户"), &cells, &numbers))
        return 2;
    switch (import) {
    case Import::Customers: {
        // 16383 untitled columns: refused by name, before any row is looked at.
        const CustomerImport::Loaded loaded = CustomerImport::loadSheet(cells);
        return loaded.message.startsWith(QStringLiteral("存在空标题：2 3 ")) ? 0 : 3;
    }
    case Import::SmsTemplates: {
        const SmsTemplateImport::Sheet sheet = SmsTemplateImport::fromCells(cells, numbers);
        if (sheet.rowCount() != 1048575 || sheet.titles.size() != 16384)
            return 3;
        const SmsTemplateImport::Checked checked = SmsTemplateImport::check(sheet, 0);
        return checked.texts == QStringList{QStringLiteral("张三")} && checked.emptyRows == 1048574 ? 0 : 4;
    }
    case Import::Goods: {
        GoodsImport::Sheet sheet = GoodsImport::sheetOf(cells, numbers);
        if (sheet.rowNumbers != QList<int>{2, 1048576} || sheet.columnCount() != 16384)
            return 3;
        QList<GoodsImport::Field> fields = GoodsImport::fieldTable();
        GoodsImport::mapAutomatically(fields, sheet.titles);
        SilentProgress progress;
        // No goods column is titled: both rows are empty rows.
        return GoodsImport::checkRows(fields, sheet, progress).emptyRows == 2 ? 0 : 4;
    }
    }
    return 1;
}

} // namespace

class TestSheetImportsMemory : public QObject
{
    Q_OBJECT

private slots:
    void farCornerInBoundedMemory_data()
    {
        QTest::addColumn<int>("import");
        QTest::newRow("customers") << int(Import::Customers);
        QTest::newRow("SMS templates") << int(Import::SmsTemplates);
        QTest::newRow("goods") << int(Import::Goods);
    }

    void farCornerInBoundedMemory()
    {
        QFETCH(int, import);
        QVERIFY(QFile::exists(farCorner));
        // 256 MiB more than the process holds: the sheet's cells need a few, the 1048573 empty
        // rows laid out 16384 cells wide would need gigabytes.
        runCapped(QStringLiteral("taking far-corner.xlsx into the %1 import").arg(QString::fromUtf8(QTest::currentDataTag())), qint64(256) << 20,
                  [import] { return runImport(Import(import)); });
    }

    // 40000 cells showing one 32767-character text: a 1.3-billion-character sheet in a file of
    // a few hundred kilobytes. The reader all three imports read through refuses it by name,
    // having held little more than the one text.
    void sharedLongTextRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("length");
        QTest::newRow("xlsx") << QStringLiteral("long.xlsx") << longLength;
        // The reader program counts the sheet before it writes it, and writes none of it. The
        // text stays within one record of the old format: freexl misreads longer ones at times.
        QTest::newRow("xls") << QStringLiteral("long.xls") << 4000;
    }
    void sharedLongTextRefused()
    {
        QFETCH(QString, file);
        QFETCH(int, length);
        const QString path = m_dir.filePath(file);
        if (!QFile::exists(path))
            QVERIFY(writeLongTexts(path, 200, 200, length));
        runCapped(QStringLiteral("reading %1").arg(file), qint64(64) << 20, [path] { return refusedPastTheBound(path); });
    }

    // 1000 long cells in one row, just within the bound: each import checks them in little
    // more than the one text, and every fault quotes a cell's beginning.
    void longTextsWithinTheBoundQuoted_data()
    {
        QTest::addColumn<int>("import");
        QTest::newRow("customers") << int(Import::Customers);
        QTest::newRow("SMS templates") << int(Import::SmsTemplates);
        QTest::newRow("goods") << int(Import::Goods);
    }
    void longTextsWithinTheBoundQuoted()
    {
        QFETCH(int, import);
        const QString path = m_dir.filePath(QStringLiteral("wide.xlsx"));
        if (!QFile::exists(path))
            QVERIFY(writeLongTexts(path, 1, 1000, longLength, {QStringLiteral("--titles")}));
        runCapped(QStringLiteral("checking wide.xlsx's long texts in the %1 import").arg(QString::fromUtf8(QTest::currentDataTag())), qint64(48) << 20,
                  [path, import] { return longTextsQuoted(path, Import(import)); });
    }

    // One text of 400 runs of 800000 characters, in a file of under a megabyte: each run alone
    // is short enough to read, all of them make 320 million characters. The reader all three
    // imports read through refuses it by name, having held no more than the first runs.
    void richTextRefused_data()
    {
        QTest::addColumn<int>("import");
        QTest::addColumn<bool>("inlined");
        for (const bool inlined : {false, true}) {
            const char *where = inlined ? "inline" : "shared";
            QTest::addRow("customers, %s", where) << int(Import::Customers) << inlined;
            QTest::addRow("SMS templates, %s", where) << int(Import::SmsTemplates) << inlined;
            QTest::addRow("goods, %s", where) << int(Import::Goods) << inlined;
        }
    }
    void richTextRefused()
    {
        QFETCH(int, import);
        QFETCH(bool, inlined);
        const QString path = m_dir.filePath(inlined ? QStringLiteral("rich-inline.xlsx") : QStringLiteral("rich-shared.xlsx"));
        if (!QFile::exists(path)) {
            QStringList arguments{QStringLiteral("400"), QStringLiteral("800000")};
            if (inlined)
                arguments << QStringLiteral("--inline");
            QVERIFY(runWorkbookWriter("rich_text.py", path, arguments));
        }
        runCapped(QStringLiteral("reading %1 (%2)").arg(QFileInfo(path).fileName(), QString::fromUtf8(QTest::currentDataTag())),
                  qint64(64) << 20, [path, import, inlined] { return richTextRefusedIn(path, Import(import), inlined); });
    }

    // The customer import's merge copies the merged titles into every row: two titles of
    // 32767 characters over 100000 rows would be 6.55 billion characters.
    void mergedLongTitlesRefused()
    {
        runCapped(QStringLiteral("merging two long titles into 100000 rows"), qint64(256) << 20, [] { return mergedTitlesRefused(); });
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSheetImportsMemory)
#include "test_sheet_imports_memory.moc"
