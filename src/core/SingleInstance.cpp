#include "SingleInstance.h"

#include "AppIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a pipe; the notifier reads it on the event loop.
int summonPipe[2] = {-1, -1};

void onSummon(int)
{
    const int saved = errno;
    if (summonPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(summonPipe[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

QString SingleInstance::lockPath()
{
    // Beside the user's settings file: one lock per user, as the named mutex was.
    const QString folder = QFileInfo(openRegistry()->fileName()).absolutePath();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/m_APP_NAME.lock");
}

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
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
        return;
    }
    listen();
}

// The handler goes in before the process id is written: a second copy can only signal a first
// one that is ready for it.
void SingleInstance::listen()
{
    // An id left by a crashed copy must not be signalled: it may be another program's now.
    if (::ftruncate(m_fd, 0) != 0)
        return;
    if (summonPipe[0] < 0) {
        if (::pipe2(summonPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        installHandler();
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    [[maybe_unused]] const ssize_t written = ::pwrite(m_fd, pid.constData(), size_t(pid.size()), 0);
}

void SingleInstance::installHandler()
{
    struct sigaction action = {};
    action.sa_handler = onSummon;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, nullptr);
    m_notifier = new QSocketNotifier(summonPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(summonPipe[0], bytes, sizeof bytes) > 0) {
        }
        emit summoned();
    });
}

bool SingleInstance::summonFirst() const
{
    QFile lock(lockPath());
    if (!lock.open(QIODevice::ReadOnly))
        return false;
    bool number = false;
    const qint64 pid = lock.read(32).trimmed().toLongLong(&number);
    if (!number || pid <= 1)
        return false;
    // Only a copy of this program is signalled: an id left behind may be another program's now.
    const QString ours = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString theirs = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return !ours.isEmpty() && ours == theirs && ::kill(pid_t(pid), SIGUSR1) == 0;
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0) {
        // No id is left behind for a later copy to signal.
        const bool cleared = ::ftruncate(m_fd, 0) == 0;
        Q_UNUSED(cleared);
    }
    if (m_notifier) {
        // A late summons must not end the program on its way out.
        ::signal(SIGUSR1, SIG_IGN);
        delete m_notifier;
        ::close(summonPipe[0]);
        ::close(summonPipe[1]);
        summonPipe[0] = summonPipe[1] = -1;
    }
    if (m_fd >= 0)
        ::close(m_fd);
}
