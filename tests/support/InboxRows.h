#pragma once

#include "core/Database.h"
#include "core/Sql.h"

#include <QSqlRecord>
#include <QStringList>
#include <QtTest>

// The inbox as the tests read it, and the customers its senders are looked up in.
namespace InboxRows {

// A customer in the first category.
inline void addCustomer(const QString &number, const QString &name, const QString &company, const QString &carrier)
{
    const int node = Sql::scalar(Database::connection(), QStringLiteral("SELECT min(ClassId) FROM S_ClassType")).toInt();
    QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"),
                        {{QStringLiteral("NodeId"), node}, {QStringLiteral("CustomName"), name},
                         {QStringLiteral("CustomCompany"), company}, {QStringLiteral("mobileNo"), number},
                         {QStringLiteral("MobileType"), carrier}}));
}

// Receive_sms in order: number, time, text, carrier, category, name, company.
inline QList<QStringList> read()
{
    QList<QStringList> out;
    for (const QSqlRecord &r : Sql::rows(Database::connection(),
                                         QStringLiteral("SELECT MobileNo, sms_time, sms_content, MobileType, nodeName, "
                                                        "CustomName, CustomCompany FROM Receive_sms ORDER BY sms_id"))) {
        QStringList row;
        for (int i = 0; i < r.count(); ++i)
            row << r.value(i).toString();
        out << row;
    }
    return out;
}

} // namespace InboxRows
