// The three workbook imports over a sheet whose only far cell is XFD1048576: each reads and
// checks it in a child process whose address space is capped, so laying out the empty rows or
// columns between would end the child instead of passing.

#include "core/ProgressSink.h"
#include "core/WorkbookReader.h"
#include "customers/CustomerImport.h"
#include "messaging/SmsTemplateImport.h"
#include "trade/GoodsImport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>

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
        const qint64 mapped = mappedBytes();
        QVERIFY(mapped > 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // 256 MiB more than the process holds: the sheet's cells need a few, the 1048573
            // empty rows laid out 16384 cells wide would need gigabytes.
            const rlim_t cap = rlim_t(mapped) + (rlim_t(256) << 20);
            const rlimit limit{cap, cap};
            // A crash ends the child as it is, without the test library's stack dump.
            for (const int sig : {SIGSEGV, SIGABRT, SIGBUS})
                std::signal(sig, SIG_DFL);
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(9);
            _exit(runImport(Import(import)));
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("signal %1").arg(WTERMSIG(status))));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(TestSheetImportsMemory)
#include "test_sheet_imports_memory.moc"
