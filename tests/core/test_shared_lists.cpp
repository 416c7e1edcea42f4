/*
 * Covers two independent helpers: the purge of repeated outbox messages, run against a real table,
 * and the text form of an id list, in which each id is quoted and followed by a comma.
 */
#include "core/BelongList.h"
#include "core/Database.h"
#include "core/OutboxPurge.h"
#include "core/Sql.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

class TestSharedLists : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        Database::closeAll();
    }

    void outboxKeepsTheNewestOfExactDuplicates()
    {
        TempProgramFolder folder;
        QVERIFY(Database::open(databaseFromTemplate(folder)));
        // Inserted in this order, the rows get the ids 1 to 6. Rows 1, 2 and 6 agree in number and
        // text, so 1 and 2 go and 6, the newest, stays. Row 5 has the same text but another
        // number, so it is no duplicate.
        const QList<QStringList> rows = {
            {QStringLiteral("13800000001"), QStringLiteral("您好")},
            {QStringLiteral("13800000001"), QStringLiteral("您好")},
            {QStringLiteral("13800000001"), QStringLiteral("Hello")},
            {QStringLiteral("13800000001"), QStringLiteral("hello")},  // differs in case: another message
            {QStringLiteral("13800000002"), QStringLiteral("您好")},
            {QStringLiteral("13800000001"), QStringLiteral("您好")},
        };
        for (const QStringList &row : rows)
            QVERIFY(Sql::exec(QStringLiteral("INSERT INTO Ready_sms (MobileNo, SmsInfo) VALUES (?, ?)"), {row[0], row[1]}));
        const SqlResult purged = OutboxPurge::removeDuplicates(Database::connection());
        QVERIFY2(purged, qPrintable(purged.error));
        QCOMPARE(purged.rowsAffected, 2);
        QStringList left;
        for (const QSqlRecord &row : Sql::rows(QStringLiteral("SELECT ReadySmsId FROM Ready_sms ORDER BY ReadySmsId")))
            left.append(row.value(0).toString());
        QCOMPARE(left, (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}));
    }

    void belongingList_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<int>() << QString();
        QTest::newRow("one") << QList<int>{3} << QStringLiteral("\"3\",");
        QTest::newRow("in order") << QList<int>{3, 99, 12} << QStringLiteral("\"3\",\"99\",\"12\",");
    }
    // Both directions are checked on one pair of values. The trailing comma belongs to the format,
    // and an empty list is an empty text and not a lone comma.
    void belongingList()
    {
        QFETCH(QList<int>, ids);
        QFETCH(QString, text);
        QCOMPARE(BelongList::encode(ids), text);
        QCOMPARE(BelongList::decode(text), ids);
    }

    void belongingItemMatchesWholeIdsOnly()
    {
        // The text is "13","7", here. The digits 3 and 1 both occur in it, but neither stands
        // between its own quotes, so neither may be found.
        const QString list = BelongList::encode({13, 7});
        QVERIFY(BelongList::contains(list, 13));
        QVERIFY(BelongList::contains(list, 7));
        QVERIFY(!BelongList::contains(list, 3));
        QVERIFY(!BelongList::contains(list, 1));
        // Decoding stops at the first part that breaks the format: 5 was read before the junk and
        // is kept, while the well-formed "6" after it is dropped.
        QCOMPARE(BelongList::decode(QStringLiteral("\"5\",junk\"x\",\"6\"")), QList<int>{5});
    }
};

QTEST_GUILESS_MAIN(TestSharedLists)
#include "test_shared_lists.moc"
