#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Keeps a second copy of the program from running for the same user. The lock is the system's
// lock on a file: it goes with the object or with the process, so a crashed copy leaves none.
// The first copy writes its process id into the lock file, so that a second one can ask it to
// come to the front (SIGUSR1) before it ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    bool isFirst() const { return m_first; }
    static QString lockPath();

    // From a second copy: asks the first one to show itself. False when none could be told.
    bool summonFirst() const;

signals:
    // In the first copy: a second one was started.
    void summoned();

private:
    void listen();
    void installHandler();

    int m_fd = -1;
    bool m_first = true;
    QSocketNotifier *m_notifier = nullptr;
};
