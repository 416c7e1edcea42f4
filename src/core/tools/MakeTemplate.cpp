// Writes the empty template database that ships beside the program. Run by the build.

#include "core/Database.h"
#include "core/Schema.h"
#include "core/SchemaUpgrade.h"
#include "core/SettingsCache.h"
#include "core/Sql.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavoli_mktemplate <output file>\n");
        return 2;
    }
    const QString target = QFile::decodeName(argv[1]);
    // Written under another name and renamed over the target, so a reader never sees half a file.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);

    bool ok = false;
    QString error;
    // An empty file is an empty database; the helper opens only files that exist.
    QFile empty(partial);
    if (!empty.open(QIODevice::WriteOnly)) {
        error = empty.errorString();
    } else {
        empty.close();
        const QString name = QStringLiteral("template");
        // Built as one self-contained file, with no WAL beside it.
        const Database::OpenResult opened = Database::openNamed(name, partial, Database::Journal::Rollback);
        if (!opened) {
            error = opened.error;
        } else {
            const SqlResult made = Schema::createTemplate(QSqlDatabase::database(name, false));
            ok = made.ok;
            error = made.error;
            if (ok) {
                // The base tables go through the same upgrades a first start would run, so a
                // new installation starts on a current database at once. The upgrades look
                // beside the program for old files; here that is an empty folder.
                QTemporaryDir besideProgram;
                qputenv("TAVOLI_HOME", besideProgram.path().toUtf8());
                const SchemaUpgrade::Result upgraded = SchemaUpgrade::run(QSqlDatabase::database(name, false));
                ok = upgraded.ok && upgraded.version == Schema::currentVersion;
                error = upgraded.error;
            }
            if (ok) {
                // The settings a first start would fill in, so that it writes nothing.
                ok = SettingsCache::dealLastDate(QSqlDatabase::database(name, false));
                if (!ok)
                    error = QStringLiteral("cannot set the default days without contact");
            }
            if (ok) {
                // Marked for WAL, the mode a local database runs in: the first start then has no
                // journal to switch. Closing folds the empty WAL back and removes it.
                const SqlResult wal = Sql::exec(QSqlDatabase::database(name, false), QStringLiteral("PRAGMA journal_mode=WAL"));
                ok = wal.ok;
                error = wal.error;
            }
        }
        Database::closeNamed(name);
    }

    if (ok && std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        ok = false;
        error = QStringLiteral("cannot rename %1").arg(partial);
    }
    if (!ok) {
        QFile::remove(partial);
        std::fprintf(stderr, "tavoli_mktemplate: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
