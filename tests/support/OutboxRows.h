#pragma once

#include "core/Database.h"
#include "core/Sql.h"

#include <QSqlRecord>
#include <QStringList>

// The first value of a statement on this thread's connection, as a number.
inline int sqlCount(const QString &sql, const QVariantList &args = {})
{
    return Sql::value(Database::connection(), sql, args).value().toInt();
}

// Every waiting outbox row as "number|text|category|name|carrier|priority|sender", in queue order.
inline QStringList queuedSms()
{
    QStringList out;
    const auto rows = Sql::rows(Database::connection(), QStringLiteral("SELECT MobileNo, SmsInfo, NodeName, CustomName, MobileType, "
                                                                       "priorType, WhoSend FROM Ready_sms ORDER BY ReadySmsId"));
    for (const QSqlRecord &row : rows) {
        QStringList values;
        for (int i = 0; i < row.count(); ++i)
            values << row.value(i).toString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// isOk of every sent-log row, in log order.
inline QStringList loggedResults()
{
    QStringList out;
    for (const QSqlRecord &row : Sql::rows(Database::connection(), QStringLiteral("SELECT isOk FROM S_smsLog ORDER BY SmsLogID")))
        out << row.value(0).toString();
    return out;
}

inline int waitingSms()
{
    return sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms"));
}

// SmsInfo of every sent-log row (a parts note ahead of the text), in log order.
inline QStringList loggedTexts()
{
    QStringList out;
    for (const QSqlRecord &row : Sql::rows(Database::connection(), QStringLiteral("SELECT SmsInfo FROM S_smsLog ORDER BY SmsLogID")))
        out << row.value(0).toString();
    return out;
}
