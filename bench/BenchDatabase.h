#pragma once

// What the database benches share: a program folder with a database of its own, and customers
// to fill it with.

#include "core/TDM_ADOConn.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace BenchSupport {

// Makes the folder the program folder and opens a copy of the template there as start-up does.
inline bool startDatabase(const QTemporaryDir &folder)
{
    qputenv("TAVOLI_HOME", folder.path().toUtf8());
    const QString path = folder.filePath(QStringLiteral("RovirUVU.mdb"));
    QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (DM_ADOConn().DataModuleCreate().ok)
        return true;
    std::fprintf(stderr, "no database\n");
    return false;
}

// count customers of one category with Dalian numbers and addresses, inside the caller's
// transaction; their ids in order, empty when an insert failed.
inline QList<int> addCustomers(QSqlDatabase db, int count, QRandomGenerator &random)
{
    QSqlQuery customer(db);
    customer.prepare(QStringLiteral("INSERT INTO S_CustomInfo (NodeId, CustomName, CustomPosition, mobileNo, ContactTel, "
                                    "CustomCompany, CompanyAddress, CustomProvince, CustomCity) VALUES (1,?,?,?,?,?,?,?,?)"));
    QList<int> ids;
    for (int i = 0; i < count; ++i) {
        customer.addBindValue(QStringLiteral("客户%1").arg(i));
        customer.addBindValue(QStringLiteral("经理"));
        customer.addBindValue(QStringLiteral("139%1").arg(random.bounded(100000000), 8, 10, QLatin1Char('0')));
        customer.addBindValue(QStringLiteral("0411-%1").arg(random.bounded(100000000), 8, 10, QLatin1Char('0')));
        customer.addBindValue(QStringLiteral("大连某某科技有限公司%1").arg(i % 50));
        customer.addBindValue(QStringLiteral("大连市中山区人民路%1号").arg(i % 999));
        customer.addBindValue(QStringLiteral("辽宁"));
        customer.addBindValue(QStringLiteral("大连"));
        if (!customer.exec())
            return {};
        ids << customer.lastInsertId().toInt();
    }
    return ids;
}

} // namespace BenchSupport
