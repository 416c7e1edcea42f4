#pragma once

#include <QString>
#include <QStringList>

// Running the program on a database file other than the program folder's RovirUVU.mdb: a
// shared file in a network folder, opened in rollback-journal mode.
namespace DatabaseSwitch {

inline QString historyFileName() { return QStringLiteral("ListDB.ini"); }
inline QString autoOpenFlagName() { return QStringLiteral("ChangDBFlag.ini"); }
inline QString inUseFileName() { return QStringLiteral("CurDB.ini"); }

QString localDatabasePath(); // the program folder's RovirUVU.mdb

// CurDB.ini: the shared database the program was on when it stopped (after a restore into it,
// say), which the next start opens again; empty for the program folder's own. The path comes
// back exactly as it was stored, blanks and line breaks in it included.
QString sharedInUse();
// Empty forgets it; false when the file could not be written or removed.
bool setSharedInUse(const QString &path);

// ChangDBFlag.ini: open the switch dialog at every start.
bool autoOpenAtStart();
// False when the flag could not be made or removed.
bool setAutoOpenAtStart(bool on);

// Opens path on a connection of its own and reads the user table; the program's connection
// is not touched, whichever database it is on.
bool testOpenDB(const QString &path);

// The checks of a chosen file, in order. HeldInWal: a program keeps the file open in WAL mode
// (the PC that holds the folder, running on it alone), so no station can share it. Locked:
// another station's save kept the write lock past the wait.
enum class Choice { Ok, Empty, Archive, Missing, NotDatabase, HeldInWal, Locked };
// A typed path, trimmed first.
Choice checkChoice(const QString &path);
// A stored path, taken as it is.
Choice checkFile(const QString &path);
// The database a typed path names: a folder stands for its RovirUVU.mdb.
QString databaseFileOf(const QString &path);
QString choiceText(Choice choice, const QString &path = {});

// Puts the program's connection on path (rollback journal) and marks the file shared, so every
// station opens it so from then on. When that fails the connection goes back to the local
// database, so the program never runs without one.
bool connectShared(const QString &path);
// Back on the program folder's database in WAL mode.
bool connectLocal();
// Whether path names the program folder's database: choosing it is going back, not sharing.
bool isLocalDatabase(const QString &path);

} // namespace DatabaseSwitch

// ListDB.ini: the databases chosen before, one path a line in the order added.
class DatabaseHistory
{
public:
    void load();
    const QStringList &lines() const { return m_lines; }
    bool isChanged() const { return m_changed; }

    // Adds path unless a line holds it already, letters of either case being equal.
    void add(const QString &path);
    void removeAt(int index);
    // Writes the file only when the list changed; false when writing failed.
    bool saveIfChanged();

private:
    QStringList m_lines;
    bool m_changed = false;
};
