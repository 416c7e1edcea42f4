#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// A row deleted only while nothing refers to it. The look-ups and the delete are one write
// transaction, so a reference added meanwhile at another station never loses its row.
namespace GuardedDelete {

struct Outcome {
    enum Kind { Deleted, Missing, Referenced, Failed };
    Kind kind = Failed;
    int reference = -1; // for Referenced: which look-up found a row
    QString error;      // for Failed
};

// Each look-up ("SELECT 1 FROM ... WHERE ... = ? LIMIT 1") and then the delete ("DELETE ...
// WHERE ... = ?") run with id bound; the first look-up that finds a row stops the delete.
Outcome run(QSqlDatabase db, const QStringList &references, const QString &deleteSql, const QVariant &id);

} // namespace GuardedDelete
