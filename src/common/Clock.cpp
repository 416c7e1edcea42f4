/*
 * Gives the system time unless a fixed moment is set; an invalid QDateTime stands for none, and a
 * mutex guards it between threads.
 */
#include "Clock.h"

#include <QMutex>

namespace {
QMutex mutex;
QDateTime fixedMoment;
}

namespace Clock {

QDateTime now()
{
    {
        QMutexLocker lock(&mutex);
        if (fixedMoment.isValid())
            return fixedMoment;
    }
    return QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixed(const QDateTime &moment)
{
    QMutexLocker lock(&mutex);
    fixedMoment = moment;
}

void reset()
{
    setFixed(QDateTime());
}

} // namespace Clock
