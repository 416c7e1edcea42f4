#pragma once

// ctest's RESOURCE_LOCK keeps apart the tests of one run that bind the same fixed ports (the
// Wi-Fi phones' 30888, the download apps' 2000 on loopback); this keeps them apart from the runs
// of other checkouts on the same machine as well, whose peers would take the port first. Named
// as the RESOURCE_LOCK is, held while the object lives; a test waits for the run holding it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

class MachineLock
{
public:
    explicit MachineLock(QStringList names)
    {
        // One order for every holder, so that two runs never each hold what the other waits for.
        names.sort();
        for (const QString &name : names) {
            const QByteArray path = QFile::encodeName(QDir::temp().filePath(QStringLiteral("tavoli-test-%1.lock").arg(name)));
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                // Said, so that a test that seems to hang is seen waiting for another run.
                std::fprintf(stderr, "Waiting for %s, held by another test run on this machine.\n", path.constData());
                while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
                }
            }
            m_held.push_back(fd);
        }
    }
    ~MachineLock()
    {
        for (const int fd : m_held)
            ::close(fd);
    }
    MachineLock(const MachineLock &) = delete;
    MachineLock &operator=(const MachineLock &) = delete;

private:
    std::vector<int> m_held;
};
