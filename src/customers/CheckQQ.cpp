/*
 * Asks a presence service about one QQ number and turns the text it sends back into a Status.
 * start builds the query and creates the check; the download's callback passes the body through
 * statusOf to answered, which reports the result and ends the object's life.
 */
#include "CheckQQ.h"

#include "common/NetKit.h"
#include "core/AppIdentity.h"

#include <QSettings>
#include <QTimer>

QString CheckQQ::endpoint()
{
    return openRegistry()->value(QStringLiteral("presenceUrl")).toString().trimmed();
}

QUrl CheckQQ::queryUrl(const QString &endpoint, const QString &number)
{
    // The path is appended directly, so the endpoint must bring its own trailing slash.
    return QUrl(endpoint + QStringLiteral("getonline?Type=1&") + QString::fromLatin1(QUrl::toPercentEncoding(number))
                + QLatin1Char(':'));
}

CheckQQ::Status CheckQQ::statusOf(const QByteArray &answer)
{
    const QByteArray text = answer.trimmed();
    if (text == "online[0]=0;")
        return Offline;
    if (text == "online[0]=1;")
        return Online;
    return NoAnswer;
}

CheckQQ::CheckQQ(const QUrl &query, QObject *parent, int timeoutMs)
    : QObject(parent)
{
    Net::Kit *network = Net::kit();
    if (!network) {
        // A caller can connect to finished once the constructor has returned, so the answer waits
        // for the event loop.
        QTimer::singleShot(0, this, [this] { answered(NoAnswer); });
        return;
    }
    Net::HttpRequest request;
    request.url = query;
    request.headers = {{"Accept", "text/html, */*"}};
    request.timeoutMs = timeoutMs;
    // The service's first answer is the answer: no proxy, no redirect followed.
    request.direct = true;
    request.finished = [this](const Net::HttpAnswer &answer) {
        answered(answer.ok && answer.status == 200 ? statusOf(answer.body) : NoAnswer);
    };
    m_download = network->get(std::move(request));
}

// A late answer goes with the download, never to a half-destroyed check or its window.
CheckQQ::~CheckQQ() = default;

CheckQQ *CheckQQ::start(const QString &number, QObject *parent)
{
    const QString trimmed = number.trimmed();
    const QString service = endpoint();
    if (trimmed.isEmpty() || service.isEmpty())
        return nullptr;
    return new CheckQQ(queryUrl(service, trimmed), parent);
}

void CheckQQ::answered(int status)
{
    // Deletion is deferred to the event loop, so the object still exists while finished is
    // emitted.
    deleteLater();
    emit finished(status);
}
