#pragma once

#include "Schema.h"
#include "Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// Brings a database of any earlier version, or one just made from the template, to the
// schema the program needs: the version steps "3.0" → … → "3.9", each committed with its
// version, and the one-off migrations guarded by flags in s_DBInfo. Start-up calls run() on the
// open connection before any window opens and shows the messages it returns ("提示").
class SchemaUpgrade
{
public:
    struct Message {
        enum class Kind { Error, Warning, Information };
        Kind kind;
        QString text;
    };

    struct Result {
        bool ok = true;        // every step and migration that ran succeeded
        QString error;         // the messages' texts, one a line
        QList<Message> messages;
        QString version;       // DBVersion at the end
        bool isDiscountNumeric = true;
        explicit operator bool() const { return ok; }
    };

    // The schema part of start-up, in its order: 3.0 → 3.1, 3.1 → 3.2, the rights columns, the
    // real quantities, the numeric discount, the call-log columns, the company remark, then the
    // chain 3.2 → 3.9. A version above "3.9" or unknown is left alone, but for the remark.
    static Result run(QSqlDatabase db);

    explicit SchemaUpgrade(QSqlDatabase db);

    QString version() const;
    QString flag(const QString &column) const; // UserDefField2 … UserDefField5

    // Each step runs only when the stored version equals its start; true when it committed.
    bool step30to31();
    bool step31to32();
    bool step32to33();
    bool step33to34();
    bool step34to35();
    bool step35to36();
    bool step36to37();
    bool step37to38();
    bool step38to39();
    // 3.2 → 3.9, each step only at its own start, so a failed step stops the ones after it.
    void runChain();

    bool addRightsColumns();
    bool makeQuantitiesReal();
    bool makeDiscountInteger(); // the result is isDiscountNumeric
    bool addCallLogColumns();
    bool addCompanyRemark(); // true when the column is there afterwards
    bool addOutboxJournal();
    // The journal, and the mail sender's own columns of older files.
    bool addMailJournal();
    // Lookup indexes, on every open: the sales lists, numbering and joins by sale number, the
    // customers' duplicate tests by mobile and by name, and a customer's contact records and the
    // record and reminder date ranges of the history search.
    bool addLookupIndexes();
    bool migrateCostAndProfit();
    bool fillGoodsPinyin();
    bool migrateReceipts();
    // The old schedule's import, left for later when its file could not be read: step 3.3 marks
    // it pending, and it runs (at most once for this object) until its rows are in.
    bool importPendingSchedule();
    // A database made from the template this start is already current, so step 3.3 never
    // sees an old schedule left beside the program: mark its import pending here instead.
    bool markScheduleImportIfFound();

    // Called after every commit with what it made whole: the version reached, the column of a
    // one-off migration, or "Events". Tests throw from it to stop the upgrade where a kill could.
    static inline std::function<void(const QString &committed)> afterCommit;

    const QList<Message> &messages() const { return m_messages; }

private:
    // A table of our own that no version step makes, unless it is there already.
    bool addOwnTable(const QString &table);
    bool addOwnColumn(const QString &table, const Schema::Column &column);
    // Each index (name, table, columns separated by commas) of a table that exists, unless it is
    // there already.
    bool addIndexes(const char *const (*indexes)[3], size_t count);
    enum class StepOutcome { Done, Failed, Skipped };
    StepOutcome runStep(const QString &from, const QString &to, const QString &errorPrefix,
                        const std::function<QString()> &statements);
    void report(Message::Kind kind, const QString &text) const;
    void committed(const QString &what);
    // Runs work in a savepoint of the open transaction: a failure undoes and reports only it.
    bool inSavepoint(const QString &errorPrefix, const std::function<SqlResult()> &work);
    void deleteLayoutFile(const QString &name);

    QSqlDatabase m_db;
    // Reads of the version report a failure too, once.
    mutable QList<Message> m_messages;
    bool m_scheduleTried = false;
};
