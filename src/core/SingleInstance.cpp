#include "SingleInstance.h"

#include "AppIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString SingleInstance::lockPath()
{
    // Beside the user's settings file: one lock per user, as the named mutex was.
    const QString folder = QFileInfo(openRegistry()->fileName()).absolutePath();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/m_APP_NAME.lock");
}

SingleInstance::SingleInstance()
    : m_lock(std::make_unique<QLockFile>(lockPath()))
{
    m_lock->setStaleLockTime(0);
    m_locked = m_lock->tryLock(0);
}
