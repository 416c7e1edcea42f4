/*
 * Runs the pop-up decision as a table-driven test, with no database or real number parser behind
 * it. Each row gives the screen state, the settings and a coded lookup result, followed by the
 * outcome expected from them. The test body turns the row into a Situation, hands decide() a stub
 * parser and a lambda that plays the customer lookup, then compares the outcome field by field.
 * The lambda also records what it was asked for, so a row can demand that no lookup took place.
 */
#include "devices/IncomingCallDecision.h"

#include <QtTest>

using namespace IncomingCallDecision;

// Lets QTest keep an Action in a data column, which is stored by meta type. It has to stand at
// global scope, outside any namespace.
Q_DECLARE_METATYPE(IncomingCallDecision::Action)

namespace {

// Puts the same text in every number field, so the string that reaches the lookup can be compared
// directly with the situation's number.
CallerId::CallerNumber mobileCaller(const QString &number)
{
    CallerId::CallerNumber caller;
    caller.kind = CallerId::CallerNumber::Kind::Mobile;
    caller.number = number;
    caller.search = number;
    caller.mobile = number;
    return caller;
}

} // namespace

// The screen pop's choice for one caller, from the customers that hold the number.
class TestIncomingCallDecision : public QObject
{
    Q_OBJECT
private slots:
    void decide_data();
    void decide();
};

void TestIncomingCallDecision::decide_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("popupNumber");
    QTest::addColumn<QString>("found"); // customer ids, "none", or "fail"
    QTest::addColumn<bool>("autoAdd");
    QTest::addColumn<bool>("showOrigin");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("customId");
    QTest::addColumn<QList<int>>("customers");
    // -1 is a real expectation here, a row logged without a customer, so the absence of a row
    // needs a different value.
    QTest::addColumn<int>("logged"); // customer of the call-log row; -2: no row
    QTest::addColumn<bool>("searchOrigin");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<bool>("lookedUp");

    // A typed empty list, because the streamed value must match the column's QList<int> type
    // exactly.
    const QList<int> none;
    QTest::newRow("one customer") << false << QString() << "7" << false << true << Action::OpenCustomer << 7 << none << 7
                                  << false << QString() << true;
    QTest::newRow("several customers") << false << QString() << "3,5" << true << false << Action::ChooseAmong << -1
                                       << QList<int>{3, 5} << -2 << false << QString() << true;
    QTest::newRow("no customer, auto-add") << false << QString() << "none" << true << false << Action::AddNew << -1
                                           << none << -1 << false << QString() << true;
    QTest::newRow("no customer, no auto-add") << false << QString() << "none" << false << false << Action::Nothing << -1
                                              << none << -1 << false << QString() << true;
    QTest::newRow("no customer, origin search") << false << QString() << "none" << false << true << Action::Nothing
                                                << -1 << none << -1 << true << QString() << true;
    // The lookup would find customer 7 and both settings are on, yet the lock must win before any
    // search.
    QTest::newRow("locked screen") << true << QString() << "7" << true << true << Action::Nothing << -1 << none << -2
                                   << false << QStringLiteral("已锁定界面，不能弹屏！") << false;
    // popupNumber equals the number decide() is given below, so the earlier pop-up is raised and
    // customer 7 is never looked up.
    QTest::newRow("same number again") << false << QStringLiteral("13912345678") << "7" << true << true
                                       << Action::RaiseEarlier << -1 << none << -2 << false
                                       << QStringLiteral("重复的来电号码：13912345678") << false;
    QTest::newRow("another caller's pop-up open") << false << QStringLiteral("13900000000") << "7" << false << false
                                                  << Action::OpenCustomer << 7 << none << 7 << false << QString() << true;
    // A failed lookup must not pass for "no customer": auto-add is on, yet nothing is added and no
    // call is logged.
    QTest::newRow("lookup failed") << false << QString() << "fail" << true << true << Action::Nothing << -1 << none << -2
                                   << false << QStringLiteral("database is locked") << true;
}

void TestIncomingCallDecision::decide()
{
    QFETCH(bool, locked);
    QFETCH(QString, popupNumber);
    QFETCH(QString, found);
    QFETCH(bool, autoAdd);
    QFETCH(bool, showOrigin);
    QFETCH(Action, action);
    QFETCH(int, customId);
    QFETCH(QList<int>, customers);
    QFETCH(int, logged);
    QFETCH(bool, searchOrigin);
    QFETCH(QString, logLine);
    QFETCH(bool, lookedUp);

    Situation situation;
    // Fixed for all rows; the pop-up numbers in the table count as same or different against this
    // value.
    situation.number = QStringLiteral("13912345678");
    situation.screenLocked = locked;
    situation.popupNumber = popupNumber;
    situation.autoAddCaller = autoAdd;
    situation.showCallerOrigin = showOrigin;
    situation.callKind = CallerId::mobileCall;

    QStringList searched;
    const Outcome outcome = IncomingCallDecision::decide(
        situation, mobileCaller, [&](const QString &search) -> Fetched<QList<int>> {
            searched << search;
            if (found == QLatin1String("fail"))
                return Fetched<QList<int>>::failed(QStringLiteral("database is locked"));
            if (found == QLatin1String("none"))
                return Fetched<QList<int>>::notFound();
            QList<int> ids;
            // "3,5" becomes {3, 5}, and "7" becomes {7}.
            for (const QString &id : found.split(QLatin1Char(',')))
                ids << id.toInt();
            return Fetched<QList<int>>::found(ids);
        });

    QCOMPARE(outcome.action, action);
    QCOMPARE(outcome.number, situation.number);
    QCOMPARE(outcome.customId, customId);
    QCOMPARE(outcome.customers, customers);
    QCOMPARE(outcome.searchOrigin, searchOrigin);
    QCOMPARE(outcome.logLine, logLine);
    // Comparing the whole list also catches a second lookup or one made with different text.
    QCOMPARE(searched, lookedUp ? QStringList{situation.number} : QStringList());
    // QCOMPARE returns from the function on a mismatch, so the block below runs only when a row
    // was expected.
    QCOMPARE(outcome.callLog.has_value(), logged != -2);
    if (outcome.callLog) {
        QCOMPARE(outcome.callLog->customId, logged);
        QCOMPARE(outcome.callLog->caller.number, situation.number);
        QCOMPARE(outcome.callLog->callKind, CallerId::mobileCall);
    }
}

QTEST_APPLESS_MAIN(TestIncomingCallDecision)
#include "test_incoming_call_decision.moc"
