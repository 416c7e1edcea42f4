/*
 * Reduces the machine's host name to a short ASCII word.
 */
#include "messaging/HeloName.h"

#include <QSysInfo>

QString heloNameOf(const QString &hostName)
{
    // The cut comes before the filter, so dropped bytes count towards the 64; "PC-01" becomes
    // "PC01".
    const QByteArray bytes = hostName.toUtf8().left(64);
    QString name;
    for (char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            name += QLatin1Char(c);
    }
    return name.isEmpty() ? QStringLiteral("LocalHost") : name;
}

QString getHeloName() { return heloNameOf(QSysInfo::machineHostName()); }
