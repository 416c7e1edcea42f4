#include "ScheduleImport.h"

#include "Sql.h"
#include "common/Gbk.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVariantList>

// pxlib's header declares C functions without a C++ guard.
extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <memory>

namespace ScheduleImport {

namespace {

// Day 1 of the Paradox calendar (1 January of year 1) as a serial day number.
constexpr long serialDayOfYearOne = 1721425;

const QStringList &eventColumns()
{
    static const QStringList columns = [] {
        QStringList out = {QStringLiteral("RecordID"),     QStringLiteral("StartTime"),     QStringLiteral("EndTime"),
                           QStringLiteral("ResourceID"),   QStringLiteral("Description"),   QStringLiteral("Notes"),
                           QStringLiteral("Category"),     QStringLiteral("AllDayEvent"),   QStringLiteral("DingPath"),
                           QStringLiteral("AlarmSet"),     QStringLiteral("AlarmAdvance"),  QStringLiteral("AlarmAdvanceType"),
                           QStringLiteral("SnoozeTime"),   QStringLiteral("RepeatCode"),    QStringLiteral("RepeatRangeEnd"),
                           QStringLiteral("CustomInterval")};
        for (int n = 0; n <= 9; ++n)
            out.append(QStringLiteral("UserField%1").arg(n));
        return out;
    }();
    return columns;
}

QDate dateFromDays(long days)
{
    int year = 0, month = 0, day = 0;
    PX_SdnToGregorian(days + serialDayOfYearOne, &year, &month, &day);
    return QDate(year, month, day);
}

QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

QVariant valueOf(const pxval_t *value, int fieldType)
{
    if (!value || value->isnull)
        return fieldType == pxfAlpha || fieldType == pxfMemoBLOb || fieldType == pxfFmtMemoBLOb
                       || fieldType == pxfTimestamp || fieldType == pxfDate
                   ? nullText()
                   : QVariant();
    switch (fieldType) {
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
        return qlonglong(value->value.lval);
    case pxfLogical:
        return value->value.lval ? 1 : 0;
    case pxfNumber:
    case pxfCurrency:
        return value->value.dval;
    case pxfDate: {
        const QDate day = dateFromDays(value->value.lval);
        return DbValue::date(day);
    }
    case pxfTimestamp: {
        // Milliseconds since the start of the Paradox calendar.
        const double ms = value->value.dval;
        const long days = long(std::floor(ms / 86400000.0));
        const QDate day = dateFromDays(days);
        const qint64 msOfDay = qint64(ms - double(days) * 86400000.0);
        return DbValue::dateTime(QDateTime(day, QTime(0, 0).addMSecs(int(msOfDay))));
    }
    case pxfAlpha:
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: {
        // Old tables were written in the system code page.
        const QByteArray bytes(value->value.str.val, value->value.str.len);
        return Gbk::decode(bytes.left(int(qstrnlen(bytes.constData(), bytes.size()))));
    }
    default:
        return QVariant();
    }
}

bool isTextual(int fieldType)
{
    switch (fieldType) {
    case pxfAlpha:
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb:
    case pxfBCD:
    case pxfBytes:
    case pxfGraphic:
    case pxfOLE:
        return true;
    default:
        return false;
    }
}

struct DocumentDeleter {
    void operator()(pxdoc_t *doc) const
    {
        PX_close(doc);
        PX_delete(doc);
    }
};

QString companionFile(const QString &paradoxFile, const QString &suffix)
{
    const QFileInfo info(paradoxFile);
    const QDir dir = info.dir();
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (QFileInfo(name).completeBaseName().compare(info.completeBaseName(), Qt::CaseInsensitive) == 0
            && QFileInfo(name).suffix().compare(suffix, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

} // namespace

QString findEventsFile(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (name.compare(QStringLiteral("Events.db"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

Outcome importParadoxEvents(QSqlDatabase db, const QString &paradoxFile)
{
    Outcome outcome;
    std::unique_ptr<pxdoc_t, DocumentDeleter> doc(PX_new());
    if (!doc || PX_open_file(doc.get(), QFile::encodeName(paradoxFile).constData()) < 0) {
        outcome.ok = false;
        outcome.error = QStringLiteral("无法打开 %1").arg(paradoxFile);
        return outcome;
    }
    const QString memoFile = companionFile(paradoxFile, QStringLiteral("mb"));
    if (!memoFile.isEmpty())
        PX_set_blob_file(doc.get(), QFile::encodeName(memoFile).constData());

    const int fieldCount = PX_get_num_fields(doc.get());
    const pxfield_t *fields = PX_get_fields(doc.get());
    // Source field of every target column, matched by name without regard to case.
    QList<int> sourceOf;
    for (const QString &column : eventColumns()) {
        int found = -1;
        for (int f = 0; f < fieldCount; ++f) {
            if (QString::fromLatin1(fields[f].px_fname).compare(column, Qt::CaseInsensitive) == 0)
                found = f;
        }
        sourceOf.append(found);
    }

    const int recordCount = PX_get_num_records(doc.get());
    if (recordCount <= 0)
        return outcome;

    QStringList placeholders;
    for (int i = 0; i < eventColumns().size(); ++i)
        placeholders.append(QStringLiteral("?"));
    const QString insert = QStringLiteral("INSERT INTO Events (%1) VALUES (%2)")
                               .arg(eventColumns().join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));

    SqlTransaction tx(db);
    if (!tx.isActive()) {
        outcome.ok = false;
        outcome.error = tx.error();
        return outcome;
    }
    for (int r = 0; r < recordCount; ++r) {
        pxval_t **values = PX_retrieve_record(doc.get(), r);
        if (!values) {
            outcome.ok = false;
            outcome.error = QStringLiteral("无法读取第%1条记录").arg(r + 1);
            return outcome;
        }
        QVariantList args;
        for (int source : sourceOf)
            args.append(source < 0 ? QVariant() : valueOf(values[source], fields[source].px_ftype));
        pxdoc_t *raw = doc.get();
        for (int f = 0; f < fieldCount; ++f) {
            pxval_t *value = values[f];
            if (!value)
                continue;
            if (!value->isnull && isTextual(value->type) && value->value.str.val)
                raw->free(raw, value->value.str.val);
            FREE_PXVAL(raw, value);
        }
        raw->free(raw, values);
        const SqlResult inserted = Sql::exec(db, insert, args);
        if (!inserted) {
            outcome.ok = false;
            outcome.error = inserted.error;
            return outcome;
        }
    }
    if (!tx.commit()) {
        outcome.ok = false;
        outcome.error = tx.error();
        return outcome;
    }
    outcome.imported = recordCount;
    return outcome;
}

} // namespace ScheduleImport
