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
//   stalepurchases N PROVIDER GOODS AMOUNT PRICE RULE
//                      the same, every order entered before the first is saved, as editors
//                      left open while other stations save
//   buyline LINE AMOUNT PRICE COST   a saved purchase line changed -> "ok" | "fail " error
//   saleedits SEED ROUNDS CUSTOMER GOODS NOW TOTAL
//                      ROUNDS sales saved, their lines added, changed and deleted at random
//                      (returns and negative points among them), then deleted; after every
//                      step the customer's points less what its stored sales book must be NOW
//                      and TOTAL                      -> "ok STEPS" | "drift ..." | "fail " error
//   deduct CUSTOMER SALENO N CENTS   N deductions without a card from a balance read when
//                      the run began, as by a window left open -> "done D refused R failed F"
//   recharge CUSTOMER N CENTS   N recharges from a balance read when the run began
//                                              -> "done D failed F"
//   buydelete BUYNO    a purchase deleted with its stock            -> "ok" | "fail " error
//   quit
//
// TAVOLI_CRASH_AT in its environment kills it at that point of a save.

#include "core/Database.h"
#include "core/DatabaseSwitch.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "devices/CardDeduction.h"
#include "devices/CardReader.h"
#include "trade/PurchaseBook.h"
#include "trade/PurchaseSaver.h"
#include "trade/SaleBook.h"
#include "trade/SaleEffects.h"
#include "trade/SaleSaver.h"
#include "trade/SavedSaleLines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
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
// stations brought in before it; stale: all are entered first, then saved one by one.
QString purchases(int count, int providerId, int goodsLibId, const QString &amount, const QString &price, CostRule rule,
                  bool stale)
{
    QSqlDatabase db = Database::connection();
    Tally tally;
    const auto entered = [&] {
        PurchaseDraft draft = PurchaseDraft::start(QDate::currentDate(), rule, QString());
        draft.providerId = providerId;
        const auto goods = Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsLib WHERE GoodsLibId = ?"), {goodsLibId});
        draft.fillLine(0, goods.value());
        draft.setAmount(0, amount);
        draft.setPrice(0, price);
        return draft;
    };
    QList<PurchaseDraft> drafts;
    for (int n = 0; stale && n < count; ++n)
        drafts << entered();
    for (int n = 0; n < count; ++n) {
        const PurchaseDraft draft = stale ? drafts.at(n) : entered();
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

// The customer's points less what its stored sales book, read under the write lock so the
// other station's save is wholly in or out; empty when they are the base.
QString pointsDrift(QSqlDatabase db, int customId, const Decimal &baseNow, const Decimal &baseTotal)
{
    SqlTransaction snapshot(db);
    const auto customer = Sql::record(db, QStringLiteral("SELECT NowPoint, totalPoint FROM S_CustomInfo WHERE CustomId = ?"),
                                      {customId});
    const auto sales = Sql::select(db, QStringLiteral("SELECT SaleNo FROM S_SaleMaster WHERE CustomID = ?"), {customId});
    if (!customer || sales.isFailed())
        return QStringLiteral("fail reading the customer");
    Decimal now = Decimal::fromReal(customer.value().value(0).toDouble(), 2);
    Decimal total = Decimal::fromReal(customer.value().value(1).toDouble(), 2);
    for (const QSqlRecord &sale : sales.value()) {
        const auto booked = SaleEffects::bookedBySale(db, sale.value(0).toString());
        now = now - booked.value().now;
        total = total - booked.value().total;
    }
    snapshot.rollback();
    if (now == baseNow && total == baseTotal)
        return {};
    return QStringLiteral("drift %1/%2").arg(now.shortestText(), total.shortestText());
}

QString saleEdits(quint32 seed, int rounds, int customId, int goodsLibId, const Decimal &baseNow, const Decimal &baseTotal)
{
    QSqlDatabase db = Database::connection();
    QRandomGenerator random(seed);
    const QStringList quantities{QStringLiteral("-2"), QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("3")};
    const QStringList points{QStringLiteral("-2"), QStringLiteral("-0.5"), QStringLiteral("0"), QStringLiteral("0.125"),
                             QStringLiteral("1"), QStringLiteral("3.375")};
    const auto pick = [&](const QStringList &list) { return list.at(int(random.bounded(quint32(list.size())))); };
    const auto goods = Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsLib WHERE GoodsLibId = ?"), {goodsLibId});
    int steps = 0;
    const auto checked = [&](const QString &what) {
        ++steps;
        const QString drift = pointsDrift(db, customId, baseNow, baseTotal);
        return drift.isEmpty() ? QString() : drift + QStringLiteral(" after step %1 (%2)").arg(steps).arg(what);
    };
    for (int round = 0; round < rounds; ++round) {
        const auto customer = SaleCustomer::load(db, customId);
        SaleDraft draft = SaleDraft::start(RetailConfig(), QDate::currentDate(), false,
                                           customer ? std::optional<SaleCustomer>(customer.value()) : std::nullopt, QString());
        draft.lines.clear();
        for (int n = 1 + int(random.bounded(3u)); n > 0; --n) {
            const int row = draft.appendLine();
            draft.fillLine(row, goods.value(), QString());
            if (random.bounded(2u))
                draft.setAmount(row, pick(quantities));
            if (random.bounded(2u))
                draft.setPoints(row, pick(points));
        }
        const SaleSaver::Saved saved = SaleSaver::save(db, draft);
        if (!saved)
            return QStringLiteral("fail save ") + saved.error;
        if (const QString drift = checked(QStringLiteral("save")); !drift.isEmpty())
            return drift;
        for (int edit = 0; edit < 8; ++edit) {
            const QList<int> ids = SavedSaleLines::lineIds(db, saved.saleNo).value();
            const int kind = ids.isEmpty() ? 0 : int(random.bounded(3u));
            SavedSaleLines::Line line;
            line.saleNo = saved.saleNo;
            line.goodsId = goodsLibId;
            line.quantity = *Decimal::parse(pick(quantities));
            line.price = Decimal::fromInt(10);
            line.money = line.quantity * line.price;
            line.points = *Decimal::parse(pick(points));
            line.unitCost = Decimal::fromInt(6);
            const QDate today = QDate::currentDate();
            const int lineId = ids.isEmpty() ? 0 : ids.at(int(random.bounded(quint32(ids.size()))));
            const SavedSaleLines::Result done = kind == 0   ? SavedSaleLines::saveAddedLine(db, line, today)
                                                : kind == 1 ? SavedSaleLines::saveChangedLine(db, lineId, line, today)
                                                            : SavedSaleLines::deleteLine(db, lineId, today);
            if (!done)
                return QStringLiteral("fail edit ") + done.error;
            if (const QString drift = checked(QStringLiteral("edit")); !drift.isEmpty())
                return drift;
        }
        const SaleBook::Outcome deleted = SaleBook::deleteSale(db, saved.saleNo);
        if (!deleted.ok())
            return QStringLiteral("fail delete ") + deleted.error;
        if (const QString drift = checked(QStringLiteral("delete")); !drift.isEmpty())
            return drift;
    }
    return QStringLiteral("ok %1").arg(steps);
}

QString deductions(int customId, const QString &saleNo, int count, qint64 cents)
{
    QSqlDatabase db = Database::connection();
    int done = 0, refused = 0, failed = 0;
    const auto customer = CardDeduction::customer(db, customId);
    for (int n = 0; n < count; ++n) {
        if (!customer) {
            ++failed;
            continue;
        }
        const auto step = CardDeduction::deduct({customer.value().cents, customer.value().count}, {cents, 0}, nullptr);
        if (!step) {
            ++refused;
            continue;
        }
        const CardDeduction::Committed committed =
            CardDeduction::commit(db, customer.value(), *step, CardReader::NoCardDeduct, saleNo);
        if (committed)
            ++done;
        else if (committed.result == CardDeduction::Committed::Result::Refused)
            ++refused;
        else
            ++failed;
    }
    return QStringLiteral("done %1 refused %2 failed %3").arg(done).arg(refused).arg(failed);
}

// As the recharge window saves: the card's new total as a change from the balance it read.
QString recharges(int customId, int count, qint64 cents)
{
    QSqlDatabase db = Database::connection();
    int done = 0, failed = 0;
    const auto seen = CardDeduction::customer(db, customId);
    for (int n = 0; n < count; ++n) {
        SqlTransaction tx(db);
        bool ok = seen && tx.isActive();
        if (ok) {
            const CardBlocks::Balance was{seen.value().cents, seen.value().count};
            ok = bool(CardReader::writeBalance(db, {customId, was.count, was.count, was.cents, was.cents + cents, QString(),
                                                    seen.value().serial, CardReader::Recharge}))
                 && tx.commit();
        }
        ok ? ++done : ++failed;
    }
    return QStringLiteral("done %1 failed %2").arg(done).arg(failed);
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
        } else if (verb == QLatin1String("purchases") || verb == QLatin1String("stalepurchases")) {
            answer(purchases(command.value(1).toInt(), command.value(2).toInt(), command.value(3).toInt(), command.value(4),
                             command.value(5), PurchaseDraft::ruleOf(command.value(6).toInt()),
                             verb == QLatin1String("stalepurchases")));
        } else if (verb == QLatin1String("saleedits")) {
            answer(saleEdits(command.value(1).toUInt(), command.value(2).toInt(), command.value(3).toInt(), command.value(4).toInt(),
                             Decimal::parse(command.value(5)).value_or(Decimal()),
                             Decimal::parse(command.value(6)).value_or(Decimal())));
        } else if (verb == QLatin1String("deduct")) {
            answer(deductions(command.value(1).toInt(), command.value(2), command.value(3).toInt(), command.value(4).toLongLong()));
        } else if (verb == QLatin1String("recharge")) {
            answer(recharges(command.value(1).toInt(), command.value(2).toInt(), command.value(3).toLongLong()));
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
