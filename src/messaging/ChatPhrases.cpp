/*
 * Reads and writes the chat window's settings and the phrases kept for its directories. The
 * settings functions share one row: loadOrCreateSetup makes it when absent, and the store
 * functions then update single columns or, for the position, just those that changed. PhraseEditor
 * works in two steps, choose and then store, and remembers between them which directory is open,
 * whether it already has a row and which text was last loaded or written.
 */
#include "messaging/ChatPhrases.h"

#include <QSqlRecord>
#include <QStringList>

namespace ChatPhrases {

namespace {

const QString setupTable = QStringLiteral("s_ChatSetup");

// The index in this list is the colour's tag, from 0 for clBlack through 9 for clRed to 15 for
// clWhite. Changing the order changes what a tag means, while stored settings hold the identifier
// and are not affected.
const QStringList &identifiers()
{
    static const QStringList names{
        QStringLiteral("clBlack"), QStringLiteral("clMaroon"), QStringLiteral("clGreen"),   QStringLiteral("clOlive"),
        QStringLiteral("clNavy"),  QStringLiteral("clPurple"), QStringLiteral("clTeal"),    QStringLiteral("clGray"),
        QStringLiteral("clSilver"), QStringLiteral("clRed"),   QStringLiteral("clLime"),    QStringLiteral("clYellow"),
        QStringLiteral("clBlue"),  QStringLiteral("clFuchsia"), QStringLiteral("clAqua"),   QStringLiteral("clWhite")};
    return names;
}

// The settings are one row, written without a condition as the window always did.
SqlResult storeSetting(QSqlDatabase db, const QString &column, const QVariant &value)
{
    // An UPDATE on an empty table changes no row, so loadOrCreateSetup has to have made the row
    // before a setting can be kept.
    return Sql::update(db, setupTable, {{column, value}}, QString());
}

int intOr(const QVariant &value, int fallback)
{
    bool ok = false;
    // A NULL column can convert to 0 with ok set, so it is tested separately; otherwise an unset
    // position would read as 0 instead of the fallback.
    const int number = value.toInt(&ok);
    return ok && !value.isNull() ? number : fallback;
}

} // namespace

CategoryTable directories()
{
    CategoryTable table;
    table.table = QStringLiteral("S_ChatType");
    table.parentColumn = QStringLiteral("parentId");
    table.filedTable = QStringLiteral("S_ChatInfo");
    table.filedColumn = QStringLiteral("nodeId");
    table.filedGoWithCategory = true;
    return table;
}

QString colorIdentifier(int tag)
{
    // A tag outside 0 to 15 gives an empty string instead of an out-of-range access.
    return identifiers().value(tag);
}

int colorTag(const QString &identifier)
{
    // The comparison respects case: "clred" gives -1.
    return int(identifiers().indexOf(identifier));
}

Fetched<Setup> loadOrCreateSetup(QSqlDatabase db)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT * FROM s_ChatSetup"));
    if (row.isFailed())
        return Fetched<Setup>::failed(row.error());
    if (row.isNotFound()) {
        // Only posTop is given a value here. The first call on an empty table returns NotFound,
        // and the next one finds this row and returns a Setup whose top is -1.
        const SqlResult made = Sql::insert(db, setupTable, {{QStringLiteral("posTop"), -1}});
        return made ? Fetched<Setup>::notFound() : Fetched<Setup>::failed(made.error);
    }
    const QSqlRecord &r = row.value();
    Setup setup;
    setup.top = intOr(r.value(QStringLiteral("posTop")), -1);
    setup.left = intOr(r.value(QStringLiteral("posLeft")), -1);
    setup.height = intOr(r.value(QStringLiteral("posHeight")), -1);
    setup.width = intOr(r.value(QStringLiteral("posWidth")), -1);
    setup.fontName = r.value(QStringLiteral("cFontName")).toString();
    setup.fontSize = intOr(r.value(QStringLiteral("cFontSize")), -1);
    setup.fontColor = r.value(QStringLiteral("cFontColor")).toString();
    setup.bold = DbValue::toBool(r.value(QStringLiteral("isBold")));
    setup.italic = DbValue::toBool(r.value(QStringLiteral("isIta")));
    setup.underline = DbValue::toBool(r.value(QStringLiteral("isUnder")));
    return Fetched<Setup>::found(setup);
}

SqlResult storeStyle(QSqlDatabase db, Style style, bool on)
{
    const QString column = style == Style::Bold     ? QStringLiteral("isBold")
                           : style == Style::Italic ? QStringLiteral("isIta")
                                                    : QStringLiteral("isUnder");
    return storeSetting(db, column, DbValue::boolean(on));
}

SqlResult storeFontName(QSqlDatabase db, const QString &name)
{
    return storeSetting(db, QStringLiteral("cFontName"), name);
}

SqlResult storeFontSize(QSqlDatabase db, int size)
{
    return storeSetting(db, QStringLiteral("cFontSize"), size);
}

SqlResult storeFontColor(QSqlDatabase db, const QString &identifier)
{
    // The column was declared INTEGER; SQLite keeps the identifier as text all the same.
    if (colorTag(identifier) < 0)
        return SqlResult::success();
    return storeSetting(db, QStringLiteral("cFontColor"), identifier);
}

SqlResult storePosition(QSqlDatabase db, const QRect &geometry)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT posTop, posLeft, posHeight, posWidth FROM s_ChatSetup"));
    if (row.isFailed())
        return SqlResult::failure(row.error());
    const QSqlRecord stored = row.value();
    SqlValues changed;
    // Collects a column when there is no row, when it is NULL or when its number differs. If only
    // the top moved from 100 to 120, the statement sets posTop alone.
    const auto note = [&](const QString &column, int value) {
        const QVariant old = stored.value(column);
        if (row.isNotFound() || old.isNull() || old.toInt() != value)
            changed.append({column, value});
    };
    // A window shrunk to almost nothing keeps its earlier stored height, while its width and place
    // are still recorded.
    if (geometry.height() > 3)
        note(QStringLiteral("posHeight"), geometry.height());
    note(QStringLiteral("posWidth"), geometry.width());
    note(QStringLiteral("posTop"), geometry.top());
    note(QStringLiteral("posLeft"), geometry.left());
    // An UPDATE without any column to set would not be valid SQL.
    if (changed.isEmpty())
        return SqlResult::success();
    return Sql::update(db, setupTable, changed, QString());
}

PhraseEditor::PhraseEditor(QSqlDatabase db)
    : m_db(db)
{
}

Fetched<QString> PhraseEditor::choose(int directoryId)
{
    // The state of the previous directory is dropped before the query, so whatever the result,
    // store cannot compare with or update on the basis of the old phrase.
    m_directory = directoryId;
    m_editing = false;
    m_loaded.clear();
    if (directoryId == 0)
        return Fetched<QString>::notFound();
    const auto row = Sql::value(m_db, QStringLiteral("SELECT chatText FROM S_ChatInfo WHERE nodeId = ? ORDER BY ChatInfoID LIMIT 1"),
                                {directoryId});
    if (row.isFailed()) {
        // After a failed read it is unknown whether a row exists. Directory 0 makes store do
        // nothing, so it cannot insert a second row beside one that could not be read.
        m_directory = 0;
        return Fetched<QString>::failed(row.error());
    }
    // The directory stays chosen with m_editing false, which makes the next store an insert.
    if (row.isNotFound())
        return Fetched<QString>::notFound();
    m_editing = true;
    m_loaded = row.value().toString();
    return Fetched<QString>::found(m_loaded);
}

SqlResult PhraseEditor::store(const QString &text)
{
    // For a directory without a phrase m_loaded is empty, so storing an empty text creates no row.
    if (m_directory == 0 || text == m_loaded)
        return SqlResult::success();
    const SqlResult written =
        m_editing ? Sql::update(m_db, QStringLiteral("S_ChatInfo"), {{QStringLiteral("chatText"), text}},
                                QStringLiteral("nodeId = ?"), {m_directory})
                  : Sql::insert(m_db, QStringLiteral("S_ChatInfo"),
                                {{QStringLiteral("nodeId"), m_directory}, {QStringLiteral("chatText"), text}});
    // Storing the same text again now writes nothing, and a different text updates the row instead
    // of inserting another. After a failure both members stay as they were, so the same call can
    // be repeated.
    if (written) {
        m_loaded = text;
        m_editing = true;
    }
    return written;
}

} // namespace ChatPhrases
