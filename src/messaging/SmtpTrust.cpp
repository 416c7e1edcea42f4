#include "messaging/SmtpTrust.h"

#include "core/AppIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace SmtpTrust {

namespace {

QString keyOf(const QString &host, const QString &port)
{
    return QStringLiteral("SmtpTrust/") + host.trimmed().toLower() + QLatin1Char(':') + port.trimmed();
}

QString certificateKeyOf(const QString &host, const QString &port)
{
    return QStringLiteral("SmtpTrustCertificate/") + host.trimmed().toLower() + QLatin1Char(':') + port.trimmed();
}

// Certificate files are small; anything larger is not one.
constexpr qint64 authorityFileLimit = 4 * 1024 * 1024;

void readAuthorities(const QString &path, QList<QByteArray> *out)
{
    QFile file(path);
    if (file.size() > authorityFileLimit || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    if (text.contains("-----BEGIN CERTIFICATE-----"))
        out->append(text);
}

// The hashed folders the TLS layer looks up by itself (Debian's): a variable that names one of them (distributions
// set SSL_CERT_DIR=/etc/ssl/certs) adds nothing, and reading its few hundred files would delay
// the first connection by a third of a second.
bool isSystemStore(const QString &path)
{
    static const QStringList folders = [] {
        QStringList out;
        for (const char *folder : {"/etc/ssl/certs", "/usr/lib/ssl/certs"}) {
            const QString canonical = QFileInfo(QString::fromLatin1(folder)).canonicalFilePath();
            if (!canonical.isEmpty())
                out << canonical;
        }
        return out;
    }();
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    const QString folder = info.isDir() ? canonical : info.dir().canonicalPath();
    return !canonical.isEmpty() && folders.contains(folder);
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

QByteArray pinnedCertificate(const QString &host, const QString &port)
{
    return QByteArray::fromBase64(openRegistry()->value(certificateKeyOf(host, port)).toString().toLatin1());
}

void pin(const QString &host, const QString &port, const QByteArray &certificate)
{
    if (certificate.isEmpty())
        return;
    const auto registry = openRegistry();
    registry->setValue(keyOf(host, port), fingerprint(certificate));
    // Kept whole, so that a later change can show what was accepted before.
    registry->setValue(certificateKeyOf(host, port), QString::fromLatin1(certificate.toBase64()));
}

bool isPinned(const QString &host, const QString &port, const QByteArray &certificate)
{
    const QString expected = pinned(host, port);
    return !expected.isEmpty() && expected.compare(fingerprint(certificate), Qt::CaseInsensitive) == 0;
}

QList<QByteArray> environmentAuthorities()
{
    // Read once for each setting: every connection asks.
    static QMutex mutex;
    static QString readFor;
    static QList<QByteArray> found;
    const QString file = qEnvironmentVariable("SSL_CERT_FILE");
    const QString folders = qEnvironmentVariable("SSL_CERT_DIR");
    QMutexLocker lock(&mutex);
    const QString setting = file + QLatin1Char('\n') + folders;
    if (setting == readFor)
        return found;
    readFor = setting;
    found.clear();
    if (!file.isEmpty() && !isSystemStore(file))
        readAuthorities(file, &found);
    // OpenSSL reads a list of folders separated by ":".
    for (const QString &folder : folders.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (isSystemStore(folder))
            continue;
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
            readAuthorities(dir.filePath(name), &found);
    }
    return found;
}

} // namespace SmtpTrust
