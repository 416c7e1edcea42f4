/*
 * Inserts, updates and deletes single S_TelRecord rows by TelRecordID through the Sql helpers. The
 * dial and recording updates go through change(), which announces them; the insert, the summary
 * and the conditional delete call Sql directly and emit no signal. No state is kept between calls,
 * so the caller holds the row id from addForCustomer to removeIfUnused.
 */
#include "devices/CallRow.h"

#include "common/Clock.h"
#include "core/DataEvents.h"

namespace CallRow {

namespace {

const QString table = QStringLiteral("S_TelRecord");
const QString byId = QStringLiteral("TelRecordID = ?");

SqlResult change(QSqlDatabase db, int id, const SqlValues &values)
{
    // The signal must follow the write, so that a listener that reloads finds the new values; a
    // failed write announces nothing and hands its error back.
    const SqlResult written = Sql::update(db, table, values, byId, {id});
    if (written)
        emit DataEvents::instance()->callsChanged();
    return written;
}

} // namespace

SqlResult addForCustomer(QSqlDatabase db, int customId)
{
    return Sql::insert(db, table, {{QStringLiteral("CustomId"), customId}});
}

SqlResult markDialled(QSqlDatabase db, int id, const QString &number, const QString &kind)
{
    return change(db, id,
                  {{QStringLiteral("userDefField1"), number},
                   {QStringLiteral("userDefField2"), kind},
                   {QStringLiteral("userDefField10"), DbValue::dateTime(Clock::now())}});
}

SqlResult startRecording(QSqlDatabase db, int id, const QString &fileName, const QDateTime &start)
{
    return change(db, id, {{QStringLiteral("FileName"), fileName}, {QStringLiteral("userDefField10"), DbValue::dateTime(start)}});
}

SqlResult finishRecording(QSqlDatabase db, int id, const QString &fileName, const QString &recordTime)
{
    return change(db, id, {{QStringLiteral("FileName"), fileName}, {QStringLiteral("RecordTime"), recordTime}});
}

SqlResult forgetRecording(QSqlDatabase db, int id)
{
    return change(db, id, {{QStringLiteral("FileName"), QString()}, {QStringLiteral("RecordTime"), QString()}});
}

SqlResult saveSummary(QSqlDatabase db, int id, const QString &summary)
{
    return Sql::update(db, table, {{QStringLiteral("userDefField6"), summary}}, byId, {id});
}

SqlResult removeIfUnused(QSqlDatabase db, int id)
{
    // COALESCE makes NULL and '' count alike: a bare "= ''" is not true for NULL, so a row whose
    // columns were never filled would stay. A kind, a file name or a summary is each enough to
    // keep the row.
    return Sql::exec(db,
                     QStringLiteral("DELETE FROM S_TelRecord WHERE TelRecordID = ? AND COALESCE(userDefField2, '') = '' "
                                    "AND COALESCE(FileName, '') = '' AND COALESCE(userDefField6, '') = ''"),
                     {id});
}

} // namespace CallRow
