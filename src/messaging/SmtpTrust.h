#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Certificates the user accepted for one SMTP server in the account test, kept by SHA-256
// fingerprint in the settings (SmtpTrust/<host>:<port>). A chain that fails verification is
// accepted only when the server presents exactly the pinned certificate.
namespace SmtpTrust {

// Lower-case hex of the SHA-256 of the certificate's DER form.
QString fingerprint(const QByteArray &certificate);

QString pinned(const QString &host, const QString &port);
// The pinned certificate itself (DER); empty when only its fingerprint was kept.
QByteArray pinnedCertificate(const QString &host, const QString &port);
void pin(const QString &host, const QString &port, const QByteArray &certificate);
bool isPinned(const QString &host, const QString &port, const QByteArray &certificate);

// The authorities (PEM) of the file named by SSL_CERT_FILE and of the files in the folder named
// by SSL_CERT_DIR, as OpenSSL's own tools read them: a company's CA installed that way counts.
QList<QByteArray> environmentAuthorities();

} // namespace SmtpTrust
