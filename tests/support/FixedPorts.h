#pragma once

// The fixed ports that tests bind: the Wi-Fi phones' 30888 (UDP, and TCP for their sessions) and
// the Android apps' TCP 2000, where adb forwards on loopback. A test that binds one is declared
// with tavoli_fixed_ports() in tests/CMakeLists.txt: that keeps it apart from the other port
// tests of its run (RESOURCE_LOCK) and builds it with TAVOLI_FIXED_PORTS, so that it holds the
// machine-wide lock of the same names from its start to its end, and another checkout's run
// waits for it. Whatever starts a peer or a hub on a fixed port requires its name: a test that
// was not declared fails at once, not now and then beside another checkout.

#include "MachineLock.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace FixedPorts {

inline const QString wifiPhones = QStringLiteral("udp_30888");
inline const QString forwardedApp = QStringLiteral("tcp_2000");

// The names this process holds machine-wide.
inline QStringList &held()
{
    static QStringList names;
    return names;
}

inline void require(const QString &name)
{
    if (!held().contains(name))
        qFatal("This test binds the fixed port of %s without holding it machine-wide: declare it with "
               "tavoli_fixed_ports() in tests/CMakeLists.txt.",
               qPrintable(name));
}

// The port a peer script of tests/peers binds, if any.
inline void requireForPeer(const QString &script)
{
    if (script == QLatin1String("fake_wifi_phone.py"))
        require(wifiPhones);
    else if (script == QLatin1String("fake_android_app.py"))
        require(forwardedApp);
}

} // namespace FixedPorts

#ifdef TAVOLI_FIXED_PORTS
namespace {
// Taken before main, so that a wait for another run never counts against Qt's limit of the
// first test function; held until the process ends.
const bool fixedPortsHeld = [] {
    QStringList names = QString::fromLatin1(TAVOLI_FIXED_PORTS).split(QLatin1Char(','), Qt::SkipEmptyParts);
    names.removeIf([](const QString &name) { return FixedPorts::held().contains(name); });
    static std::unique_ptr<MachineLock> lock;
    lock = std::make_unique<MachineLock>(names);
    FixedPorts::held() << names;
    return true;
}();
} // namespace
#endif
