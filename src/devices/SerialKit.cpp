#include "devices/SerialKit.h"

#include "common/HelperModule.h"

#include <QIODevice>

namespace Serial {

namespace {

Kit *kit(QString *error = nullptr)
{
    static HelperModule module(moduleName, factoryName, "串口");
    return static_cast<Kit *>(module.object(error));
}

// Stands in for a port when the module could not be loaded.
class MissingPort : public QIODevice
{
public:
    MissingPort(const QString &why, QObject *parent)
        : QIODevice(parent)
    {
        setErrorString(why);
    }
    bool open(OpenMode) override { return false; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

QIODevice *makePort(QObject *parent)
{
    QString error;
    if (Kit *serial = kit(&error))
        return serial->makePort(parent);
    return new MissingPort(error, parent);
}

bool open(QIODevice *port, const QString &device, int rate)
{
    Kit *serial = kit();
    return serial ? serial->open(port, device, rate) : port->open(QIODevice::ReadWrite);
}

void whenLost(QIODevice *port, const std::function<void()> &lost)
{
    if (Kit *serial = kit())
        serial->whenLost(port, lost);
}

QStringList devices()
{
    Kit *serial = kit();
    return serial ? serial->devices() : QStringList();
}

} // namespace Serial
