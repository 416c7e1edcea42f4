// The outbox engine without its window: one run through the modem (or a fixed wireless
// terminal) on a serial device, the way a program start and the hub start it, with every log
// line on standard output. The kill tests start it, kill it mid-send and start it again.
//
//   outbox_runner DATABASE DEVICE SCALE [LIMIT_SCALE [fwt]]

#include "core/Database.h"
#include "devices/ComPortMap.h"
#include "devices/DeviceHub.h"
#include "devices/FwtSmsTransport.h"
#include "devices/GsmModemTransport.h"
#include "devices/OutboxRepository.h"
#include "devices/OwedAnswers.h"
#include "devices/SenderCycle.h"
#include "devices/TimingProfile.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || args.size() > 6) {
        QTextStream(stderr) << "usage: outbox_runner DATABASE DEVICE SCALE [LIMIT_SCALE [fwt]]\n";
        return 2;
    }
    TimingProfile::setScale(args.at(3).toDouble());
    if (args.size() > 4)
        TimingProfile::setLimitScale(args.at(4).toDouble());
    const bool terminal = args.size() > 5 && args.at(5) == QStringLiteral("fwt");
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

    SenderCycle cycle;

    OutboxPacing pacing;
    pacing.batch = QStringLiteral("0");
    pacing.pause = QStringLiteral("0");
    pacing.interval = QStringLiteral("0");
    cycle.setPacing(pacing);
    cycle.transports().registerTransport(SmsTransportRegistry::ordinaryType(),
                                       [&hub] { return GsmModemTransport::open(hub); });
    cycle.transports().registerTransport(SmsTransportRegistry::fixedWirelessType(),
                                       [&hub] { return FwtSmsTransport::open(hub); });
    cycle.setFixedWireless(terminal);
    QObject::connect(&cycle, &SenderCycle::logLine, print);
    QObject::connect(&cycle, &SenderCycle::runEnded, &app, [&] {
        print(QStringLiteral("#ended"));
        app.quit();
    });
    // As a program start: the journal settled, and what the last program left owed.
    if (const QString note = OwedStore::restore(hub.phonePort(), cycle.recoverJournal()); !note.isEmpty())
        print(note);

    const auto start = [&] {
        cycle.start();
        if (!cycle.isRunning()) {
            print(QStringLiteral("#ended"));
            app.quit();
        }
    };
    // A terminal is sent to once the probe found it; a modem links itself.
    if (terminal) {
        QObject::connect(&hub, &DeviceHub::probeFinished, &app, start, Qt::SingleShotConnection);
        hub.restartDevices();
    } else {
        hub.openDevicePorts();
        QTimer::singleShot(0, &app, start);
    }
    return app.exec();
}
