#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

// The received messages of Receive_sms, which the device link fills: searched, marked read,
// deleted, and their senders looked up among the customers.
class SmsInbox
{
public:
    struct Filters {
        std::optional<QDate> from;
        std::optional<QDate> to;
        QString name;     // contains
        QString nodeName; // exact
        QString number;   // exact
        QString company;  // contains
        QString text;     // contains
    };
    struct Statement {
        QString sql;
        QVariantList args;
    };
    // Newest first.
    static Statement query(const Filters &filters);

    explicit SmsInbox(QSqlDatabase db);

    SqlResult markRead(qint64 smsId);
    // All the rows or none.
    SqlResult remove(const QList<qint64> &ids);
    // The customers stored under exactly this mobile number, in id order.
    Fetched<QList<int>> customersWithNumber(const QString &number) const;

private:
    QSqlDatabase m_db;
};
