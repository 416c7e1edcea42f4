/*
 * Makes a trial connection and login to a mail server, turns what went wrong into warning texts,
 * and words the question about a certificate that failed verification. run collects the session's
 * events and returns everything as plain data in the outcome. When certificateRefused is set,
 * trustQuestion builds its text from that same outcome, and notTrustedText is the answer to a
 * refusal.
 */
#include "messaging/AccountTest.h"

#include "common/NetKit.h"
#include "messaging/SmtpSession.h"
#include "messaging/SmtpTrust.h"

#include <exception>

namespace AccountTest {

AccountTestOutcome run(const QString &host, const QString &port, bool ssl, const QString &userName,
                       const QString &password, bool authenticate)
{
    AccountTestOutcome outcome;
    QList<SmtpEvent> events;
    // Gives failures that have no event of their own the same wording as a connection event,
    // matching the SSL choice.
    const auto failedWith = [&](const QString &detail) {
        return SmtpEvent{ssl ? SmtpEvent::Kind::SslConnectFailed : SmtpEvent::Kind::ConnectFailed, host, port, detail}
            .boxText();
    };
    // Whatever goes wrong, the user learns of it in a box instead of losing the window.
    try {
        // The callback writes into a list declared outside the try block, so the list outlives the
        // session and keeps its events when an exception ends the test.
        SmtpSession session([&events](const SmtpEvent &event) { events.append(event); });
        outcome.passed = session.connectAndLogin(host, port, ssl, userName, password, authenticate);
        if (outcome.passed)
            session.quitServer();
        // Trust is offered only if the last event was a failed SSL connection and there are both
        // verification errors and a certificate to show. A failure whose last event is of another
        // kind leaves the certificate fields empty.
        const bool connectFailed = !events.isEmpty() && events.last().kind == SmtpEvent::Kind::SslConnectFailed;
        if (!outcome.passed && connectFailed && !session.verificationErrors().isEmpty()
            && !session.presentedCertificate().isNull()) {
            outcome.certificateRefused = true;
            outcome.certificate = session.presentedCertificate();
            outcome.certificateErrors = session.verificationErrors();
            // A fingerprint found here makes certificateChanged() true, which selects the
            // old-and-new form of the question.
            outcome.pinnedFingerprint = SmtpTrust::pinned(host, port);
            outcome.pinnedCertificate = SmtpTrust::pinnedCertificate(host, port);
        }
    } catch (const std::exception &error) {
        // Reset because quitServer can throw after the login has already set it to true.
        outcome.passed = false;
        outcome.boxes.append(failedWith(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        outcome.passed = false;
        outcome.boxes.append(failedWith(QStringLiteral("未知错误")));
    }
    for (const SmtpEvent &event : std::as_const(events))
        outcome.boxes.append(event.boxText());
    // A failed test returns at least one box, even when the session reported nothing.
    if (!outcome.passed && outcome.boxes.isEmpty())
        outcome.boxes.append(failedWith(QStringLiteral("未知错误")));
    return outcome;
}

namespace {

// The fingerprint line is there in each case. Subject, issuer and validity follow only when
// certificate bytes exist, the network kit is available and the bytes could be read, so a pinned
// entry kept as a fingerprint alone still gives a usable text.
QString describe(const QString &fingerprint, const QByteArray &certificate)
{
    QString text = QStringLiteral("SHA-256指纹：") + fingerprint;
    Net::Kit *network = certificate.isEmpty() ? nullptr : Net::kit();
    const Net::CertificateInfo info = network ? network->describeCertificate(certificate) : Net::CertificateInfo();
    if (!info.valid)
        return text;
    const QString format = QStringLiteral("yyyy-MM-dd");
    return text + QStringLiteral("\n主题：") + info.subject + QStringLiteral("\n颁发者：") + info.issuer
        + QStringLiteral("\n有效期：") + info.notBefore.toLocalTime().toString(format) + QStringLiteral(" 至 ")
        + info.notAfter.toLocalTime().toString(format);
}

} // namespace

QString trustQuestion(const AccountTestOutcome &outcome)
{
    QStringList reasons = outcome.certificateErrors;
    // The same reason can occur more than once in the list; the user sees it once.
    reasons.removeDuplicates();
    const QString current = describe(SmtpTrust::fingerprint(outcome.certificate), outcome.certificate);
    if (outcome.certificateChanged()) {
        return QStringLiteral("服务器的证书在您上次接受之后已经改变。这可能是服务器换了证书，也可能是有人冒充服务器。\n\n"
                              "原来接受的证书：\n")
            + describe(outcome.pinnedFingerprint, outcome.pinnedCertificate) + QStringLiteral("\n\n现在的证书：\n") + current
            + QStringLiteral("\n\n验证结果：\n") + reasons.join(QLatin1Char('\n'))
            + QStringLiteral("\n\n除非您确知服务器更换了证书，请选择“否”。信任新的证书吗？");
    }
    return QStringLiteral("服务器的证书没有通过验证：\n") + reasons.join(QLatin1Char('\n'))
        + QStringLiteral("\n\n证书的") + current + QStringLiteral("\n\n信任该服务器的这个证书吗？");
}

QString notTrustedText()
{
    return QStringLiteral("没有信任服务器的证书，测试没有通过：该账户不会记为验证通过。");
}

} // namespace AccountTest
