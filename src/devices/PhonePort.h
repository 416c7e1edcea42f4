#pragma once

#include "devices/OwedLine.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class QIODevice;
class QThread;

// One serial port (the phone's or the caller-ID modem's) owned by its own I/O thread. Received
// bytes go into a buffer that the port's thread appends to and the waiters copy and clear under
// one mutex. Every member may be called from any thread but the port's own.
//
// One dialogue at a time: a user takes a lease (PortLease) for the length of its dialogue, and
// whoever would close or reopen the port under it waits for leaseReleased().
class PhonePort : public QObject
{
    Q_OBJECT
public:
    enum class Holder { None, Probe, Command, Run };

    explicit PhonePort(QObject *parent = nullptr);
    ~PhonePort() override;

    // The clock of the line, in ms: counted since the machine started, so the user's clock
    // changes move neither the stamps of received bytes nor what is owed.
    static qint64 clock();

    // device: a path such as /dev/ttyS2; 8 data bits, no parity, 1 stop bit.
    bool open(const QString &device, int rate, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_open.load(); }
    QString device() const;
    int rate() const;
    // Reopens with the last device and speed.
    bool reopen();

    bool write(const QByteArray &bytes);

    QByteArray buffer() const;
    void clearBuffer();
    // Copies and clears in one step; since, when given, hears when the oldest of the bytes came
    // (by clock(); 0 when there were none).
    QByteArray takeBuffer(qint64 *since = nullptr);

    // Lease of the port; tryLease fails while another holds it.
    bool tryLease(Holder holder);
    void releaseLease();
    Holder leaseHolder() const;
    bool isLeased() const { return leaseHolder() != Holder::None; }

    // What the device on this line still owes the program; kept while the port is closed and
    // reopened on the same device, for the lease holder's use.
    OwedLine &owedLine() { return m_owed; }
    // The version of what is owed last written through for a restart (OwedStore).
    int savedOwedVersion() const { return m_savedOwedVersion; }
    void setSavedOwedVersion(int version) { m_savedOwedVersion = version; }
    // Before the first open: the device what is owed went to, so that another one drops it.
    void setOwedDevice(const QString &device);
    // Whether the user was told that what is owed could not be kept; told again only after a
    // write succeeded.
    bool owedStoreTold() const { return m_owedStoreTold.load(); }
    void setOwedStoreTold(bool told) { m_owedStoreTold.store(told); }

signals:
    // Bytes were appended to the buffer (emitted on the port's thread). They come along, so a
    // watcher sees every byte even when a waiter takes the buffer first.
    void received(const QByteArray &bytes);
    // The port closed by itself: the device went away.
    void lost();
    void leaseReleased();
    // What is owed could not be kept for a restart (emitted on the thread that tried).
    void owedStoreFailed(const QString &text);

private:
    void append(const QByteArray &bytes);

    QThread *m_thread;
    QIODevice *m_serial; // lives on m_thread
    std::atomic<bool> m_open{false};
    mutable QMutex m_bufferLock;
    QByteArray m_buffer;
    qint64 m_bufferSince = 0;
    mutable QMutex m_stateLock;
    QString m_device;
    int m_rate = 0;
    Holder m_holder = Holder::None;
    OwedLine m_owed;
    int m_savedOwedVersion = 0;
    std::atomic<bool> m_owedStoreTold{false};
};

// A lease held for the life of the object; test it before use.
class PortLease
{
public:
    PortLease(PhonePort &port, PhonePort::Holder holder)
        : m_port(port), m_held(port.tryLease(holder))
    {
    }
    ~PortLease()
    {
        if (m_held)
            m_port.releaseLease();
    }
    PortLease(const PortLease &) = delete;
    PortLease &operator=(const PortLease &) = delete;
    explicit operator bool() const { return m_held; }

private:
    PhonePort &m_port;
    bool m_held;
};
