#pragma once

// Pieces the benches share: a program folder with a database of its own, the median of several
// runs and the line that sets a measure against its anchor and its target.

#include "core/TDM_ADOConn.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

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

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The median wall time of `rounds` runs of a step, in milliseconds; -1 when a run failed.
inline double medianMs(int rounds, const std::function<bool()> &run)
{
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return -1;
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    return median(times);
}

// A target of 0 prints the ratio alone. False when the line misses its target: over it, or not
// measured (a failed step or no anchor).
inline bool report(const char *what, double measured, double anchor, double target)
{
    const double ratio = anchor > 0 ? measured / anchor : 0;
    const bool measuredBoth = measured >= 0 && anchor > 0;
    const bool within = target <= 0 || (measuredBoth && ratio <= target);
    const QString verdict = target <= 0    ? QString()
                            : !measuredBoth ? QStringLiteral("NOT MEASURED")
                            : within        ? QStringLiteral("ok")
                                            : QStringLiteral("OVER %1x").arg(target);
    std::printf("%-34s %10.1f %10.1f %8.2f  %s\n", what, measured, anchor, ratio, qPrintable(verdict));
    return within;
}

} // namespace BenchSupport
