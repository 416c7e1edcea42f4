#pragma once

#include "core/Sql.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The group SMS composer's two lists: the customers it may still stage, and the staged rows
// of Temp_Ready_sms it will queue.
namespace GroupSmsStaging {

struct CandidateFilter {
    QList<int> categoryIds;   // the chosen category and those below it; empty: every category
    QString carrier;          // "联通" or "移动"; anything else: every carrier
    int hours = 24;           // customers sent to within these hours are left out
    QDateTime now;
};
// Customers with a mobile number that is neither staged, nor queued, nor in the sent log
// within the hours; every field of S_CustomInfo and its category's NodeName.
struct Statement {
    QString sql;
    QVariantList args;
};
Statement candidates(const CandidateFilter &filter);
// The oldest sent-log time that still counts: now cut to the minute, less the hours.
QDateTime sentSince(const QDateTime &now, int hours);

QString stagedStatement(); // every staged row in staging order

// A customer as the candidate list shows it.
struct Customer {
    QVariant nodeName, mobileNo, customName, mobileType, position, sex;
    QVariant nickname; // MyField10
    double points = 0; // NowPoint
};
// Stages the customers, points as "0.00". One transaction.
SqlResult stage(QSqlDatabase db, const QList<Customer> &customers);
SqlResult unstage(QSqlDatabase db, const QList<qint64> &ids);
SqlResult clear(QSqlDatabase db);

} // namespace GroupSmsStaging
