/*
 * Checks the event hub, the session and the silent progress sink without a GUI. The hub and the
 * session are single instances that outlive each test, so a test that depends on their state
 * resets it before it starts to count signals. Signals are counted either by a spy or by a queued
 * slot that needs the main thread's event loop.
 */
#include "core/DataEvents.h"
#include "core/ProgressSink.h"
#include "core/Session.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

class TestDataEvents : public QObject
{
    Q_OBJECT
private slots:
    void workerChangeReachesListenerOnItsThread();
    void outboxBusySaysOnlyChanges();
    void sessionKeepsUserAndChangeFlag();
    void silentProgressCancelsWhereTold();
};

void TestDataEvents::workerChangeReachesListenerOnItsThread()
{
    // The listener is the connection's context: the slot runs in its thread, and its destruction
    // ends the connection before the captured locals are gone.
    QObject listener;
    QThread *heardOn = nullptr;
    int heard = 0;
    connect(DataEvents::instance(), &DataEvents::outboxChanged, &listener, [&] {
        heardOn = QThread::currentThread();
        ++heard;
    }, Qt::QueuedConnection);

    QThread *worker = QThread::create([] { emit DataEvents::instance()->outboxChanged(); });
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;

    // The queued call is delivered only once this thread handles events, which wait() did not do.
    QTRY_COMPARE(heard, 1);
    QCOMPARE(heardOn, listener.thread());
}

void TestDataEvents::outboxBusySaysOnlyChanges()
{
    DataEvents *hub = DataEvents::instance();
    hub->setOutboxBusy(false);
    QSignalSpy spy(hub, &DataEvents::outboxBusyChanged);
    hub->setOutboxBusy(true);
    hub->setOutboxBusy(true);
    QVERIFY(hub->isOutboxBusy());
    hub->setOutboxBusy(false);
    QVERIFY(!hub->isOutboxBusy());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

void TestDataEvents::sessionKeepsUserAndChangeFlag()
{
    Session *session = Session::instance();
    session->clear();
    QSignalSpy spy(session, &Session::userChanged);
    session->setUser(3, QStringLiteral("店长"));
    session->setUserName(QStringLiteral("店长"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(session->userId(), 3);
    QCOMPARE(session->userName(), QStringLiteral("店长"));
    session->setDataChanged(true);
    QVERIFY(session->isDataChanged());
    session->clear();
    QVERIFY(!session->isDataChanged());
    QCOMPARE(session->userName(), QString());
}

void TestDataEvents::silentProgressCancelsWhereTold()
{
    SilentProgress never;
    never.start(10);
    never.stepTo(10);
    QVERIFY(!never.isCanceled());

    SilentProgress atThree(3);
    ProgressSink &sink = atThree;
    sink.start(10);
    int done = 0;
    // The third step reports 3, the sink then says canceled, and the loop ends with seven steps
    // undone.
    for (int i = 0; i < 10 && !sink.isCanceled(); ++i)
        sink.stepTo(++done);
    QCOMPARE(done, 3);
}

QTEST_GUILESS_MAIN(TestDataEvents)
#include "test_data_events.moc"
