// A phone's testdownsms.xml of 2,000 app records (one line each, the text's UTF-8 in Base64)
// read and filed into an inbox of 50,000 rows: the duplicate test, the customer lookup, the
// insert. Anchor: 2,000 bound inserts of the same rows in one transaction. The two run in turns,
// in rounds, measured in CPU time; target: the median of the rounds' ratios within 3x, and the
// write transactions of a download within 3x the anchor's. Every run removes the rows it added,
// so each starts from the same inbox.
//
//   sms_download_bench [rounds]

#include "../BenchDatabase.h"
#include "../BenchSupport.h"

#include "common/AppPaths.h"
#include "common/Gbk.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "devices/SmsDownload.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int records = 2000;
constexpr int inboxRows = 50000;

QString number(int i)
{
    return QStringLiteral("+86138%1").arg(i % 997, 8, 10, QLatin1Char('0'));
}

QString text(int i)
{
    return QStringLiteral("订单%1已到店，请凭取件码取货，谢谢惠顾").arg(i);
}

// The downloaded messages arrive over the last days; the inbox holds a year before them.
QString downloadedTime(int i)
{
    return QDateTime(QDate(2024, 3, 1), QTime(8, 0)).addSecs(i * 37).toString(QStringLiteral("yyyy-M-d H:mm:ss"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WriteTransactions::countFromNowOn();
    const int rounds = BenchSupport::roundsArgument(argc, argv, 1, 15);
    QTemporaryDir folder;
    if (!BenchSupport::startDatabase(folder))
        return 1;
    QSqlDatabase db = Database::connection();

    Sql::exec(db, QStringLiteral("BEGIN"));
    QSqlQuery fill(db);
    fill.prepare(QStringLiteral("INSERT INTO Receive_sms (MobileNo, sms_time, sms_content, MobileType, nodeName, CustomName, "
                                "CustomCompany) VALUES (?, ?, ?, '移动', '未知', '未知', '未知')"));
    const QDateTime yearBefore(QDate(2023, 3, 1), QTime(0, 0));
    for (int i = 0; i < inboxRows; ++i) {
        fill.addBindValue(QStringLiteral("138%1").arg(i % 4999, 8, 10, QLatin1Char('0')));
        fill.addBindValue(yearBefore.addSecs(i * 613).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        fill.addBindValue(text(i));
        fill.exec();
    }
    Sql::exec(db, QStringLiteral("COMMIT"));
    const qint64 lastKept = Sql::scalar(db, QStringLiteral("SELECT max(sms_id) FROM Receive_sms")).toLongLong();

    QString file = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<downloadsms>\r\n");
    for (int i = 0; i < records; ++i)
        file += QStringLiteral("\t<smsrec>\r\n<mobileno>") + number(i) + QStringLiteral("</mobileno><smsinfo>")
            + QString::fromLatin1(text(i).toUtf8().toBase64()) + QStringLiteral("</smsinfo><smstime>") + downloadedTime(i)
            + QStringLiteral("</smstime>\r\n\t</smsrec>\r\n");
    file += QStringLiteral("</downloadsms>\r\n");
    QFile out(AppPaths::file(SmsDownload::exchangeFileName()));
    if (!out.open(QIODevice::WriteOnly) || out.write(Gbk::encode(file)) < 0)
        return 1;
    out.close();

    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Receive_sms (MobileNo, sms_time, sms_content, MobileType, nodeName, CustomName, "
                                  "CustomCompany) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    const auto dropAdded = [&] { Sql::exec(db, QStringLiteral("DELETE FROM Receive_sms WHERE sms_id > ?"), {lastKept}); };
    BenchSupport::Writes downloadWrites, anchorWrites;
    const auto anchor = [&] {
        const double ms = anchorWrites.cpuMs([&] {
            Sql::exec(db, QStringLiteral("BEGIN"));
            for (int i = 0; i < records; ++i) {
                for (const QVariant &value : {QVariant(number(i).mid(3)), QVariant(downloadedTime(i)), QVariant(text(i)),
                                              QVariant(QStringLiteral("移动")), QVariant(QStringLiteral("未知")),
                                              QVariant(QStringLiteral("未知")), QVariant(QStringLiteral("未知"))})
                    insert.addBindValue(value);
                if (!insert.exec())
                    return false;
            }
            return Sql::exec(db, QStringLiteral("COMMIT")).ok;
        });
        dropAdded();
        return ms;
    };
    const auto download = [&] {
        const double ms = downloadWrites.cpuMs([&] {
            const SmsDownload::Result result = SmsDownload::fileDownload(db, SmsDownload::Left::AppFile);
            if (result.filed.inserted == records)
                return true;
            std::fprintf(stderr, "filed %d of %d: %s\n", result.filed.inserted, records,
                         qPrintable(result.problem + result.notices.join(QLatin1Char('\n'))));
            return false;
        });
        dropAdded();
        return ms;
    };
    const BenchSupport::Judged judged = BenchSupport::paired(rounds, download, anchor);
    BenchSupport::printHeading("CPU ms");
    int missed = !BenchSupport::judge(QStringLiteral("2,000 records read and filed"), judged, 3.0);
    missed += !BenchSupport::judgeWrites(QStringLiteral("2,000 records read and filed"), downloadWrites, anchorWrites, 3.0);
    db = {};
    Database::closeAll();
    return BenchSupport::verdict(missed);
}
