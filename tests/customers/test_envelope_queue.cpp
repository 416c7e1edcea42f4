/*
 * Tests the queue of envelopes waiting to be printed, from adding customers to emptying it.
 * addCustomer writes customer rows, queuePrintCover puts their ids in the queue, and queuedNames
 * reads the queue back through the same list statement that feeds the envelope values. The main
 * test is one long sequence in which each step relies on the queue left by the step before, so its
 * order matters. The salutation test needs no rows and only checks the choice of title.
 */
#include "core/RecordTableModel.h"
#include "customers/CustomerSearch.h"
#include "customers/EnvelopeQueue.h"

#include "SchemaFixture.h"

#include <QtTest>

using EnvelopeQueue::Salutation;
// Lets QFETCH and addColumn carry the enum through QVariant; it has to stand at global scope,
// outside any namespace.
Q_DECLARE_METATYPE(EnvelopeQueue::Salutation)

class TestEnvelopeQueue : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    QSqlDatabase m_db;

    // The address is a QVariant so that a test can store NULL as well as blank text. Sex, position
    // and postcode are the same for every customer, and the postcode ends in a blank on purpose.
    int addCustomer(const QString &name, const QVariant &address)
    {
        return Sql::insert(m_db, QStringLiteral("S_CustomInfo"),
                           {{QStringLiteral("NodeId"), 1}, {QStringLiteral("CustomName"), name},
                            {QStringLiteral("CompanyAddress"), address}, {QStringLiteral("postCode"), QStringLiteral("100000 ")},
                            {QStringLiteral("CustomSex"), QStringLiteral("女")},
                            {QStringLiteral("CustomPosition"), QStringLiteral("经理")}})
            .lastInsertId.toInt();
    }
    // A failed load gives a one-entry marker list, so it can't pass for an empty queue when the
    // expected list is empty.
    QStringList queuedNames()
    {
        RecordTableModel model;
        if (!model.load(m_db, EnvelopeQueue::listStatement()))
            return {QStringLiteral("<failed>")};
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.value(row, QStringLiteral("CustomName")).toString();
        return names;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        m_db = openUpgradedDatabase(*m_folder);
        QVERIFY(m_db.isOpen());
    }
    void cleanup()
    {
        // The handle is released before the connections are closed, and the folder is removed
        // after that.
        m_db = {};
        Database::closeAll();
        m_folder.reset();
    }

    void salutation_data()
    {
        QTest::addColumn<Salutation>("choice");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("expected");
        QTest::newRow("position") << Salutation::Position << QStringLiteral("男") << QStringLiteral("经理");
        QTest::newRow("miss") << Salutation::MissOrMister << QStringLiteral("女") << QStringLiteral("小姐");
        QTest::newRow("mister") << Salutation::MissOrMister << QStringLiteral("男") << QStringLiteral("先生");
        // Without a sex there is no title to choose, so the result is empty rather than a guess at
        // 先生.
        QTest::newRow("no sex") << Salutation::MissOrMister << QString() << QString();
        QTest::newRow("none") << Salutation::None << QStringLiteral("女") << QString();
    }
    void salutation()
    {
        QFETCH(Salutation, choice);
        QFETCH(QString, sex);
        QFETCH(QString, expected);
        QCOMPARE(EnvelopeQueue::getPrefix(choice, sex, QStringLiteral("经理")), expected);
    }

    void queueListsRemovesAndClears()
    {
        const int lin = addCustomer(QStringLiteral("林"), QStringLiteral("北京市东城区1号"));
        const int blank = addCustomer(QStringLiteral("空"), QStringLiteral("   "));
        const int none = addCustomer(QStringLiteral("无"), QVariant());
        const int wang = addCustomer(QStringLiteral("王"), QStringLiteral("上海市"));
        // 林 is queued twice and must appear twice: the queue keeps one entry per request, in the
        // order given.
        QVERIFY(CustomerSearch::queuePrintCover(m_db, {lin, blank, none, wang, lin}));
        QCOMPARE(queuedNames(), (QStringList{QStringLiteral("林"), QStringLiteral("空"), QStringLiteral("无"),
                                             QStringLiteral("王"), QStringLiteral("林")}));

        RecordTableModel model;
        QVERIFY(model.load(m_db, EnvelopeQueue::listStatement()));
        QVERIFY(!EnvelopeQueue::lacksAddress(model.rowValues(0)));
        // Row 1 has an address of three blanks and row 2 has NULL; both count as lacking one.
        QVERIFY(EnvelopeQueue::lacksAddress(model.rowValues(1)));
        QVERIFY(EnvelopeQueue::lacksAddress(model.rowValues(2)));
        const QHash<QString, QString> values = EnvelopeQueue::envelopeValues(model.rowValues(0), Salutation::MissOrMister);
        QCOMPARE(values.value(QStringLiteral("sjr")), QStringLiteral("林"));
        QCOMPARE(values.value(QStringLiteral("ch")), QStringLiteral("小姐"));
        QCOMPARE(values.value(QStringLiteral("sjdz")), QStringLiteral("北京市东城区1号"));
        // Stored as "100000 " and expected without the trailing blank.
        QCOMPARE(values.value(QStringLiteral("yzbm")), QStringLiteral("100000"));

        const SqlResult cleaned = EnvelopeQueue::removeWithoutAddress(m_db);
        QVERIFY(cleaned);
        // Only 空 and 无 go. Both entries of 林 have an address and stay.
        QCOMPARE(cleaned.rowsAffected, 2);
        QCOMPARE(queuedNames(), (QStringList{QStringLiteral("林"), QStringLiteral("王"), QStringLiteral("林")}));

        // Removing one entry of a customer queued twice leaves the other.
        QVERIFY(EnvelopeQueue::remove(m_db, model.value(0, QStringLiteral("PrintCoverTempID")).toInt()));
        QCOMPARE(queuedNames(), (QStringList{QStringLiteral("王"), QStringLiteral("林")}));

        QVERIFY(EnvelopeQueue::clear(m_db));
        QCOMPARE(queuedNames(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestEnvelopeQueue)
#include "test_envelope_queue.moc"
