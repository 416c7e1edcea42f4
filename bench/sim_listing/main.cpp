// A phone's 500-message PDU listing parsed and filed into Receive_sms (duplicate check,
// customer lookup, insert), against its anchor: 500 bound inserts of the same rows into
// Receive_sms in one bare transaction. Each run starts from an empty inbox; the two run in turns,
// in rounds, measured in CPU time. Target: the median of the rounds' ratios within 2x, and the
// write transactions of a filing within 2x the anchor's.
//
//   sim_listing_bench [rounds]

#include "../BenchDatabase.h"
#include "../BenchSupport.h"

#include "common/PduCodec.h"
#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "devices/PhoneInbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

QString twoDigits(int n)
{
    // Every stamp field has to fill exactly two digits, so 8 becomes "08"; a number above 99 would
    // come out longer and shift the fields after it.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// An SMS-DELIVER without a service centre: "+86" sender, 7-bit text, a time one second apart.
QString deliverPdu(int i, int *length)
{
    // Always 13 digits, and i % 97 makes the senders repeat: messages 0 and 97 come from the same
    // number.
    const QString number = QStringLiteral("86138%1").arg(i % 97, 8, 10, QLatin1Char('0'));
    const QString text = QStringLiteral("Order %1 is ready for pickup at the shop, thanks").arg(i);
    // Message 499 gets 00, 08 and 19 as its hour, minute and second, so no two messages of the
    // listing share a time.
    const QString stamp = InvertNumbers(QStringLiteral("240103") + twoDigits(i / 3600) + twoDigits(i / 60 % 60) + twoDigits(i % 60)
                                        + QStringLiteral("23"));
    // The address length counts digits, not octets: 13 is written as "0D". The text length
    // likewise counts 7-bit characters before packing, so the 49 characters of message 499 give
    // "31".
    const QString tpdu = QStringLiteral("04") + QStringLiteral("%1").arg(number.size(), 2, 16, QLatin1Char('0')).toUpper()
        + QStringLiteral("91") + InvertNumbers(number) + QStringLiteral("0000") + stamp
        + QStringLiteral("%1").arg(text.size(), 2, 16, QLatin1Char('0')).toUpper() + Encode7bit(text).value_or(QString());
    *length = int(tpdu.size() / 2);
    // The leading "00" is the empty service centre. It is added after the length is taken, because
    // the length in a +CMGL header leaves the service centre out.
    return QStringLiteral("00") + tpdu;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WriteTransactions::countFromNowOn();
    const QStringList args = app.arguments();
    const int rounds = BenchSupport::roundsArgument(argc, argv, 1, 30);
    constexpr int messages = 500;
    QTemporaryDir temporary;
    const QString path = QDir(temporary.path()).filePath(QStringLiteral("RovirUVU.mdb"));
    if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path)) {
        std::fprintf(stderr, "no template at %s\n", TAVOLI_PROGRAM_DIR "/RovirUVU.emp");
        return 1;
    }
    // QFile::copy carries the template's permissions over, and a read-only template would leave a
    // database that cannot be written.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!Database::open(path))
        return 1;
    QSqlDatabase db = Database::connection();
    if (!SchemaUpgrade::run(db).ok)
        return 1;

    QByteArray listing;
    for (int i = 0; i < messages; ++i) {
        int length = 0;
        const QString pdu = deliverPdu(i, &length);
        listing += "\r\n+CMGL: " + QByteArray::number(i + 1) + ",1,," + QByteArray::number(length) + "\r\n" + pdu.toLatin1();
    }
    listing += "\r\n\r\nOK\r\n";
    // Parsed once outside the timing: this proves the listing readable and gives the anchor its
    // rows, so the anchor's time holds no parsing.
    const QList<PhoneInbox::ListedMessage> parsed = PhoneInbox::parsePduListing(listing);
    if (parsed.size() != messages) {
        std::fprintf(stderr, "parsed %lld of %d messages\n", qlonglong(parsed.size()), messages);
        return 1;
    }

    // Prepared once for all rounds, after the schema upgrade; the values are bound by position and
    // must follow the column order.
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Receive_sms (MobileNo, sms_time, sms_content, MobileType, nodeName, CustomName, "
                                  "CustomCompany) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    QList<double> parseMs;
    BenchSupport::Writes fileWrites, anchorWrites;
    const auto anchor = [&] {
        // Emptied before the clock starts, so the deletion is not part of the measured time.
        Sql::exec(db, QStringLiteral("DELETE FROM Receive_sms"));
        return anchorWrites.cpuMs([&] {
            // One explicit transaction around all 500 inserts; without it SQLite would commit each
            // insert by itself.
            Sql::exec(db, QStringLiteral("BEGIN"));
            for (const PhoneInbox::ListedMessage &m : parsed) {
                for (const QVariant &value : {QVariant(m.number), QVariant(m.time), QVariant(m.text), QVariant(QStringLiteral("移动")),
                                              QVariant(QStringLiteral("未知")), QVariant(QStringLiteral("未知")), QVariant(QStringLiteral("未知"))})
                    insert.addBindValue(value);
                if (!insert.exec())
                    return false;
            }
            return Sql::exec(db, QStringLiteral("COMMIT")).ok;
        });
    };
    const auto file = [&] {
        // Rows left by the previous run would meet the duplicate check, while this run expects
        // every message to be inserted.
        Sql::exec(db, QStringLiteral("DELETE FROM Receive_sms"));
        return fileWrites.cpuMs([&] {
            QList<PhoneInbox::ListedMessage> listed;
            // Timed inside the outer measurement: parsing counts towards the filing's total and is
            // also kept apart for the last line of the report.
            parseMs << BenchSupport::cpuMs([&] {
                listed = PhoneInbox::parsePduListing(listing);
                return true;
            });
            // A single message with any outcome other than Inserted ends the run as failed.
            for (const PhoneInbox::Filing &f : PhoneInbox::fileMessages(db, listed)) {
                if (f.kind != PhoneInbox::Filing::Kind::Inserted) {
                    std::fprintf(stderr, "not filed: %s\n", qPrintable(f.error));
                    return false;
                }
            }
            return true;
        });
    };
    const BenchSupport::Judged judged = BenchSupport::paired(rounds, file, anchor);
    BenchSupport::printHeading("CPU ms");
    int missed = !BenchSupport::judge(QStringLiteral("500-message listing filed"), judged, 2.0);
    missed += !BenchSupport::judgeWrites(QStringLiteral("500-message listing filed"), fileWrites, anchorWrites, 2.0);
    std::printf("%-40s %10.3f\n", "  of which parsing", BenchSupport::median(parseMs));
    // The local handle is let go first, as Qt wants no QSqlDatabase copies in use when a
    // connection is removed.
    db = {};
    Database::closeAll();
    return BenchSupport::verdict(missed);
}
