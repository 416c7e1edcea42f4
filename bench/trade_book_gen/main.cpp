// Writes a trade book for the sales and statistics benchmarks: by default 100,000 sales of 10
// lines over three years, 10,000 goods, 20,000 customers, receipts and fees.
//
//   make_trade_book <file> [sales [lines [goods [customers]]]]

#include "TradeBook.h"

#include "core/Database.h"
#include "core/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

// Exits with 2 when the file argument is absent, 1 when a step fails and 0 once the book is
// written.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: make_trade_book <file> [sales [lines [goods [customers]]]]\n");
        return 2;
    }
    // The sizes are positional, so goods can be given only after sales and lines. toInt() turns
    // text that is no number into 0, not into the default.
    TradeBook::Size size;
    if (args.size() > 2)
        size.sales = args.at(2).toInt();
    if (args.size() > 3)
        size.linesPerSale = args.at(3).toInt();
    if (args.size() > 4)
        size.goods = args.at(4).toInt();
    if (args.size() > 5)
        size.customers = args.at(5).toInt();
    const QString path = args.at(1);
    // QFile::copy() does not overwrite, so an earlier book at this path has to go first.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path)) {
        std::fprintf(stderr, "no template at %s\n", TAVOLI_PROGRAM_DIR "/RovirUVU.emp");
        return 1;
    }
    // The copy takes over the template's permissions; a read-only template would otherwise give a
    // book that cannot be filled.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!Database::open(path)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    QSqlDatabase db = Database::connection();
    if (const auto upgraded = SchemaUpgrade::run(db); !upgraded.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(upgraded.error));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    if (!TradeBook::fill(db, size))
        return 1;
    // Moves the write-ahead log into the database file and empties it, so that the file alone
    // holds the whole book.
    Sql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    std::printf("%d sales x %d lines, %d goods, %d customers in %lld ms: %s\n", size.sales, size.linesPerSale, size.goods,
                size.customers, timer.elapsed(), qPrintable(path));
    // Qt expects no QSqlDatabase copy to be left when a connection is removed.
    db = {};
    Database::closeAll();
    return 0;
}
