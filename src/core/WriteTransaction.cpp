/*
 * Runs the caller's steps inside one SqlTransaction and commits after they succeed.
 */
#include "core/WriteTransaction.h"

SqlResult inWriteTransaction(QSqlDatabase db, const std::function<SqlResult()> &steps)
{
    SqlTransaction tx(db);
    if (!tx.isActive())
        return SqlResult::failure(tx.error());
    const SqlResult done = steps();
    // Returns before commit(), so nothing is kept.
    if (!done)
        return done;
    if (!tx.commit())
        return SqlResult::failure(tx.error());
    return done;
}
