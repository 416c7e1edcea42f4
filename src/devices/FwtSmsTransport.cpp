#include "devices/FwtSmsTransport.h"

#include "common/PduCodec.h"
#include "devices/AtSession.h"
#include "devices/DeviceHub.h"
#include "devices/OutboxRepository.h"
#include "devices/PhonePort.h"
#include "devices/TimingProfile.h"

#include <QElapsedTimer>
#include <QThread>

FwtSmsTransport::FwtSmsTransport(PhonePort &port, const std::atomic<bool> *cancel)
    : m_port(port), m_cancel(cancel)
{
}

FwtSmsTransport::~FwtSmsTransport() = default;

std::unique_ptr<FwtSmsTransport> FwtSmsTransport::open(DeviceHub &hub)
{
    if (!hub.isPhoneFound()) {
        if (DeviceHubHost *host = hub.host())
            host->warn(notConnectedText());
        return nullptr;
    }
    auto lease = std::make_unique<PortLease>(hub.phonePort(), PhonePort::Holder::Run);
    if (!*lease) {
        if (DeviceHubHost *host = hub.host())
            host->warn(DeviceHub::runBusyText());
        return nullptr;
    }
    auto transport = std::make_unique<FwtSmsTransport>(hub.phonePort());
    transport->m_lease = std::move(lease);
    return transport;
}

QByteArray FwtSmsTransport::submitCommand(const QString &number, const QString &text)
{
    // The number goes unquoted: the cycle lets only "+" and digits through.
    return "AT+CMGS=" + number.toLatin1() + "," + EncodeUcs2Hex(text).toLatin1() + "\r\n";
}

std::optional<FwtSmsTransport::Answer> FwtSmsTransport::judge(const QByteArray &reply, bool timedOut)
{
    bool ok = false, error = false, stored = false;
    for (const QByteArray &raw : reply.split('\n')) {
        const QByteArray line = raw.trimmed().toUpper();
        if (line == "OK")
            ok = true;
        else if (line == "ERROR" || line.startsWith("+CMS ERROR") || line.startsWith("+CME ERROR"))
            error = true;
        else if (line.startsWith("+CMS:"))
            stored = true;
    }
    if (error)
        return Answer::Failed;
    if (stored && ok)
        return Answer::Ok;
    if (!timedOut)
        return std::nullopt;
    // Some terminals never say "+CMS:": their OK alone is the answer.
    return ok ? Answer::Ok : Answer::Unknown;
}

FwtSmsTransport::Answer FwtSmsTransport::sendFwtMessage(const QString &number, const QString &text,
                                                        const SubmitJournal *journal)
{
    if (number.size() < 3)
        return Answer::Failed;
    AtSession::pause(TimingProfile::fwtSubmitPause, m_cancel);
    m_port.clearBuffer();
    if (journal && journal->submitted && !journal->submitted())
        return Answer::NotSent;
    if (!m_port.write(submitCommand(number, text)))
        return Answer::Lost;
    AtSession::pause(TimingProfile::fwtSubmitPause, m_cancel);

    const int step = TimingProfile::scaled(TimingProfile::fwtAnswer.stepMs);
    const int limit = TimingProfile::scaled(TimingProfile::fwtAnswer.limitMs);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const bool over = clock.elapsed() > limit || (m_cancel && m_cancel->load());
        if (const std::optional<Answer> answer = judge(m_port.buffer(), over)) {
            // A reply ending in ERROR may still be on its way: the rest must not meet the next row.
            m_port.clearBuffer();
            return *answer;
        }
        if (!m_port.isOpen())
            return Answer::Lost;
        QThread::msleep(quint64(step));
    }
}

SmsTransport::Result FwtSmsTransport::submit(const QString &number, const QString &text, const SubmitJournal &journal,
                                             const std::function<void(const QString &)> &log)
{
    if (journal.claim && !journal.claim())
        return Result::NotSent;
    const qsizetype length = text.size();
    const qsizetype extra = length / partSize - (length % partSize == 0 ? 1 : 0);
    if (extra <= 0) {
        switch (sendFwtMessage(number, text, &journal)) {
        case Answer::Ok:
            if (journal.partSent)
                journal.partSent(1, 1);
            log(QStringLiteral("完成."));
            return Result::Sent;
        case Answer::Unknown:
            log(OutboxRepository::unknownResultText() + QLatin1Char('.'));
            return Result::Unknown;
        case Answer::Lost:
            return Result::DeviceLost;
        case Answer::NotSent:
            return Result::NotSent;
        case Answer::Failed:
            break;
        }
        log(QStringLiteral("错误."));
        return Result::Failed;
    }

    const int parts = int(extra + 1);
    log(QStringLiteral("短信内容超过70汉字，需要分") + QString::number(parts) + QStringLiteral("部分发送。"));
    bool failed = false, unknown = false;
    for (int n = 1; n <= parts; ++n) {
        if (n > 1)
            AtSession::pause(TimingProfile::partGap, m_cancel);
        const Answer answer = sendFwtMessage(number, text.mid((n - 1) * partSize, partSize), n == 1 ? &journal : nullptr);
        const QString which = QStringLiteral("第") + QString::number(n);
        if (answer == Answer::Lost)
            return Result::DeviceLost;
        if (answer == Answer::NotSent)
            return Result::NotSent;
        if (answer == Answer::Ok) {
            if (journal.partSent)
                journal.partSent(n, parts);
            log(which + QStringLiteral("部分发送完成."));
        } else if (answer == Answer::Unknown) {
            unknown = true;
            log(which + QStringLiteral("部分发送结果未知."));
        } else {
            failed = true;
            log(which + QStringLiteral("部分发送失败."));
        }
    }
    if (failed)
        return Result::Failed;
    return unknown ? Result::Unknown : Result::Sent;
}
