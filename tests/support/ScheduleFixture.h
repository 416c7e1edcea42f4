/*
 * Prepares a database for schedule tests and offers short helpers for writing times and counting
 * events. A test calls openSchedule() first and checks that the result is valid, since each failed
 * step returns an invalid connection.
 */
#pragma once

#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "customers/ScheduleStore.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

// A current database from the template on this thread's connection, with the schedule's store
// connected.
inline QSqlDatabase openSchedule(const TempProgramFolder &folder)
{
    const QString path = databaseFromTemplate(folder);
    if (path.isEmpty() || !Database::open(path))
        return {};
    QSqlDatabase db = Database::connection();
    // The upgrade runs first, so the store connects to tables that are up to date.
    if (!SchemaUpgrade::run(db).ok || !ScheduleStore(db).connectStore())
        return {};
    return db;
}

inline QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

inline int countEvents(QSqlDatabase db, const QString &where = QStringLiteral("1 = 1"), const QVariantList &args = {})
{
    // A failed query gives -1, which keeps it apart from a count of 0.
    return Sql::value(db, QStringLiteral("SELECT count(*) FROM Events WHERE ") + where, args).valueOr(-1).toInt();
}
