#pragma once

#include "core/GridColumn.h"
#include "core/Sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The statements of the card log, the card statistics and the membership fee list: columns,
// conditions with bound values, and the log deletion.
namespace CardLogQueries {

struct Statement {
    QString sql;
    QVariantList args;
};

// What each LogFlag and card type code is shown as.
QString flagText(int logFlag);
QString cardTypeText(int code);

// The log rows with their customers, newest first. Recharges and hand edits count as money
// saved, every other row as money spent. Days are whole: the end day is included.
struct LogFilter {
    QDate begin, end; // invalid: open
    bool allCustomers = true;
    int customId = 0;
};
Statement logStatement(const LogFilter &filter);
QList<GridColumn> logColumns();

// The rows of these MoneyLogIds deleted in one transaction: all or none.
SqlResult deleteLogRows(QSqlDatabase db, const QList<qint64> &ids);

// The log totalled by LogFlag; money and uses with their signs.
Statement statStatement(const QDate &begin, const QDate &end);
// A failed statistic in words: for an amount no sum can hold, the dates and the first log row
// holding it; any other error as given.
QString explainStatFailure(QSqlDatabase db, const QDate &begin, const QDate &end, const QString &error);
QList<GridColumn> statColumns();

// The customers by membership start and end; each bound only when given.
struct FeeFilter {
    QDate beginFrom, beginTo, endFrom, endTo; // invalid: not ticked
};
Statement feeStatement(const FeeFilter &filter);
QList<GridColumn> feeColumns();

} // namespace CardLogQueries
