#include "common/NetKit.h"

#include "common/AppPaths.h"

#include <QLibrary>
#include <QMutex>

namespace Net {

Kit *kit(QString *error)
{
    static QMutex mutex;
    static Kit *loaded = nullptr;
    static QString failure;
    QMutexLocker lock(&mutex);
    if (!loaded && failure.isEmpty()) {
        // Never unloaded: downloads and sockets of the module may live until the program ends.
        QLibrary library(AppPaths::helperProgram(QLatin1String(moduleName)));
        using Factory = Kit *(*)();
        const auto factory = library.load() ? reinterpret_cast<Factory>(library.resolve(factoryName)) : nullptr;
        if (factory)
            loaded = factory();
        if (!loaded)
            failure = QStringLiteral("无法载入网络模块：") + library.errorString();
    }
    if (!loaded && error)
        *error = failure;
    return loaded;
}

} // namespace Net
