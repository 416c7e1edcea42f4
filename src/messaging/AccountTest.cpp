#include "messaging/AccountTest.h"

#include "messaging/SmtpSession.h"
#include "messaging/SmtpTrust.h"

#include <exception>

namespace AccountTest {

AccountTestOutcome run(const QString &host, const QString &port, bool ssl, const QString &userName,
                       const QString &password)
{
    AccountTestOutcome outcome;
    QList<SmtpEvent> events;
    const auto failedWith = [&](const QString &detail) {
        return SmtpEvent{ssl ? SmtpEvent::Kind::SslConnectFailed : SmtpEvent::Kind::ConnectFailed, host, port, detail}
            .boxText();
    };
    // Whatever goes wrong, the user learns of it in a box instead of losing the window.
    try {
        SmtpSession session([&events](const SmtpEvent &event) { events.append(event); });
        outcome.passed = session.connectAndLogin(host, port, ssl, userName, password);
        if (outcome.passed)
            session.quitServer();
        const bool connectFailed = !events.isEmpty() && events.last().kind == SmtpEvent::Kind::SslConnectFailed;
        if (!outcome.passed && connectFailed && !session.verificationErrors().isEmpty()
            && !session.presentedCertificate().isNull()) {
            outcome.certificateRefused = true;
            outcome.certificate = session.presentedCertificate();
            outcome.certificateErrors = session.verificationErrors();
        }
    } catch (const std::exception &error) {
        outcome.passed = false;
        outcome.boxes.append(failedWith(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        outcome.passed = false;
        outcome.boxes.append(failedWith(QStringLiteral("未知错误")));
    }
    for (const SmtpEvent &event : std::as_const(events))
        outcome.boxes.append(event.boxText());
    if (!outcome.passed && outcome.boxes.isEmpty())
        outcome.boxes.append(failedWith(QStringLiteral("未知错误")));
    return outcome;
}

QString trustQuestion(const AccountTestOutcome &outcome)
{
    QStringList reasons = outcome.certificateErrors;
    reasons.removeDuplicates();
    return QStringLiteral("服务器的证书没有通过验证：\n") + reasons.join(QLatin1Char('\n'))
        + QStringLiteral("\n\n证书的SHA-256指纹：\n") + SmtpTrust::fingerprint(outcome.certificate)
        + QStringLiteral("\n\n信任该服务器的这个证书吗？");
}

} // namespace AccountTest
