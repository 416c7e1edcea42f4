/*
 * Checks that databases from version 3.0 to 3.9 reach 3.9 with their data, and that a failure or a
 * stop on the way leaves one that the next start can go on with. Tests open a copy of a template,
 * bring it to a starting version with stepTo() or makeVersion30(), run SchemaUpgrade and compare
 * the result with the expected schema. Others write Paradox schedule files, whole or damaged, and
 * follow them into the Events table. The connection, the afterCommit hook and the reader's time
 * limit are shared by the whole process, so tests must put them back.
 */
#include "core/Database.h"
#include "core/ScheduleImport.h"
#include "core/Schema.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "core/TableRebuild.h"
#include "common/Clock.h"
#include "common/Gbk.h"

#include "Patience.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QtTest>

// pxlib's header declares C functions without a C++ guard.
extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Kind = SchemaUpgrade::Message::Kind;

// The base tables alone, where the steps start.
QSqlDatabase openFromTemplate(const TempProgramFolder &folder)
{
    const QString path = databaseFromBaseTemplate(folder);
    // A failure gives a default QSqlDatabase, which is not open; callers notice it through
    // isOpen() or their first failing statement.
    if (path.isEmpty() || !Database::open(path))
        return {};
    return Database::connection();
}

// Brings a template database to version by the steps alone, without the one-off migrations.
bool stepTo(QSqlDatabase db, const QString &version)
{
    SchemaUpgrade upgrade(db);
    using Step = bool (SchemaUpgrade::*)();
    // Pairs the version a step starts from with the step. The order must be ascending, because the
    // list is walked once: from 3.1 to 3.3 the first two entries run their steps, and the third
    // turn finds the target reached and returns.
    const QList<QPair<QString, Step>> steps = {
        {QStringLiteral("3.1"), &SchemaUpgrade::step31to32}, {QStringLiteral("3.2"), &SchemaUpgrade::step32to33},
        {QStringLiteral("3.3"), &SchemaUpgrade::step33to34}, {QStringLiteral("3.4"), &SchemaUpgrade::step34to35},
        {QStringLiteral("3.5"), &SchemaUpgrade::step35to36}, {QStringLiteral("3.6"), &SchemaUpgrade::step36to37},
        {QStringLiteral("3.7"), &SchemaUpgrade::step37to38}, {QStringLiteral("3.8"), &SchemaUpgrade::step38to39},
    };
    for (const auto &[from, step] : steps) {
        if (upgrade.version() == version)
            return true;
        // An entry for another version is passed over, so a database that already stands at 3.4
        // joins the list there.
        if (upgrade.version() == from && !(upgrade.*step)())
            return false;
    }
    // The target 3.9 is found here, since the loop ends with the step that reaches it. A target
    // below the current version, such as 3.0, would run the remaining steps and then give false.
    return upgrade.version() == version;
}

// The database of an installation before 3.1: the memo columns were 100-byte text.
bool makeVersion30(QSqlDatabase db)
{
    // The template already stands at 3.1, so 3.0 is made by going back. The && chain reaches
    // commit() only when both columns and the version number have been changed, so no half-made
    // 3.0 is committed.
    SqlTransaction tx(db);
    return TableRebuild::changeColumnType(db, QStringLiteral("S_CustomInfo"), QStringLiteral("customMemo"), Schema::text(100))
        && TableRebuild::changeColumnType(db, QStringLiteral("S_CustomSale"), QStringLiteral("Remark"), Schema::text(255))
        && Sql::exec(db, QStringLiteral("UPDATE s_DBInfo SET DBVersion = '3.0'"))
        && tx.commit();
}

int count(QSqlDatabase db, const QString &table)
{
    // A table name cannot be bound as a value, so it goes into the SQL text itself; pass plain
    // names from the tests.
    return Sql::scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

QString messageTexts(const QList<SchemaUpgrade::Message> &messages)
{
    // Joined into one line to serve as the failure text where no message is expected.
    QStringList texts;
    for (const auto &message : messages)
        texts.append(message.text);
    return texts.join(QLatin1Char('|'));
}

// Tables and columns are compared in both directions, so an extra one fails just as a missing one
// does; the two lists of indexes follow. QVERIFY2 and QCOMPARE return from this function alone:
// after a failure the calling test runs on, though QtTest has recorded it as failed.
void compareWithExpected(QSqlDatabase db)
{
    QStringList expectedIndexes;
    QStringList expectedLookups;
    const SchemaMap expected = expectedSchema(&expectedIndexes, &expectedLookups);
    // Without this check a missing file would show up as an unexpected table, which points the
    // wrong way.
    QVERIFY2(!expected.isEmpty(), "expected_schema.txt not found");
    const SchemaMap actual = actualSchema(db);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(actual.contains(it.key()), qPrintable(QStringLiteral("missing table ") + it.key()));
        const auto &columns = actual.value(it.key());
        for (auto col = it->cbegin(); col != it->cend(); ++col) {
            // Has to come before the comparison: value() gives an empty string for a missing key,
            // which would look like a wrong type.
            QVERIFY2(columns.contains(col.key()), qPrintable(QStringLiteral("missing column %1.%2").arg(it.key(), col.key())));
            // Table and column names are put into both strings so that a mismatch says where it
            // is.
            QCOMPARE(QStringLiteral("%1.%2 %3").arg(it.key(), col.key(), columns.value(col.key())),
                     QStringLiteral("%1.%2 %3").arg(it.key(), col.key(), col.value()));
        }
        for (auto col = columns.cbegin(); col != columns.cend(); ++col)
            QVERIFY2(it->contains(col.key()), qPrintable(QStringLiteral("unexpected column %1.%2").arg(it.key(), col.key())));
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it)
        QVERIFY2(expected.contains(it.key()), qPrintable(QStringLiteral("unexpected table ") + it.key()));
    QStringList indexes = actualUniqueIndexes(db);
    // The order of the indexes means nothing, so both sides are sorted before the lists are
    // compared.
    indexes.sort();
    expectedIndexes.sort();
    QCOMPARE(indexes, expectedIndexes);
    // With false the same helper gives the indexes to hold against the lookup list.
    QStringList lookups = actualUniqueIndexes(db, false);
    lookups.sort();
    expectedLookups.sort();
    QCOMPARE(lookups, expectedLookups);
}

// A Paradox table as the old scheduler left it, written by pxlib itself.
bool writeParadoxEvents(const QString &path)
{
    pxdoc_t *doc = PX_new();
    struct FieldDef {
        const char *name;
        char type;
        int length;
    };
    // The field lengths 4 + 8 + 8 + 4 + 60 + 1 + 10 make a record of 95 bytes. The writes below
    // step through it by hand in this order, so a changed field needs its offset changed there
    // too.
    const FieldDef columns[] = {{"RecordID", pxfLong, 4},      {"StartTime", pxfTimestamp, 8}, {"EndTime", pxfTimestamp, 8},
                           {"ResourceID", pxfLong, 4},    {"Description", pxfAlpha, 60},  {"AllDayEvent", pxfLogical, 1},
                           {"UserField0", pxfAlpha, 10}};
    const int fieldCount = int(std::size(columns));
    // The field list and the names are handed over to the pxlib document, so they come from its
    // own allocator and are not freed here.
    auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, sizeof(pxfield_t) * fieldCount, "fields"));
    for (int i = 0; i < fieldCount; ++i) {
        // One byte more than strlen() for the closing zero that strcpy() writes.
        fields[i].px_fname = static_cast<char *>(doc->malloc(doc, std::strlen(columns[i].name) + 1, "name"));
        std::strcpy(fields[i].px_fname, columns[i].name);
        fields[i].px_ftype = columns[i].type;
        fields[i].px_flen = columns[i].length;
        fields[i].px_fdc = 0;
    }
    if (PX_create_file(doc, fields, fieldCount, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) < 0)
        return false;
    const auto timestamp = [](int y, int m, int d, int hour, int minute) {
        // Day 1 is 1 January of the year 1, whose Julian day is 1721426. 15 March 2009 has Julian
        // day 2454906 and becomes day 733481; 9:30 then adds 34,200,000 milliseconds.
        const double days = double(PX_GregorianToSdn(y, m, d) - 1721425);
        return days * 86400000.0 + (hour * 3600 + minute * 60) * 1000.0;
    };
    struct Event {
        int id;
        double start;
        double end;
        QString description;
        bool allDay;
        const char *kind;
    };
    // One timed event with a Chinese text and one all-day event in plain ASCII, so that the import
    // has both kinds to carry over.
    const Event events[] = {
        {7, timestamp(2009, 3, 15, 9, 30), timestamp(2009, 3, 15, 10, 0), QStringLiteral("回访张三"), false, "1"},
        {9, timestamp(2010, 12, 31, 0, 0), timestamp(2010, 12, 31, 23, 59), QStringLiteral("Year end"), true, "4"},
    };
    const int size = PX_get_recordsize(doc);
    for (const Event &event : events) {
        // A fresh buffer of zeros for each record; p then moves on by the length of the field just
        // written.
        QByteArray data(size, '\0');
        char *p = data.data();
        // The PX_put_data functions store numbers in Paradox's own byte order and sign form;
        // copying the bytes of an int would give other values.
        PX_put_data_long(doc, p, 4, event.id);
        p += 4;
        PX_put_data_double(doc, p, 8, event.start);
        p += 8;
        PX_put_data_double(doc, p, 8, event.end);
        p += 8;
        // Both events belong to resource 1, the one that the upgrade names Admin.
        PX_put_data_long(doc, p, 4, 1);
        p += 4;
        // The text is stored as GBK, so the four Chinese characters take 8 of the 60 bytes. The
        // named array keeps the bytes alive for the call, which wants a pointer that is not const.
        QByteArray description = Gbk::encode(event.description);
        PX_put_data_alpha(doc, p, 60, description.data());
        p += 60;
        PX_put_data_byte(doc, p, 1, event.allDay ? 1 : 0);
        p += 1;
        QByteArray kind(event.kind);
        PX_put_data_alpha(doc, p, 10, kind.data());
        if (PX_put_record(doc, data.data()) < 0)
            return false;
    }
    // The document is closed before it is deleted, and both before the tests let the importer open
    // the file.
    PX_close(doc);
    PX_delete(doc);
    return true;
}

// A memo file of one 4 KB block beside the table, as the old scheduler left it.
bool writeEventsWithMemoFile(const QString &folder)
{
    if (!writeParadoxEvents(folder + QStringLiteral("/Events.db")))
        return false;
    // The table itself is whole; it is this block of zeros beside it that makes the reader end
    // abnormally.
    QFile memo(folder + QStringLiteral("/Events.mb"));
    return memo.open(QIODevice::WriteOnly) && memo.write(QByteArray(4096, '\0')) == 4096;
}

// 3 KB of a table whose header breaks off where the field names should end: pxlib searches
// for their end for ever.
bool writeCorruptEvents(const QString &folder)
{
    const QString path = folder + QStringLiteral("/Events.db");
    if (!writeParadoxEvents(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // The first 0x58 bytes, 88 in decimal, stay genuine. The other 2,984 bytes up to 3,072 are all
    // 'A', so no zero byte ends a field name.
    const QByteArray header = file.read(0x58);
    file.resize(0);
    // Cutting the file does not move the position, which the read left at 88; without the seek the
    // new content would start there.
    file.seek(0);
    return file.write(header + QByteArray(3072 - header.size(), 'A')) == 3072;
}

// Thrown from the afterCommit hook to break off an upgrade. It is a type of its own so that the
// catch does not take another exception for the planned stop.
struct Stopped {};

} // namespace

// The tests enter the upgrade at three depths: single steps on a SchemaUpgrade object,
// SchemaUpgrade::run() on an open database, and DataModuleCreate() for a whole program start.
class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    // The schedule reader's time limit, stretched on a busy machine: a reader that reads is
    // never cut short, and one that hangs is waited out only where a test says so.
    void initTestCase() { ScheduleImport::setReadTimeLimitMs(Patience::ms(ScheduleImport::readTimeLimitMs())); }

    void cleanup()
    {
        // A failed check returns from its test at once, so a hook may still be set here and could
        // throw inside a later test's upgrade.
        SchemaUpgrade::afterCommit = nullptr;
        // The data module is reset first and the connections are closed after it;
        // shippedTemplateIsTheBaseUpgraded() keeps the same order between its two rounds.
        DM_ADOConn().reset();
        Database::closeAll();
    }

    // Every table, index and row, in a form two databases can be compared by.
    static QStringList dump(QSqlDatabase db)
    {
        // QtTest runs only slots without arguments, so this helper is not taken for a test
        // although it stands among the slots.
        QStringList out;
        // Names starting with sqlite_ belong to SQLite itself, such as automatic indexes and the
        // counter table, and are left out. Sorting by type and name makes the result independent
        // of the order in which things were created.
        for (const QSqlRecord &object : Sql::rows(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                                                   "WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"))) {
            // simplified() folds runs of white space, so a statement that is merely laid out
            // differently is no difference.
            out << object.value(0).toString() + QLatin1Char(' ') + object.value(1).toString() + QLatin1Char(' ')
                       + object.value(2).toString().simplified();
            if (object.value(0).toString() != QLatin1String("table"))
                continue;
            // Rows come in rowid order, so the same rows stored in another order do count as a
            // difference. NULL and empty text both become an empty string and are not told apart.
            for (const QSqlRecord &row :
                 Sql::rows(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(object.value(1).toString()))) {
                QStringList values;
                for (int i = 0; i < row.count(); ++i)
                    values << row.value(i).toString();
                out << QStringLiteral("  ") + values.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    // The build upgrades the shipped template ahead; a first start on it must end exactly where
    // a first start on the base tables would.
    void shippedTemplateIsTheBaseUpgraded()
    {
        // Both rounds have to see the same time, or whatever is stamped from the clock would
        // differ between the dumps. The guard below also resets the clock when a check returns
        // early.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        const auto restore = qScopeGuard([] { Clock::reset(); });
        QStringList dumps;
        // The first round starts from the base tables and the second from the shipped template, so
        // dumps.at(0) is the expected side of the comparison.
        for (bool shipped : {false, true}) {
            TempProgramFolder folder;
            QVERIFY(!(shipped ? databaseFromTemplate(folder) : databaseFromBaseTemplate(folder)).isEmpty());
            const StartupReport report = DM_ADOConn().DataModuleCreate();
            QVERIFY(report.ok);
            dumps << dump(Database::connection()).join(QLatin1Char('\n'));
            // Everything is let go while the round's folder still exists, so that the next round
            // opens its own database.
            DM_ADOConn().reset();
            Database::closeAll();
        }
        QCOMPARE(dumps.at(1), dumps.at(0));
    }

    void templateHoldsTheTemplateTables()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        QVERIFY(db.isOpen());
        QCOMPARE(SchemaUpgrade(db).version(), QStringLiteral("3.1"));
        QStringList tables;
        for (const QSqlRecord &row : Sql::rows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                                  "AND name NOT LIKE 'sqlite_%'")))
            tables.append(row.value(0).toString());
        QStringList expected = Schema::templateTables();
        // Sorting ignores case because the names mix S_ and s_. The comparison after it does not,
        // so the spelling has to match as well.
        tables.sort(Qt::CaseInsensitive);
        expected.sort(Qt::CaseInsensitive);
        QCOMPARE(tables, expected);
        for (const char *table : {"S_User", "S_ComSetup", "s_companyName", "s_DBInfo"})
            QCOMPARE(count(db, QLatin1String(table)), 1);
        QVERIFY(count(db, QStringLiteral("S_ClassType")) > 0);
        // The steps' columns are not there yet.
        QVERIFY(!Schema::hasColumn(db, QStringLiteral("S_User"), QStringLiteral("L1")));
        QVERIFY(!Schema::hasColumn(db, QStringLiteral("Temp_Ready_sms"), QStringLiteral("StrDef1")));
        QVERIFY(!Schema::hasColumn(db, QStringLiteral("S_TelRecord"), QStringLiteral("userDefField10")));
        // A default "now" is local time, not UTC.
        Sql::exec(db, QStringLiteral("INSERT INTO Ready_sms (SmsInfo) VALUES ('x')"));
        const QDateTime queued = DbValue::toDateTime(Sql::scalar(db, QStringLiteral("SELECT cur_time FROM Ready_sms")));
        // A minute leaves room for a slow insert, while UTC would be off by the zone's whole
        // offset. On a machine set to UTC the two cannot be told apart.
        QVERIFY(qAbs(queued.secsTo(QDateTime::currentDateTime())) < 60);
    }

    void templateReachesCurrentVersionWithEveryTable()
    {
        TempProgramFolder folder;
        // Two saved layouts that the upgrade has to delete; their absence is checked further down.
        folder.write(QStringLiteral("GLCustomInfo.ini"), "[Sec_kwq]\n");
        folder.write(QStringLiteral("BillStyle.ini"), "x");
        QSqlDatabase db = openFromTemplate(folder);
        const SchemaUpgrade::Result result = SchemaUpgrade::run(db);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.version, QStringLiteral("3.9"));
        QVERIFY(result.isDiscountNumeric);
        compareWithExpected(db);
        SchemaUpgrade upgrade(db);
        // A flag with yes records a finished one-off conversion. UserDefField2, for example, stays
        // empty when makeQuantitiesReal() fails, so that it is tried again.
        for (const char *flag : {"UserDefField2", "UserDefField3", "UserDefField5"})
            QCOMPARE(upgrade.flag(QLatin1String(flag)), QStringLiteral("yes"));
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT Description FROM Resources WHERE ResourceID = 1")).toString(),
                 QStringLiteral("Admin"));
        QCOMPARE(count(db, QStringLiteral("S_MyField")), 9);
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT MyFieldShow FROM S_MyField WHERE MyFieldName = 'MyField9'")).toString(),
                 QStringLiteral("自定义字段9"));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("GLCustomInfo.ini"))));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("BillStyle.ini"))));

        // The next start finds nothing to do.
        const SchemaUpgrade::Result again = SchemaUpgrade::run(db);
        QVERIFY2(again.ok, qPrintable(again.error));
        // Still nine and not eighteen: the second run must not insert the field names again.
        QCOMPARE(count(db, QStringLiteral("S_MyField")), 9);
    }

    void everyStartingVersionReachesTheEnd_data()
    {
        QTest::addColumn<QString>("start");
        // At 3.9 no step is left, but stepTo() leaves out the one-off conversions, so run() still
        // has work to do there.
        for (const char *version : {"3.0", "3.1", "3.2", "3.3", "3.4", "3.5", "3.6", "3.7", "3.8", "3.9"})
            QTest::newRow(version) << QString::fromLatin1(version);
    }
    void everyStartingVersionReachesTheEnd()
    {
        QFETCH(QString, start);
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        // Inserted before the starting version is made, so the row also passes through the rebuild
        // that makes 3.0 and the steps that follow.
        Sql::exec(db, QStringLiteral("INSERT INTO S_CustomInfo (CustomName, customMemo) VALUES (?, ?)"),
                  {QStringLiteral("张三"), QStringLiteral("老客户")});
        // 3.0 lies below the template, and stepTo() goes upwards only.
        if (start == QLatin1String("3.0"))
            QVERIFY(makeVersion30(db));
        else
            QVERIFY(stepTo(db, start));
        const SchemaUpgrade::Result result = SchemaUpgrade::run(db);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.version, QStringLiteral("3.9"));
        compareWithExpected(db);
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT customMemo FROM S_CustomInfo WHERE CustomName = ?"),
                             {QStringLiteral("张三")}).toString(),
                 QStringLiteral("老客户"));
    }

    void failingStepStopsTheChainAtItsVersion_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("laterTable");
        QTest::addColumn<QString>("stepColumn");
        // Rows are named after the version that the failing step would reach. Here the step from
        // 3.2 fails, so its MyField1 must be absent, and so must S_MoneyLog, which a later step
        // would bring.
        QTest::newRow("3.3") << QStringLiteral("3.2") << QStringLiteral("S_PayoutType") << QStringLiteral("升级数据库出错33。\r\n")
                             << QStringLiteral("S_MoneyLog") << QStringLiteral("MyField1");
        // No step follows this one, so there is no later table to look for.
        QTest::newRow("3.9") << QStringLiteral("3.8") << QStringLiteral("S_RECIEVELIST") << QStringLiteral("升级数据库出错3.9。\r\n")
                             << QString() << QStringLiteral("CUSTOMNATION");
    }
    void failingStepStopsTheChainAtItsVersion()
    {
        QFETCH(QString, start);
        QFETCH(QString, blocker);
        QFETCH(QString, message);
        QFETCH(QString, laterTable);
        QFETCH(QString, stepColumn);
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        QVERIFY(stepTo(db, start));
        // That this succeeds shows the name to be free at the starting version; the step then runs
        // into a table it did not make.
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TABLE %1 (x INTEGER)").arg(blocker)));
        const SchemaUpgrade::Result result = SchemaUpgrade::run(db);
        QVERIFY(!result.ok);
        // The version must still be the one before the failed step, so that the next start tries
        // the same step again.
        QCOMPARE(result.version, start);
        QVERIFY2(result.messages.first().text.startsWith(message), qPrintable(result.error));
        QCOMPARE(result.messages.first().kind, Kind::Error);
        // A column of the failed step must not remain, whether it was not yet added or was rolled
        // back.
        QVERIFY(!Schema::hasColumn(db, QStringLiteral("S_CustomInfo"), stepColumn));
        if (!laterTable.isEmpty())
            QVERIFY(!Schema::hasTable(db, laterTable));
    }

    void versionAboveOrUnknownIsLeftAlone_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("above") << QStringLiteral("4.0");
        QTest::newRow("unknown") << QStringLiteral("3.10a");
        QTest::newRow("empty") << QString();
    }
    void versionAboveOrUnknownIsLeftAlone()
    {
        QFETCH(QString, version);
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        // The flags are set to yes so that run() sees the one-off conversions as done; the tables
        // that some of them need do not exist at this stage.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE s_DBInfo SET DBVersion = ?, UserDefField2 = 'yes', "
                                             "UserDefField3 = 'yes', UserDefField5 = 'yes'"), {version}));
        const SchemaUpgrade::Result result = SchemaUpgrade::run(db);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.version, version);
        // Both tables come from the steps, so their absence shows that no step ran.
        QVERIFY(!Schema::hasTable(db, QStringLiteral("S_GoodsLib")));
        QVERIFY(!Schema::hasTable(db, QStringLiteral("Events")));
    }

    void unreadableVersionRunsNoStepAndSaysWhy()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        // Renaming the table makes the version query itself fail. This differs from the empty
        // version in the test above, which is read without an error and leaves run() successful.
        QVERIFY(Sql::exec(db, QStringLiteral("ALTER TABLE s_DBInfo RENAME TO s_DBInfoGone")));
        SchemaUpgrade upgrade(db);
        QCOMPARE(upgrade.version(), QString());
        // Called directly, the step refuses as well, although the other tables are those of 3.1:
        // without a version it does not start.
        QVERIFY(!upgrade.step31to32());
        upgrade.runChain();
        QVERIFY(!Schema::hasTable(db, QStringLiteral("S_GoodsLib")));
        QVERIFY(!upgrade.messages().isEmpty());
        QVERIFY(upgrade.messages().first().text.startsWith(QStringLiteral("读取数据库版本出错。")));
        QVERIFY(upgrade.messages().first().text.contains(QStringLiteral("s_DBInfo")));
    }

    void stepFromThreeZeroMakesMemosLongText()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        QVERIFY(makeVersion30(db));
        QCOMPARE(Schema::declaredLength(db, QStringLiteral("S_CustomInfo"), QStringLiteral("customMemo")), 100);
        QVERIFY(SchemaUpgrade(db).step30to31());
        // A new object is asked, so the answer comes from the database and not from the object
        // that ran the step.
        QCOMPARE(SchemaUpgrade(db).version(), QStringLiteral("3.1"));
        QCOMPARE(Schema::declaredLength(db, QStringLiteral("S_CustomInfo"), QStringLiteral("customMemo")), 0);
        QCOMPARE(Schema::declaredLength(db, QStringLiteral("S_CustomSale"), QStringLiteral("Remark")), 0);
    }

    void declaredLength_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("length");
        // There are three kinds of answer: the limit of a limited text, 0 for a text without
        // limit, and -1 for a column of another type or one that does not exist.
        QTest::newRow("text(40)") << QStringLiteral("S_CustomInfo") << QStringLiteral("CustomName") << 40;
        QTest::newRow("any case") << QStringLiteral("s_custominfo") << QStringLiteral("MOBILENO") << 200;
        QTest::newRow("memo") << QStringLiteral("S_CustomInfo") << QStringLiteral("customMemo") << 0;
        QTest::newRow("number") << QStringLiteral("S_CustomInfo") << QStringLiteral("fee") << -1;
        QTest::newRow("date") << QStringLiteral("S_CustomInfo") << QStringLiteral("curDate") << -1;
        QTest::newRow("missing") << QStringLiteral("S_CustomInfo") << QStringLiteral("nothing") << -1;
    }
    void declaredLength()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, length);
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        QCOMPARE(Schema::declaredLength(db, table, column), length);
    }

    void textComparesWithoutCase()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        Sql::exec(db, QStringLiteral("INSERT INTO s_customInfo (CustomName) VALUES ('Alice')"));
        // SQLite ignores case in table and column names anyway. The point is the value: 'ALICE'
        // finds 'Alice' only if the column compares text without case.
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT count(*) FROM S_CUSTOMINFO WHERE customname = 'ALICE'")).toInt(), 1);
    }

    void rebuildKeepsRowsIndexAndCounter()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        for (int serial : {1, 2, 3})
            QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_EmailBody (serialNo, plainMsg) VALUES (?, 'x')"), {serial}));
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_EmailBody WHERE serialNo = 3")));
        {
            // The block ends the transaction object before the checks read the rebuilt table.
            SqlTransaction tx(db);
            const SqlResult rebuilt = TableRebuild::changeColumnType(db, QStringLiteral("S_EmailBody"), QStringLiteral("plainMsg"),
                                                                     Schema::text(50));
            QVERIFY2(rebuilt, qPrintable(rebuilt.error));
            QVERIFY(tx.commit());
        }
        QCOMPARE(Schema::declaredLength(db, QStringLiteral("S_EmailBody"), QStringLiteral("plainMsg")), 50);
        QCOMPARE(count(db, QStringLiteral("S_EmailBody")), 2);
        const SqlResult next = Sql::exec(db, QStringLiteral("INSERT INTO S_EmailBody (serialNo) VALUES (4)"));
        QCOMPARE(next.lastInsertId.toInt(), 4);
        // serialNo 1 is still taken, so this insert is refused only if the rebuilt table kept its
        // rule against duplicates.
        QVERIFY(!Sql::exec(db, QStringLiteral("INSERT INTO S_EmailBody (serialNo) VALUES (1)")));
        // The capital X has to find both rows that hold 'x', so the rebuilt column still compares
        // without case. The row with serialNo 4 has no plainMsg and does not count.
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT count(*) FROM S_EmailBody WHERE plainMsg = 'X'")).toInt(), 2);
    }

    void discountBecomesIntegerOnlyWhenEveryValueIsNumeric_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("numeric");
        // Spaces around a number, an empty text and NULL do not prevent the conversion; 12 and 5
        // give the sum of 17 checked below. In the next row a single word is enough to keep the
        // column as text.
        QTest::newRow("numbers and blanks") << QVariantList{QStringLiteral("12"), QStringLiteral(" 5 "), QString(), QVariant()} << true;
        QTest::newRow("one word") << QVariantList{QStringLiteral("12"), QStringLiteral("八折")} << false;
    }
    void discountBecomesIntegerOnlyWhenEveryValueIsNumeric()
    {
        QFETCH(QVariantList, values);
        QFETCH(bool, numeric);
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        {
            SqlTransaction tx(db);
            // The column is made text first so that it can hold the words and blanks of an old
            // database, and so that a refused conversion can be recognised by its unchanged
            // VARCHAR(50).
            QVERIFY(TableRebuild::changeColumnType(db, QStringLiteral("S_CustomSale"), QStringLiteral("DisCountMoney"), Schema::text(50)));
            QVERIFY(tx.commit());
        }
        for (const QVariant &value : values)
            QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_CustomSale (DisCountMoney) VALUES (?)"), {value}));
        QCOMPARE(SchemaUpgrade(db).makeDiscountInteger(), numeric);
        QCOMPARE(Schema::declaredType(db, QStringLiteral("S_CustomSale"), QStringLiteral("DisCountMoney")),
                 numeric ? QStringLiteral("INTEGER") : QStringLiteral("VARCHAR(50)"));
        // Whether converted or refused, the table must keep its rows: four in the first case, two
        // in the second.
        QCOMPARE(count(db, QStringLiteral("S_CustomSale")), values.size());
        if (numeric) {
            QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT sum(DisCountMoney) FROM S_CustomSale")).toInt(), 17);
            // The second row went in as ' 5 ' with spaces. A sum would also accept a number kept
            // as text, so typeof() checks how it is really stored.
            QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT typeof(DisCountMoney) FROM S_CustomSale WHERE CustomSaleID = 2")).toString(),
                     QStringLiteral("integer"));
        }
    }

    void quantitiesFailureIsReportedAndRetried()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        // Without the goods tables the conversion cannot run; the flag stays for the next start.
        SchemaUpgrade upgrade(db);
        QVERIFY(!upgrade.makeQuantitiesReal());
        QCOMPARE(upgrade.messages().size(), 1);
        // Information and not an error: the quantities stay whole numbers for now and the
        // conversion can be tried again.
        QCOMPARE(upgrade.messages().first().kind, Kind::Information);
        QCOMPARE(upgrade.messages().first().text, QStringLiteral("进销存的数量字段仍旧为整型。"));
        QVERIFY(upgrade.flag(QStringLiteral("UserDefField2")).isEmpty());
    }

    void oldScheduleIsImportedOnceWithStepThreeThree()
    {
        TempProgramFolder folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Data")));
        QVERIFY(writeParadoxEvents(folder.file(QStringLiteral("Data/Events.db"))));
        QSqlDatabase db = openFromTemplate(folder);
        // Stops just before the step that imports the schedule, so that the step can be called by
        // hand and its own messages looked at.
        QVERIFY(stepTo(db, QStringLiteral("3.2")));
        SchemaUpgrade upgrade(db);
        QVERIFY(upgrade.step32to33());
        QVERIFY2(upgrade.messages().isEmpty(), qPrintable(messageTexts(upgrade.messages())));
        const auto events = Sql::rows(db, QStringLiteral("SELECT RecordID, StartTime, EndTime, ResourceID, Description, "
                                                         "AllDayEvent, UserField0, Notes FROM Events ORDER BY RecordID"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].value(0).toInt(), 7);
        QCOMPARE(events[0].value(1).toString(), QStringLiteral("2009-03-15 09:30:00"));
        QCOMPARE(events[0].value(2).toString(), QStringLiteral("2009-03-15 10:00:00"));
        QCOMPARE(events[0].value(3).toInt(), 1);
        QCOMPARE(events[0].value(4).toString(), QStringLiteral("回访张三"));
        QCOMPARE(events[0].value(5).toInt(), 0);
        QCOMPARE(events[0].value(6).toString(), QStringLiteral("1"));
        // The Paradox table has no Notes column, so the imported events must have NULL there.
        QVERIFY(events[0].value(7).isNull());
        QCOMPARE(events[1].value(1).toString(), QStringLiteral("2010-12-31 00:00:00"));
        QCOMPARE(events[1].value(4).toString(), QStringLiteral("Year end"));
        QCOMPARE(events[1].value(5).toInt(), 1);

        // A later start leaves the schedule alone: the import belongs to that step only.
        Sql::exec(db, QStringLiteral("DELETE FROM Events WHERE RecordID = 9"));
        const SchemaUpgrade::Result result = SchemaUpgrade::run(db);
        QVERIFY2(result.ok, qPrintable(result.error));
        // One and not two: if the file had been read again, the deleted event 9 would be back.
        QCOMPARE(count(db, QStringLiteral("Events")), 1);
    }

    void unreadableScheduleIsAWarning()
    {
        TempProgramFolder folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Data")));
        // The name is in capitals, unlike the Events.db of the other tests, and must be found all
        // the same. A hundred times 'x' is no Paradox header, so the reader cannot open it.
        folder.write(QStringLiteral("Data/EVENTS.DB"), QByteArray(100, 'x'));
        const QString file = folder.file(QStringLiteral("Data/EVENTS.DB"));
        QSqlDatabase db = openFromTemplate(folder);
        QVERIFY(stepTo(db, QStringLiteral("3.2")));
        SchemaUpgrade upgrade(db);
        // The step succeeds all the same, and the version moves on to 3.3: an unreadable schedule
        // costs a warning but does not hold up the upgrade.
        QVERIFY(upgrade.step32to33());
        QCOMPARE(upgrade.messages().size(), 1);
        QCOMPARE(upgrade.messages().first().kind, Kind::Warning);
        // The reader's own reason, not whatever it wrote last on its way out.
        QCOMPARE(upgrade.messages().first().text,
                 QStringLiteral("添加事件出错。\r\n无法读取 %1：cannot open %2\r\n文件已保留，下次启动时将再次导入。")
                     .arg(QDir::toNativeSeparators(file), file));
        QCOMPARE(upgrade.version(), QStringLiteral("3.3"));
    }

    void damagedScheduleIsReportedAndRetried_data()
    {
        QTest::addColumn<bool>("hangs");
        QTest::addColumn<QString>("reason");
        // The two reasons tell the failures apart: 异常退出 is an abnormal exit of the reader, 超时
        // means that it ran out of time.
        QTest::newRow("memo file of one block") << false << QStringLiteral("异常退出");
        QTest::newRow("corrupt 3 KB table") << true << QStringLiteral("超时");
    }
    void damagedScheduleIsReportedAndRetried()
    {
        QFETCH(bool, hangs);
        QFETCH(QString, reason);
        TempProgramFolder folder;
        const QString data = folder.file(QStringLiteral("Data"));
        QVERIFY(QDir().mkdir(data));
        QVERIFY(hangs ? writeCorruptEvents(data) : writeEventsWithMemoFile(data));
        // Only the reader that hangs is waited out, briefly; one that ends by itself keeps the
        // whole limit, so a slow crash still reads as a crash.
        const int limit = ScheduleImport::readTimeLimitMs();
        ScheduleImport::setReadTimeLimitMs(hangs ? 1500 : limit);
        // The limit is static, so a failed check must not leave the 1.5 seconds behind for later
        // tests.
        const auto restoreLimit = qScopeGuard([limit] { ScheduleImport::setReadTimeLimitMs(limit); });

        // A first start: the template beside the program, no database yet.
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), folder.file(QStringLiteral("RovirUVU.emp"))));
        const StartupReport first = DM_ADOConn().DataModuleCreate();
        QVERIFY(first.ok);
        QStringList warnings;
        // The start may bring messages of other kinds too; only the warnings are counted.
        for (const StartupMessage &message : first.messages) {
            if (message.kind == StartupMessage::Warning)
                warnings.append(message.text);
        }
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(QStringLiteral("添加事件出错。\r\n")), qPrintable(warnings.first()));
        QVERIFY2(warnings.first().contains(QStringLiteral("Data/Events.db")), qPrintable(warnings.first()));
        QVERIFY2(warnings.first().contains(reason), qPrintable(warnings.first()));
        QSqlDatabase db = Database::connection();
        // The damaged file holds up nothing else: the database is at 3.9 with an empty Events
        // table, and the file is still there for another try.
        QCOMPARE(SchemaUpgrade(db).version(), QStringLiteral("3.9"));
        QCOMPARE(count(db, QStringLiteral("Events")), 0);
        QVERIFY(QFile::exists(data + QStringLiteral("/Events.db")));

        // Once the file reads, the next start imports it, and the one after leaves it alone.
        ScheduleImport::setReadTimeLimitMs(limit);
        QVERIFY(QFile::remove(data + QStringLiteral("/Events.db")));
        // A left-over memo file would spoil the new table as it did the first. In the hanging case
        // there is none, so the result of remove() is not checked.
        QFile::remove(data + QStringLiteral("/Events.mb"));
        QVERIFY(writeParadoxEvents(data + QStringLiteral("/Events.db")));
        const SchemaUpgrade::Result second = SchemaUpgrade::run(db);
        QVERIFY2(second.ok, qPrintable(second.error));
        QCOMPARE(count(db, QStringLiteral("Events")), 2);
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT Description FROM Events WHERE RecordID = 7")).toString(),
                 QStringLiteral("回访张三"));
        QVERIFY(SchemaUpgrade::run(db).ok);
        QCOMPARE(count(db, QStringLiteral("Events")), 2);
    }

    void paradoxTimestampOutsideTheCalendarGivesNothing_data()
    {
        QTest::addColumn<double>("milliseconds");
        QTest::addColumn<QString>("moment");
        const double day = 86400000.0;
        // Subtracting 1721425 turns a Julian day into the day count of the file, in which 1
        // January of the year 1 is day 1.
        const double march15 = double(QDate(2009, 3, 15).toJulianDay() - 1721425) * day;
        // 34,200,000 milliseconds are nine and a half hours.
        QTest::newRow("2009-03-15 09:30") << march15 + 34200000.0 << QStringLiteral("2009-03-15 09:30:00");
        QTest::newRow("first day") << day << QStringLiteral("0001-01-01 00:00:00");
        // The + 1 gives the start of the day after 31 December 9999, and one millisecond less is
        // the last moment accepted. The row "after 9999" is that one millisecond later and gives
        // nothing.
        QTest::newRow("last millisecond")
            << double(QDate(9999, 12, 31).toJulianDay() - 1721425 + 1) * day - 1.0 << QStringLiteral("9999-12-31 23:59:59");
        // Zero lies one whole day before the first valid moment.
        QTest::newRow("day zero") << 0.0 << QString();
        QTest::newRow("after 9999") << double(QDate(9999, 12, 31).toJulianDay() - 1721425 + 1) * day << QString();
        // From here on the values fit no integer type, and converting such a double is undefined
        // in C++; they have to be turned away while still doubles.
        QTest::newRow("-1e300") << -1e300 << QString();
        QTest::newRow("1e300") << 1e300 << QString();
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QString();
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << QString();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << QString();
    }
    void paradoxTimestampOutsideTheCalendarGivesNothing()
    {
        QFETCH(double, milliseconds);
        QFETCH(QString, moment);
        const auto converted = ScheduleImport::dateTimeFromParadox(milliseconds);
        // An empty moment in the table stands for a value that must be refused.
        QCOMPARE(converted.has_value(), !moment.isEmpty());
        if (converted)
            QCOMPARE(converted->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), moment);
    }

    void stopAfterACommitLeavesAWholeDatabase_data()
    {
        QTest::addColumn<QString>("stopAfter");
        // The points are the names passed to the hook after a commit: the version reached, or
        // Events for the schedule import, which has a commit of its own.
        for (const char *point : {"3.3", "Events", "3.4", "3.5", "3.6", "3.7", "3.8", "3.9"})
            QTest::newRow(point) << QString::fromLatin1(point);
    }
    void stopAfterACommitLeavesAWholeDatabase()
    {
        QFETCH(QString, stopAfter);
        TempProgramFolder folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Data")));
        QVERIFY(writeParadoxEvents(folder.file(QStringLiteral("Data/Events.db"))));
        for (const char *layout : {"GLCustomInfo.ini", "GLGoodsLib.ini", "BillStyle.ini"})
            folder.write(QLatin1String(layout), "x");
        QSqlDatabase db = openFromTemplate(folder);
        QVERIFY(stepTo(db, QStringLiteral("3.2")));
        // Data whose conversion is checked at the end: LastPrice 8 must turn up as BuyNowPrice,
        // and the name 中文 must give the initials ZW. The sale below it is there for the one row
        // expected in S_RECIEVELIST.
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsName, LastPrice) "
                                             "VALUES (1, 1, ?, 8)"), {QStringLiteral("中文")}));
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleMoney, SendDate) VALUES (?, 99.5, ?)"),
                          {QStringLiteral("202402030001"), QStringLiteral("2024-02-03 00:00:00")}));

        // The exception leaves run() right after the chosen commit, as if the program had ended
        // there. stopAfter is captured by value, so the static hook does not refer to a local
        // variable.
        SchemaUpgrade::afterCommit = [stopAfter](const QString &committed) {
            if (committed == stopAfter)
                throw Stopped();
        };
        bool stopped = false;
        try {
            SchemaUpgrade::run(db);
        } catch (const Stopped &) {
            stopped = true;
        }
        SchemaUpgrade::afterCommit = nullptr;
        // If the named point did not come up, the first run would go through to the end and the
        // test would prove nothing about stopping.
        QVERIFY(stopped);

        // The path is asked for while the database is still open. Then db is emptied before
        // closeAll(), because Qt cannot cleanly remove a connection while a handle to it is held.
        const QString path = Database::filePath();
        db = QSqlDatabase();
        Database::closeAll();
        QVERIFY(Database::open(path));
        db = Database::connection();
        // Starts from whatever the stopped run had committed, and has to end as an uninterrupted
        // upgrade would.
        const SchemaUpgrade::Result result = SchemaUpgrade::run(db);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.version, QStringLiteral("3.9"));
        compareWithExpected(db);
        QCOMPARE(count(db, QStringLiteral("S_MyField")), 9);
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT Description FROM Resources WHERE ResourceID = 1")).toString(),
                 QStringLiteral("Admin"));
        // Two events at whichever point the first run stopped: an import cut off before its commit
        // is made up for, and a finished one is not repeated.
        QCOMPARE(count(db, QStringLiteral("Events")), 2);
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib")).toDouble(), 8.0);
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT GOODSPY FROM S_GoodsLib")).toString(), QStringLiteral("ZW"));
        QCOMPARE(count(db, QStringLiteral("S_RECIEVELIST")), 1);
        for (const char *layout : {"GLCustomInfo.ini", "GLGoodsLib.ini", "BillStyle.ini"})
            QVERIFY2(!QFile::exists(folder.file(QLatin1String(layout))), layout);
    }

    void tempMonthBelongsToOneConnection()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openFromTemplate(folder);
        QVERIFY(stepTo(db, QStringLiteral("3.3")));
        QVERIFY(Database::openNamed(QStringLiteral("second"), Database::filePath(), Database::Journal::Wal));
        {
        // The handle lives inside this block so that it is gone before closeNamed() below. The
        // false means not to open the connection, as openNamed() has already done so.
        QSqlDatabase other = QSqlDatabase::database(QStringLiteral("second"), false);
        QVERIFY(Schema::ensureTempMonth(db));
        QVERIFY(Schema::ensureTempMonth(other));
        QVERIFY(Schema::ensureTempMonth(db)); // again: no error
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO s_tempMonth VALUES ('2024-01')")));
        QVERIFY(Sql::exec(other, QStringLiteral("INSERT INTO S_TempMonth VALUES ('2025-07')")));
        // Each connection sees its own month alone, although both work on the same file and use
        // the same table name.
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT group_concat(TempMonthId) FROM s_tempMonth")).toString(), QStringLiteral("2024-01"));
        QCOMPARE(Sql::scalar(other, QStringLiteral("SELECT group_concat(TempMonthId) FROM s_tempMonth")).toString(), QStringLiteral("2025-07"));
        // SQLite looks among the temporary tables first, so main. is needed to reach the table in
        // the file itself, where neither month may have landed.
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT count(*) FROM main.S_TempMonth")).toInt(), 0);
        }
        Database::closeNamed(QStringLiteral("second"));
    }
};

// Runs without a GUI application. The class with Q_OBJECT stands in a .cpp file, so the output of
// moc is included after it.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
