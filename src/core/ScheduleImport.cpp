#include "ScheduleImport.h"

#include "HelperProcess.h"
#include "Sql.h"
#include "common/Gbk.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace ScheduleImport {

namespace {

// Day 1 of the Paradox calendar (1 January of year 1) is this Julian day plus one.
constexpr qint64 julianDayBeforeYearOne = 1721425;
constexpr double msPerDay = 86400000.0;

int &timeLimitMs()
{
    // A table of some thousand events reads in well under a second; a hang never ends.
    static int limit = 30000;
    return limit;
}

qint64 lastParadoxDay()
{
    static const qint64 last = QDate(9999, 12, 31).toJulianDay() - julianDayBeforeYearOne;
    return last;
}

QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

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

QVariant valueOf(const QJsonValue &value, const QString &kind)
{
    const bool textual = kind == QLatin1String("text") || kind == QLatin1String("date")
        || kind == QLatin1String("timestamp");
    if (value.isNull() || value.isUndefined())
        return textual ? nullText() : QVariant();
    if (kind == QLatin1String("int"))
        return qlonglong(value.toInteger());
    if (kind == QLatin1String("real"))
        return value.toDouble();
    if (kind == QLatin1String("bool"))
        return value.toBool() ? 1 : 0;
    if (kind == QLatin1String("date")) {
        const auto day = dateFromParadox(value.toInteger());
        return day ? DbValue::date(*day) : nullText();
    }
    if (kind == QLatin1String("timestamp")) {
        const auto moment = dateTimeFromParadox(value.toDouble());
        return moment ? DbValue::dateTime(*moment) : nullText();
    }
    if (kind == QLatin1String("text")) {
        // Old tables were written in the system code page; fields are padded with NULs.
        const QByteArray bytes = QByteArray::fromBase64(value.toString().toLatin1());
        return Gbk::decode(bytes.left(int(qstrnlen(bytes.constData(), bytes.size()))));
    }
    return QVariant();
}

// The reader's lines: the fields, one array a row, and the end line with the row count.
QString parseReaderOutput(const QByteArray &output, EventRows *rows)
{
    const QString garbled = QStringLiteral("读取程序的输出不完整。");
    QList<QByteArray> lines = output.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return garbled;

    const QJsonArray fields = QJsonDocument::fromJson(lines.first()).object().value(QLatin1String("fields")).toArray();
    if (fields.isEmpty())
        return garbled;
    QList<int> sourceOf;
    QStringList kindOf;
    for (const QString &column : columns()) {
        int found = -1;
        for (int f = 0; f < fields.size(); ++f) {
            if (fields.at(f).toArray().at(0).toString().compare(column, Qt::CaseInsensitive) == 0)
                found = f;
        }
        sourceOf.append(found);
        kindOf.append(found < 0 ? QString() : fields.at(found).toArray().at(1).toString());
    }

    EventRows read;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QJsonParseError error;
        const QJsonDocument line = QJsonDocument::fromJson(lines.at(n), &error);
        if (error.error != QJsonParseError::NoError)
            return garbled;
        if (line.isObject()) {
            if (n != lines.size() - 1 || line.object().value(QLatin1String("end")).toInteger(-1) != read.size())
                return garbled;
            *rows = read;
            return {};
        }
        const QJsonArray values = line.array();
        if (values.size() != fields.size())
            return garbled;
        QVariantList row;
        for (int c = 0; c < sourceOf.size(); ++c)
            row.append(sourceOf.at(c) < 0 ? QVariant() : valueOf(values.at(sourceOf.at(c)), kindOf.at(c)));
        read.append(row);
    }
    return garbled;
}

} // namespace

const QStringList &columns()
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

Outcome readEvents(const QString &paradoxFile, EventRows *rows)
{
    const QString shown = QDir::toNativeSeparators(paradoxFile);
    const auto failed = [](const QString &error) {
        Outcome outcome;
        outcome.ok = false;
        outcome.error = error;
        return outcome;
    };
    QStringList arguments{paradoxFile};
    const QString memoFile = companionFile(paradoxFile, QStringLiteral("mb"));
    if (!memoFile.isEmpty())
        arguments.append(memoFile);
    const HelperProcess::Run run = HelperProcess::run(QLatin1String(readerName), arguments, timeLimitMs());
    switch (run.status) {
    case HelperProcess::Run::Finished:
        break;
    case HelperProcess::Run::Missing:
        return failed(QStringLiteral("找不到读取程序 %1，无法导入 %2。").arg(QDir::toNativeSeparators(run.program), shown));
    case HelperProcess::Run::NotStarted:
        return failed(QStringLiteral("无法启动读取程序，无法导入 %1：%2").arg(shown, run.reason));
    case HelperProcess::Run::TimedOut:
        return failed(QStringLiteral("读取 %1 超时，文件可能已损坏。").arg(shown));
    case HelperProcess::Run::Crashed:
        return failed(QStringLiteral("读取 %1 时读取程序异常退出，文件可能已损坏。").arg(shown));
    case HelperProcess::Run::Failed:
        return failed(QStringLiteral("无法读取 %1：%2").arg(shown, run.reason));
    }
    const QString garbled = parseReaderOutput(run.output, rows);
    if (!garbled.isEmpty())
        return failed(QStringLiteral("无法读取 %1：%2").arg(shown, garbled));
    Outcome outcome;
    outcome.imported = int(rows->size());
    return outcome;
}

Outcome insertEvents(QSqlDatabase db, const EventRows &rows)
{
    Outcome outcome;
    QStringList placeholders;
    for (int i = 0; i < columns().size(); ++i)
        placeholders.append(QStringLiteral("?"));
    const QString insert = QStringLiteral("INSERT INTO Events (%1) VALUES (%2)")
                               .arg(columns().join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    QString error;
    qlonglong nextFree = Sql::scalar(db, QStringLiteral("SELECT coalesce(max(RecordID), 0) FROM Events"), {}, &error).toLongLong();
    for (const QVariantList &row : rows) {
        qlonglong id = row.value(0).toLongLong();
        nextFree = qMax(nextFree, id);
    }
    for (QVariantList row : rows) {
        const bool taken = row.value(0).isNull()
            || Sql::scalar(db, QStringLiteral("SELECT count(*) FROM Events WHERE RecordID = ?"), {row.value(0)}, &error).toInt() > 0;
        if (taken)
            row[0] = ++nextFree;
        const SqlResult inserted = Sql::exec(db, insert, row);
        if (!inserted || !error.isEmpty()) {
            outcome.ok = false;
            outcome.error = error.isEmpty() ? inserted.error : error;
            return outcome;
        }
        ++outcome.imported;
    }
    // The scheduler numbers new events from RecordIDS; keep it past the imported ones.
    const SqlResult counter = Sql::exec(db, QStringLiteral("UPDATE RecordIDS SET EventID = ? WHERE EventID IS NULL OR EventID < ?"),
                                        {nextFree, nextFree});
    if (!counter) {
        outcome.ok = false;
        outcome.error = counter.error;
    }
    return outcome;
}

std::optional<QDate> dateFromParadox(qint64 days)
{
    if (days < 1 || days > lastParadoxDay())
        return std::nullopt;
    return QDate::fromJulianDay(days + julianDayBeforeYearOne);
}

std::optional<QDateTime> dateTimeFromParadox(double milliseconds)
{
    if (!std::isfinite(milliseconds))
        return std::nullopt;
    const double days = std::floor(milliseconds / msPerDay);
    // Compared as doubles: a huge value must not be converted to an integer first.
    if (days < 1.0 || days > double(lastParadoxDay()))
        return std::nullopt;
    const auto day = dateFromParadox(qint64(days));
    const int msOfDay = qBound(0, int(milliseconds - days * msPerDay), int(msPerDay) - 1);
    return QDateTime(*day, QTime(0, 0).addMSecs(msOfDay));
}

int readTimeLimitMs()
{
    return timeLimitMs();
}

void setReadTimeLimitMs(int ms)
{
    timeLimitMs() = ms;
}

} // namespace ScheduleImport
