#include "devices/SerialKit.h"

#include "common/HelperModule.h"

#include <QIODevice>

#include <algorithm>
#include <tuple>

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

QList<PortInfo> ports()
{
    Kit *serial = kit();
    QList<PortInfo> out = serial ? serial->ports() : QList<PortInfo>();
    // Adapters first: a device that is plugged in is far likelier the one meant than a
    // mainboard port; within a kind in number order (ttyS2 before ttyS10).
    const auto rank = [](const QString &path) {
        if (path.contains(QLatin1String("ttyUSB")))
            return 0;
        if (path.contains(QLatin1String("ttyACM")))
            return 1;
        if (path.contains(QLatin1String("ttyS")))
            return 3;
        return 2;
    };
    const auto number = [](const QString &path) {
        qsizetype digits = path.size();
        while (digits > 0 && path.at(digits - 1).isDigit())
            --digits;
        return std::pair(path.left(digits), path.mid(digits).toInt());
    };
    std::stable_sort(out.begin(), out.end(), [&](const PortInfo &a, const PortInfo &b) {
        return std::tuple(rank(a.path), number(a.path)) < std::tuple(rank(b.path), number(b.path));
    });
    return out;
}

QStringList devices()
{
    QStringList out;
    for (const PortInfo &port : ports())
        out << port.path;
    return out;
}

QString portLabel(const PortInfo &port)
{
    return port.description.isEmpty() ? port.path : port.path + QStringLiteral("  ") + port.description;
}

QString pathOf(const QString &label)
{
    // Device paths hold no blanks; the description follows the first one.
    const QString trimmed = label.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    return blank < 0 ? trimmed : trimmed.left(blank);
}

} // namespace Serial
