/*
 * Brings an older database up to Schema::currentVersion and adds columns, tables and indexes that
 * belong to no version number. run drives it on one connection: each version step changes tables
 * and moves DBVersion in the same transaction, so the stored version tells which steps are
 * complete. Changes outside the versions leave a mark in a UserDefField column of s_DBInfo or are
 * recognised from the tables themselves. Problems gather in m_messages, and a change rolled back
 * with its mark is tried again on a later run. Order matters: the step to 3.2 makes tables that
 * later changes alter, and the indexes need the chain's columns.
 */
#include "SchemaUpgrade.h"

#include "Schema.h"
#include "ScheduleImport.h"
#include "Sql.h"
#include "TableRebuild.h"
#include "TradeMigrations.h"
#include "common/AppPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>

#include <optional>
#include <span>

namespace {

const QString crlf = QStringLiteral("\r\n");
// Marks a finished change in a UserDefField column. makeQuantitiesReal and addCallLogColumns
// compare with exactly this value, while addRightsColumns takes any non-empty text as done.
const QString yes = QStringLiteral("yes");
// s_DBInfo.UserDefField4 while the old schedule still waits to be imported.
const QString schedulePending = QStringLiteral("pending");

using Schema::Column;

// Runs statements in order and returns the first error, or an empty text.
class Batch
{
public:
    // A batch opens no transaction of its own. Statements before the failing one have already run,
    // so the caller must hold a transaction and roll it back when error() is not empty.
    explicit Batch(QSqlDatabase db)
        : m_db(db)
    {
    }
    Batch &create(const QString &table)
    {
        // Once an error is held, the later calls in a chain do nothing but return the batch, so no
        // checks are needed between the links and error() still names the first failure.
        if (m_error.isEmpty())
            take(Schema::createTable(m_db, table));
        return *this;
    }
    Batch &add(const QString &table, const Column &column)
    {
        if (m_error.isEmpty())
            take(Schema::addColumn(m_db, table, column));
        return *this;
    }
    Batch &add(const QString &table, const QList<Column> &columns)
    {
        for (const Column &column : columns)
            add(table, column);
        return *this;
    }
    Batch &retype(const QString &table, const QString &column, const QString &type)
    {
        if (m_error.isEmpty())
            take(TableRebuild::changeColumnType(m_db, table, column, type));
        return *this;
    }
    Batch &exec(const QString &sql, const QVariantList &args = {})
    {
        if (m_error.isEmpty())
            take(Sql::exec(m_db, sql, args));
        return *this;
    }
    Batch &setVersion(const QString &version)
    {
        return exec(QStringLiteral("UPDATE s_DBInfo SET DBVersion = ?"), {version});
    }
    QString error() const { return m_error; }

private:
    void take(const SqlResult &result)
    {
        // An empty m_error means success to the callers, so a failure without text is stored as
        // "?"; otherwise the batch would go on and the step would commit.
        if (!result)
            m_error = result.error.isEmpty() ? QStringLiteral("?") : result.error;
    }
    QSqlDatabase m_db;
    QString m_error;
};

bool isNumericText(const QString &text)
{
    // The whole text must be a number in the C locale: "12.5" and "1e3" pass, "1,000" and an empty
    // text do not, so callers handle empty values first.
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

SchemaUpgrade::SchemaUpgrade(QSqlDatabase db)
    : m_db(db)
{
}

QString SchemaUpgrade::version() const
{
    return flag(QStringLiteral("DBVersion"));
}

// Reads one field of the s_DBInfo row with the lowest DBInfoID. A NULL, a missing row and a failed
// read all come back as empty text; only the failed read leaves a message.
QString SchemaUpgrade::flag(const QString &column) const
{
    // The column name is pasted into the SQL, since a placeholder can stand only for a value. A
    // new mark column must be added to this list, or it will read as empty.
    static const QStringList columns = {QStringLiteral("DBVersion"), QStringLiteral("UserDefField2"),
                                        QStringLiteral("UserDefField3"), QStringLiteral("UserDefField4"),
                                        QStringLiteral("UserDefField5")};
    if (!columns.contains(column))
        return {};
    const Fetched<QVariant> read =
        Sql::value(m_db, QStringLiteral("SELECT %1 FROM s_DBInfo ORDER BY DBInfoID LIMIT 1").arg(column));
    // An unreadable version runs no step: each step starts only from the version it expects.
    if (read.isFailed()) {
        const QString text = QStringLiteral("读取数据库版本出错。") + crlf + read.error();
        // The version is read again before each step of the chain, so one unreadable file would
        // repeat its error many times; a text equal to the last message is not added.
        if (m_messages.isEmpty() || m_messages.last().text != text)
            report(Message::Kind::Error, text);
    }
    return read.valueOr({}).toString();
}

// Const so that flag can report while reading. A message of any kind makes Result::ok false at the
// end of run.
void SchemaUpgrade::report(Message::Kind kind, const QString &text) const
{
    m_messages.append({kind, text});
}

// Called only after a commit has succeeded, so the hook never hears of a change that was rolled
// back. The argument is the new version or the name of the field or table concerned.
void SchemaUpgrade::committed(const QString &what)
{
    if (afterCommit)
        afterCommit(what);
}

// Runs work so that its failure undoes only work itself. Inside runStep the savepoint nests in the
// open transaction, and its result lasts only if the step commits; called alone, it opens and
// commits a transaction of its own. The line break after errorPrefix is added here, whereas
// runStep expects it in the prefix.
bool SchemaUpgrade::inSavepoint(const QString &errorPrefix, const std::function<SqlResult()> &work)
{
    // A savepoint outside a transaction begins a deferred one, which cannot wait for another
    // station's write: take the write lock first.
    std::optional<SqlTransaction> outer;
    if (!SqlTransaction::isOpen(m_db)) {
        outer.emplace(m_db);
        if (!outer->isActive()) {
            report(Message::Kind::Error, errorPrefix + crlf + outer->error());
            return false;
        }
    }
    const SqlResult begun = Sql::exec(m_db, QStringLiteral("SAVEPOINT migration"));
    // If the savepoint could not begin, work is not run, because there would be nothing to roll
    // back to.
    SqlResult done = begun ? work() : begun;
    if (done)
        done = Sql::exec(m_db, QStringLiteral("RELEASE migration"));
    if (done && outer && !outer->commit())
        done = SqlResult::failure(outer->error());
    if (done)
        return true;
    if (begun) {
        // ROLLBACK TO undoes the work but leaves the savepoint open; RELEASE then closes it, so
        // the surrounding step can go on and commit.
        Sql::exec(m_db, QStringLiteral("ROLLBACK TO migration"));
        Sql::exec(m_db, QStringLiteral("RELEASE migration"));
    }
    report(Message::Kind::Error, errorPrefix + crlf + done.error);
    return false;
}

// File removal is no part of the transaction: a step that is rolled back later has already removed
// the layout. On the next try the missing file does no harm, as the result is ignored.
void SchemaUpgrade::deleteLayoutFile(const QString &name)
{
    // Saved grid layouts name the old columns; their owners fall back to the default layout.
    QFile::remove(AppPaths::file(name));
}

// The frame of the steps from 3.1 on. statements returns an empty text for success; the new
// version is then written last and commits together with the changes. Any failure rolls both back,
// so a later run starts the same step again.
SchemaUpgrade::StepOutcome SchemaUpgrade::runStep(const QString &from, const QString &to, const QString &errorPrefix,
                                                  const std::function<QString()> &statements)
{
    SqlTransaction tx(m_db);
    if (!tx.isActive()) {
        report(Message::Kind::Error, errorPrefix + tx.error());
        return StepOutcome::Failed;
    }
    // Two installations on one shared file may start together: the second finds the step done.
    if (version() != from)
        return StepOutcome::Skipped;
    QString error = statements();
    if (error.isEmpty()) {
        Batch finish(m_db);
        finish.setVersion(to);
        error = finish.error();
    }
    if (error.isEmpty() && tx.commit()) {
        committed(to);
        return StepOutcome::Done;
    }
    if (error.isEmpty())
        error = tx.error();
    tx.rollback();
    report(Message::Kind::Error, errorPrefix + error);
    return StepOutcome::Failed;
}

// Reports one fixed sentence when any statement fails, and nothing when the transaction cannot
// start. The version is written first, but the rollback takes it back if a retype fails; the
// database then stays at 3.0, and run finds no further version step for it.
bool SchemaUpgrade::step30to31()
{
    SqlTransaction tx(m_db);
    if (!tx.isActive() || version() != QLatin1String("3.0"))
        return false;
    Batch batch(m_db);
    batch.setVersion(QStringLiteral("3.1"))
        .retype(QStringLiteral("S_CustomInfo"), QStringLiteral("customMemo"), Schema::memo())
        .retype(QStringLiteral("S_CustomSale"), QStringLiteral("Remark"), Schema::memo());
    if (batch.error().isEmpty() && tx.commit()) {
        committed(QStringLiteral("3.1"));
        return true;
    }
    tx.rollback();
    report(Message::Kind::Error, QStringLiteral("客户资料备注字段仍旧为100字节。"));
    return false;
}

// Makes S_GoodsLib, S_BuySlave and S_SaleSlave among others, so it must come before
// makeQuantitiesReal, which retypes columns in them. It is not in runChain; run calls it directly.
// numbered with 1 and 3 gives StrDef1, StrDef2 and StrDef3.
bool SchemaUpgrade::step31to32()
{
    const StepOutcome outcome = runStep(QStringLiteral("3.1"), QStringLiteral("3.2"), QStringLiteral("升级数据库出错。") + crlf, [this] {
        const QString text255 = Schema::text(255);
        Batch batch(m_db);
        for (const char *table : {"S_GoodsLib", "S_GoodsType", "S_GoodsProvider", "S_BuyMaster", "S_BuySlave",
                                  "S_SaleMaster", "S_SaleSlave", "S_NotesType", "S_NotesDes"})
            batch.create(QLatin1String(table));
        const QString customers = QStringLiteral("S_CustomInfo");
        batch.add(customers, {{QStringLiteral("totalPoint"), Schema::real()},
                              {QStringLiteral("NowPoint"), Schema::real()},
                              {QStringLiteral("realDef1"), Schema::real()},
                              {QStringLiteral("realDef2"), Schema::real()},
                              {QStringLiteral("intDef"), Schema::integer()}})
            .add(customers, Schema::numbered(QStringLiteral("StrDef"), 1, 3, text255));
        const QString company = QStringLiteral("s_companyName");
        batch.add(company, {{QStringLiteral("CompanyAddress"), text255},
                            {QStringLiteral("CompanyTel"), text255},
                            {QStringLiteral("CompanyFax"), text255}})
            .add(company, Schema::numbered(QStringLiteral("StrDef"), 1, 3, text255));
        return batch.error();
    });
    return outcome == StepOutcome::Done;
}

bool SchemaUpgrade::step32to33()
{
    // The seed rows and the mark of a pending import commit with the version, so no stop
    // between them can leave the step done but its rows missing.
    const StepOutcome outcome = runStep(QStringLiteral("3.2"), QStringLiteral("3.3"), QStringLiteral("升级数据库出错33。") + crlf, [this] {
        deleteLayoutFile(QStringLiteral("GLCustomInfo.ini"));
        Batch batch(m_db);
        for (const char *table : {"S_PayoutType", "S_PayoutList", "S_IncomeList", "S_TempMonth", "Resources",
                                  "RecordIDS", "Events", "S_MyField"})
            batch.create(QLatin1String(table));
        batch.add(QStringLiteral("S_CustomInfo"), Schema::numbered(QStringLiteral("MyField"), 1, 12, Schema::text(255)));
        batch.exec(QStringLiteral("INSERT INTO Resources (ResourceID, Description) VALUES (1, 'Admin')"));
        // n = 3 writes the row MyField3 with 自定义字段3 as both default and shown caption.
        // S_CustomInfo gets twelve MyField columns above, and the first nine get a row here.
        for (int n = 1; n <= 9; ++n) {
            const QString caption = QStringLiteral("自定义字段%1").arg(n);
            batch.exec(QStringLiteral("INSERT INTO S_MyField (MyFieldName, MyFieldDefault, MyFieldShow, IsShow) VALUES (?, ?, ?, 1)"),
                       {QStringLiteral("MyField%1").arg(n), caption, caption});
        }
        // Only the mark is set inside the step. The import follows after the commit, so a slow or
        // failing reader neither holds up other stations nor undoes the step.
        if (!ScheduleImport::findEventsFile(AppPaths::file(QStringLiteral("Data"))).isEmpty())
            batch.exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField4 = ?"), {schedulePending});
        return batch.error();
    });
    if (outcome != StepOutcome::Done)
        return false;
    importPendingSchedule();
    return true;
}

// Brings the old events into the database while the mark is pending. Rows and cleared mark commit
// together, so a failure leaves no rows and keeps the mark for a later run. When no file is found,
// rows stays empty and the mark is cleared once insertEvents succeeds.
bool SchemaUpgrade::importPendingSchedule()
{
    if (m_scheduleTried || flag(QStringLiteral("UserDefField4")) != schedulePending)
        return false;
    // One try for each SchemaUpgrade object: step32to33 and run both call this, and a failing
    // reader would otherwise be waited for twice in one start.
    m_scheduleTried = true;
    const QString file = ScheduleImport::findEventsFile(AppPaths::file(QStringLiteral("Data")));
    ScheduleImport::EventRows rows;
    if (!file.isEmpty()) {
        // Read before the transaction: the reader may take its whole time limit.
        const ScheduleImport::Outcome read = ScheduleImport::readEvents(file, &rows);
        if (!read.ok) {
            report(Message::Kind::Warning, QStringLiteral("添加事件出错。") + crlf + read.error + crlf
                                               + QStringLiteral("文件已保留，下次启动时将再次导入。"));
            return false;
        }
    }
    SqlTransaction tx(m_db);
    // The mark is read again inside the transaction, because another installation may have
    // imported the events and cleared it while the file was being read.
    if (!tx.isActive() || flag(QStringLiteral("UserDefField4")) != schedulePending)
        return false;
    const ScheduleImport::Outcome inserted = ScheduleImport::insertEvents(m_db, rows);
    Batch batch(m_db);
    if (inserted.ok)
        batch.exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField4 = NULL"));
    if (inserted.ok && batch.error().isEmpty() && tx.commit()) {
        committed(QStringLiteral("Events"));
        return true;
    }
    const QString error = !inserted.ok ? inserted.error : !batch.error().isEmpty() ? batch.error() : tx.error();
    tx.rollback();
    report(Message::Kind::Warning, QStringLiteral("添加事件出错。") + crlf + error);
    return false;
}

// A pending mark or any other text in the field is kept. Because a finished import sets the field
// back to NULL, a later call marks the import again as long as a file is still found.
bool SchemaUpgrade::markScheduleImportIfFound()
{
    if (ScheduleImport::findEventsFile(AppPaths::file(QStringLiteral("Data"))).isEmpty()
        || !flag(QStringLiteral("UserDefField4")).isEmpty())
        return false;
    const SqlResult marked = Sql::exec(m_db, QStringLiteral("UPDATE s_DBInfo SET UserDefField4 = ?"), {schedulePending});
    if (!marked)
        report(Message::Kind::Warning, QStringLiteral("添加事件出错。") + crlf + marked.error);
    return marked.ok;
}

bool SchemaUpgrade::step33to34()
{
    const StepOutcome outcome = runStep(QStringLiteral("3.3"), QStringLiteral("3.4"), QStringLiteral("升级数据库出错3.4。") + crlf, [this] {
        // The step to 3.3 removes this file too, but a database that starts at 3.3 never runs that
        // step.
        deleteLayoutFile(QStringLiteral("GLCustomInfo.ini"));
        Batch batch(m_db);
        batch.add(QStringLiteral("S_CustomInfo"), {{QStringLiteral("RemainCount"), Schema::integer()},
                                                   {QStringLiteral("SupplyMoney"), Schema::real()},
                                                   {QStringLiteral("RemainMoney"), Schema::real()},
                                                   {QStringLiteral("CnBirthYear"), Schema::integer()},
                                                   {QStringLiteral("CnBirthMonth"), Schema::integer()},
                                                   {QStringLiteral("CnBirthDay"), Schema::integer()}})
            .add(QStringLiteral("S_CustomInfo"), Schema::numbered(QStringLiteral("MyInt"), 1, 3, Schema::integer()));
        return batch.error();
    });
    return outcome == StepOutcome::Done;
}

bool SchemaUpgrade::step34to35()
{
    const StepOutcome outcome = runStep(QStringLiteral("3.4"), QStringLiteral("3.5"), QStringLiteral("升级数据库出错3.5。") + crlf, [this] {
        Batch batch(m_db);
        batch.add(QStringLiteral("Temp_Ready_sms"), Schema::numbered(QStringLiteral("StrDef"), 1, 3, Schema::text(255)));
        return batch.error();
    });
    return outcome == StepOutcome::Done;
}

bool SchemaUpgrade::step35to36()
{
    // The cost and profit migration runs inside the step, each part in a savepoint: a stop after
    // the commit cannot skip it, and its failure never undoes the step.
    const StepOutcome outcome = runStep(QStringLiteral("3.5"), QStringLiteral("3.6"), QStringLiteral("升级数据库出错3.6。") + crlf, [this] {
        deleteLayoutFile(QStringLiteral("GLCustomInfo.ini"));
        deleteLayoutFile(QStringLiteral("GLGoodsLib.ini"));
        deleteLayoutFile(QStringLiteral("BillStyle.ini"));
        Batch batch(m_db);
        batch.create(QStringLiteral("S_MoneyLog"));
        const QString sales = QStringLiteral("S_SaleMaster");
        batch.add(sales, {{QStringLiteral("invoiceDate"), Schema::date()},
                          {QStringLiteral("DecMoney"), Schema::real()},
                          {QStringLiteral("DecCounter"), Schema::integer()},
                          {QStringLiteral("IsDecOK"), Schema::integer()},
                          {QStringLiteral("IncPoint"), Schema::real()}})
            .add(sales, Schema::numbered(QStringLiteral("mrefDef"), 1, 3, Schema::real()))
            .add(sales, Schema::numbered(QStringLiteral("mintDef"), 1, 3, Schema::integer()));
        batch.add(QStringLiteral("S_SaleSlave"), Schema::numbered(QStringLiteral("srefDef"), 1, 3, Schema::real()))
            .add(QStringLiteral("S_SaleSlave"), Schema::numbered(QStringLiteral("sintDef"), 1, 3, Schema::integer()));
        const QString customers = QStringLiteral("S_CustomInfo");
        batch.add(customers, {{QStringLiteral("LastEmailDate"), Schema::date()},
                              {QStringLiteral("LastSmsDate"), Schema::date()},
                              {QStringLiteral("LastTraceDate"), Schema::date()},
                              {QStringLiteral("LastSaleDate"), Schema::date()}})
            .add(customers, Schema::numbered(QStringLiteral("LastDefDate"), 1, 3, Schema::date()));
        // Runs only when the new columns are in place. The result is ignored: each part reports
        // its own error, and the step still moves to 3.6, so the chain does not run a failed part
        // again.
        if (batch.error().isEmpty())
            migrateCostAndProfit();
        return batch.error();
    });
    return outcome == StepOutcome::Done;
}

bool SchemaUpgrade::step36to37()
{
    const StepOutcome outcome = runStep(QStringLiteral("3.6"), QStringLiteral("3.7"), QStringLiteral("升级数据库出错3.7。") + crlf, [this] {
        deleteLayoutFile(QStringLiteral("GLCustomInfo.ini"));
        Batch batch(m_db);
        // MyDbField1 and MyDbField2 are written out because they hold 50 characters, while
        // numbered gives one type, here 255 characters, to the range 3 to 5.
        batch.add(QStringLiteral("S_CustomInfo"), {{QStringLiteral("cardPass"), Schema::text(100)},
                                                   {QStringLiteral("County"), Schema::text(50)},
                                                   {QStringLiteral("MyDbField1"), Schema::text(50)},
                                                   {QStringLiteral("MyDbField2"), Schema::text(50)}})
            .add(QStringLiteral("S_CustomInfo"), Schema::numbered(QStringLiteral("MyDbField"), 3, 5, Schema::text(255)));
        return batch.error();
    });
    return outcome == StepOutcome::Done;
}

bool SchemaUpgrade::step37to38()
{
    const StepOutcome outcome = runStep(QStringLiteral("3.7"), QStringLiteral("3.8"), QStringLiteral("升级数据库出错3.8。") + crlf, [this] {
        deleteLayoutFile(QStringLiteral("GLGoodsLib.ini"));
        Batch batch(m_db);
        // A single pair of braces makes one Column and so picks the one-column overload of add;
        // the nested pairs in other steps make a list.
        batch.add(QStringLiteral("S_GoodsLib"), {QStringLiteral("LastSaleDate"), Schema::date()});
        return batch.error();
    });
    return outcome == StepOutcome::Done;
}

bool SchemaUpgrade::step38to39()
{
    // Every text column here takes the empty string, so the step is whole in one transaction:
    // it commits with its version or leaves nothing behind (no undo is needed). The pinyin fill
    // and the receipts run inside it, each in a savepoint, so a stop cannot skip them.
    const StepOutcome outcome = runStep(QStringLiteral("3.8"), QStringLiteral("3.9"), QStringLiteral("升级数据库出错3.9。") + crlf, [this] {
        Batch batch(m_db);
        batch.add(QStringLiteral("S_CustomInfo"), {{QStringLiteral("CUSTOMNATION"), Schema::text(200)},
                                                   {QStringLiteral("CUSTOMREGION"), Schema::text(200)}})
            .add(QStringLiteral("S_GoodsLib"), {QStringLiteral("GOODSPY"), Schema::text(100)})
            .add(QStringLiteral("S_SaleMaster"), {{QStringLiteral("RECIEVEMONEY"), Schema::real()},
                                                  {QStringLiteral("NOTRECIEVEMONEY"), Schema::real()},
                                                  {QStringLiteral("RECIEVEFLAG"), Schema::integer()},
                                                  {QStringLiteral("CONTRACTNO"), Schema::text(255)},
                                                  {QStringLiteral("SELFDEF1"), Schema::text(255)}})
            .create(QStringLiteral("S_RECIEVELIST"));
        // Checked before the rest of the step, so a failed column leaves the layout files in place
        // and starts no fill on incomplete tables. Past this point the step reports success even
        // if a fill fails, since inSavepoint has already undone and reported that fill.
        if (!batch.error().isEmpty())
            return batch.error();
        deleteLayoutFile(QStringLiteral("GLGoodsLib.ini"));
        deleteLayoutFile(QStringLiteral("GLCustomInfo.ini"));
        fillGoodsPinyin();
        migrateReceipts();
        return QString();
    });
    return outcome == StepOutcome::Done;
}

// One pass over the steps in rising order, with the version read afresh before each. From 3.6, the
// first four entries do not match, then the steps from 3.6, 3.7 and 3.8 run in turn. If the step
// from 3.6 fails, the version stays there and no later entry matches, so no step runs on a
// database that lacks the one before it. A step already done by another installation is passed
// over in the same way. A new step goes at the end, with Schema::currentVersion raised to match.
void SchemaUpgrade::runChain()
{
    using Step = bool (SchemaUpgrade::*)();
    static const QList<QPair<QString, Step>> chain = {
        {QStringLiteral("3.2"), &SchemaUpgrade::step32to33}, {QStringLiteral("3.3"), &SchemaUpgrade::step33to34},
        {QStringLiteral("3.4"), &SchemaUpgrade::step34to35}, {QStringLiteral("3.5"), &SchemaUpgrade::step35to36},
        {QStringLiteral("3.6"), &SchemaUpgrade::step36to37}, {QStringLiteral("3.7"), &SchemaUpgrade::step37to38},
        {QStringLiteral("3.8"), &SchemaUpgrade::step38to39},
    };
    for (const auto &[from, step] : chain) {
        if (version() == from)
            (this->*step)();
    }
}

// Adds L1 to L30 once. SQLite refuses to add a column that already exists, so the mark must commit
// together with the columns to keep a second run from failing.
bool SchemaUpgrade::addRightsColumns()
{
    SqlTransaction tx(m_db);
    if (!tx.isActive() || !flag(QStringLiteral("UserDefField3")).isEmpty())
        return false;
    Batch batch(m_db);
    batch.add(QStringLiteral("S_User"), Schema::numbered(QStringLiteral("L"), 1, 30, Schema::yesNo()))
        .exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField3 = ?"), {yes});
    if (batch.error().isEmpty() && tx.commit()) {
        committed(QStringLiteral("UserDefField3"));
        return true;
    }
    const QString error = batch.error().isEmpty() ? tx.error() : batch.error();
    tx.rollback();
    report(Message::Kind::Error, QStringLiteral("升级数据库出错。") + crlf + error);
    return false;
}

// The mark and the five retyped columns share one transaction: if one retype fails, all of them go
// back with the mark, and the next run tries again.
bool SchemaUpgrade::makeQuantitiesReal()
{
    SqlTransaction tx(m_db);
    if (!tx.isActive() || flag(QStringLiteral("UserDefField2")) == yes)
        return false;
    Batch batch(m_db);
    batch.exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField2 = ?"), {yes})
        .retype(QStringLiteral("S_SaleSlave"), QStringLiteral("SaleSlaveAmount"), Schema::real())
        .retype(QStringLiteral("S_BuySlave"), QStringLiteral("BuySlaveAmount"), Schema::real())
        .retype(QStringLiteral("S_GoodsLib"), QStringLiteral("SaleAmount"), Schema::real())
        .retype(QStringLiteral("S_GoodsLib"), QStringLiteral("GoodsStock"), Schema::real())
        .retype(QStringLiteral("S_GoodsLib"), QStringLiteral("riskyStock"), Schema::real());
    if (batch.error().isEmpty() && tx.commit()) {
        committed(QStringLiteral("UserDefField2"));
        return true;
    }
    tx.rollback();
    report(Message::Kind::Information, QStringLiteral("进销存的数量字段仍旧为整型。"));
    return false;
}

// Returns true when the column is not text or has just been converted; run passes this on as
// isDiscountNumeric. A missing column, a value that is no number or a failed statement gives false
// without a message from here. No mark is kept, because the declared type itself shows whether the
// work is done.
bool SchemaUpgrade::makeDiscountInteger()
{
    const QString table = QStringLiteral("S_CustomSale");
    const QString column = QStringLiteral("DisCountMoney");
    const QString type = Schema::declaredType(m_db, table, column).toUpper();
    if (type.isEmpty())
        return false;
    // SQLite also looks for INT before the text words when it decides a column's affinity.
    // VARCHAR(20) counts as text; INTEGER and REAL do not, and nothing needs converting.
    const bool isText = !type.contains(QLatin1String("INT"))
        && (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")) || type.contains(QLatin1String("CLOB")));
    if (!isText)
        return true;

    SqlTransaction tx(m_db);
    if (!tx.isActive())
        return false;
    const Fetched<QList<QSqlRecord>> values = Sql::select(m_db, QStringLiteral("SELECT DisCountMoney FROM S_CustomSale"));
    if (values.isFailed())
        return false;
    // Each value is checked before anything is written, so a single "abc" leaves the whole column
    // as text. NULL and blank values are let through. Check and conversion share one transaction,
    // so the values converted are the ones checked.
    for (const QSqlRecord &row : values.value()) {
        const QVariant value = row.value(0);
        if (!value.isNull() && !value.toString().trimmed().isEmpty() && !isNumericText(value.toString()))
            return false;
    }
    Batch batch(m_db);
    // An empty rebate is no rebate; trimmed numbers become numbers in the integer column.
    batch.exec(QStringLiteral("UPDATE S_CustomSale SET DisCountMoney = NULL WHERE trim(DisCountMoney) = ''"))
        .exec(QStringLiteral("UPDATE S_CustomSale SET DisCountMoney = trim(DisCountMoney) WHERE DisCountMoney IS NOT NULL"))
        .retype(table, column, Schema::integer());
    if (batch.error().isEmpty() && tx.commit()) {
        committed(column);
        return true;
    }
    tx.rollback();
    return false;
}

// userDefField10 stands outside the numbered range because it is a date, not text. An index in
// addLookupIndexes relies on it; the different spelling there does not matter, as SQLite ignores
// case in column names.
bool SchemaUpgrade::addCallLogColumns()
{
    SqlTransaction tx(m_db);
    if (!tx.isActive() || flag(QStringLiteral("UserDefField5")) == yes)
        return false;
    Batch batch(m_db);
    batch.add(QStringLiteral("S_TelRecord"), Schema::numbered(QStringLiteral("userDefField"), 6, 9, Schema::text(255)))
        .add(QStringLiteral("S_TelRecord"), {QStringLiteral("userDefField10"), Schema::date()})
        .exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField5 = ?"), {yes});
    if (batch.error().isEmpty() && tx.commit()) {
        committed(QStringLiteral("UserDefField5"));
        return true;
    }
    const QString error = batch.error().isEmpty() ? tx.error() : batch.error();
    tx.rollback();
    report(Message::Kind::Error, QStringLiteral("升级数据库出错。") + crlf + error);
    return false;
}

bool SchemaUpgrade::addCompanyRemark()
{
    // No version step ever added it, so a database of any age may lack it.
    const QString table = QStringLiteral("s_companyName");
    const QString column = QStringLiteral("CompanyRemark");
    if (!Schema::hasTable(m_db, table))
        return false;
    if (Schema::hasColumn(m_db, table, column))
        return true;
    const SqlResult added = Schema::addColumn(m_db, table, {column, Schema::text(255)});
    if (!added)
        report(Message::Kind::Error, QStringLiteral("升级数据库出错。") + crlf + added.error);
    return added.ok;
}

bool SchemaUpgrade::addOutboxJournal()
{
    return addOwnTable(QStringLiteral("Outbox_journal"));
}

// The table comes first, because addOwnColumn returns false when its table is missing. BootId is
// checked even if the table was already there, so a Mail_journal without that column gets it too.
// The first failure ends the sequence.
bool SchemaUpgrade::addMailJournal()
{
    return addOwnTable(QStringLiteral("Mail_journal"))
        && addOwnColumn(QStringLiteral("Mail_journal"), {QStringLiteral("BootId"), Schema::text(40)})
        && addOwnColumn(QStringLiteral("s_EmailSetup"), {QStringLiteral("TlsFirstServer"), Schema::text(255)});
}

// Can be repeated on every start, as an existing column counts as success. A missing table gives
// false without a message; a failed ALTER TABLE gives false with one.
bool SchemaUpgrade::addOwnColumn(const QString &table, const Schema::Column &column)
{
    if (!Schema::hasTable(m_db, table))
        return false;
    if (Schema::hasColumn(m_db, table, column.name))
        return true;
    const SqlResult added = Schema::addColumn(m_db, table, column);
    if (!added)
        report(Message::Kind::Error, QStringLiteral("升级数据库出错。") + crlf + added.error);
    return added.ok;
}

// The name must be one that Schema::createTable knows. An existing table is left as it is,
// whatever its columns, so a column added to its definition later also needs a call to
// addOwnColumn.
bool SchemaUpgrade::addOwnTable(const QString &table)
{
    if (Schema::hasTable(m_db, table))
        return true;
    const SqlResult made = Schema::createTable(m_db, table);
    if (!made)
        report(Message::Kind::Error, QStringLiteral("升级数据库出错。") + crlf + made.error);
    return made.ok;
}

bool SchemaUpgrade::addLookupIndexes()
{
    // Each entry holds index name, table and columns. Columns are separated by commas without
    // spaces, because addIndexes quotes each piece as it stands. An index is recognised by its
    // name alone: new columns under an old name change nothing in a database that already has that
    // index, so such a change needs a new name.
    static const char *const indexes[][3] = {
        {"IX_CustomInfo_mobileNo", "S_CustomInfo", "mobileNo"},
        {"IX_CustomInfo_CustomName", "S_CustomInfo", "CustomName"},
        {"IX_SaleSlave_SaleNo", "S_SaleSlave", "SaleNo"},
        {"IX_SaleSlave_GoodsLibId", "S_SaleSlave", "GoodsLibId"},
        {"IX_SaleMaster_SaleDate", "S_SaleMaster", "SaleDate"},
        {"IX_SaleMaster_CustomID", "S_SaleMaster", "CustomID"},
        // Everything the statistics read of a sale, in date order and within a day in the order of
        // entry: a range of dates is read from the index alone, however far apart its sales lie
        // in the table (imported or back-dated).
        {"IX_SaleMaster_SaleDateTotals", "S_SaleMaster",
         "SaleDate,SaleNo,CustomID,SaleMoney,mrefDef1,RECIEVEMONEY,NOTRECIEVEMONEY,SendDate"},
        {"IX_RecieveList_SaleNo", "S_RECIEVELIST", "SaleNo"},
        {"IX_PayoutList_SaleNo", "S_PayoutList", "SaleNo"},
        {"IX_CustomHistory_customId", "S_CustomHistory", "customId"},
        {"IX_CustomHistory_recTime", "S_CustomHistory", "recTime"},
        {"IX_CustomHistory_nextTime", "S_CustomHistory", "nextTime"},
        {"IX_TelRecord_CustomId", "S_TelRecord", "CustomId"},
        {"IX_TelRecord_UserDefField10", "S_TelRecord", "UserDefField10"},
    };
    return addIndexes(indexes, std::size(indexes));
}

// Makes the indexes that are missing. An entry whose table does not exist is passed over without a
// message and looked at again on the next run. Columns are not checked, so the steps that add them
// must come first. The first failing statement ends the loop.
bool SchemaUpgrade::addIndexes(const char *const (*indexes)[3], size_t count)
{
    // One look at what is there: this runs on every open, and a statement per index costs the start.
    const auto present = Sql::select(m_db, QStringLiteral("SELECT type, lower(name) FROM sqlite_master WHERE type IN ('table', 'index')"));
    if (present.isFailed()) {
        report(Message::Kind::Error, QStringLiteral("升级数据库出错。") + crlf + present.error());
        return false;
    }
    QSet<QString> tables, made;
    for (const QSqlRecord &row : present.value())
        (row.value(0).toString() == QLatin1String("table") ? tables : made).insert(row.value(1).toString());
    for (const auto &index : std::span(indexes, count)) {
        const QString name = QString::fromLatin1(index[0]), table = QString::fromLatin1(index[1]);
        if (made.contains(name.toLower()) || !tables.contains(table.toLower()))
            continue;
        // The join supplies the inner quotes and the two single characters the outer ones:
        // SaleDate,SaleNo becomes "SaleDate", "SaleNo".
        const QString columns = QLatin1Char('"') + QString::fromLatin1(index[2]).split(QLatin1Char(',')).join(QLatin1String("\", \""))
            + QLatin1Char('"');
        // IF NOT EXISTS covers another installation that made the same index after the look at
        // sqlite_master.
        const SqlResult done = Sql::exec(m_db, QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON \"%2\" (%3)").arg(name, table, columns));
        if (!done) {
            report(Message::Kind::Error, QStringLiteral("升级数据库出错。") + crlf + done.error);
            return false;
        }
    }
    return true;
}

// Each part has its own savepoint, so a finished part is kept when a later one fails. A failure in
// either cost part ends the migration, while profits and fees are both tried, because each result
// is stored before the two are combined.
bool SchemaUpgrade::migrateCostAndProfit()
{
    if (!inSavepoint(QStringLiteral("更新商品库成本单价出错。"), [this] { return TradeMigrations::fillGoodsCostFromPurchasePrice(m_db); }))
        return false;
    if (!inSavepoint(QStringLiteral("更新销售明细成本单价出错。"), [this] { return TradeMigrations::fillSaleLineCosts(m_db); }))
        return false;
    const bool profits = inSavepoint(QStringLiteral("更新销售单利润出错。"), [this] { return TradeMigrations::storeSaleProfits(m_db); });
    const bool fees = inSavepoint(QStringLiteral("更新销售费用出错。"), [this] { return TradeMigrations::storeSaleFees(m_db); });
    return profits && fees;
}

bool SchemaUpgrade::fillGoodsPinyin()
{
    return inSavepoint(QStringLiteral("PY出错:v3.9。"), [this] { return TradeMigrations::fillGoodsPinyin(m_db); });
}

bool SchemaUpgrade::migrateReceipts()
{
    return inSavepoint(QStringLiteral("更新RecieveList出错3.9。"), [this] { return TradeMigrations::makeReceiptsFromSales(m_db); });
}

// Goes on after a failed change, since each change checks for itself whether it applies.
// Result::ok is true only if no message was left, and Result::version is the version actually
// reached, which may be below Schema::currentVersion.
SchemaUpgrade::Result SchemaUpgrade::run(QSqlDatabase db)
{
    SchemaUpgrade upgrade(db);
    if (upgrade.version() == QLatin1String("3.0"))
        upgrade.step30to31();
    // This early look only saves opening a transaction; addRightsColumns reads the mark again
    // inside its own.
    const bool rightsMissing = upgrade.flag(QStringLiteral("UserDefField3")).isEmpty();
    if (upgrade.version() == QLatin1String("3.1"))
        upgrade.step31to32();
    if (rightsMissing)
        upgrade.addRightsColumns();
    upgrade.makeQuantitiesReal();
    Result result;
    result.isDiscountNumeric = upgrade.makeDiscountInteger();
    upgrade.addCallLogColumns();
    upgrade.addCompanyRemark();
    upgrade.addOutboxJournal();
    upgrade.addMailJournal();
    if (upgrade.version() != Schema::currentVersion)
        upgrade.runChain();
    // After the chain, which makes the receipt table.
    upgrade.addLookupIndexes();
    // Picks up an import left pending by an earlier run. If the chain has just tried it,
    // m_scheduleTried makes this call return at once.
    upgrade.importPendingSchedule();

    result.version = upgrade.version();
    result.messages = upgrade.messages();
    result.ok = result.messages.isEmpty();
    QStringList texts;
    for (const Message &message : result.messages)
        texts.append(message.text);
    result.error = texts.join(QLatin1Char('\n'));
    return result;
}
