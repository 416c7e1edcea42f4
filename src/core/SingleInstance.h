#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Keeps a second copy of the program from running for the same user. The lock is released
// when the object goes, and a crashed copy's stale lock is taken over.
class SingleInstance
{
public:
    SingleInstance();
    bool isFirst() const { return m_locked; }
    static QString lockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_locked = false;
};
