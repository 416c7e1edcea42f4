/*
 * Reads, writes and deletes suppliers in S_GoodsProvider. choices and names feed selection lists,
 * while load hands out one full record. save keeps only the columns named in editedColumns and
 * returns the id, so a caller can go on with a new supplier as with a stored one. remove counts
 * the purchases and deletes within one transaction, and refuses when there are any.
 */
#include "ProviderBook.h"

namespace ProviderBook {

// Also the filter in save: a column missing here is dropped there without an error.
const QStringList &editedColumns()
{
    static const QStringList columns{
        QStringLiteral("GProviderNo"), QStringLiteral("GProviderName"), QStringLiteral("GProviderAdd"),
        QStringLiteral("GWhatSale"),   QStringLiteral("GProviderLink"), QStringLiteral("GTel"),
        QStringLiteral("GMobileNo"),   QStringLiteral("GFax"),          QStringLiteral("GEmail"),
        QStringLiteral("GWeb"),        QStringLiteral("StrDef2"),       QStringLiteral("GOpenBank"),
        QStringLiteral("GBankID"),     QStringLiteral("GRateID"),       QStringLiteral("GbankName"),
        QStringLiteral("StrDef1"),     QStringLiteral("GbankCard"),     QStringLiteral("GRemark"),
    };
    return columns;
}

QString listStatement()
{
    // Numbers may be equal or empty, so the id settles the order among them.
    return QStringLiteral("SELECT * FROM S_GoodsProvider ORDER BY GProviderNo ASC, GProviderID ASC");
}

Fetched<QList<QPair<int, QString>>> choices(QSqlDatabase db)
{
    using Answer = Fetched<QList<QPair<int, QString>>>;
    // In SQL, joining text with NULL gives NULL, so without coalesce a supplier lacking a number
    // would lose its name as well. "G01" and "Tea" give "G01Tea".
    const auto rows = Sql::select(db, QStringLiteral("SELECT GProviderID, coalesce(GProviderNo, '') || coalesce(GProviderName, '') "
                                                     "AS SHOWMNAME FROM S_GoodsProvider ORDER BY SHOWMNAME ASC"));
    if (rows.isFailed())
        return Answer::failed(rows.error());
    QList<QPair<int, QString>> out;
    for (const QSqlRecord &row : rows.value())
        out << qMakePair(row.value(0).toInt(), row.value(1).toString());
    return Answer::found(out);
}

Fetched<QStringList> names(QSqlDatabase db)
{
    // Names aren't made unique: two suppliers with the same name give two entries, and one without
    // a name gives an empty entry.
    const auto rows = Sql::select(db, QStringLiteral("SELECT GProviderName FROM S_GoodsProvider ORDER BY GProviderName"));
    if (rows.isFailed())
        return Fetched<QStringList>::failed(rows.error());
    QStringList out;
    for (const QSqlRecord &row : rows.value())
        out << row.value(0).toString();
    return Fetched<QStringList>::found(out);
}

Fetched<QSqlRecord> load(QSqlDatabase db, int providerId)
{
    return Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsProvider WHERE GProviderID = ?"), {providerId});
}

Fetched<int> save(QSqlDatabase db, int providerId, const SqlValues &values)
{
    SqlValues known;
    for (const auto &value : values) {
        // The match is case-sensitive. GProviderID isn't in the list, so values can't change a
        // supplier's id.
        if (editedColumns().contains(value.first))
            known << value;
    }
    if (providerId <= 0) {
        // A supplier with every field empty is still a supplier.
        const SqlResult inserted = known.isEmpty()
                                       ? Sql::exec(db, QStringLiteral("INSERT INTO S_GoodsProvider DEFAULT VALUES"))
                                       : Sql::insert(db, QStringLiteral("S_GoodsProvider"), known);
        if (!inserted)
            return Fetched<int>::failed(inserted.error);
        return Fetched<int>::found(inserted.lastInsertId.toInt());
    }
    // With no known column there is nothing to set; the id is returned as a success, without
    // checking that the supplier exists.
    if (!known.isEmpty()) {
        const SqlResult updated = Sql::update(db, QStringLiteral("S_GoodsProvider"), known, QStringLiteral("GProviderID = ?"), {providerId});
        if (!updated)
            return Fetched<int>::failed(updated.error);
    }
    return Fetched<int>::found(providerId);
}

Removal remove(QSqlDatabase db, int providerId, QString *error)
{
    SqlTransaction tx(db);
    // Shared exit for failures: it ends the transaction before returning, so a supplier is never
    // left half deleted.
    auto failed = [&](const QString &text) {
        tx.rollback();
        if (error)
            *error = text;
        return Removal::Failed;
    };
    if (!tx.isActive())
        return failed(tx.error());
    const auto used = Sql::value(db, QStringLiteral("SELECT count(*) FROM S_BuyMaster WHERE GProviderID = ?"), {providerId});
    if (used.isFailed())
        return failed(used.error());
    // HasPurchases is an answer rather than an error, so error isn't set; the transaction only
    // read and is rolled back.
    if (used.value().toInt() > 0) {
        tx.rollback();
        return Removal::HasPurchases;
    }
    // The number of deleted rows isn't checked, so an id that no longer exists also ends as
    // Deleted.
    const SqlResult removed = Sql::exec(db, QStringLiteral("DELETE FROM S_GoodsProvider WHERE GProviderID = ?"), {providerId});
    if (!removed)
        return failed(removed.error);
    if (!tx.commit())
        return failed(tx.error());
    return Removal::Deleted;
}

} // namespace ProviderBook
