#pragma once

#include <QByteArray>
#include <QString>

// Certificates the user accepted for one SMTP server in the account test, kept by SHA-256
// fingerprint in the settings (SmtpTrust/<host>:<port>). A chain that fails verification is
// accepted only when the server presents exactly the pinned certificate.
namespace SmtpTrust {

// Lower-case hex of the SHA-256 of the certificate's DER form.
QString fingerprint(const QByteArray &certificate);

QString pinned(const QString &host, const QString &port);
void pin(const QString &host, const QString &port, const QByteArray &certificate);
bool isPinned(const QString &host, const QString &port, const QByteArray &certificate);

} // namespace SmtpTrust
