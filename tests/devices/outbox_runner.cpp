// The outbox engine without its window: one run through the modem on a serial device, the way
// the hub starts it, with every log line on standard output. The kill test starts it, kills it
// mid-send and starts it again.
//
//   outbox_runner DATABASE DEVICE SCALE

#include "core/Database.h"
#include "devices/ComPortMap.h"
#include "devices/DeviceHub.h"
#include "devices/GsmModemTransport.h"
#include "devices/OutboxRepository.h"
#include "devices/SenderCycle.h"
#include "devices/TimingProfile.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: outbox_runner DATABASE DEVICE SCALE\n";
        return 2;
    }
    TimingProfile::setScale(args.at(3).toDouble());
    if (!Database::open(args.at(1))) {
        QTextStream(stderr) << "cannot open " << args.at(1) << "\n";
        return 1;
    }
    OutboxRepository(Database::connection()).ensureJournal();
    ComPortMap::setDevicePath(3, args.at(2));

    QTextStream out(stdout);
    auto print = [&out](const QString &line) {
        out << line << "\n";
        out.flush();
    };

    DeviceHub hub;
    hub.setSettingsSource([] {
        DeviceSettings s;
        s.comPort = QStringLiteral("COM3");
        s.comRate = 115200;
        s.telPort = QStringLiteral("关闭");
        return s;
    });
    QObject::connect(&hub, &DeviceHub::logLine, print);
    hub.openDevicePorts();

    SenderCycle cycle;
    OutboxPacing pacing;
    pacing.batch = QStringLiteral("0");
    pacing.pause = QStringLiteral("0");
    pacing.interval = QStringLiteral("0");
    cycle.setPacing(pacing);
    cycle.transports().registerTransport(SmsTransportRegistry::ordinaryType(),
                                       [&hub] { return GsmModemTransport::open(hub); });
    QObject::connect(&cycle, &SenderCycle::logLine, print);
    QObject::connect(&cycle, &SenderCycle::runEnded, &app, [&] {
        print(QStringLiteral("#ended"));
        app.quit();
    });

    QTimer::singleShot(0, &app, [&] {
        cycle.start();
        if (!cycle.isRunning()) {
            print(QStringLiteral("#ended"));
            app.quit();
        }
    });
    return app.exec();
}
