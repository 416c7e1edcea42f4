#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

// The sent-SMS log S_smsLog that the outbox's senders write: searched, trimmed by the user, and
// its failed messages moved back into the outbox Ready_sms.
class SentSmsLog
{
public:
    static QString sentText() { return QStringLiteral("是"); }
    static QString failedText() { return QStringLiteral("否"); }

    struct Filters {
        QString number;   // exact
        QString isOk;     // "是" or "否"; anything else is both
        std::optional<QDate> from;
        std::optional<QDate> to;
        QString name;     // contains
        QString nodeName; // exact
        QString text;     // contains
    };
    struct Statement {
        QString sql;
        QVariantList args;
    };
    // Newest first.
    static Statement query(const Filters &filters);

    explicit SentSmsLog(QSqlDatabase db);

    // All the rows or none.
    SqlResult remove(const QList<qint64> &ids);

    // The failed ones among the rows go back to the outbox with their text, number, name,
    // category and carrier, and leave the log, in one transaction: a message is always in one
    // of the two tables. Rows that were sent are skipped. Announces the outbox when any moved.
    struct Moved {
        int count = 0;
        QString error; // nothing changed when set
        explicit operator bool() const { return error.isEmpty(); }
    };
    Moved resendFailed(const QList<qint64> &ids);

private:
    QSqlDatabase m_db;
};
