#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class QObject;

// Serial ports, in a module beside the program (libtavoli_serial.so) opened when the devices
// are first started: QtSerialPort and udev then stay out of every start. A port is a QIODevice
// (readyRead, write, the blocking waits); opening it and hearing it fail go through here.
namespace Serial {

// A serial device the system has, with what it says about itself ("USB-Serial Controller",
// the maker); the description may be empty.
struct PortInfo {
    QString path;
    QString description;
};

class Kit
{
public:
    virtual ~Kit() = default;
    virtual QIODevice *makePort(QObject *parent) = 0;
    virtual bool open(QIODevice *port, const QString &device, int rate) = 0;
    virtual void whenLost(QIODevice *port, const std::function<void()> &lost) = 0;
    virtual QList<PortInfo> ports() = 0;
};

// A closed port. Without the module it is one that never opens, its error string saying why.
QIODevice *makePort(QObject *parent = nullptr);
// Opens device (a path such as /dev/ttyS2) at rate with 8 data bits, no parity, 1 stop bit and
// no flow control, closing the port first if it is open; false with the port's errorString().
bool open(QIODevice *port, const QString &device, int rate);
// Calls lost on the port's thread once the open port has failed for good (a USB adapter pulled
// out, a line whose far end went away); the port is closed by then.
void whenLost(QIODevice *port, const std::function<void()> &lost);
// The system's serial devices (/dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS* and the like), by path.
QStringList devices();
QList<PortInfo> ports();
// How a device shows in a list: its path, then its description; pathOf reads the path back
// from such a text or from a path typed in.
QString portLabel(const PortInfo &port);
QString pathOf(const QString &label);

// The module's file beside the program, and the one function it exports: Kit *tavoliSerialKit().
inline constexpr const char *moduleName = "libtavoli_serial.so";
inline constexpr const char *factoryName = "tavoliSerialKit";

} // namespace Serial
