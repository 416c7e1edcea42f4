/*
 * Stores notebook folders in S_NotesType and notes in S_NotesDes, and keeps the editor font in an
 * ini file. A negative id means "not stored yet" for both records: saving inserts and writes the
 * new key back, so saving the same object again updates it. Single records are read into structs,
 * whereas lists of notes are only described as SQL with its arguments, for the caller to run.
 */
#include "Notebook.h"

#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/IniFile.h"

#include <QFileInfo>

namespace Notebook {

namespace {

// folderOf reads these columns by position, so their order must change together with it.
const QString kFolderColumns = QStringLiteral("NotesTypeId, NotesTypeName");
// note() reads these by position, 0 to 4.
const QString kNoteColumns = QStringLiteral("NotesDesId, NotesTypeId, NotesDate, NotesSubject, NotesDes");

Folder folderOf(const QSqlRecord &row)
{
    return {row.value(0).toInt(), row.value(1).toString()};
}

QString fontFile()
{
    return AppPaths::file(QStringLiteral("NotesLog.ini"));
}

} // namespace

Fetched<QList<Folder>> folders(QSqlDatabase db)
{
    const auto rows = Sql::select(db, QStringLiteral("SELECT ") + kFolderColumns + QStringLiteral(" FROM S_NotesType ORDER BY NotesTypeId"));
    if (rows.isFailed())
        return Fetched<QList<Folder>>::failed(rows.error());
    QList<Folder> out;
    for (const QSqlRecord &row : rows.value())
        out << folderOf(row);
    return Fetched<QList<Folder>>::found(out);
}

Fetched<Folder> folder(QSqlDatabase db, int id)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT ") + kFolderColumns + QStringLiteral(" FROM S_NotesType WHERE NotesTypeId = ?"), {id});
    if (row.isFailed())
        return Fetched<Folder>::failed(row.error());
    if (row.isNotFound())
        return Fetched<Folder>::notFound();
    return Fetched<Folder>::found(folderOf(row.value()));
}

SqlResult saveFolder(QSqlDatabase db, Folder &folder)
{
    // Id 0 counts as a stored folder; only a negative id leads to the insert.
    if (folder.id >= 0)
        return Sql::update(db, QStringLiteral("S_NotesType"), {{QStringLiteral("NotesTypeName"), folder.name}},
                           QStringLiteral("NotesTypeId = ?"), {folder.id});
    const SqlResult added = Sql::insert(db, QStringLiteral("S_NotesType"), {{QStringLiteral("NotesTypeName"), folder.name}});
    if (added)
        folder.id = added.lastInsertId.toInt();
    return added;
}

FolderDeletion deleteFolder(QSqlDatabase db, int id)
{
    // The outcome starts as Failed, so the error paths below need to set only the text.
    FolderDeletion result;
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        result.error = transaction.error();
        return result;
    }
    // Counted inside the transaction that also deletes, so the check and the deletion belong to
    // one unit of work.
    const auto notes = Sql::value(db, QStringLiteral("SELECT count(*) FROM S_NotesDes WHERE NotesTypeId = ?"), {id});
    if (notes.isFailed()) {
        result.error = notes.error();
        return result;
    }
    if (notes.value().toInt() > 0) {
        // A refusal is not an error: the error text stays empty and the caller has to look at the
        // outcome.
        result.outcome = Deletion::HoldsNotes;
        return result;
    }
    const SqlResult deleted = Sql::exec(db, QStringLiteral("DELETE FROM S_NotesType WHERE NotesTypeId = ?"), {id});
    if (!deleted || !transaction.commit()) {
        // When the delete fails, commit() is not tried and the statement's own error is reported;
        // otherwise the error is the transaction's.
        result.error = deleted ? transaction.error() : deleted.error;
        return result;
    }
    result.outcome = Deletion::Deleted;
    return result;
}

Note newNote(int folderId)
{
    Note note;
    note.folderId = folderId;
    note.date = Clock::today();
    return note;
}

Fetched<Note> note(QSqlDatabase db, int id)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT ") + kNoteColumns + QStringLiteral(" FROM S_NotesDes WHERE NotesDesId = ?"), {id});
    if (row.isFailed())
        return Fetched<Note>::failed(row.error());
    if (row.isNotFound())
        return Fetched<Note>::notFound();
    const QSqlRecord &r = row.value();
    Note out;
    out.id = r.value(0).toInt();
    // toInt() would turn NULL into 0, which counts as a real folder id; -1 keeps "no folder" apart
    // from it.
    out.folderId = r.value(1).isNull() ? -1 : r.value(1).toInt();
    out.date = DbValue::toDate(r.value(2));
    out.subject = r.value(3).toString();
    out.text = r.value(4).toString();
    return Fetched<Note>::found(out);
}

SqlResult saveNote(QSqlDatabase db, Note &note)
{
    // The reverse of note(): a negative folder id is stored as NULL, so a note without a folder
    // survives loading and saving unchanged.
    const SqlValues values{{QStringLiteral("NotesTypeId"), note.folderId < 0 ? QVariant() : QVariant(note.folderId)},
                           {QStringLiteral("NotesDate"), DbValue::date(note.date)},
                           {QStringLiteral("NotesSubject"), note.subject},
                           {QStringLiteral("NotesDes"), note.text}};
    if (note.id >= 0)
        return Sql::update(db, QStringLiteral("S_NotesDes"), values, QStringLiteral("NotesDesId = ?"), {note.id});
    const SqlResult added = Sql::insert(db, QStringLiteral("S_NotesDes"), values);
    if (added)
        note.id = added.lastInsertId.toInt();
    return added;
}

SqlResult deleteNote(QSqlDatabase db, int id)
{
    return Sql::exec(db, QStringLiteral("DELETE FROM S_NotesDes WHERE NotesDesId = ?"), {id});
}

NotesQuery notesOf(int folderId)
{
    const QString order = QStringLiteral(" ORDER BY NotesDate DESC");
    // Folder 0 is still filtered for; only negative ids drop the condition.
    if (folderId < 0)
        return {QStringLiteral("SELECT * FROM S_NotesDes") + order, {}};
    return {QStringLiteral("SELECT * FROM S_NotesDes WHERE NotesTypeId = ?") + order, {folderId}};
}

NotesQuery search(const QDate &from, const QDate &to, const QString &text)
{
    // Each condition adds its arguments in the same step, because the placeholders are filled by
    // position.
    QStringList conditions;
    QVariantList args;
    if (from.isValid()) {
        conditions << QStringLiteral("NotesDate >= ?");
        args << DbValue::dayStart(from);
    }
    if (to.isValid()) {
        conditions << QStringLiteral("NotesDate < ?");
        // The bound is the start of the following day, exclusive: with "to" on 5 March the test is
        // "before 6 March", so a note stamped 15:30 on the 5th is still found.
        args << DbValue::dayStart(to.addDays(1));
    }
    // A text of blanks only sets no condition, rather than searching for blanks.
    if (const QString typed = text.trimmed(); !typed.isEmpty()) {
        // LIKE's own case rule (ASCII letters alike), without its wildcards.
        conditions << QStringLiteral("(instr(lower(NotesSubject), lower(?)) > 0 OR instr(lower(NotesDes), lower(?)) > 0)");
        // Bound twice, once for the subject and once for the text.
        args << typed << typed;
    }
    QString sql = QStringLiteral("SELECT * FROM S_NotesDes");
    // Without any condition the WHERE is left out and all notes are listed.
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return {sql + QStringLiteral(" ORDER BY NotesDate DESC"), args};
}

NoteFont loadNoteFont()
{
    NoteFont font;
    if (!QFileInfo::exists(fontFile()))
        return font;
    const IniFile ini = IniFile::load(fontFile());
    // The preset value serves as the fallback, so a missing key keeps the default of NoteFont.
    font.name = ini.value(QStringLiteral("Default"), QStringLiteral("FontName"), font.name);
    font.size = ini.value(QStringLiteral("Default"), QStringLiteral("FontSize"), font.size);
    return font;
}

bool saveNoteFont(const NoteFont &font)
{
    // Loaded before it is changed, so that other entries of the file are carried into the save.
    IniFile ini = IniFile::load(fontFile());
    ini.setValue(QStringLiteral("Default"), QStringLiteral("FontName"), font.name);
    ini.setValue(QStringLiteral("Default"), QStringLiteral("FontSize"), font.size);
    return ini.save(fontFile());
}

} // namespace Notebook
