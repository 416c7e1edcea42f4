#pragma once

// Limits of the waits for a peer, a helper program or the disk, stretched by how busy the machine
// is. A wait ends as soon as its condition holds, so a generous limit costs a passing test
// nothing; it only decides how long a real fault takes to show. A machine loaded several times
// over its CPUs (load 30 on 8 cores) slows the tests and never fails them.

#include <QByteArray>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace Patience {

// How many times slower than a quiet machine this one runs a process now: its load over its
// CPUs, at least 1. TAVOLI_TEST_PATIENCE, when set, is taken instead.
inline double factor()
{
    bool given = false;
    const double set = qEnvironmentVariable("TAVOLI_TEST_PATIENCE").toDouble(&given);
    if (given && set > 0)
        return set;
    double load[1] = {0};
    if (getloadavg(load, 1) < 1)
        return 1;
    return std::max(1.0, load[0] / std::max(1, QThread::idealThreadCount()));
}

// The limit of a wait that takes at most quietMs on a quiet machine, at this moment's pace.
inline int ms(int quietMs)
{
    return int(std::min(double(INT_MAX), quietMs * factor()));
}

} // namespace Patience
