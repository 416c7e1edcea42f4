#pragma once

#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The nine user-defined customer columns MyField1 … MyField9 and what S_MyField calls them.
struct MyFieldRow
{
    int id = 0;              // MyFieldID
    QString name;            // "MyField1" …
    QString defaultCaption;  // "自定义字段1" …
    QString caption;         // MyFieldShow, the one the user chose
    bool shown = true;       // IsShow

    // 1 … 9 from the last character of the name; 0 when it is no digit.
    int number() const;
};

namespace MyFields {

// The rows in the order of their key, which is the order they were made in.
Fetched<QList<MyFieldRow>> load(QSqlDatabase db);
// The shown rows must be an unbroken run from the first: rows 1 to k shown, the rest hidden.
bool isUnbrokenRun(const QList<MyFieldRow> &rows);
// Writes the captions and the shown flags of every row, all or nothing; false with *error.
bool save(QSqlDatabase db, const QList<MyFieldRow> &rows, QString *error = nullptr);

} // namespace MyFields
