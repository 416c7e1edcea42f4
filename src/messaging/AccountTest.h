#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The account editor's test: the sender's connect and login steps, then QUIT. It blocks, so
// the editor runs it on a thread of its own.
struct AccountTestOutcome {
    bool passed = false;
    // The warning boxes to show, in the order the steps failed.
    QStringList boxes;
    // The connection failed only because the server's certificate was not trusted: the user
    // may accept this certificate and test again.
    bool certificateRefused = false;
    QByteArray certificate; // DER
    QStringList certificateErrors;
    // What was accepted for this server before, when a certificate was: the server's
    // certificate has changed since.
    QString pinnedFingerprint;
    QByteArray pinnedCertificate; // DER; empty when only the fingerprint was kept
    bool certificateChanged() const { return !pinnedFingerprint.isEmpty(); }
};

namespace AccountTest {

AccountTestOutcome run(const QString &host, const QString &port, bool ssl, const QString &userName,
                       const QString &password, bool authenticate);

// Whether to trust the certificate, with the reasons it failed and its SHA-256 fingerprint;
// for a changed certificate the old and the new one side by side. The safe answer is No.
QString trustQuestion(const AccountTestOutcome &outcome);
// Shown when the user does not trust it.
QString notTrustedText();

} // namespace AccountTest
