/*
 * Exercises backup and restore on real files in a temporary program folder. BackupArchive packs a
 * database snapshot and the data files into a zip and unpacks such archives; DatabaseRestore takes
 * a chosen file through prepareSource, stage and commit, and the live database changes at commit.
 * Python's zipfile acts as the second opinion, reading archives written here and building ones
 * with awkward names. Many tests provoke a failure and then check that the old archive or database
 * is byte for byte what it was, and that no partial file remains.
 */
#include "common/Gbk.h"
#include "core/BackupArchive.h"
#include "core/BackupFiles.h"
#include "core/Database.h"
#include "core/DatabaseRestore.h"
#include "core/Sql.h"

#include "DiskFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// One row of an archive's directory as Python reports it, filled in the order of the JSON fields.
struct ZipEntry {
    QString name;
    // The general purpose bits of the zip entry; 0x800 says that the name is UTF-8.
    int flags;
    // The zip method number, where 8 means deflate.
    int compression;
};

// Lists an archive with Python's zipfile, an independent reader.
QList<ZipEntry> listWithPython(const QString &archive)
{
    // The archive path is passed as an argument and read from sys.argv, so spaces, brackets or
    // Chinese characters in it need no quoting in the script.
    QProcess python;
    python.start(systemPython(), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(json.dumps([[i.filename, i.flag_bits, i.compress_type] for i in z.infolist()]))
)"), archive});
    // A missing interpreter, a time-out and a script error all end as an empty list, which the
    // callers that compare names then report as a mismatch.
    if (!python.waitForFinished(Patience::ms(30000)) || python.exitCode() != 0)
        return {};
    QList<ZipEntry> entries;
    // Rows keep the archive's own order, which failedBackupKeepsTheOldArchive relies on when it
    // compares names without sorting.
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        const QJsonArray fields = row.toArray();
        entries.append({fields.at(0).toString(), fields.at(1).toInt(), fields.at(2).toInt()});
    }
    return entries;
}

// Writes an archive with Python: each (name, content) pair; names given as raw bytes in hex
// are stored exactly so, without the UTF-8 flag.
bool writeWithPython(const QString &archive, const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    // Names and contents travel as hex, because JSON text and a command line cannot carry
    // arbitrary bytes such as GBK names.
    QJsonArray list;
    for (const auto &[name, content] : entries)
        list.append(QJsonArray{QString::fromLatin1(name.toHex()), QString::fromLatin1(content.toHex())});
    QProcess python;
    python.start(systemPython(), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, zipfile
entries = json.loads(sys.argv[2])
# zipfile writes non-ASCII names as flagged UTF-8: store a same-length ASCII stand-in, then
# put the raw bytes in its place in both headers.
swaps = []
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for n, (name, data) in enumerate(entries):
        raw = bytes.fromhex(name)
        if all(b < 0x80 for b in raw):
            z.writestr(zipfile.ZipInfo(raw.decode('ascii')), bytes.fromhex(data))
        else:
            stand_in = ('%%0%dd' % len(raw)) % n
            swaps.append((stand_in.encode(), raw))
            z.writestr(zipfile.ZipInfo(stand_in), bytes.fromhex(data))
blob = open(sys.argv[1], 'rb').read()
for stand_in, raw in swaps:
    blob = blob.replace(stand_in, raw)
open(sys.argv[1], 'wb').write(blob)
)"), archive, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))});
    return python.waitForFinished(Patience::ms(30000)) && python.exitCode() == 0;
}

// Random bytes that deflate cannot shrink, so the archive grows by about the given size. The size
// should be a multiple of 4, since the generator fills whole 32-bit words: 1 MiB is 262144 of
// them.
QByteArray incompressible(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / qsizetype(sizeof(quint32)));
    return bytes;
}

// Returns "ok" for a sound database. When the file cannot be opened it returns the error text
// instead, so the comparison in the calling test prints the reason.
QString integrity(const QString &path)
{
    {
        // The inner block ends the life of this result before the connection named "check" is
        // closed below.
        const auto opened = Database::openNamed(QStringLiteral("check"), path, Database::Journal::Wal);
        if (!opened)
            return opened.error;
    }
    // The handle is a temporary that is gone once the result has become a string, so this function
    // holds none when it closes the connection. Passing false keeps the lookup from opening the
    // connection by itself.
    const QString result = Sql::scalar(QSqlDatabase::database(QStringLiteral("check"), false),
                                       QStringLiteral("PRAGMA integrity_check")).toString();
    Database::closeNamed(QStringLiteral("check"));
    return result;
}

// Reads through the program's main connection, so a test must have called Database::open first.
// The tests use this name as the marker that tells which database is in place.
QString companyName()
{
    return Sql::scalar(QStringLiteral("SELECT CompanyName FROM s_companyName ORDER BY CompanyNameID LIMIT 1")).toString();
}

// Changes the marker that companyName reads, through the main connection. The update has no
// condition and so gives all rows the new name; on an empty table a row is added, since an update
// would succeed without storing anything.
bool setCompanyName(const QString &name)
{
    if (Sql::scalar(QStringLiteral("SELECT count(*) FROM s_companyName")).toInt() == 0)
        return Sql::exec(QStringLiteral("INSERT INTO s_companyName (CompanyName) VALUES (?)"), {name}).ok;
    return Sql::exec(QStringLiteral("UPDATE s_companyName SET CompanyName = ?"), {name}).ok;
}

} // namespace

class TestBackupArchive : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and data row, also when a failed check has returned early, so
    // no connection is carried over to the next temporary folder.
    void cleanup() { Database::closeAll(); }

    void backupHoldsASnapshotAndTheDataFiles()
    {
        TempProgramFolder folder;
        const QString db = databaseFromTemplate(folder);
        QVERIFY(Database::open(db));
        // Committed into the write-ahead log only, while the connection stays open.
        QVERIFY(setCompanyName(QStringLiteral("甲公司")));
        // Creating the subfolder also creates Data itself, which the files below need.
        QVERIFY(QDir().mkpath(folder.file(QStringLiteral("Data/sub"))));
        folder.write(QStringLiteral("Data/客户资料.txt"), "first");
        folder.write(QStringLiteral("Data/a.txt"), "second");
        // The hidden file and the one in the subfolder are there to be left out: the list of names
        // below holds just the two plain files directly in Data.
        folder.write(QStringLiteral("Data/.hidden"), "hidden");
        folder.write(QStringLiteral("Data/sub/deep.txt"), "deep");

        const QString archive = folder.file(QStringLiteral("backup"));
        // The target already exists with other content, so a successful backup has to replace it
        // rather than fail or append.
        folder.write(QStringLiteral("backup"), "an older file of that name");
        // The database is still open here; the backup must not need it closed.
        QVERIFY(BackupArchive::writeBackup(archive, db, BackupFiles::dataFolder()));

        const QList<ZipEntry> entries = listWithPython(archive);
        QStringList names;
        for (const ZipEntry &entry : entries) {
            names.append(entry.name);
            QCOMPARE(entry.compression, 8); // deflate
            if (entry.name.contains(QStringLiteral("客户")))
                QVERIFY2(entry.flags & 0x800, "a Chinese name carries the UTF-8 flag");
        }
        // Sorted because this test is about which entries there are, not their order. By code unit
        // "Data/a.txt" comes before the Chinese name, and both come before "RovirUVU.mdb".
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Data/a.txt"), QStringLiteral("Data/客户资料.txt"),
                                     QStringLiteral("RovirUVU.mdb")}));

        const QString out = folder.file(QStringLiteral("out"));
        QVERIFY(BackupArchive::unzipTo(out, archive, true, true));
        // A plain copy of a database in use can be torn or lack the latest commits. The integrity
        // check covers the first, the company name read below the second.
        QCOMPARE(integrity(out + QStringLiteral("/RovirUVU.mdb")), QStringLiteral("ok"));
        // Opened under a name of its own, so the main connection to the live database stays as it
        // is.
        QVERIFY(Database::openNamed(QStringLiteral("copy"), out + QStringLiteral("/RovirUVU.mdb"), Database::Journal::Wal));
        QCOMPARE(Sql::scalar(QSqlDatabase::database(QStringLiteral("copy"), false),
                             QStringLiteral("SELECT CompanyName FROM s_companyName")).toString(),
                 QStringLiteral("甲公司"));
        Database::closeNamed(QStringLiteral("copy"));
        QFile restored(out + QStringLiteral("/Data/客户资料.txt"));
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QCOMPARE(restored.readAll(), QByteArray("first"));
    }

    // Walks through a whole restore in the order it needs: back up, change the data, save a safety
    // copy, prepare, stage, copy the data files, commit. The name 备份时 marks the state at backup
    // time and 备份后 the state after it, so each step shows which of the two is in place.
    void restoreRoundTrip()
    {
        TempProgramFolder folder;
        const QString db = databaseFromTemplate(folder);
        QVERIFY(Database::open(db));
        QVERIFY(setCompanyName(QStringLiteral("备份时")));
        QVERIFY(QDir().mkpath(BackupFiles::dataFolder()));
        folder.write(QStringLiteral("Data/名片.txt"), "old card");
        const QString archive = folder.file(QStringLiteral("客户资料备份(张三2024-5-6)"));
        QVERIFY(BackupArchive::writeBackup(archive, db, BackupFiles::dataFolder()));

        QVERIFY(setCompanyName(QStringLiteral("备份后")));
        folder.write(QStringLiteral("Data/名片.txt"), "new card");
        folder.write(QStringLiteral("Data/only-now.txt"), "kept");

        // The time is passed in, which makes the file name predictable: 2024-05-07 08:09:10
        // becomes 20240507080910 in the BackLast folder.
        const auto safety = DatabaseRestore::saveSafetyCopy(QDateTime(QDate(2024, 5, 7), QTime(8, 9, 10)), BackupFiles::localDatabase());
        QCOMPARE(safety.result, DatabaseRestore::SafetyCopy::Saved);
        QCOMPARE(safety.path, folder.file(QStringLiteral("BackLast/20240507080910")));
        // The safety copy is itself an archive of the present state, so it includes only-now.txt,
        // which the older backup does not hold.
        QStringList safetyNames = BackupArchive::entryNames(safety.path);
        safetyNames.sort();
        QCOMPARE(safetyNames, (QStringList{QStringLiteral("Data/only-now.txt"), QStringLiteral("Data/名片.txt"),
                                           QStringLiteral("RovirUVU.mdb")}));

        // An archive is unpacked to a place from which both the database and the data folder can
        // be taken.
        const auto source = DatabaseRestore::prepareSource(archive);
        QCOMPARE(source.result, DatabaseRestore::Source::Ready);
        QVERIFY(!source.dataFolder.isEmpty());
        // Staging puts a checked copy in a file of its own, so an unusable source shows up while
        // the live database is still intact.
        const auto staged = DatabaseRestore::stage(source.databasePath, db);
        QCOMPARE(staged.result, DatabaseRestore::Staged::Ready);
        QCOMPARE(companyName(), QStringLiteral("备份后")); // the live file is untouched so far
        // Files of the same name are overwritten and the others stay, hence "old card" and "kept"
        // at the end.
        QVERIFY(BackupArchive::copyFolderFiles(source.dataFolder, BackupFiles::dataFolder()));
        QVERIFY(DatabaseRestore::commit(staged.path, db));
        // A log left from the replaced file must not meet the new one. This is checked before
        // integrity opens the database again, because that may create a new log.
        QVERIFY(!QFile::exists(db + QStringLiteral("-wal")));
        // The commit uses the staged file up; nothing is left to clean away.
        QVERIFY(!QFile::exists(staged.path));

        QCOMPARE(integrity(db), QStringLiteral("ok"));
        // The main connection is opened anew after the commit, so the name read next comes from
        // the restored file.
        QVERIFY(Database::open(db));
        QCOMPARE(companyName(), QStringLiteral("备份时"));
        QCOMPARE(folder.read(QStringLiteral("Data/名片.txt")), QByteArray("old card"));
        QCOMPARE(folder.read(QStringLiteral("Data/only-now.txt")), QByteArray("kept"));
    }

    // SQLite pairs a database with its -journal and -wal files by name alone. When the main file
    // is replaced, leftovers of the old one would be taken for its own and might be replayed into
    // it, so the commit has to deal with them.
    void staleJournalBesideTheTargetIsNotReplayed()
    {
        TempProgramFolder folder;
        const QString db = databaseFromTemplate(folder);
        const QString other = folder.file(QStringLiteral("other.mdb"));
        QVERIFY(QFile::copy(db, other));
        QVERIFY(Database::open(other));
        QVERIFY(setCompanyName(QStringLiteral("新库")));
        // Closed so that staging reads a file that no connection holds open.
        Database::closeAll();
        // Left by a crash: a log that belongs to the old file.
        folder.write(QStringLiteral("RovirUVU.mdb-journal"), QByteArray(600, 'x'));
        // The contents are no real log; what matters is that files with these names lie beside the
        // target when the new database arrives.
        folder.write(QStringLiteral("RovirUVU.mdb-wal"), QByteArray(600, 'y'));

        const auto staged = DatabaseRestore::stage(other, db);
        QCOMPARE(staged.result, DatabaseRestore::Staged::Ready);
        QVERIFY(DatabaseRestore::commit(staged.path, db));
        QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));
        QCOMPARE(integrity(db), QStringLiteral("ok"));
        QVERIFY(Database::open(db));
        QCOMPARE(companyName(), QStringLiteral("新库"));
    }

    // Rejection has to happen at the staging step, before anything touches the database in use.
    void unusableNewDatabaseLeavesTheTargetAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("not a database at all, just some words in a file");
        // SQLite accepts a file of zero length as a new, empty database, so opening it without an
        // error is not enough to tell that it is usable.
        QTest::newRow("empty") << QByteArray();
    }
    void unusableNewDatabaseLeavesTheTargetAlone()
    {
        QFETCH(QByteArray, content);
        TempProgramFolder folder;
        const QString db = databaseFromTemplate(folder);
        folder.write(QStringLiteral("bad.mdb"), content);
        // The comparison is by bytes, which also catches a change that leaves the database
        // readable.
        const QByteArray before = folder.read(QStringLiteral("RovirUVU.mdb"));
        const auto staged = DatabaseRestore::stage(folder.file(QStringLiteral("bad.mdb")), db);
        QCOMPARE(staged.result, DatabaseRestore::Staged::Invalid);
        QVERIFY(!QFile::exists(staged.path));
        QCOMPARE(folder.read(QStringLiteral("RovirUVU.mdb")), before);
    }

    // A file that is no archive needs no unpacking: its own path comes back and the data folder is
    // empty, which tells the caller that there are no data files to restore.
    void bareDatabaseIsItsOwnSource()
    {
        TempProgramFolder folder;
        const QString db = databaseFromTemplate(folder);
        const auto source = DatabaseRestore::prepareSource(db);
        QCOMPARE(source.result, DatabaseRestore::Source::Ready);
        QCOMPARE(source.databasePath, db);
        QVERIFY(source.dataFolder.isEmpty());
    }

    // The database name is matched without regard to case, but in the top folder alone. The
    // entry's content is no database, and the first row is still Ready: prepareSource goes by the
    // name, and stage judges the content.
    void archiveMustHoldTheDatabaseAtTheTop_data()
    {
        QTest::addColumn<QByteArray>("name");
        // The enum value is stored as an int so that the column needs no metatype declaration.
        QTest::addColumn<int>("result");
        QTest::newRow("top level, other case") << QByteArray("RovirUvu.mdb") << int(DatabaseRestore::Source::Ready);
        QTest::newRow("in a subfolder only") << QByteArray("old/RovirUVU.mdb") << int(DatabaseRestore::Source::NoDatabaseInArchive);
        QTest::newRow("no database") << QByteArray("Data/a.txt") << int(DatabaseRestore::Source::NoDatabaseInArchive);
    }
    void archiveMustHoldTheDatabaseAtTheTop()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, result);
        TempProgramFolder folder;
        const QString archive = folder.file(QStringLiteral("in.zip"));
        QVERIFY(writeWithPython(archive, {{name, "content"}}));
        QCOMPARE(int(DatabaseRestore::prepareSource(archive).result), result);
    }

    // Entry names that would lead out of the target folder when joined to it: through parent
    // steps, with either kind of slash, or by being absolute.
    void entriesOutsideTheFolderAreRefused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("parent") << QByteArray("../evil.txt");
        QTest::newRow("deeper parent") << QByteArray("Data/../../evil.txt");
        QTest::newRow("backslash parent") << QByteArray("..\\evil.txt");
        QTest::newRow("absolute") << QByteArray("/tmp/tavoli-evil.txt");
        QTest::newRow("drive") << QByteArray("C:/evil.txt");
    }
    void entriesOutsideTheFolderAreRefused()
    {
        QFETCH(QByteArray, name);
        TempProgramFolder folder;
        const QString archive = folder.file(QStringLiteral("slip.zip"));
        // The harmless database comes first, so code that checked names one at a time while
        // extracting would already have written it. The check at the end of the test therefore
        // shows that all names are examined before the first write.
        QVERIFY(writeWithPython(archive, {{"RovirUVU.mdb", "good"}, {name, "evil"}}));
        // A leftover from an earlier run would make the check below fail for the wrong reason.
        QFile::remove(QStringLiteral("/tmp/tavoli-evil.txt"));

        // The target lies one level down so that an escape would still land inside the temporary
        // folder. Both "../evil.txt" and "Data/../../evil.txt" would end up as a/evil.txt.
        const QString target = folder.file(QStringLiteral("a/tempUnzip"));
        QVERIFY(!BackupArchive::unzipTo(target, archive, true, true));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("a/evil.txt"))));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("evil.txt"))));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/tavoli-evil.txt")));
        QVERIFY(!QFile::exists(target + QStringLiteral("/RovirUVU.mdb"))); // nothing at all is written
        // Through the restore path the refusal appears as an invalid archive, not as one that
        // lacks a database.
        QCOMPARE(DatabaseRestore::prepareSource(archive).result, DatabaseRestore::Source::InvalidArchive);
    }

    // Without the UTF-8 flag an archive does not say how its names are encoded. This one mixes GBK
    // and UTF-8 names, so the encoding must be judged name by name and not once for the archive.
    void gbkNamesReadBack()
    {
        TempProgramFolder folder;
        const QString archive = folder.file(QStringLiteral("gbk.zip"));
        QVERIFY(writeWithPython(archive, {{"RovirUVU.mdb", "db"},
                                          {"Data/" + Gbk::encode(QStringLiteral("客户名单.txt")), "list"},
                                          {"Data/" + QStringLiteral("备注.txt").toUtf8(), "note"}}));
        // Both stand in for names without the flag: GBK from Windows tools, UTF-8 from others.
        for (const ZipEntry &entry : listWithPython(archive))
            QVERIFY(!(entry.flags & 0x800));
        // Not sorted: the names come back in the order in which they were stored.
        QCOMPARE(BackupArchive::entryNames(archive),
                 (QStringList{QStringLiteral("RovirUVU.mdb"), QStringLiteral("Data/客户名单.txt"),
                              QStringLiteral("Data/备注.txt")}));
        const QString out = folder.file(QStringLiteral("out"));
        QVERIFY(BackupArchive::unzipTo(out, archive, true, true));
        // Listing and extraction must decode alike, so the files are looked up on disk under the
        // decoded names.
        QCOMPARE(folder.read(QStringLiteral("out/Data/客户名单.txt")), QByteArray("list"));
        QCOMPARE(folder.read(QStringLiteral("out/Data/备注.txt")), QByteArray("note"));
    }

    // A restore from one archive must not pick up files that an earlier one left in the same
    // folder.
    void secondExtractEmptiesTheFolderFirst()
    {
        TempProgramFolder folder;
        const QString archive = folder.file(QStringLiteral("one.zip"));
        QVERIFY(writeWithPython(archive, {{"RovirUVU.mdb", "db"}, {"Data/a.txt", "a"}}));
        const QString out = folder.file(QStringLiteral("tempUnzip"));
        const auto first = BackupArchive::unzipTo(out, archive, true, true);
        QVERIFY(first);
        // The folder did not exist before the first extraction, so there was nothing to report.
        QVERIFY(first.notices.isEmpty());
        folder.write(QStringLiteral("tempUnzip/left.txt"), "left");
        folder.write(QStringLiteral("tempUnzip/Data/stale.txt"), "stale");

        const QString second = folder.file(QStringLiteral("two.zip"));
        QVERIFY(writeWithPython(second, {{"RovirUVU.mdb", "db2"}}));
        const auto outcome = BackupArchive::unzipTo(out, second, true, true);
        QVERIFY(outcome);
        // The Data folder from the first run was still there, and the outcome says so. It is a
        // notice and no failure: the extraction goes ahead.
        QCOMPARE(outcome.notices, QStringList{QStringLiteral("存在data目录")});
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("tempUnzip/left.txt"))));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("tempUnzip/Data/stale.txt"))));
        // This file came from the first archive and not from the test, and it has to go just the
        // same.
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("tempUnzip/Data/a.txt"))));
        // The second archive has no Data entry, so the database is what it brings; db2 in place of
        // db shows that it was written anew.
        QCOMPARE(folder.read(QStringLiteral("tempUnzip/RovirUVU.mdb")), QByteArray("db2"));
    }

    // Backup files carry no extension, as the names above show, so the kind of file is told from
    // its content.
    void archivesAreRecognisedByTheirFirstBytes_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("archive");
        QTest::newRow("zip") << QByteArray("PK\x03\x04rest") << true;
        QTest::newRow("rar") << QByteArray("Rar!\x1a\x07") << true;
        QTest::newRow("database") << QByteArray("SQLite format 3") << false;
        // One byte matches the start of the zip signature, but a file shorter than a signature is
        // no archive.
        QTest::newRow("short") << QByteArray("P") << false;
    }
    void archivesAreRecognisedByTheirFirstBytes()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, archive);
        TempProgramFolder folder;
        folder.write(QStringLiteral("f"), head);
        QCOMPARE(BackupArchive::isArchiveFile(folder.file(QStringLiteral("f"))), archive);
        // A file that cannot be opened counts as no archive; there is no separate error.
        QVERIFY(!BackupArchive::isArchiveFile(folder.file(QStringLiteral("missing"))));
    }

    // The rar row above shows that such a file is recognised as an archive. It is therefore
    // reported as one that cannot be read, rather than passed on as a bare database.
    void rarArchiveCannotBeExtracted()
    {
        TempProgramFolder folder;
        folder.write(QStringLiteral("x.rar"), QByteArray("Rar!\x1a\x07\x00 and then some bytes"));
        QCOMPARE(DatabaseRestore::prepareSource(folder.file(QStringLiteral("x.rar"))).result,
                 DatabaseRestore::Source::InvalidArchive);
    }

    // Two backups on one day share a file name, so the second one replaces the first. The old
    // archive may go only once the new one is complete.
    void failedBackupKeepsTheOldArchive()
    {
        TempProgramFolder folder;
        const QString db = databaseFromTemplate(folder);
        QVERIFY(QDir().mkpath(BackupFiles::dataFolder()));
        folder.write(QStringLiteral("Data/a.txt"), "first");
        QVERIFY(QDir().mkpath(folder.file(QStringLiteral("backups"))));
        const QString archive = folder.file(QStringLiteral("backups/客户资料备份(张三2024-5-6)"));
        QVERIFY(BackupArchive::writeBackup(archive, db, BackupFiles::dataFolder()));
        // Taken before the data folder grows, as the state the failed attempt must leave behind.
        const QByteArray before = folder.read(QStringLiteral("backups/客户资料备份(张三2024-5-6)"));

        // The second backup of the day outgrows what the disk takes; the snapshot still fits.
        folder.write(QStringLiteral("Data/big.bin"), incompressible(1024 * 1024));
        // Declared outside the block so that the outcome outlives the limit, under which the later
        // reads and the Python process should not run.
        BackupArchive::Outcome second;
        {
            // Allows the database size plus 262144 bytes for a file. The snapshot fits in that,
            // while the archive has to take 1048576 bytes of random data as well.
            FileSizeLimit limit(QFileInfo(db).size() + 256 * 1024);
            QVERIFY(limit.isSet());
            second = BackupArchive::writeBackup(archive, db, BackupFiles::dataFolder());
        }
        QVERIFY(!second);
        // The error must carry the system's own reason, so the user learns that it was the disk
        // and not the database.
        QVERIFY2(second.error.contains(FileSizeLimit::errorText()), qPrintable(second.error));
        QCOMPARE(folder.read(QStringLiteral("backups/客户资料备份(张三2024-5-6)")), before);
        QStringList names;
        for (const ZipEntry &entry : listWithPython(archive))
            names.append(entry.name);
        // The order shows that the database is stored ahead of the data files; big.bin is absent,
        // so this is still the first archive.
        QCOMPARE(names, (QStringList{QStringLiteral("RovirUVU.mdb"), QStringLiteral("Data/a.txt")}));
        // Hidden files are listed too, otherwise a temporary file with a leading dot would go
        // unnoticed.
        QCOMPARE(QDir(folder.file(QStringLiteral("backups"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(archive).fileName()}); // no half-written file beside it
    }

    // Three ways in which an archive can need more room than there is. What differs is when it
    // shows: from the declared size before writing, from the count of unpacked bytes, or from a
    // failed write.
    void extractionStopsBeforeTheDiskFills_data()
    {
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<qint64>("actual");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("error");
        const qint64 mb = 1024 * 1024;
        // 2 to the power of 50 bytes divided by 1048576 gives the 1073741824.0 MB in the message.
        // The 1024 real bytes would fit easily, so the refusal rests on the declared size.
        QTest::newRow("declares more than the disk holds")
            << (qint64(1) << 50) << qint64(1024) << int(BackupArchive::UnzipOutcome::CannotWrite)
            << QStringLiteral("磁盘空间不足，无法恢复：需要 1073741824.0 MB");
        // Unpacking must stop soon after the declared 1000 bytes. Going on would hit the limit of
        // 262144 bytes first and be reported as a write failure instead of a bad archive.
        QTest::newRow("expands beyond its declared size")
            << qint64(1000) << 4 * mb << int(BackupArchive::UnzipOutcome::BadArchive)
            << QStringLiteral("压缩文件中的文件大小与记录不符：RovirUVU.mdb");
        // Declared and real size agree, so the archive is sound. The cap is on the size of a file
        // and not on free space, which is why the failure comes during the write.
        QTest::newRow("disk fills while writing")
            << 4 * mb << 4 * mb << int(BackupArchive::UnzipOutcome::CannotWrite) << FileSizeLimit::errorText();
    }
    void extractionStopsBeforeTheDiskFills()
    {
        QFETCH(qint64, declared);
        QFETCH(qint64, actual);
        QFETCH(int, failure);
        QFETCH(QString, error);
        TempProgramFolder folder;
        const QString archive = folder.file(QStringLiteral("bomb.zip"));
        QVERIFY(writeZipDeclaring(archive, QStringLiteral("RovirUVU.mdb"), declared, actual));
        const QString target = folder.file(QStringLiteral("tempUnzip"));
        BackupArchive::UnzipOutcome outcome;
        {
            FileSizeLimit limit(256 * 1024);
            QVERIFY(limit.isSet());
            outcome = BackupArchive::unzipTo(target, archive, true, true);
        }
        QVERIFY(!outcome);
        // BadArchive blames the archive and CannotWrite the disk, so the two must not be mixed up.
        QCOMPARE(int(outcome.failure), failure);
        QVERIFY2(outcome.error.contains(error), qPrintable(outcome.error));
        // Whatever was written before the stop is removed, so a truncated database cannot be taken
        // for a whole one.
        QVERIFY(!QFile::exists(target + QStringLiteral("/RovirUVU.mdb")));
    }

    void stagingReportsWhyTheCopyFailed()
    {
        TempProgramFolder folder;
        const QString db = databaseFromTemplate(folder);
        const QString bigger = folder.file(QStringLiteral("bigger.mdb"));
        // Twice the limit set below. The content is no database either, but the copy fails before
        // that matters, so the result must be CopyFailed and not Invalid.
        folder.write(QStringLiteral("bigger.mdb"), QByteArray(2 * 1024 * 1024, 'x'));
        const QByteArray before = folder.read(QStringLiteral("RovirUVU.mdb"));
        DatabaseRestore::Staged staged;
        {
            FileSizeLimit limit(1024 * 1024);
            QVERIFY(limit.isSet());
            staged = DatabaseRestore::stage(bigger, db);
        }
        QCOMPARE(staged.result, DatabaseRestore::Staged::CopyFailed);
        QVERIFY2(staged.error.contains(FileSizeLimit::errorText()), qPrintable(staged.error));
        QVERIFY(!QFile::exists(staged.path));
        // The copy goes to a separate file, so running out of room leaves the live database as it
        // was.
        QCOMPARE(folder.read(QStringLiteral("RovirUVU.mdb")), before);
    }

    // Writing the archive over its own source would destroy the only copy of the data.
    void backupOverTheDatabaseItselfIsRefused()
    {
        TempProgramFolder folder;
        const QString db = databaseFromTemplate(folder);
        const QByteArray before = folder.read(QStringLiteral("RovirUVU.mdb"));
        // The target is asked for with "./" in front, another spelling of the database's own path.
        // The empty last argument stands for no data folder.
        QVERIFY(!BackupArchive::writeBackup(folder.file(QStringLiteral("./RovirUVU.mdb")), db, {}));
        QCOMPARE(folder.read(QStringLiteral("RovirUVU.mdb")), before);
    }

    void backupOfAMissingDatabaseFails()
    {
        TempProgramFolder folder;
        const QString archive = folder.file(QStringLiteral("b.zip"));
        // SQLite creates a missing file when it opens one for writing, so the backup has to notice
        // the absence instead of packing a new, empty database.
        QVERIFY(!BackupArchive::writeBackup(archive, folder.file(QStringLiteral("RovirUVU.mdb")), {}));
        QVERIFY(!QFile::exists(archive));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("RovirUVU.mdb")))); // not made empty
    }
};

QTEST_GUILESS_MAIN(TestBackupArchive)
#include "test_backup_archive.moc"
