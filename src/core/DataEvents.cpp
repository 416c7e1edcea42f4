#include "DataEvents.h"

#include <QCoreApplication>

DataEvents *DataEvents::instance()
{
    static DataEvents *hub = [] {
        auto *events = new DataEvents;
        // Made on first use, possibly by a worker: it still belongs to the interface thread.
        if (QCoreApplication *app = QCoreApplication::instance())
            events->moveToThread(app->thread());
        return events;
    }();
    return hub;
}

void DataEvents::setOutboxBusy(bool busy)
{
    if (m_outboxBusy.fetchAndStoreRelaxed(busy ? 1 : 0) != (busy ? 1 : 0))
        emit outboxBusyChanged(busy);
}
