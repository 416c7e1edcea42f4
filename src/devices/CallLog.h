#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// The call log: S_TelRecord rows with their customers, searched and deleted.
namespace CallLog {

// The direction list's entries; "所有" sets no condition.
QStringList directions();

struct Filters {
    std::optional<QDate> from;
    std::optional<QDate> to;
    QString direction;     // a direction text; its contained text matches ("来电" finds "未接手机来电")
    bool recordedOnly = false;
    QString number;
    QString customerName;
    QString company;
    QString city;
    QString province;
};

struct Statement {
    QString sql;
    QVariantList args;
};

// Every call, newest first, each with its customer's columns when it has one. Text boxes are
// bound "contains" patterns, so "%", "_" and quotes find themselves.
Statement build(const Filters &filters);
Statement ofCustomer(int customId);

// Deletes the rows by TelRecordID in one transaction and tells the call counters; recording
// files stay on disk.
SqlResult deleteCalls(QSqlDatabase db, const QList<qint64> &ids);

enum class Look { Plain, Recorded, Downloaded, DownloadedMissed };
// How a row is drawn: maroon with a recording; else bold when downloaded from a phone, and red
// bold when such a call was missed.
Look lookOf(const QString &fileName, const QString &downloaded, const QString &direction);

// The printout's title: "<begin>至<end>来去电列表", the dates as the boxes show them.
QString printTitle(const QString &begin, const QString &end);

} // namespace CallLog
