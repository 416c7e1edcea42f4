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
    : m_port(port)
    , m_cancel(cancel)
    , m_line(port, TimingProfile::fwtAnswer, &FwtSmsTransport::answerCount, cancel)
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
    // The terminal's echo of a submit would come back among its answers.
    hub.isOKMobile("ATE0\r");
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

qsizetype FwtSmsTransport::answerCount(const QByteArray &text)
{
    qsizetype count = 0;
    bool afterOk = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed().toUpper();
        if (line.isEmpty())
            continue;
        const bool error = line == "ERROR" || line.startsWith("+CMS ERROR") || line.startsWith("+CME ERROR");
        if (line == "OK" || (error && !(afterOk && line == "ERROR")))
            ++count;
        afterOk = line == "OK";
    }
    return count;
}

void FwtSmsTransport::logStray(const QByteArray &text)
{
    if (const QString line = strayLine(text); m_log && !line.isEmpty())
        m_log(line);
}

PartFate FwtSmsTransport::sendFwtMessage(const QString &number, const QString &text, const SubmitJournal &journal)
{
    if (number.size() < 3)
        return PartFate::Refused;
    AtSession::pause(TimingProfile::fwtSubmitPause, m_cancel);
    // A late answer to the last message first, then a line a fault left unknown.
    QByteArray stray;
    const bool ready = m_line.ready(&stray);
    logStray(stray + m_port.takeBuffer());
    if (!ready)
        return m_port.isOpen() ? PartFate::Silent : PartFate::LostUnsent;
    if (journal.submitted && !journal.submitted())
        return PartFate::NotSent;
    if (!m_port.write(submitCommand(number, text)))
        return PartFate::LostUnsent;
    AtSession::pause(TimingProfile::fwtSubmitPause, m_cancel);

    const int step = TimingProfile::scaled(TimingProfile::fwtAnswer.stepMs);
    const int limit = TimingProfile::scaled(TimingProfile::fwtAnswer.limitMs);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const bool over = clock.elapsed() > limit || (m_cancel && m_cancel->load());
        if (const std::optional<Answer> answer = judge(m_port.buffer(), over)) {
            if (*answer == Answer::Unknown) {
                // It may have gone out: its answer, should it still come, is waited for
                // before the next message.
                m_line.owe(m_port.takeBuffer());
                return PartFate::Unknown;
            }
            m_port.clearBuffer();
            if (*answer == Answer::Ok)
                return PartFate::Sent;
            // A reply ending in ERROR may still be on its way: the rest must not meet the next row.
            QByteArray rest;
            m_line.settle(&rest);
            logStray(rest);
            return PartFate::Refused;
        }
        if (!m_port.isOpen())
            return PartFate::Lost;
        QThread::msleep(quint64(step));
    }
}

SmsTransport::Result FwtSmsTransport::submit(const QString &number, const QString &text, const SubmitJournal &journal,
                                             const std::function<void(const QString &)> &log)
{
    if (journal.claim && !journal.claim())
        return Result::NotSent;
    m_log = log;
    QStringList pieces;
    for (qsizetype at = 0; at < text.size(); at += partSize)
        pieces << text.mid(at, partSize);
    if (pieces.isEmpty())
        pieces << text;
    const QString splitLine = QStringLiteral("短信内容超过70汉字，需要分") + QString::number(pieces.size()) + QStringLiteral("部分发送。");
    return SubmitParts::sendEach(
        pieces, splitLine, journal, log,
        [&](int, const QString &piece) { return sendFwtMessage(number, piece, journal); }, TimingProfile::partGap, m_cancel);
}
