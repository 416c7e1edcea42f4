/*
 * Reads a statement's rows into one column store per field and serves them to a grid view,
 * formatted, summed, sorted and editable in memory. load picks a reader by driver and journal
 * mode, the reader fills a ReadRows, and adopt moves that into the model in one reset, so a failed
 * read leaves the old rows standing. Shown rows reach the stores through m_order, which sorting
 * and removal change while the stores stay as read. Edits lie over the stores in m_edits, and cell
 * looks there first.
 */
#include "RecordTableModel.h"

#include "Database.h"
#include "RecordColumnStore.h"
#include "Sql.h"
#include "common/Money.h"

#include <QCollator>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <numeric>

#include <sqlite3.h>

// What a read hands over to the model: one column store per field.
struct RecordTableModel::ReadRows {
    // stores and names run in parallel, one entry per field of the statement, and each store holds
    // rows entries once a row is complete.
    std::vector<std::unique_ptr<RecordColumnStore>> stores;
    QStringList names;
    int rows = 0;
    QString error;
};

namespace {

// Line money may carry four decimals.
constexpr int moneySumPlaces = 4;
// A goods' prices go to six.
constexpr int storedPricePlaces = 6;

// The stored row fills the upper 32 bits and the field the lower 32: row 2, field 3 gives
// 0x0000000200000003. Using the stored row and not the shown one keeps an edit with its record
// when the order changes.
quint64 editKey(int storageRow, int field)
{
    return (quint64(quint32(storageRow)) << 32) | quint32(field);
}

// ok must point to a bool, as the text branch reads it back. Text is trimmed first, and text that
// is no number gives 0 with *ok false.
double toNumber(const QVariant &value, bool *ok)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const double n = value.toString().trimmed().toDouble(ok);
        return *ok ? n : 0;
    }
    default:
        return value.toDouble(ok);
    }
}

// A figure as it was stored: text digit by digit (a statistic's exact total past what a
// double holds comes back as text), a REAL as the decimal it was written as, to places. Unlike
// Decimal::fromStored, whole 64-bit integers stay exact, and *pastRange tells a number too large
// for any figure from text that is no number.
std::optional<Decimal> storedFigure(const QVariant &value, int places, bool *pastRange = nullptr)
{
    // Integers go straight to Decimal, because a double in between would round those beyond 2^53.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        return Decimal::fromInt(value.toLongLong());
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // Only surplus decimals are rounded away: to 4 places "1.23456" is rounded, while "1.2"
        // stays as it is.
        if (const auto parsed = Decimal::parse(value.toString()))
            return parsed->scale() > places ? parsed->rounded(places) : *parsed;
        break;
    default:
        break;
    }
    // Reals arrive here, and so does text that Decimal::parse refuses, which gets a second try as
    // a double.
    bool ok = false;
    const double n = toNumber(value, &ok);
    const Decimal out = ok ? Decimal::fromReal(n, places) : Decimal();
    if (pastRange)
        *pastRange = ok && !out.isValid();
    return ok && out.isValid() ? std::optional<Decimal>(out) : std::nullopt;
}

// Text a double cannot hold whole; a double's own digits are shown as before.
bool isExactText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray
        || value.typeId() == QMetaType::LongLong;
}

bool startsWithDate(const QString &text)
{
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!text.at(i).isDigit())
            return false;
    }
    return true;
}

QString fixed(double n, int decimals)
{
    if (n == 0)
        n = 0; // no "-0.00"
    return QString::number(n, 'f', decimals);
}


// Straight through SQLite, as the Qt driver would bind: a QVariant per cell costs more than
// the reading itself on a large table.
// started, when given, is read at the first row: the time the statement took to find it.
bool readWithSqlite(sqlite3 *handle, const QString &sql, const QVariantList &args, RecordTableModel::ReadRows &out,
                    const QElapsedTimer *started = nullptr, qint64 *untilFirstRowMs = nullptr)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // The message is fetched before the statement is finalized, since a later call on the handle
    // may replace it. Finalizing a null statement, as after a failed prepare, does nothing.
    auto fail = [&] {
        out.error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        return false;
    };
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        return fail();
    if (!statement) { // nothing but blanks or a comment
        out.error = QStringLiteral("空的查询语句。");
        return false;
    }
    // SQLite would treat a parameter nobody bound as NULL and quietly return other rows, so a
    // wrong count is refused before the first step.
    if (sqlite3_bind_parameter_count(statement) != args.size()) {
        out.error = QStringLiteral("参数个数不符。");
        sqlite3_finalize(statement);
        return false;
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &arg = args.at(i);
        int rc = SQLITE_OK;
        // A null argument is bound as NULL whatever type it carries, so the branches below see
        // real values only.
        switch (arg.isNull() ? QMetaType::UnknownType : arg.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(statement, i + 1);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(statement, i + 1, arg.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement, i + 1, arg.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = arg.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy; bytes is gone at the end of this
            // case, long before the statement runs.
            rc = sqlite3_bind_blob(statement, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
            rc = sqlite3_bind_text16(statement, i + 1, arg.toDateTime().toString(Qt::ISODateWithMs).utf16(), -1,
                                     SQLITE_TRANSIENT);
            break;
        default: {
            const QString value = arg.toString();
            // The length is given in bytes, two for each UTF-16 unit.
            rc = sqlite3_bind_text16(statement, i + 1, value.utf16(), int(value.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            return fail();
    }

    const int fields = sqlite3_column_count(statement);
    // With empty stores this call sets up the fields. A caller that reads in several statements
    // passes the same out again, and then the rows are added to what is there, provided the number
    // of columns still agrees.
    if (out.stores.empty()) {
        for (int i = 0; i < fields; ++i) {
            out.stores.push_back(std::make_unique<RecordColumnStore>());
            out.names.append(QString::fromUtf8(sqlite3_column_name(statement, i)));
        }
    } else if (size_t(fields) != out.stores.size()) {
        out.error = QStringLiteral("查询的列数变了。");
        sqlite3_finalize(statement);
        return false;
    }
    int rc;
    const int before = out.rows;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // before is the row count at entry, so this is true for the first row of this statement
        // only, even when out already holds rows of earlier ones.
        if (started && out.rows == before)
            *untilFirstRowMs = started->elapsed();
        for (int i = 0; i < fields; ++i) {
            RecordColumnStore &store = *out.stores[size_t(i)];
            // The type is asked for each cell, since SQLite lets values in one column differ in
            // type from row to row; the store sorts out the mix.
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                store.appendInteger(sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                store.appendReal(sqlite3_column_double(statement, i));
                break;
            case SQLITE_NULL:
                store.appendNull();
                break;
            default: {
                // The text is fetched before its length: sqlite3_column_text may convert the
                // value, and sqlite3_column_bytes then counts the converted UTF-8 bytes. Blobs
                // take this branch too.
                const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                store.appendUtf8(value, sqlite3_column_bytes(statement, i));
                break;
            }
            }
        }
        ++out.rows;
    }
    // The loop also ends on an error in the middle of reading, such as a lock. Only SQLITE_DONE
    // means that the last row was reached.
    if (rc != SQLITE_DONE)
        return fail();
    sqlite3_finalize(statement);
    return true;
}

// Any mode but "wal" counts as a rollback journal. If the question itself fails the answer is
// false, and load then reads with a single statement.
bool isRollbackJournal(sqlite3 *handle)
{
    sqlite3_stmt *statement = nullptr;
    bool rollback = false;
    if (sqlite3_prepare_v2(handle, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        rollback = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "wal") != 0;
    sqlite3_finalize(statement);
    return rollback;
}

// Without WAL a read holds off every writer until its statement ends, and a list of many
// thousand rows takes seconds: it is read in slices, each a statement of its own, so a save
// from this or another station gets in between. A slice is sized to read its rows in about
// this long (a save that begins during one waits for its end to commit); finding its first row
// comes on top.
constexpr qint64 sliceMs = 20;
// The size of the first slice, when no speed has been measured yet, and the least a later one may
// shrink to.
constexpr qint64 fewestSliceRows = 500;

// Between two slices a writer that has begun its transaction (any station's, this one's other
// connections too) is let finish before the next slice begins, for at most this long: else it
// waits for that whole slice to commit, and stations saving one sale after another would each
// wait out a slice every save.
constexpr qint64 writerTurnMs = 2 * sliceMs;

void letWriterFinish(sqlite3 *handle)
{
    // Inside a transaction of its own the reserved lock may be this connection's.
    if (!sqlite3_get_autocommit(handle))
        return;
    sqlite3_file *file = nullptr;
    // Without an open file that can report its lock there is nothing to watch, and reading goes on
    // at once.
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods
        || !file->pMethods->xCheckReservedLock)
        return;
    QElapsedTimer waited;
    waited.start();
    int reserved = 0;
    // Asks every half millisecond and stops when the lock is gone, when asking fails, or after 40
    // ms (twice sliceMs), so a row of writers cannot hold up the list for good.
    while (file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && reserved && waited.elapsed() < writerTurnMs)
        QThread::usleep(500);
}

// A statement without an order of its own, read by a key that tells its rows apart, resumes
// each slice after the last key read: finding where to go on costs nothing, and rows another
// station adds or deletes meanwhile are neither skipped nor read twice. Any other statement
// skips the rows read before.
bool readInSlices(sqlite3 *handle, const QString &sql, const QVariantList &args, const QString &keyField,
                  RecordTableModel::ReadRows &out)
{
    QString statement = sql.trimmed();
    // The statement is put inside parentheses below, where a closing semicolon would be a syntax
    // error.
    while (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    // The names as the statement gives them: the outer select would rename repeated ones.
    int keyColumn = -1;
    {
        sqlite3_stmt *named = nullptr;
        const QByteArray text = statement.toUtf8();
        // Prepared for its column names only and never stepped. If that fails, the plain read runs
        // the same statement and supplies the error text.
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &named, nullptr) != SQLITE_OK || !named) {
            sqlite3_finalize(named);
            return readWithSqlite(handle, sql, args, out);
        }
        for (int i = 0; i < sqlite3_column_count(named); ++i) {
            out.stores.push_back(std::make_unique<RecordColumnStore>());
            const QString name = QString::fromUtf8(sqlite3_column_name(named, i));
            if (!keyField.isEmpty() && name.compare(keyField, Qt::CaseInsensitive) == 0)
                keyColumn = keyColumn == -1 ? i : -2; // named twice: no key to go on from
            out.names.append(name);
        }
        sqlite3_finalize(named);
    }
    // The words are looked for anywhere in the statement, so an ORDER BY inside a subquery also
    // leads to reading by offset.
    const bool byKey = keyColumn >= 0 && !statement.contains(QLatin1String("order by"), Qt::CaseInsensitive);
    // The key is one of the program's own column names, never text from outside.
    const QString key = QLatin1Char('"') + keyField + QLatin1Char('"');
    // Statement and key go in through one arg call, so a %1 or %2 inside the statement itself, as
    // in LIKE '%1', is not taken for a place to fill. The added parameters stand behind the
    // statement's own, which is why their values are appended to args.
    const QString first = byKey ? QStringLiteral("SELECT * FROM (%1) ORDER BY %2 LIMIT ?").arg(statement, key)
                                : QStringLiteral("SELECT * FROM (%1) LIMIT ? OFFSET ?").arg(statement);
    // Later slices by key have one parameter more than the first: the last key read, then the row
    // limit.
    const QString next = byKey ? QStringLiteral("SELECT * FROM (%1) WHERE %2 > ? ORDER BY %2 LIMIT ?").arg(statement, key)
                               : first;
    qint64 size = fewestSliceRows;
    // offset counts the rows read so far, and 0 marks the first slice. The loop ends only through
    // the returns inside it.
    for (qint64 offset = 0;;) {
        QElapsedTimer timer;
        timer.start();
        qint64 untilFirstRow = 0;
        const int before = out.rows;
        QVariantList bound = args;
        if (!byKey)
            bound << size << offset;
        else if (offset == 0)
            bound << size;
        else
            bound << out.stores[size_t(keyColumn)]->value(out.rows - 1) << size;
        // The pause comes between slices and not before the first. The timer starts again
        // afterwards, because time spent waiting would make the reading look slow and shrink the
        // next slice.
        if (offset > 0) {
            letWriterFinish(handle);
            timer.restart();
        }
        if (!readWithSqlite(handle, offset == 0 ? first : next, bound, out, &timer, &untilFirstRow))
            return false;
        const int read = out.rows - before;
        // Fewer rows than asked for means the end. If the total is an exact multiple, one more
        // slice runs and brings no rows.
        if (read < size)
            return true;
        offset += read;
        // NULL sorts first and compares with nothing: no row can be found after it.
        if (byKey && out.stores[size_t(keyColumn)]->value(out.rows - 1).isNull()) {
            out.error = QStringLiteral("列表的关键字段为空，无法分段读取。");
            return false;
        }
        // The search for the first row is left out, as a smaller slice would not shorten it. At
        // least 1 ms is assumed, so the division below never meets 0.
        const qint64 readingMs = std::max<qint64>(1, timer.elapsed() - untilFirstRow);
        // Scales the slice to the time wanted, but at most doubles it. 500 rows in 5 ms would give
        // 2000 and are held to 1000; 500 rows in 40 ms would give 250 and stay at 500.
        size = std::clamp<qint64>(size * sliceMs / readingMs, fewestSliceRows, size * 2);
    }
}

// Any other driver: through QSqlQuery.
bool readWithQuery(QSqlDatabase db, const QString &sql, const QVariantList &args, RecordTableModel::ReadRows &out)
{
    QSqlQuery query(db);
    // Rows are read once from front to back, so the driver need not keep those already passed.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        out.error = query.lastError().text();
        return false;
    }
    for (const QVariant &arg : args)
        query.addBindValue(arg);
    if (!query.exec()) {
        out.error = query.lastError().text();
        return false;
    }
    const QSqlRecord record = query.record();
    const int fields = record.count();
    for (int i = 0; i < fields; ++i) {
        out.stores.push_back(std::make_unique<RecordColumnStore>());
        out.names.append(record.fieldName(i));
    }
    while (query.next()) {
        for (int i = 0; i < fields; ++i)
            out.stores[size_t(i)]->append(query.value(i));
        ++out.rows;
    }
    // next() returns false at the end and on an error alike; only lastError tells a complete read
    // from one that broke off.
    if (query.lastError().isValid()) {
        out.error = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace

RecordTableModel::RecordTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

RecordTableModel::~RecordTableModel() = default;

void RecordTableModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // An empty list means that the caller leaves the columns to the model, and bindColumns then
    // makes one for each field read.
    m_columnsGiven = !columns.isEmpty();
    // The sort column is a position in the old list and could point to another field in the new
    // one. The rows keep their present order.
    m_sortColumn = -1;
    bindColumns();
    endResetModel();
}

int RecordTableModel::columnOfField(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Looks up the field behind each column, -1 where the rows have none of that name; such a column
// shows empty cells and cannot be edited. It must run after the field names or the columns change,
// since display, sums and sorting all go through m_columnField.
void RecordTableModel::bindColumns()
{
    if (!m_columnsGiven) {
        m_columns.clear();
        for (const QString &name : std::as_const(m_fieldNames))
            m_columns.append(GridColumn::text(name, name));
    }
    m_columnField.clear();
    for (const GridColumn &column : std::as_const(m_columns))
        m_columnField.append(fieldIndex(column.field));
}

int RecordTableModel::fieldIndex(const QString &field) const
{
    return m_fieldByName.value(field.toLower(), -1);
}

RecordTableModel::LoadResult RecordTableModel::load(const QString &sql, const QVariantList &args)
{
    return load(Database::connection(), sql, args);
}

RecordTableModel::LoadResult RecordTableModel::load(QSqlDatabase db, const QString &sql, const QVariantList &args)
{
    // Connection, statement and arguments are noted before anything can fail, so reload can try
    // the same read again after an error.
    m_connection = db.connectionName();
    m_sql = sql;
    m_args = args;
    LoadResult result;
    if (!db.isOpen()) {
        result.error = QStringLiteral("数据库没有连接。");
        m_lastError = result.error;
        return result;
    }

    ReadRows read;
    sqlite3 *handle = Database::sqliteHandle(db);
    // Without an SQLite handle the Qt driver reads. With one, slices are needed only under a
    // rollback journal; otherwise one statement reads everything.
    const bool complete = !handle                     ? readWithQuery(db, sql, args, read)
                          : isRollbackJournal(handle) ? readInSlices(handle, sql, args, m_keyField, read)
                                                      : readWithSqlite(handle, sql, args, read);
    // The rows read so far are dropped with read, and the model goes on showing what it had.
    if (!complete) {
        result.error = Database::errorText(read.error);
        m_lastError = result.error;
        return result;
    }
    adopt(read);
    result.ok = true;
    return result;
}

void RecordTableModel::setRows(const QStringList &fields, const QList<QVariantList> &rows)
{
    // These rows come from no statement, so the old one is forgotten; reload then gets an invalid
    // connection and returns the error for a database that is not open, leaving the rows alone.
    m_connection.clear();
    m_sql.clear();
    m_args.clear();
    ReadRows read;
    read.names = fields;
    for (qsizetype i = 0; i < fields.size(); ++i)
        read.stores.push_back(std::make_unique<RecordColumnStore>());
    for (const QVariantList &row : rows) {
        for (qsizetype i = 0; i < fields.size(); ++i)
            read.stores[size_t(i)]->append(row.value(i));
        ++read.rows;
    }
    adopt(read);
}

// Moves a finished read into the model. Field names come before bindColumns, which looks them up,
// and bindColumns before applySort, which needs to know the field of the sort column. The sort
// chosen earlier is thus applied to the new rows within the same reset.
void RecordTableModel::adopt(ReadRows &read)
{
    for (auto &store : read.stores)
        store->squeeze();
    const int fields = int(read.names.size());
    const int rows = read.rows;
    const QStringList names = read.names;
    auto &stores = read.stores;

    beginResetModel();
    m_stores = std::move(stores);
    m_fieldNames = names;
    m_fieldByName.clear();
    for (int i = fields - 1; i >= 0; --i) // of equal names the first wins
        m_fieldByName.insert(names.at(i).toLower(), i);
    m_rowCount = rows;
    m_storedRows = rows;
    m_order.resize(size_t(rows));
    std::iota(m_order.begin(), m_order.end(), 0);
    m_order.shrink_to_fit();
    // Edits are keyed by stored row, and those numbers now belong to other records.
    m_edits.clear();
    bindColumns();
    applySort();
    endResetModel();

    m_lastError.clear();
}

RecordTableModel::LoadResult RecordTableModel::reload()
{
    // The false keeps QSqlDatabase from opening a closed connection here; load reports it as an
    // error instead.
    return load(m_connection.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_connection, false), m_sql, m_args);
}

// Takes a stored row, not a shown one, and a valid field position, neither of which it checks;
// callers that start from a shown row pass it through storageRow first.
QVariant RecordTableModel::cell(int storageRow, int field) const
{
    if (!m_edits.isEmpty()) {
        const auto edited = m_edits.constFind(editKey(storageRow, field));
        if (edited != m_edits.constEnd())
            return *edited;
    }
    return m_stores[size_t(field)]->value(storageRow);
}

QVariant RecordTableModel::value(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0 || row < 0 || row >= m_rowCount)
        return {};
    return cell(storageRow(row), f);
}

QVariant RecordTableModel::value(int row, int fieldPosition) const
{
    if (fieldPosition < 0 || fieldPosition >= m_fieldNames.size() || row < 0 || row >= m_rowCount)
        return {};
    return cell(storageRow(row), fieldPosition);
}

// The keys are the field names as the statement spells them, so here case matters, unlike in
// value.
QVariantHash RecordTableModel::rowValues(int row) const
{
    QVariantHash out;
    if (row < 0 || row >= m_rowCount)
        return out;
    for (int f = 0; f < m_fieldNames.size(); ++f)
        out.insert(m_fieldNames.at(f), cell(storageRow(row), f));
    return out;
}

QVariant RecordTableModel::keyOf(int row) const
{
    return m_keyField.isEmpty() ? QVariant() : value(row, m_keyField);
}

// Searches in shown order, so removed rows are not found. A null key gives -1, even if some row
// has a null there.
int RecordTableModel::rowOfKey(const QVariant &key) const
{
    const int f = fieldIndex(m_keyField);
    if (f < 0 || key.isNull())
        return -1;
    for (int row = 0; row < m_rowCount; ++row) {
        if (cell(storageRow(row), f) == key)
            return row;
    }
    return -1;
}

void RecordTableModel::removeShownRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    beginRemoveRows({}, row, row);
    // Only the entry in m_order goes. The record stays in the stores, so the stored row numbers of
    // the others, and the edits keyed by them, remain right; m_storedRows therefore keeps its
    // value.
    m_order.erase(m_order.begin() + row);
    --m_rowCount;
    endRemoveRows();
}

QString RecordTableModel::formatValue(const QVariant &value, const GridColumn &column)
{
    if (value.isNull())
        return {};
    bool ok = false;
    switch (column.format) {
    case GridFormat::Text:
        if (value.typeId() == QMetaType::Double)
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return value.toString();
    case GridFormat::Integer: {
        // Text and 64-bit integers are formatted from their own digits; 9007199254740993 would
        // come out as ...992 by way of a double. What is no figure falls through to the double,
        // and then to the text as stored.
        if (isExactText(value)) {
            if (const auto exact = storedFigure(value, 0))
                return exact->toText(0);
        }
        const double n = toNumber(value, &ok);
        return ok ? QString::number(qint64(std::llround(n))) : value.toString();
    }
    case GridFormat::Money: {
        // Text that is no number is shown as it stands, so a bad entry in a money column stays
        // visible and does not turn into 0.00.
        if (const auto exact = storedFigure(value, 2))
            return (exact->isZero() ? Decimal() : *exact).toText(2);
        return value.toString();
    }
    case GridFormat::Number: {
        if (isExactText(value)) {
            if (const auto exact = storedFigure(value, column.decimals))
                return (exact->isZero() ? Decimal() : *exact).toText(column.decimals);
        }
        const double n = toNumber(value, &ok);
        return ok ? fixed(n, column.decimals) : value.toString();
    }
    case GridFormat::Price: {
        const auto price = storedFigure(value, storedPricePlaces);
        return price ? price->toTextKeeping(column.decimals) : value.toString();
    }
    case GridFormat::Date: {
        const QString text = value.toString();
        // "2024-03-05 10:20:00" becomes "2024-03-05"; text that does not start like a date is left
        // whole.
        return startsWithDate(text) ? text.left(10) : text;
    }
    case GridFormat::DateTime: {
        const QString text = value.toString();
        // Only a time of exactly midnight is left off, in the 19-character form; "2024-03-05
        // 00:00:01" is shown in full.
        if (text.size() == 19 && startsWithDate(text) && text.endsWith(QLatin1String(" 00:00:00")))
            return text.left(10);
        return text;
    }
    case GridFormat::Check:
        return {}; // the box says it
    }
    return value.toString();
}

QVariant RecordTableModel::valueOf(int row, const GridColumn &column) const
{
    // Row numbers count from 1 in shown order and belong to no field, so they stay 1, 2, 3 after
    // sorting.
    if (column.rowNumber)
        return row >= 0 && row < m_rowCount ? QVariant(row + 1) : QVariant();
    return value(row, column.field);
}

QString RecordTableModel::displayText(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columns.size())
        return {};
    if (m_columns.at(column).rowNumber)
        return QString::number(row + 1);
    const int f = m_columnField.at(column);
    return f < 0 ? QString() : formatValue(cell(storageRow(row), f), m_columns.at(column));
}

std::optional<Decimal> RecordTableModel::exactSum(int column) const
{
    // A column with no field behind it, like one that does not exist, adds up to zero and not to
    // "no sum".
    if (column < 0 || column >= m_columns.size() || m_columnField.at(column) < 0)
        return Decimal();
    const int f = m_columnField.at(column);
    const RecordColumnStore &store = *m_stores[size_t(f)];
    const GridColumn &shown = m_columns.at(column);
    // Money adds up as the decimals stored, so the footer shows the cents the sale windows show.
    const int places = shown.format == GridFormat::Money ? moneySumPlaces : storedPricePlaces;
    Decimal total;
    for (int row = 0; row < m_rowCount; ++row) {
        std::optional<Decimal> n;
        bool pastRange = false;
        if (!m_edits.isEmpty())
            n = storedFigure(cell(row, f), places, &pastRange);
        else if (store.isNull(row))
            continue;
        else if (store.kind() == RecordColumnStore::Kind::Integer)
            n = storedFigure(store.value(row), places, &pastRange);
        else if (store.kind() == RecordColumnStore::Kind::Real)
            n = storedFigure(store.number(row), places, &pastRange);
        else
            n = storedFigure(store.text(row), places, &pastRange);
        if (pastRange)
            return std::nullopt; // a REAL of 1e38 is no figure to add up, nor a 0
        if (!n)
            continue; // text that is no number
        total = total + *n;
        // A total that outgrew Decimal cannot be carried on, and no partial sum is returned in its
        // place.
        if (!total.isValid())
            return std::nullopt;
    }
    // Rounding waits until the end: two amounts of 0.005 make 0.01, while rounding each one first
    // would give 0.00 or 0.02.
    switch (shown.format) {
    case GridFormat::Money:
        return roundMoney(total);
    case GridFormat::Integer:
        return total.rounded(0);
    default:
        return total;
    }
}

double RecordTableModel::sum(int column) const
{
    const auto exact = exactSum(column);
    // NaN stands for a sum that exactSum could not hold, so it cannot be mistaken for a real 0.
    return exact ? exact->toDouble() : qQNaN();
}

QString RecordTableModel::sumText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    GridColumn shown = m_columns.at(column);
    // The total of a date column is a plain number and no date, so it is written as text. A Check
    // column keeps its format, for which formatValue returns nothing.
    if (shown.format == GridFormat::Date || shown.format == GridFormat::DateTime)
        shown.format = GridFormat::Text;
    const auto exact = exactSum(column);
    if (!exact)
        return QStringLiteral("—"); // past any sum: no figure rather than a wrong one
    // The total is handed over as text so that formatValue works on its exact digits and not on a
    // double.
    return formatValue(exact->shortestText(), shown);
}

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : m_rowCount;
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    // Editors get the stored or edited value itself, not the formatted text, so decimals hidden in
    // the grid are not lost on editing.
    case Qt::EditRole: {
        const int f = m_columnField.at(index.column());
        return f < 0 ? QVariant() : cell(storageRow(index.row()), f);
    }
    case Qt::CheckStateRole: {
        if (m_columns.at(index.column()).format != GridFormat::Check)
            return {};
        const int f = m_columnField.at(index.column());
        // A column without a field shows an unticked box.
        const bool ticked = f >= 0 && DbValue::toBool(cell(storageRow(index.row()), f));
        return int(ticked ? Qt::Checked : Qt::Unchecked);
    }
    case Qt::TextAlignmentRole:
        return m_columns.at(index.column()).effectiveAlignment().toInt();
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns.at(section).title;
        if (role == GridFieldRole)
            return m_columns.at(section).field;
        return {};
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RecordTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size()
        || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // The title changes in m_columns only. If the columns were made from the fields, the next load
    // makes them again and this title is gone.
    m_columns[section].title = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const GridColumn &column = m_columns.at(index.column());
    // A Check column is ticked and never typed into, so it gets one flag or the other, not both.
    // setData relies on these flags.
    if (!column.readOnly && m_columnField.at(index.column()) >= 0)
        flags |= column.format == GridFormat::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

// Keeps the new value in m_edits until the next load or setRows; the database is not touched, and
// valueEdited lets a listener save it. The rows are not sorted again, so the edited one stays in
// place.
bool RecordTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    QVariant stored = value;
    if (role == Qt::CheckStateRole && (flags(index) & Qt::ItemIsUserCheckable))
        stored = DbValue::boolean(value.toInt() == Qt::Checked);
    else if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The flags checked above are set only for a column with a field, so f is not -1 here or in
    // m_fieldNames.at below.
    const int f = m_columnField.at(index.column());
    m_edits.insert(editKey(storageRow(index.row()), f), stored);
    emit dataChanged(index, index);
    emit valueEdited(index.row(), m_fieldNames.at(f), stored);
    return true;
}

void RecordTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Views keep selection and current cell as persistent indexes. Their stored rows must be noted
    // now, while m_order still has the old order.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> storageRows;
    storageRows.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        storageRows.push_back(storageRow(index.row()));

    m_sortColumn = column;
    m_sortOrder = order;
    applySort();

    if (!before.isEmpty()) {
        // Turns m_order round to find a stored row's new place: the order 2, 0, 1 gives
        // shownRow[2] = 0, shownRow[0] = 1, shownRow[1] = 2. It is sized by m_storedRows because
        // stored numbers can exceed the shown count after a removal.
        std::vector<int> shownRow(static_cast<size_t>(m_storedRows));
        for (int row = 0; row < m_rowCount; ++row)
            shownRow[size_t(m_order[size_t(row)])] = row;
        QModelIndexList after;
        after.reserve(before.size());
        for (int i = 0; i < before.size(); ++i)
            after.append(index(shownRow[size_t(storageRows[size_t(i)])], before.at(i).column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Reorders m_order alone, starting from its present order. The sort is stable, so rows with equal
// keys stay as they were; sorting by name and then by city leaves the names in order within each
// city.
void RecordTableModel::applySort()
{
    if (m_sortColumn < 0 || m_sortColumn >= m_columns.size() || m_rowCount == 0)
        return;
    const int f = m_columnField.at(m_sortColumn);
    if (f < 0)
        return;
    const GridColumn &column = m_columns.at(m_sortColumn);
    const RecordColumnStore &store = *m_stores[size_t(f)];
    // Keys are looked up by stored row, so there is one for each record in the stores, including
    // those no longer shown.
    const size_t rows = size_t(m_storedRows);
    const bool descending = m_sortOrder == Qt::DescendingOrder;

    // Keys per stored row; a missing key (null, or no number in a number column) sorts first.
    std::vector<bool> missing(rows);
    auto sortBy = [&](auto compareKeys) {
        auto less = [&](int a, int b) {
            // Descending order swaps the two rows and does not negate the result, which would call
            // equal rows less than each other and break the sort's rules. Missing keys thereby
            // move to the end.
            if (descending)
                std::swap(a, b);
            if (missing[size_t(a)] || missing[size_t(b)])
                return missing[size_t(a)] && !missing[size_t(b)];
            return compareKeys(a, b) < 0;
        };
        std::stable_sort(m_order.begin(), m_order.end(), less);
    };

    const bool hasEdits = !m_edits.isEmpty();
    if (column.format == GridFormat::Check) {
        // Unticked before ticked; a null is unticked, not missing.
        std::vector<bool> ticked(rows);
        for (size_t row = 0; row < rows; ++row)
            ticked[row] = DbValue::toBool(cell(int(row), f));
        sortBy([&](int a, int b) { return int(ticked[size_t(a)]) - int(ticked[size_t(b)]); });
    } else if (column.isNumeric() || (column.format == GridFormat::Text && store.isNumeric())) {
        std::vector<double> keys(rows);
        for (size_t row = 0; row < rows; ++row) {
            bool ok = false;
            // Without edits the number comes straight from the store, which saves a QVariant per
            // row.
            keys[row] = hasEdits ? toNumber(cell(int(row), f), &ok) : store.number(int(row), &ok);
            missing[row] = !ok;
        }
        sortBy([&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)] ? -1 : (keys[size_t(a)] > keys[size_t(b)] ? 1 : 0); });
    } else if (column.format == GridFormat::Date || column.format == GridFormat::DateTime) {
        std::vector<QString> keys(rows);
        for (size_t row = 0; row < rows; ++row) {
            const QVariant v = cell(int(row), f);
            missing[row] = v.isNull();
            keys[row] = v.toString();
        }
        // Compares plain text, which is date order as long as the year comes first and the parts
        // have fixed widths: "2024-03-05" sorts before "2024-11-01".
        sortBy([&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]); });
    } else {
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Each text is turned into a collation key once, and the many comparisons of the sort use
        // the keys. The vector is filled with push_back because QCollatorSortKey has no default
        // constructor.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(rows);
        for (size_t row = 0; row < rows; ++row) {
            const QVariant v = cell(int(row), f);
            missing[row] = v.isNull();
            keys.push_back(collator.sortKey(v.toString()));
        }
        sortBy([&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]); });
    }
}
