/*
 * Translates COM numbers to device paths through the settings store, and port settings to COM
 * numbers.
 */
#include "devices/ComPortMap.h"

#include "core/AppIdentity.h"

#include <QSettings>

namespace ComPortMap {

namespace {
QString key(int number)
{
    return QStringLiteral("SerialPorts/COM%1").arg(number);
}
} // namespace

QString devicePath(int number)
{
    const QString mapped = openRegistry()->value(key(number)).toString();
    // Without an entry COM1 becomes /dev/ttyS0.
    return mapped.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(number - 1) : mapped;
}

void setDevicePath(int number, const QString &path)
{
    const auto registry = openRegistry();
    // Removing the key brings the /dev/ttyS default back for this number.
    if (path.isEmpty())
        registry->remove(key(number));
    else
        registry->setValue(key(number), path);
}

int portNumber(const QString &setting)
{
    // Whole names are compared, so "com3" gives 3 but "COM03" gives 0.
    for (int n = 1; n <= 100; ++n) {
        if (setting.compare(QStringLiteral("COM%1").arg(n), Qt::CaseInsensitive) == 0)
            return n;
    }
    return 0;
}

} // namespace ComPortMap
