// The serial module: QtSerialPort behind Serial::Kit, opened when the devices first need a port.
#include "devices/SerialKit.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace {

class QtKit : public Serial::Kit
{
public:
    QIODevice *makePort(QObject *parent) override { return new QSerialPort(parent); }

    bool open(QIODevice *port, const QString &device, int rate) override
    {
        auto *serial = static_cast<QSerialPort *>(port);
        if (serial->isOpen())
            serial->close();
        serial->setPortName(device);
        serial->setBaudRate(rate);
        serial->setDataBits(QSerialPort::Data8);
        serial->setParity(QSerialPort::NoParity);
        serial->setStopBits(QSerialPort::OneStop);
        serial->setFlowControl(QSerialPort::NoFlowControl);
        return serial->open(QIODevice::ReadWrite);
    }

    void whenLost(QIODevice *port, const std::function<void()> &lost) override
    {
        auto *serial = static_cast<QSerialPort *>(port);
        QObject::connect(serial, &QSerialPort::errorOccurred, serial, [serial, lost](QSerialPort::SerialPortError error) {
            // A USB adapter pulled out, or a line whose far end went away: a read then meets the
            // end of the file, which the port reports as a read error.
            if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && serial->isOpen()) {
                serial->close();
                lost();
            }
        });
    }

    QList<Serial::PortInfo> ports() override
    {
        QList<Serial::PortInfo> out;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
            QStringList about;
            for (const QString &part : {info.description(), info.manufacturer()}) {
                if (!part.trimmed().isEmpty() && !about.contains(part.trimmed()))
                    about << part.trimmed();
            }
            out.append({info.systemLocation(), about.join(QStringLiteral(", "))});
        }
        return out;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT Serial::Kit *tavoliSerialKit()
{
    static QtKit kit;
    return &kit;
}
