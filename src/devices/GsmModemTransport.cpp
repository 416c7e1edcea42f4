#include "devices/GsmModemTransport.h"

#include "common/PduCodec.h"
#include "devices/AtSession.h"
#include "devices/DeviceHub.h"
#include "devices/OutboxRepository.h"
#include "devices/PhonePort.h"
#include "devices/TimingProfile.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

namespace {

constexpr char ctrlZ = '\x1A';

// Lines of a submit answer that begin "+CMGS:": each is the answer to one message.
int submitAnswers(const QByteArray &reply)
{
    int count = 0;
    for (const QByteArray &line : reply.split('\n')) {
        if (line.trimmed().toUpper().startsWith("+CMGS:"))
            ++count;
    }
    return count;
}

// The reply without the modem's echo of the body (ATE1), so a text holding "ERROR" or
// "+CMGS:" is never read as the answer.
QByteArray withoutEcho(QByteArray reply, const QByteArray &body)
{
    if (!body.isEmpty() && reply.startsWith(body))
        reply.remove(0, body.size());
    if (reply.startsWith(ctrlZ))
        reply.remove(0, 1);
    return reply;
}

} // namespace

GsmModemTransport::GsmModemTransport(PhonePort &port, Modes modes, const std::atomic<bool> *cancel)
    : m_port(port), m_modes(modes), m_cancel(cancel)
{
}

GsmModemTransport::~GsmModemTransport() = default;

std::unique_ptr<GsmModemTransport> GsmModemTransport::open(DeviceHub &hub)
{
    if (!hub.LinkCom())
        return nullptr;
    AtSession::pause(TimingProfile::runSettle);
    Modes modes;
    modes.textMode = !hub.isOKMobile("AT+CMGF=0\r");
    modes.ucs2Charset = hub.ucs2Charset();
    auto lease = std::make_unique<PortLease>(hub.phonePort(), PhonePort::Holder::Run);
    if (!*lease) {
        if (DeviceHubHost *host = hub.host())
            host->warn(DeviceHub::busyText(hub.phonePort().leaseHolder()));
        return nullptr;
    }
    auto transport = std::make_unique<GsmModemTransport>(hub.phonePort(), modes);
    transport->m_lease = std::move(lease);
    return transport;
}

SmsTransport::Result GsmModemTransport::submit(const QString &number, const QString &text, const SubmitJournal &journal,
                                               const std::function<void(const QString &)> &log)
{
    m_log = log;
    const QStringList parts = SplitSmsParts(text);
    if (parts.size() == 1) {
        const Step step = sendMessage(number, text, 0, 1, 1, journal);
        switch (step) {
        case Step::Lost:
            return Result::DeviceLost;
        case Step::Silent:
            return Result::DeviceSilent;
        case Step::NotSent:
            return Result::NotSent;
        case Step::Ok:
            if (journal.partSent)
                journal.partSent(1, 1);
            log(QStringLiteral("完成."));
            return Result::Sent;
        case Step::Unknown:
            log(OutboxRepository::unknownResultText() + QLatin1Char('.'));
            return Result::Unknown;
        case Step::Failed:
            break;
        }
        log(QStringLiteral("错误."));
        return Result::Failed;
    }

    const QString count = QString::number(parts.size());
    log(HasWideChar(text) ? QStringLiteral("短信内容超过70汉字，需要分") + count + QStringLiteral("部分发送。")
                          : QStringLiteral("短信内容超过160英文，需要分") + count + QStringLiteral("部分发送。"));
    // One reference for every part, so the receiving phone joins them.
    const int reference = 104 + int(QRandomGenerator::global()->bounded(39));
    bool anyFailed = false;
    bool anyUnknown = false;
    for (int i = 1; i <= parts.size(); ++i) {
        if (i > 1)
            AtSession::pause(TimingProfile::partGap, m_cancel);
        const Step step = sendMessage(number, parts.at(i - 1), reference, int(parts.size()), i, journal);
        if (step == Step::Lost)
            return Result::DeviceLost;
        if (step == Step::Silent)
            return Result::DeviceSilent;
        if (step == Step::NotSent) {
            if (i == 1)
                return Result::NotSent;
            anyFailed = true;
            break;
        }
        const QString which = QStringLiteral("第") + QString::number(i);
        if (step == Step::Ok) {
            if (journal.partSent)
                journal.partSent(i, int(parts.size()));
            log(which + QStringLiteral("部分发送完成."));
        } else if (step == Step::Unknown) {
            anyUnknown = true;
            log(which + QStringLiteral("部分发送结果未知."));
        } else {
            anyFailed = true;
            log(which + QStringLiteral("部分发送失败."));
        }
    }
    if (anyFailed)
        return Result::Failed;
    return anyUnknown ? Result::Unknown : Result::Sent;
}

GsmModemTransport::Step GsmModemTransport::sendMessage(const QString &number, const QString &text, int reference,
                                                       int total, int part, const SubmitJournal &journal)
{
    if (number.size() <= 2)
        return Step::Failed;
    AtSession::pause(TimingProfile::beforeSubmit, m_cancel);
    if (m_modes.textMode)
        return sendTextMode(number, text, journal);

    TSM_PARAM param;
    param.Number = number;
    param.CodingScheme = HasWideChar(text) ? QStringLiteral("08") : QStringLiteral("00");
    param.UserText = text;
    const std::optional<SubmitPdu> pdu = EncodeSubmitPdu(param, reference, total, part);
    if (!pdu)
        return Step::Failed;
    return submitBody("at+cmgs=" + QByteArray::number(pdu->length) + "\r", pdu->pdu.toLatin1(),
                      TimingProfile::afterPrompt, journal);
}

GsmModemTransport::Step GsmModemTransport::sendTextMode(const QString &number, const QString &text,
                                                        const SubmitJournal &journal)
{
    const QByteArray type = number.contains(QLatin1Char('+')) ? "145" : "129";
    QByteArray quotedNumber;
    QByteArray body;
    const bool wide = HasWideChar(text);
    if (m_modes.ucs2Charset) {
        // The phone keeps the last coding: set it before every text, or a plain text after a
        // Chinese one would go out as UCS2.
        AtSession session(m_port, m_cancel);
        session.isOKMobile(wide ? "AT+CSMP=17,167,0,8\r" : "AT+CSMP=17,167,0,0\r");
        if (!m_port.isOpen())
            return Step::Lost;
        quotedNumber = EncodeUcs2Hex(number).toLatin1();
        body = EncodeUcs2Hex(text).toLatin1();
    } else if (wide) {
        // Without UCS2 the phone sends bytes as GSM characters: the recipient would get garbage.
        if (m_log)
            m_log(noChineseText());
        return Step::Failed;
    } else {
        quotedNumber = number.toLatin1();
        body = text.toUtf8();
    }
    return submitBody("at+cmgs=\"" + quotedNumber + "\"," + type + "\r", body, TimingProfile::afterTextPrompt, journal);
}

GsmModemTransport::Step GsmModemTransport::submitBody(const QByteArray &command, const QByteArray &body,
                                                      int afterPromptMs, const SubmitJournal &journal)
{
    if (journal.claim && !journal.claim())
        return Step::NotSent;
    // A submit that timed out before: nothing goes out until the line is quiet and clean.
    if (m_unsettled && !resync())
        return m_port.isOpen() ? Step::Silent : Step::Lost;

    m_port.clearBuffer();
    if (!m_port.write(command))
        return Step::Lost;

    // The prompt.
    {
        const int step = TimingProfile::scaled(TimingProfile::cmgsPrompt.stepMs);
        const int limit = TimingProfile::scaled(TimingProfile::cmgsPrompt.limitMs);
        QElapsedTimer clock;
        clock.start();
        bool prompted = false;
        while (!prompted) {
            QThread::msleep(quint64(step));
            if (!m_port.isOpen())
                return Step::Lost;
            const QByteArray reply = m_port.buffer();
            if (submitAnswers(reply) > 0) {
                // No message of ours is out yet: an answer now belongs to an earlier one.
                const QByteArray stray = m_port.takeBuffer();
                logStray(stray);
                prompted = stray.contains('>');
                continue;
            }
            if (AtSession::finalResult(reply) == AtSession::Final::Error) {
                m_port.clearBuffer();
                return Step::Failed;
            }
            if (reply.contains('>')) {
                m_port.clearBuffer();
                prompted = true;
            } else if (clock.elapsed() >= limit || (m_cancel && m_cancel->load())) {
                // Nothing went out; the modem may still prompt later, and ESC cancels that.
                m_unsettled = true;
                resync();
                return m_port.isOpen() ? Step::Failed : Step::Lost;
            }
        }
    }

    AtSession::pause(afterPromptMs, m_cancel);
    m_port.clearBuffer();
    if (journal.submitted && !journal.submitted()) {
        // Nothing of the message went out: cancel the prompt.
        m_unsettled = true;
        resync();
        return Step::NotSent;
    }
    if (!m_port.write(body + ctrlZ))
        return Step::Lost;

    // The answer: exactly one "+CMGS:" line and a whole-line OK outside the echo.
    const int step = TimingProfile::scaled(TimingProfile::cmgsAnswer.stepMs);
    const int limit = TimingProfile::scaled(TimingProfile::cmgsAnswer.limitMs);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QThread::msleep(quint64(step));
        const QByteArray reply = withoutEcho(m_port.buffer(), body);
        const AtSession::Final final = AtSession::finalResult(reply);
        const int answers = submitAnswers(reply);
        if (answers > 1) {
            // Two answers for one message: which is ours cannot be told.
            logStray(m_port.takeBuffer());
            m_unsettled = true;
            resync();
            return Step::Unknown;
        }
        if (final == AtSession::Final::Ok && answers == 1) {
            m_port.clearBuffer();
            return Step::Ok;
        }
        if (final == AtSession::Final::Error) {
            m_port.clearBuffer();
            return Step::Failed;
        }
        if (!m_port.isOpen())
            return Step::Lost;
        if (clock.elapsed() >= limit || (m_cancel && m_cancel->load())) {
            // The message may have gone out; whatever answers now is for nobody.
            m_unsettled = true;
            resync();
            return m_port.isOpen() ? Step::Unknown : Step::Lost;
        }
    }
}

void GsmModemTransport::logStray(const QByteArray &text)
{
    const QByteArray simplified = text.simplified();
    if (m_log && !simplified.isEmpty())
        m_log(strayAnswerText() + QString::fromLatin1(simplified));
}

bool GsmModemTransport::resync()
{
    AtSession session(m_port, m_cancel);
    if (!m_port.write(QByteArray(1, '\x1B')))
        return false;
    // A late answer comes within a while; the line is clean once it has been quiet that long
    // and a bare AT gets its OK alone.
    logStray(session.drain(TimingProfile::lateAnswerQuiet, TimingProfile::lateAnswerDrain));
    QByteArray stray;
    const bool clean = session.wakeUp(TimingProfile::wakeUpAttempts, &stray);
    logStray(stray);
    m_port.clearBuffer();
    if (clean)
        m_unsettled = false;
    return clean;
}
