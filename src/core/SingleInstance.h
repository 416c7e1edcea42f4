#pragma once

#include <QString>

// Keeps a second copy of the program from running for the same user. The lock is the system's
// lock on a file: it goes with the object or with the process, so a crashed copy leaves none.
class SingleInstance
{
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    bool isFirst() const { return m_first; }
    static QString lockPath();

private:
    int m_fd = -1;
    bool m_first = true;
};
