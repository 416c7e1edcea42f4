#pragma once

#include <QObject>

// What changed in the data, said once by whoever changed it and heard by every window that
// shows it. Windows never call one another by a method name in a string.
//
// Logic that changes data emits after its transaction commits:
//     emit DataEvents::instance()->customersChanged();
// A window that shows that data connects in its constructor; the connection ends with the
// window. Where the emitter may be a worker thread, connect queued:
//     connect(DataEvents::instance(), &DataEvents::outboxChanged, this, &TFSmsState::refreshGrid,
//             Qt::QueuedConnection);
// The hub lives on the interface thread; emitting from any thread is safe.
class DataEvents : public QObject
{
    Q_OBJECT
public:
    static DataEvents *instance();

    // The outbox is sending or checking: the program should not end under it.
    bool isOutboxBusy() const { return m_outboxBusy.loadRelaxed() != 0; }
    void setOutboxBusy(bool busy);

signals:
    void customersChanged();
    void contactsChanged();
    void outboxChanged();
    void outboxBusyChanged(bool busy);
    void mailQueueChanged();
    void salesChanged();
    // Goods were added to the catalogue in bulk.
    void goodsChanged();
    // A call was logged.
    void callsChanged();
    void settingsChanged();
    // Schedule events were added, moved, snoozed or removed.
    void scheduleChanged();
    // Another database file is open now: everything shown from the old one is stale.
    void databaseSwitched();
    // The program is ending while the outbox is busy: the outbox stops sending.
    void outboxStopRequested();

private:
    DataEvents() = default;
    QAtomicInt m_outboxBusy{0};
};
