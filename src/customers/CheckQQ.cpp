#include "CheckQQ.h"

#include "core/AppIdentity.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

QString CheckQQ::endpoint()
{
    return openRegistry()->value(QStringLiteral("presenceUrl")).toString().trimmed();
}

QUrl CheckQQ::queryUrl(const QString &endpoint, const QString &number)
{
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
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(query);
    // Qt follows redirects unless told otherwise; the service's answer is the first one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "text/html, */*");
    request.setTransferTimeout(timeoutMs);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &CheckQQ::replied);
}

CheckQQ::~CheckQQ()
{
    // The reply is aborted with the network manager below; its finished must not reach a
    // half-destroyed check or the window that owned it.
    if (m_reply)
        m_reply->disconnect(this);
}

CheckQQ *CheckQQ::start(const QString &number, QObject *parent)
{
    const QString trimmed = number.trimmed();
    const QString service = endpoint();
    if (trimmed.isEmpty() || service.isEmpty())
        return nullptr;
    return new CheckQQ(queryUrl(service, trimmed), parent);
}

void CheckQQ::replied()
{
    const int status = m_reply->error() == QNetworkReply::NoError
                               && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
                           ? statusOf(m_reply->readAll())
                           : NoAnswer;
    m_reply->deleteLater();
    deleteLater();
    emit finished(status);
}
