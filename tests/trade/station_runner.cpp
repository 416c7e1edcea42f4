// One station of a shop with several PCs: the program's start on its own folder (TAVOLI_HOME),
// switched to a shared file when one is given, then commands read from standard input, one a
// line, each answered with one line on standard output.
//
//   station_runner [SHARED_FILE]     first line: "ready", or "refused " and the switch's text
//   write NAME         a customer named NAME              -> "ok" | "fail " error
//   count NAME         customers named NAME               -> the number
//   mode               the journal mode SQLite reports    -> "delete", "wal"
//   sales N CUSTOMER GOODS   N one-line sales             -> "saved S failed F longest MS"
//   purchases N PROVIDER GOODS AMOUNT PRICE RULE
//                      N one-line purchases, costs by that rule -> "saved S failed F longest MS"
//   buyline LINE AMOUNT PRICE COST   a saved purchase line changed -> "ok" | "fail " error
//   buydelete BUYNO    a purchase deleted with its stock            -> "ok" | "fail " error
//   quit
//
// TAVOLI_CRASH_AT in its environment kills it at that point of a save.

#include "core/Database.h"
#include "core/DatabaseSwitch.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "trade/PurchaseBook.h"
#include "trade/PurchaseSaver.h"
#include "trade/SaleSaver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void answer(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// What a run of saves came to, in one answer line.
struct Tally {
    int saved = 0;
    int failed = 0;
    qint64 longest = 0;
    QString lastError;

    template<typename Result>
    void add(const Result &done, qint64 elapsed)
    {
        longest = std::max(longest, elapsed);
        if (done) {
            ++saved;
        } else {
            ++failed;
            lastError = done.error;
        }
    }
    QString line() const
    {
        QString out = QStringLiteral("saved %1 failed %2 longest %3").arg(saved).arg(failed).arg(longest);
        if (failed)
            out += QStringLiteral(" ") + lastError;
        return out;
    }
};

// Each purchase reads the goods as they are now, so its cost averages in what the other
// stations brought in before it.
QString purchases(int count, int providerId, int goodsLibId, const QString &amount, const QString &price, CostRule rule)
{
    QSqlDatabase db = Database::connection();
    Tally tally;
    for (int n = 0; n < count; ++n) {
        PurchaseDraft draft = PurchaseDraft::start(QDate::currentDate(), rule, QString());
        draft.providerId = providerId;
        const auto goods = Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsLib WHERE GoodsLibId = ?"), {goodsLibId});
        draft.fillLine(0, goods.value());
        draft.setAmount(0, amount);
        draft.setPrice(0, price);
        QElapsedTimer timer;
        timer.start();
        const PurchaseSaver::Saved done = PurchaseSaver::save(db, draft, QDate::currentDate());
        tally.add(done, timer.elapsed());
    }
    return tally.line();
}

QString sales(int count, int customId, int goodsLibId)
{
    QSqlDatabase db = Database::connection();
    Tally tally;
    for (int n = 0; n < count; ++n) {
        const auto customer = SaleCustomer::load(db, customId);
        SaleDraft draft = SaleDraft::start(RetailConfig(), QDate::currentDate(), false,
                                           customer ? std::optional<SaleCustomer>(customer.value()) : std::nullopt, QString());
        draft.lines.clear();
        const auto goods = Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsLib WHERE GoodsLibId = ?"), {goodsLibId});
        const int row = draft.appendLine();
        draft.fillLine(row, goods.value(), QString());
        draft.setAmount(row, QStringLiteral("1"));
        QElapsedTimer timer;
        timer.start();
        const SaleSaver::Saved done = SaleSaver::save(db, draft);
        tally.add(done, timer.elapsed());
    }
    return tally.line();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const StartupReport started = DM_ADOConn().DataModuleCreate();
    if (!started.ok) {
        answer(QStringLiteral("refused start"));
        return 1;
    }
    if (args.size() > 1) {
        const QString shared = args.at(1);
        const DatabaseSwitch::Choice choice = DatabaseSwitch::checkChoice(shared);
        if (choice != DatabaseSwitch::Choice::Ok) {
            answer(QStringLiteral("refused ") + DatabaseSwitch::choiceText(choice, shared).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
            return 0;
        }
        if (!DatabaseSwitch::connectShared(shared)) {
            answer(QStringLiteral("refused switch"));
            return 0;
        }
    }
    answer(QStringLiteral("ready"));

    std::string text;
    while (std::getline(std::cin, text)) {
        const QStringList command = QString::fromStdString(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString verb = command.value(0);
        QSqlDatabase db = Database::connection();
        if (verb == QLatin1String("write")) {
            const SqlResult written = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                                  {{QStringLiteral("NodeId"), 0}, {QStringLiteral("CustomName"), command.value(1)}});
            answer(written ? QStringLiteral("ok") : QStringLiteral("fail ") + written.error);
        } else if (verb == QLatin1String("count")) {
            answer(Sql::scalar(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE CustomName = ?"), {command.value(1)})
                       .toString());
        } else if (verb == QLatin1String("mode")) {
            answer(Sql::scalar(db, QStringLiteral("PRAGMA journal_mode")).toString().toLower());
        } else if (verb == QLatin1String("sales")) {
            answer(sales(command.value(1).toInt(), command.value(2).toInt(), command.value(3).toInt()));
        } else if (verb == QLatin1String("purchases")) {
            answer(purchases(command.value(1).toInt(), command.value(2).toInt(), command.value(3).toInt(), command.value(4),
                             command.value(5), PurchaseDraft::ruleOf(command.value(6).toInt())));
        } else if (verb == QLatin1String("buyline")) {
            PurchaseSaver::SavedLine line;
            line.amount = Decimal::parse(command.value(2)).value_or(Decimal());
            line.price = Decimal::parse(command.value(3)).value_or(Decimal());
            line.cost = Decimal::parse(command.value(4)).value_or(Decimal());
            const auto saved = PurchaseSaver::saveChangedLine(db, command.value(1).toInt(), line);
            answer(saved ? QStringLiteral("ok") : QStringLiteral("fail ") + saved.error);
        } else if (verb == QLatin1String("buydelete")) {
            const auto deleted = PurchaseBook::deletePurchase(db, command.value(1));
            answer(deleted.ok() ? QStringLiteral("ok") : QStringLiteral("fail ") + deleted.error);
        } else if (verb == QLatin1String("quit")) {
            break;
        } else {
            answer(QStringLiteral("unknown ") + verb);
        }
    }
    Database::closeAll();
    return 0;
}
