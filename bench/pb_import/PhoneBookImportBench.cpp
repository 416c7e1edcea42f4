// Time of filing a downloaded phone book: the data packet read as GBK and its contacts filed
// with the duplicate test (a tenth repeat a stored mobile, a tenth a stored name with a phone
// inside its telephone text, the rest new); with its yardstick: the same packet read by a bare
// pass of QXmlStreamReader, each row's attributes taken as they stand, and its contacts inserted
// by one prepared statement in one transaction.
//
// Target: within 1.5x the anchor, what the duplicate test and the checks of each contact may add to
// the same reading and writing (about 1.25x when this was written). The anchor once inserted
// without reading the packet: 40% of our time was the reading it did not do, and the line sat on
// its 3x by that alone. The two run in
// turns, in rounds, measured in CPU time; the median of the rounds' ratios counts, and the write
// transactions of an import are held to the same bound against the anchor's.
//
//   pb_import_bench [contacts [customers [rounds]]]   (default 2000 and 20000)

#include "../BenchDatabase.h"
#include "../BenchSupport.h"

#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "customers/PhoneBookImport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>

using namespace PhoneBookPacket;

namespace {

QString storedName(int i) { return QStringLiteral("客户%1").arg(i); }
QString storedMobile(int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); }
QString storedPhone(int i) { return QStringLiteral("8%1").arg(i, 7, 10, QLatin1Char('0')); }

bool fill(QSqlDatabase db, int customers)
{
    SqlTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO S_CustomInfo (NodeId, CustomName, mobileNo, ContactTel, CustomCompany) "
                                  "VALUES (1, ?, ?, ?, ?)"));
    for (int i = 0; i < customers; ++i) {
        insert.addBindValue(storedName(i));
        insert.addBindValue(storedMobile(i));
        insert.addBindValue(QStringLiteral("0411-") + storedPhone(i) + QStringLiteral(" 0411-66661234"));
        insert.addBindValue(QStringLiteral("大连某某科技有限公司"));
        if (!insert.exec())
            return false;
    }
    return transaction.commit();
}

Row contact(int r, int customers)
{
    Row row(FieldCount);
    row[CustomName] = QStringLiteral("新联系人%1").arg(r);
    row[MobileNo] = QStringLiteral("137%1").arg(r, 8, 10, QLatin1Char('0'));
    row[NomalTel] = QStringLiteral("010%1").arg(r, 8, 10, QLatin1Char('0'));
    row[WorkTel] = QStringLiteral("021%1").arg(r, 8, 10, QLatin1Char('0'));
    row[CompanyName] = QStringLiteral("某某贸易公司");
    row[Street] = QStringLiteral("人民路%1号").arg(r % 999);
    row[City] = QStringLiteral("大连");
    row[Email] = QStringLiteral("c%1@example.com").arg(r);
    row[Birthday] = QStringLiteral("1980-%1-15").arg(1 + r % 12);
    row[Notes] = QStringLiteral("手机通讯录");
    if (r % 10 == 0) {
        row[MobileNo] = storedMobile((r * 7) % customers);
    } else if (r % 10 == 1) {
        row[CustomName] = storedName((r * 13) % customers);
        row[NomalTel] = storedPhone((r * 13) % customers);
        row[MobileNo].clear();
    }
    return row;
}

// The packet's rows, each attribute of a ROW in field order, by a bare pass over its elements.
std::optional<QList<Row>> bareRead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The phone declares no encoding: the reader is told it is GBK.
    const QByteArray bytes = file.readAll();
    const qsizetype declaration = bytes.indexOf("?>");
    QXmlStreamReader xml(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>") + bytes.mid(declaration + 2));
    QList<Row> rows;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("ROW"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        Row row;
        row.reserve(FieldCount);
        for (const QString &name : fieldNames())
            row << attributes.value(name).toString();
        rows << row;
    }
    return xml.hasError() ? std::nullopt : std::optional<QList<Row>>(rows);
}

// The same columns by one prepared statement in one transaction.
bool bareInsert(QSqlDatabase db, const QList<Row> &rows)
{
    SqlTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO S_CustomInfo (NodeId, CustomBirth, CustomCompany, CustomPosition, MyField10, CustomName, ContactTel, "
        "mobileNo, MobileType, contactFax, CompanyAddress, CustomCity, CustomProvince, ContactEmail, customweb, MyField11) "
        "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const Row &row : rows) {
        insert.addBindValue(row[Birthday]);
        insert.addBindValue(row[CompanyName]);
        insert.addBindValue(row[Position]);
        insert.addBindValue(row[NickName]);
        insert.addBindValue(row[CustomName]);
        insert.addBindValue(row[NomalTel]);
        insert.addBindValue(row[MobileNo]);
        insert.addBindValue(QString());
        insert.addBindValue(row[CustomFax]);
        insert.addBindValue(row[Street]);
        insert.addBindValue(row[City]);
        insert.addBindValue(row[State]);
        insert.addBindValue(row[Email]);
        insert.addBindValue(row[Web]);
        insert.addBindValue(row[Notes]);
        if (!insert.exec())
            return false;
    }
    return transaction.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WriteTransactions::countFromNowOn();
    const int contacts = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    const int customers = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;
    const int rounds = BenchSupport::roundsArgument(argc, argv, 3, 9);
    QTemporaryDir folder;
    if (!BenchSupport::startDatabase(folder))
        return 1;
    QSqlDatabase db = Database::connection();
    if (!fill(db, customers)) {
        std::fprintf(stderr, "fill failed\n");
        return 1;
    }
    QList<Row> rows;
    for (int r = 0; r < contacts; ++r)
        rows << contact(r, customers);
    const QString packet = AppPaths::file(QStringLiteral("pbclientxml.xml"));
    if (!PhoneBookPacket::save(packet, rows)) {
        std::fprintf(stderr, "packet failed\n");
        return 1;
    }
    std::printf("%d contacts into %d customers\n", contacts, customers);

    const int before = Sql::value(db, QStringLiteral("SELECT max(CustomId) FROM S_CustomInfo")).value().toInt();
    const int expectedDuplicates = (contacts + 9) / 10 + (contacts + 8) / 10;
    const auto dropAdded = [&] { Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo WHERE CustomId > ?"), {before}); };
    QList<double> readMs, importMs;
    BenchSupport::Writes importWrites, anchorWrites;
    const auto anchor = [&] {
        const double ms = anchorWrites.cpuMs([&] {
            const std::optional<QList<Row>> read = bareRead(packet);
            return read && read->size() == contacts && bareInsert(db, *read);
        });
        dropAdded();
        return ms;
    };
    const auto ours = [&]() -> double {
        QString error;
        std::optional<QList<Row>> read;
        readMs << BenchSupport::cpuMs([&] {
            read = PhoneBookPacket::load(packet, &error);
            return bool(read);
        });
        CustomerImport::Imported imported;
        importMs << importWrites.cpuMs([&] {
            imported = PhoneBookImport::importEntries(db, read.value_or(QList<Row>{}), 1);
            return imported.ok;
        });
        dropAdded();
        if (!read || !imported.ok || imported.duplicates != expectedDuplicates || imported.imported != contacts - expectedDuplicates) {
            std::fprintf(stderr, "import went wrong: %s %d imported, %d duplicates %s\n", qPrintable(error), imported.imported,
                         imported.duplicates, qPrintable(imported.error));
            return -1;
        }
        return readMs.last() + importMs.last();
    };
    const BenchSupport::Judged total = BenchSupport::paired(rounds, ours, anchor);

    BenchSupport::printHeading("CPU ms");
    constexpr double target = 1.5;
    int missed = !BenchSupport::judge(QStringLiteral("read and import"), total, target);
    missed += !BenchSupport::judgeWrites(QStringLiteral("read and import"), importWrites, anchorWrites, target);
    // Medians of every run; a round stretches each side to its own number of runs.
    std::printf("%-40s %10.3f\n", "  of which reading the packet", BenchSupport::median(readMs));
    std::printf("%-40s %10.3f\n", "  of which importing", BenchSupport::median(importMs));
    std::printf("anchor: the packet read by a bare QXmlStreamReader pass, its contacts by one prepared insert in one transaction\n");
    return BenchSupport::verdict(missed);
}
