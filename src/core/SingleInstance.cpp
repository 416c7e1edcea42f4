#include "SingleInstance.h"

#include "AppIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString SingleInstance::lockPath()
{
    // Beside the user's settings file: one lock per user, as the named mutex was.
    const QString folder = QFileInfo(openRegistry()->fileName()).absolutePath();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/m_APP_NAME.lock");
}

SingleInstance::SingleInstance()
{
    m_fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A folder the lock cannot be made in says nothing of another copy: the program runs.
    if (m_fd < 0)
        return;
    int locked;
    do
        locked = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (locked < 0 && errno == EINTR);
    if (locked < 0) {
        m_first = errno != EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
    }
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
