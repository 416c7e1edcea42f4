#pragma once

// What the database benches share: a program folder with a database of its own, customers to
// fill it with, and the measure of work that writes.

#include "BenchSupport.h"

#include "../tests/support/WriteTransactions.h"

#include "core/TDM_ADOConn.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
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

// A side that writes to the disk, measured in the CPU time of its runs, which a busy disk does
// not stretch (nor a quick one shrink against work that waits less), with its waits for the disk
// counted instead: the write transactions a run commits, each at least one wait. Counting needs
// WriteTransactions::countFromNowOn() before the database is opened.
class Writes
{
public:
    // The CPU time of one run in ms, -1 when it failed; its write transactions are kept.
    double cpuMs(const std::function<bool()> &run)
    {
        const long long before = WriteTransactions::sofar();
        const double ms = BenchSupport::cpuMs(run);
        m_most = std::max(m_most, WriteTransactions::sofar() - before);
        return ms;
    }
    // The most write transactions a run committed.
    long long most() const { return m_most; }

private:
    long long m_most = 0;
};

// Prints our run's write transactions beside the anchor's, held to the same bound as the time; a
// count, so the same on a quiet machine and a busy one. False when over it or none were counted.
inline bool judgeWrites(const QString &what, const Writes &ours, const Writes &anchor, double target)
{
    const bool counted = anchor.most() > 0;
    const double ratio = counted ? double(ours.most()) / double(anchor.most()) : 0;
    const bool within = counted && ratio <= target;
    std::printf("%-40s %10lld %10lld %8.2f %11s  %s\n", qPrintable(what + QStringLiteral(", commits")), ours.most(), anchor.most(),
                ratio, "", !counted ? "NOT COUNTED" : within ? "ok" : qPrintable(QStringLiteral("OVER %1x").arg(target)));
    std::fflush(stdout);
    return within;
}

} // namespace BenchSupport
