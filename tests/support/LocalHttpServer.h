#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP/1.0 server on 127.0.0.1 for the update checks: serves fixed files, answers 404
// for anything else, or holds a download open half way (to stop it).
class LocalHttpServer
{
public:
    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &folder) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(folder);
    }

    void serve(const QByteArray &path, const QByteArray &body)
    {
        m_stalled.removeAll(path);
        m_files.insert(path, body);
    }
    // Sends the headers and the first bytes of a larger body, then waits forever.
    void stall(const QByteArray &path) { m_stalled.append(path); }
    // Answers a request for the path with a redirect to location.
    void redirect(const QByteArray &path, const QByteArray &location) { m_redirects.insert(path, location); }
    // Takes requests for the path but answers none until release(), as a slow peer does.
    void hold(const QByteArray &path) { m_held.append(path); }
    void release()
    {
        m_held.clear();
        const auto waiting = m_waiting;
        m_waiting.clear();
        for (const auto &[socket, path] : waiting) {
            if (socket)
                respond(socket, path);
        }
    }
    int requests() const { return m_requests; }
    QList<QByteArray> paths() const { return m_paths; }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        ++m_requests;
        const QByteArray path = buffer.split(' ').value(1);
        m_paths.append(path);
        if (m_held.contains(path)) {
            m_waiting.append({socket, path});
            return;
        }
        respond(socket, path);
    }
    void respond(QTcpSocket *socket, const QByteArray &path)
    {
        if (m_redirects.contains(path)) {
            socket->write("HTTP/1.0 302 Found\r\nLocation: " + m_redirects.value(path) + "\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        if (m_stalled.contains(path)) {
            socket->write("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(20000, ';'));
            socket->flush();
            return;
        }
        if (m_files.contains(path)) {
            const QByteArray body = m_files.value(path);
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        } else {
            socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
        }
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, QByteArray> m_files;
    QList<QByteArray> m_stalled;
    QHash<QByteArray, QByteArray> m_redirects;
    QList<QByteArray> m_held;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_waiting;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_requests = 0;
    QList<QByteArray> m_paths;
};
