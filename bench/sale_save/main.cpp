// A 20-line sale saved by SaleSaver into a book of 100,000 sales, against its anchor: the same
// header and 20 lines inserted with prepared statements in one bare transaction. The two run in
// turns, 31 rounds of a stretch of saves each (BenchSupport::Sides), so both see the same book,
// measured in CPU time; target: the median of the rounds' ratios within 3x, and the write
// transactions a save commits within 3x the anchor's.
//
//   sale_save_bench [book file [rounds]]   without a file, the book of the default size kept beside the
//   bench (sale_save-book.mdb), written there on the first run

#include "../BenchDatabase.h"
#include "../BenchSupport.h"
#include "../trade_book_gen/TradeBook.h"

#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "trade/SaleSaver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WriteTransactions::countFromNowOn();
    const QStringList args = app.arguments();
    // Each round saves some 70 sales and 170 anchors: the rounds stay well within a day's 9,999 sale numbers.
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 31;
    QTemporaryDir temporary;
    const QString path = QDir(temporary.path()).filePath(QStringLiteral("RovirUVU.mdb"));
    // Written once: at load 30 the book alone would take minutes.
    const QString kept = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sale_save-book.mdb"));
    const bool given = args.size() > 1;
    const bool writeBook = !given && !QFile::exists(kept);
    if (given || !writeBook) {
        if (!QFile::copy(given ? args.at(1) : kept, path)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(given ? args.at(1) : kept));
            return 1;
        }
    } else if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path)) {
        std::fprintf(stderr, "no template at %s\n", TAVOLI_PROGRAM_DIR "/RovirUVU.emp");
        return 1;
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!Database::open(path))
        return 1;
    QSqlDatabase db = Database::connection();
    if (!SchemaUpgrade::run(db).ok)
        return 1;
    if (writeBook) {
        QElapsedTimer timer;
        timer.start();
        if (!TradeBook::fill(db, TradeBook::Size()))
            return 1;
        std::printf("book written in %lld ms\n", timer.elapsed());
        // The whole book in the main file, copied whole under another name and then renamed, so
        // a run broken off never leaves half a book to the next.
        const QString part = kept + QStringLiteral(".part");
        QFile::remove(part);
        if (!Sql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).ok || !QFile::copy(path, part)
            || !QFile::rename(part, kept))
            std::fprintf(stderr, "cannot keep the book at %s\n", qPrintable(kept));
    } else if (!given) {
        std::printf("book kept at %s\n", qPrintable(kept));
    }

    // The sale: 20 goods spread over the catalogue, for a customer with points.
    const auto customer = SaleCustomer::load(db, 4242);
    SaleDraft draft = SaleDraft::start(RetailConfig(), QDate::currentDate(), false,
                                       customer ? std::optional<SaleCustomer>(customer.value()) : std::nullopt, QString());
    draft.lines.clear();
    for (int i = 0; i < 20; ++i) {
        const auto goods = Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsLib WHERE GoodsLibId = ?"), {1 + i * 487});
        if (!goods)
            return 1;
        const int row = draft.appendLine();
        draft.fillLine(row, goods.value(), QString());
        draft.setAmount(row, QString::number(1 + i % 4));
    }

    QSqlQuery header(db);
    header.prepare(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate, SaleMoney, CustomID, HowPay, HowSend, SendDate, "
                                  "SaleRemark, StrDef1, StrDef2, StrDef3, invoiceDate, mrefDef1, mintDef1, mrefDef2, mintDef2, "
                                  "RECIEVEMONEY, NOTRECIEVEMONEY, CONTRACTNO) "
                                  "VALUES (?, ?, ?, ?, '', '', ?, '', '0.00', '', '', NULL, 0, -1, 0, 0, ?, 0, '')"));
    QSqlQuery line(db);
    line.prepare(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, SaleSlavePoint, "
                                "SaleSlaveMoney, SaleSlaveRemark, StrDef1, srefDef1, SaleSlaveDisCount) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)"));

    int n = 0;
    BenchSupport::Writes saveWrites, anchorWrites;
    const auto anchor = [&] {
        return anchorWrites.cpuMs([&] {
            Sql::exec(db, QStringLiteral("BEGIN"));
            const QString saleNo = QStringLiteral("29990101%1").arg(++n, 4, 10, QLatin1Char('0'));
            for (const SaleLine &l : draft.lines) {
                line.addBindValue(saleNo);
                line.addBindValue(l.goodsLibId);
                line.addBindValue(l.amount->toDouble());
                line.addBindValue(l.price->toDouble());
                line.addBindValue(l.points.toDouble());
                line.addBindValue(l.money.toDouble());
                line.addBindValue(l.remark);
                line.addBindValue(l.size);
                line.addBindValue(l.cost ? QVariant(l.cost->toDouble()) : QVariant());
                if (!TradeBook::run(line))
                    return false;
            }
            header.addBindValue(saleNo);
            header.addBindValue(DbValue::date(draft.saleDate));
            header.addBindValue(draft.total().toDouble());
            header.addBindValue(draft.customId);
            header.addBindValue(DbValue::date(draft.sendDate));
            header.addBindValue(draft.total().toDouble());
            return TradeBook::run(header) && Sql::exec(db, QStringLiteral("COMMIT")).ok;
        });
    };
    const auto save = [&] {
        return saveWrites.cpuMs([&] {
            const SaleSaver::Saved saved = SaleSaver::save(db, draft);
            if (!saved)
                std::fprintf(stderr, "%s\n", qPrintable(saved.error));
            return bool(saved);
        });
    };
    const BenchSupport::Judged judged = BenchSupport::paired(rounds, save, anchor);
    BenchSupport::printHeading("CPU ms");
    int missed = !BenchSupport::judge(QStringLiteral("20-line sale saved"), judged, 3.0);
    missed += !BenchSupport::judgeWrites(QStringLiteral("20-line sale saved"), saveWrites, anchorWrites, 3.0);
    db = {};
    Database::closeAll();
    return BenchSupport::verdict(missed);
}
