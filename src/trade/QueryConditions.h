#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Date bounds and filters of a query, each with its bound value, AND-joined.
struct QueryConditions {
    QStringList tests;
    QVariantList args;

    // An invalid date sets no bound.
    void dayRange(const QString &column, const QDate &begin, const QDate &end)
    {
        if (begin.isValid()) {
            tests << column + QStringLiteral(" >= ?");
            args << DbValue::dayStart(begin);
        }
        if (end.isValid()) {
            // The whole last day, whatever time a row carries.
            tests << column + QStringLiteral(" < ?");
            args << DbValue::dayStart(end.addDays(1));
        }
    }
    // The trimmed text anywhere in the column; nothing for an empty text.
    void contains(const QString &column, const QString &typed)
    {
        const QString trimmed = typed.trimmed();
        if (trimmed.isEmpty())
            return;
        tests << column + QStringLiteral(" LIKE ? ESCAPE '\\'");
        args << Sql::containsPattern(trimmed);
    }
    // The column equal to the trimmed text; nothing for an empty text.
    void equals(const QString &column, const QString &typed)
    {
        const QString trimmed = typed.trimmed();
        if (trimmed.isEmpty())
            return;
        tests << column + QStringLiteral(" = ?");
        args << trimmed;
    }
    void add(const QString &test) { tests << test; }

    QString where() const { return tests.isEmpty() ? QString() : QStringLiteral(" WHERE ") + tests.join(QStringLiteral(" AND ")); }
    // After a WHERE of the statement's own.
    QString andTerms() const { return tests.isEmpty() ? QString() : QStringLiteral(" AND ") + tests.join(QStringLiteral(" AND ")); }
};
