#include "messaging/SmtpTrust.h"

#include "core/AppIdentity.h"

#include <QCryptographicHash>
#include <QSettings>

namespace SmtpTrust {

namespace {

QString keyOf(const QString &host, const QString &port)
{
    return QStringLiteral("SmtpTrust/") + host.trimmed().toLower() + QLatin1Char(':') + port.trimmed();
}

} // namespace

QString fingerprint(const QByteArray &certificate)
{
    if (certificate.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(certificate, QCryptographicHash::Sha256).toHex());
}

QString pinned(const QString &host, const QString &port)
{
    return openRegistry()->value(keyOf(host, port)).toString();
}

void pin(const QString &host, const QString &port, const QByteArray &certificate)
{
    if (!certificate.isEmpty())
        openRegistry()->setValue(keyOf(host, port), fingerprint(certificate));
}

bool isPinned(const QString &host, const QString &port, const QByteArray &certificate)
{
    const QString expected = pinned(host, port);
    return !expected.isEmpty() && expected.compare(fingerprint(certificate), Qt::CaseInsensitive) == 0;
}

} // namespace SmtpTrust
