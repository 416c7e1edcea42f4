#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The notebook: notes with a date, a subject and a text, filed in folders. Two folders may
// bear one name, so every folder operation goes by NotesTypeId, never by the name.
namespace Notebook {

struct Folder
{
    int id = -1;
    QString name;
};
// In table order.
Fetched<QList<Folder>> folders(QSqlDatabase db);
Fetched<Folder> folder(QSqlDatabase db, int id);
// A new folder gets its id written back.
SqlResult saveFolder(QSqlDatabase db, Folder &folder);

enum class Deletion { Deleted, HoldsNotes, Failed };
struct FolderDeletion
{
    Deletion outcome = Deletion::Failed;
    QString error;
};
// Refused while the folder holds notes.
FolderDeletion deleteFolder(QSqlDatabase db, int id);

struct Note
{
    int id = -1;
    int folderId = -1;
    QDate date;
    QString subject;
    QString text;
};
// A new note in the folder, dated today.
Note newNote(int folderId);
Fetched<Note> note(QSqlDatabase db, int id);
// A new note gets its id written back.
SqlResult saveNote(QSqlDatabase db, Note &note);
SqlResult deleteNote(QSqlDatabase db, int id);

// A statement of notes, newest first.
struct NotesQuery
{
    QString sql;
    QVariantList args;
};
// Every note (folderId -1) or those of one folder.
NotesQuery notesOf(int folderId);
// The search of every folder: a date range of whole days (an invalid date is no bound) and a
// text held in the subject or the note, as typed ("%" and "_" are plain characters).
NotesQuery search(const QDate &from, const QDate &to, const QString &text);

// The note editor's font, kept in NotesLog.ini beside the program.
struct NoteFont
{
    QString name = QStringLiteral("宋体");
    QString size = QStringLiteral("12");
};
NoteFont loadNoteFont();
bool saveNoteFont(const NoteFont &font);

} // namespace Notebook
