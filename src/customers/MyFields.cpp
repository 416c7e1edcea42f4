/*
 * Loads the S_MyField rows, tests which of them are shown, and writes captions and shown flags
 * back by MyFieldID. save does not test the order of shown rows itself, so isUnbrokenRun has to be
 * asked before it.
 */
#include "MyFields.h"

#include "core/DataEvents.h"

int MyFieldRow::number() const
{
    // back() needs a non-empty string; the null character used instead is no digit, so an empty
    // name gives 0.
    const QChar last = name.isEmpty() ? QChar() : name.back();
    return last.isDigit() ? last.digitValue() : 0;
}

namespace MyFields {

Fetched<QList<MyFieldRow>> load(QSqlDatabase db)
{
    const auto rows = Sql::select(
        db, QStringLiteral("SELECT MyFieldID, MyFieldName, MyFieldDefault, MyFieldShow, IsShow FROM S_MyField ORDER BY MyFieldID"));
    if (rows.isFailed())
        return Fetched<QList<MyFieldRow>>::failed(rows.error());
    QList<MyFieldRow> out;
    for (const QSqlRecord &r : rows.value())
        out << MyFieldRow{r.value(0).toInt(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                          DbValue::toBool(r.value(4))};
    return Fetched<QList<MyFieldRow>>::found(out);
}

bool isUnbrokenRun(const QList<MyFieldRow> &rows)
{
    // From the last row up: once a shown row is met, every earlier one must be shown too.
    bool metShown = false;
    // Shown, shown, hidden passes; shown, hidden, shown fails at the middle row. An empty list and
    // one with all rows hidden pass too.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (it->shown)
            metShown = true;
        else if (metShown)
            return false;
    }
    return true;
}

bool save(QSqlDatabase db, const QList<MyFieldRow> &rows, QString *error)
{
    SqlTransaction transaction(db);
    for (const MyFieldRow &row : rows) {
        // Without an active transaction no row is written, and the result is left to commit()
        // below.
        if (!transaction.isActive())
            break;
        const SqlResult written = Sql::update(db, QStringLiteral("S_MyField"),
                                              {{QStringLiteral("MyFieldShow"), row.caption},
                                               {QStringLiteral("IsShow"), DbValue::boolean(row.shown)}},
                                              QStringLiteral("MyFieldID = ?"), {row.id});
        if (!written) {
            if (error)
                *error = written.error;
            return false;
        }
    }
    if (transaction.commit()) {
        // Sent only after the commit, so that listeners who reload find the new captions.
        emit DataEvents::instance()->settingsChanged();
        return true;
    }
    if (error)
        *error = transaction.error();
    return false;
}

} // namespace MyFields
