/*
 * Works out the carrier of customers from their mobile numbers and stores it where it differs from
 * the one they have. fill() asks carrierFor() for each row and runs one prepared UPDATE for the
 * rows that changed, all in one transaction. The caller's list and the change event are touched
 * only after the commit.
 */
#include "customers/CustomerCarrier.h"

#include "common/PhoneText.h"
#include "core/Database.h"
#include "core/DataEvents.h"

#include <QSqlError>
#include <QSqlQuery>

namespace CustomerCarrier {

QString carrierFor(const QString &mobile, const QString &current)
{
    if (mobile.size() <= 6)
        return current;
    return CarrierOfNumber(mobile);
}

SqlResult fill(QSqlDatabase db, const QList<Row> &rows, QList<Row> *changed)
{
    SqlResult result;
    QList<Row> written;
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        result.error = transaction.error();
        return result;
    }
    QSqlQuery update(db);
    if (!update.prepare(QStringLiteral("UPDATE S_CustomInfo SET MobileType = ? WHERE CustomId = ?"))) {
        result.error = Database::errorText(update.lastError().text());
        return result;
    }
    for (const Row &row : rows) {
        const QString carrier = carrierFor(row.mobile, row.carrier);
        // Rows whose carrier stays the same cost no write and do not appear in `changed`.
        if (carrier == row.carrier)
            continue;
        update.addBindValue(carrier);
        update.addBindValue(row.customId);
        if (!update.exec()) {
            result.error = Database::errorText(update.lastError().text());
            return result;
        }
        written.append({row.customId, row.mobile, carrier});
    }
    // Releases the statement before the commit, so that it is no longer active on the connection.
    update.finish();
    if (!transaction.commit()) {
        result.error = transaction.error();
        return result;
    }
    result.ok = true;
    // Counts the rows written, not the rows given: three rows with one new carrier give 1.
    result.rowsAffected = int(written.size());
    if (!written.isEmpty())
        emit DataEvents::instance()->customersChanged();
    if (changed)
        *changed = written;
    return result;
}

} // namespace CustomerCarrier
