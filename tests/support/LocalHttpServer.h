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
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_requests = 0;
    QList<QByteArray> m_paths;
};
