/*
 * Runs a serial device on its own thread and lets other threads open, write and close it through
 * blocking calls queued there. Received bytes go the other way: the port's thread appends them to
 * a buffer under m_bufferLock, and waiters copy or take them under the same lock. Device, speed
 * and lease holder have a second lock, m_stateLock, which is released before a blocking call
 * starts. The lease is bookkeeping only: open(), write() and close() do not check it, so users
 * must take it first.
 */
#include "devices/PhonePort.h"

#include "devices/SerialKit.h"

#include <QIODevice>
#include <QThread>

#include <chrono>

PhonePort::PhonePort(QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_serial(Serial::makePort(nullptr))
{
    m_thread->setObjectName(QStringLiteral("PhonePort"));
    // Qt refuses to move an object that has a parent, hence the nullptr given to makePort().
    m_serial->moveToThread(m_thread);
    connect(m_serial, &QIODevice::readyRead, m_serial, [this] { append(m_serial->readAll()); });
    Serial::whenLost(m_serial, [this] {
        m_open.store(false);
        emit lost();
    });
    m_thread->start();
}

PhonePort::~PhonePort()
{
    close();
    // The port is deleted on its own thread while that event loop still runs; after quit() this
    // blocking call could wait forever.
    QMetaObject::invokeMethod(m_serial, [this] { delete m_serial; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

qint64 PhonePort::clock()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool PhonePort::open(const QString &device, int rate, QString *error)
{
    {
        QMutexLocker lock(&m_stateLock);
        // Another device owes nothing of what this one did; the same one may have restarted.
        if (!m_device.isEmpty() && device != m_device)
            m_owed.clear();
        else
            m_owed.forgetNumbering();
        // Stored before the attempt, so reopen() can retry a device that failed to open.
        m_device = device;
        m_rate = rate;
    }
    bool ok = false;
    QString message;
    // The caller waits for the lambda, which keeps the captured references valid; called from the
    // port's own thread this would deadlock.
    QMetaObject::invokeMethod(
        m_serial,
        [&] {
            ok = Serial::open(m_serial, device, rate);
            if (!ok)
                message = m_serial->errorString();
            m_open.store(ok);
        },
        Qt::BlockingQueuedConnection);
    if (error)
        *error = message;
    return ok;
}

// Unread bytes, the device and the speed outlast the close; reopen() needs the last two.
void PhonePort::close()
{
    QMetaObject::invokeMethod(
        m_serial,
        [this] {
            if (m_serial->isOpen())
                m_serial->close();
            m_open.store(false);
        },
        Qt::BlockingQueuedConnection);
}

void PhonePort::setOwedDevice(const QString &device)
{
    QMutexLocker lock(&m_stateLock);
    if (m_device.isEmpty())
        m_device = device;
}

QString PhonePort::device() const
{
    QMutexLocker lock(&m_stateLock);
    return m_device;
}

int PhonePort::rate() const
{
    QMutexLocker lock(&m_stateLock);
    return m_rate;
}

bool PhonePort::reopen()
{
    const QString path = device();
    if (path.isEmpty())
        return false;
    close();
    return open(path, rate());
}

bool PhonePort::write(const QByteArray &bytes)
{
    bool ok = false;
    QMetaObject::invokeMethod(
        m_serial,
        [&] {
            ok = m_serial->isOpen() && m_serial->write(bytes) == bytes.size();
        },
        Qt::BlockingQueuedConnection);
    return ok;
}

void PhonePort::append(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    {
        QMutexLocker lock(&m_bufferLock);
        // Only the first bytes into an empty buffer set the stamp: arrivals at 1000 and 1200 ms
        // leave 1000.
        if (m_buffer.isEmpty())
            m_bufferSince = clock();
        m_buffer.append(bytes);
    }
    // Emitted after the lock is released, so a directly connected slot may call takeBuffer().
    emit received(bytes);
}

QByteArray PhonePort::buffer() const
{
    QMutexLocker lock(&m_bufferLock);
    return m_buffer;
}

void PhonePort::clearBuffer()
{
    QMutexLocker lock(&m_bufferLock);
    m_buffer.clear();
    m_bufferSince = 0;
}

QByteArray PhonePort::takeBuffer(qint64 *since)
{
    QMutexLocker lock(&m_bufferLock);
    QByteArray out;
    out.swap(m_buffer);
    if (since)
        *since = out.isEmpty() ? 0 : m_bufferSince;
    m_bufferSince = 0;
    return out;
}

// Never waits, and a second request by the same holder fails too.
bool PhonePort::tryLease(Holder holder)
{
    QMutexLocker lock(&m_stateLock);
    if (m_holder != Holder::None)
        return false;
    m_holder = holder;
    return true;
}

// Frees the lease whoever holds it, so call it only after a tryLease() that succeeded. The signal
// follows the unlock, so a listener can take the lease at once.
void PhonePort::releaseLease()
{
    {
        QMutexLocker lock(&m_stateLock);
        m_holder = Holder::None;
    }
    emit leaseReleased();
}

PhonePort::Holder PhonePort::leaseHolder() const
{
    QMutexLocker lock(&m_stateLock);
    return m_holder;
}
