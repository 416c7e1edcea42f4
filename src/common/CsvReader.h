#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated files as shops' order exports write them: RFC 4180 quoting (commas, doubled
// quotes and line breaks inside quotes), the first record holding the titles. The text is GBK,
// the system code page of the shops' machines, unless it starts with a UTF-8 byte order mark.
namespace CsvReader {

struct Table {
    QStringList titles;
    QList<QStringList> rows; // every row as wide as titles
    QString error;           // set when the file could not be read
    // The column of a title compared after trimming both; -1 when there is none.
    int columnOf(const QString &title) const;
    QString cell(int row, const QString &title) const;
};

QString decode(const QByteArray &bytes);
QList<QStringList> records(const QString &text);
Table parse(const QByteArray &bytes);
Table read(const QString &path);

} // namespace CsvReader
