/*
 * Turns the bytes of a file into a table: read loads them, parse has them decoded and split into
 * records, then takes the first record as titles. Odd quoting is never reported as an error; only
 * a file that cannot be opened sets one.
 */
#include "CsvReader.h"

#include "Gbk.h"

#include <QFile>

namespace CsvReader {

int Table::columnOf(const QString &title) const
{
    const QString wanted = title.trimmed();
    // Of several equal titles the first wins.
    for (int i = 0; i < titles.size(); ++i) {
        if (titles.at(i).trimmed() == wanted)
            return i;
    }
    return -1;
}

QString Table::cell(int row, const QString &title) const
{
    const int column = columnOf(title);
    // An unknown title gives an empty text, but row must be a valid index.
    return column < 0 ? QString() : rows.at(row).value(column);
}

QString decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return Gbk::decode(bytes);
}

QList<QStringList> records(const QString &text)
{
    QList<QStringList> out;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldStarted = false; // something of the record was read, so a line end closes it
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // A doubled quote stands for one: "a""b" is read as a"b.
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote may also open inside a field: ab"c,d" becomes abc,d.
        if (c == u'"') {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            record << field;
            field.clear();
            fieldStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one line end.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            // A blank line gives no record, while a line holding only "" gives one with an empty
            // field.
            if (fieldStarted || !field.isEmpty()) {
                record << field;
                out << record;
            }
            record.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // The last record may lack a line end, or even its closing quote.
    if (fieldStarted || !field.isEmpty()) {
        record << field;
        out << record;
    }
    return out;
}

Table parse(const QByteArray &bytes)
{
    Table table;
    QList<QStringList> all = records(decode(bytes));
    if (all.isEmpty())
        return table;
    table.titles = all.takeFirst();
    // Shops' exports end some rows with a comma more than the titles; cells without a title
    // are never read.
    for (QStringList &row : all) {
        // With three titles, a row of four loses its last cell and a row of two gains an empty
        // one.
        row.resize(table.titles.size());
        table.rows << row;
    }
    return table;
}

Table read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Table failed;
        failed.error = file.errorString();
        return failed;
    }
    return parse(file.readAll());
}

} // namespace CsvReader
