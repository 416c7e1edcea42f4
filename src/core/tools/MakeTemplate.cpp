// Writes the empty template database that ships beside the program. Run by the build.

#include "core/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("template"));
        db.setDatabaseName(partial);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            // One self-contained file: no WAL beside it.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            const SqlResult made = Schema::createTemplate(db);
            ok = made.ok;
            error = made.error;
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("template"));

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
