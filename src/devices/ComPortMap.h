#pragma once

#include <QString>
#include <QStringList>

// COMn keeps its meaning on this system: the settings store maps each number to a device path
// (section [SerialPorts], key COMn); an unmapped COMn is /dev/ttyS(n-1).
namespace ComPortMap {

QString devicePath(int number);
void setDevicePath(int number, const QString &path);
// The number of a port setting: n from 1 to 100 where "COM"+n equals it ignoring case, else 0
// ("关闭", an empty text or anything else means no port).
int portNumber(const QString &setting);

} // namespace ComPortMap
