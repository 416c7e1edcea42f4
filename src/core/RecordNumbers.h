#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Numbers that several writers draw from the same table. Draw inside a SqlTransaction (which
// takes the write lock first) and store the number before committing it, so two writers, on
// two connections or two machines, never get the same one; unique indexes on the number
// columns turn a forgotten transaction into an error instead of a shared number.
namespace RecordNumbers {

enum class Book { Sales, Purchases };

struct Drawn {
    bool ok = false;
    QString number;
    QString error;
    explicit operator bool() const { return ok; }
};

// The date as yyyyMMdd and a four-digit serial of that day: "0001" first, then the largest
// serial stored for that day plus one. Numbers of another length are not counted.
Drawn nextOrderNumber(QSqlDatabase db, Book book, const QDate &day);

struct Serial {
    bool ok = false;
    int value = 0;
    QString error;
    explicit operator bool() const { return ok; }
};

// The largest mail serial number in any of the five mail tables plus one (1 for the first mailing).
Serial nextMailSerial(QSqlDatabase db);

} // namespace RecordNumbers
