/*
 * Looks a point's name up in an environment variable, read afresh at each call and compared
 * case-sensitively, and on a match sends the process SIGKILL, which no handler can catch.
 */
#include "CrashPoint.h"

#include <QByteArray>
#include <QStringList>

#include <csignal>
#include <unistd.h>

namespace CrashPoint {

bool armed(const QString &point)
{
    const QByteArray wanted = qgetenv(environmentName);
    if (wanted.isEmpty() || point.isEmpty())
        return false;
    const QStringList names = QString::fromUtf8(wanted).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        if (name.trimmed() == point)
            return true;
    }
    return false;
}

void hit(const QString &point)
{
    if (armed(point))
        ::kill(::getpid(), SIGKILL);
}

} // namespace CrashPoint
