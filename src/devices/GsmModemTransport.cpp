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

QList<GsmModemTransport::MessageAnswer> GsmModemTransport::messageAnswers(const QByteArray &reply)
{
    QList<MessageAnswer> answers;
    bool accepted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < reply.size(); ++i) {
        const char c = reply.at(i);
        if (c != '\r' && c != '\n')
            continue;
        const QByteArray line = reply.mid(start, i - start).trimmed().toUpper();
        start = i + 1;
        if (line.startsWith("+CMGS:")) {
            accepted = true;
        } else if (line == "OK" && accepted) {
            answers.append({true, i + 1});
            accepted = false;
        } else if (line == "ERROR" || line.startsWith("+CMS ERROR") || line.startsWith("+CME ERROR")) {
            answers.append({false, i + 1});
            accepted = false;
        }
    }
    return answers;
}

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
    // The echo of a message would come back among the answers: a modem that keeps it on is
    // still understood, one that turns it off spares the log.
    hub.isOKMobile("ATE0\r");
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
    const QString count = QString::number(parts.size());
    const QString splitLine = HasWideChar(text) ? QStringLiteral("短信内容超过70汉字，需要分") + count + QStringLiteral("部分发送。")
                                                : QStringLiteral("短信内容超过160英文，需要分") + count + QStringLiteral("部分发送。");
    // One reference for every part, so the receiving phone joins them.
    const int reference = parts.size() > 1 ? 104 + int(QRandomGenerator::global()->bounded(39)) : 0;
    const int total = int(parts.size());
    return SubmitParts::sendEach(
        parts, splitLine, journal, log,
        [&](int part, const QString &piece) { return sendMessage(number, piece, reference, total, part, journal); },
        TimingProfile::partGap, m_cancel);
}

PartFate GsmModemTransport::sendMessage(const QString &number, const QString &text, int reference, int total, int part,
                                        const SubmitJournal &journal)
{
    if (number.size() <= 2)
        return PartFate::Refused;
    AtSession::pause(TimingProfile::beforeSubmit, m_cancel);
    if (m_modes.textMode)
        return sendTextMode(number, text, journal);

    TSM_PARAM param;
    param.Number = number;
    param.CodingScheme = HasWideChar(text) ? QStringLiteral("08") : QStringLiteral("00");
    param.UserText = text;
    const std::optional<SubmitPdu> pdu = EncodeSubmitPdu(param, reference, total, part);
    if (!pdu)
        return PartFate::Refused;
    return submitBody("at+cmgs=" + QByteArray::number(pdu->length) + "\r", pdu->pdu.toLatin1(),
                      TimingProfile::afterPrompt, journal);
}

PartFate GsmModemTransport::sendTextMode(const QString &number, const QString &text, const SubmitJournal &journal)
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
            return PartFate::LostUnsent;
        quotedNumber = EncodeUcs2Hex(number).toLatin1();
        body = EncodeUcs2Hex(text).toLatin1();
    } else if (wide) {
        // Without UCS2 the phone sends bytes as GSM characters: the recipient would get garbage.
        if (m_log)
            m_log(noChineseText());
        return PartFate::Refused;
    } else {
        quotedNumber = number.toLatin1();
        body = text.toUtf8();
    }
    return submitBody("at+cmgs=\"" + quotedNumber + "\"," + type + "\r", body, TimingProfile::afterTextPrompt, journal);
}

PartFate GsmModemTransport::submitBody(const QByteArray &command, const QByteArray &body, int afterPromptMs,
                                       const SubmitJournal &journal)
{
    if (journal.claim && !journal.claim())
        return PartFate::NotSent;
    // After a fault nothing goes out until the line is quiet and clean.
    if (m_unsettled && !resync())
        return m_port.isOpen() ? PartFate::Silent : PartFate::LostUnsent;
    // Whatever came since belongs to no message of this submit.
    logStray(m_port.takeBuffer());
    if (!m_port.write(command))
        return PartFate::LostUnsent;

    // The prompt. Nothing of ours is out yet: a "+CMGS:" answer, or an error while an earlier
    // answer is owed, belongs to an earlier message.
    {
        const int step = TimingProfile::scaled(TimingProfile::cmgsPrompt.stepMs);
        const int limit = TimingProfile::scaled(TimingProfile::cmgsPrompt.limitMs);
        QElapsedTimer clock;
        clock.start();
        bool prompted = false;
        while (!prompted) {
            QThread::msleep(quint64(step));
            if (!m_port.isOpen())
                return PartFate::LostUnsent;
            const QList<MessageAnswer> answers = messageAnswers(m_port.buffer());
            if (!answers.isEmpty()) {
                const QByteArray came = m_port.takeBuffer();
                int owed = m_lateAnswers;
                bool refused = false;
                for (const MessageAnswer &answer : messageAnswers(came)) {
                    if (answer.ok || owed > 0) {
                        owed = qMax(0, owed - 1);
                    } else {
                        refused = true;
                        break;
                    }
                }
                if (refused) {
                    // The command itself was refused; the modem may still prompt, and ESC ends that.
                    m_unsettled = true;
                    resync();
                    return m_port.isOpen() ? PartFate::Refused : PartFate::LostUnsent;
                }
                logStray(came);
                prompted = came.contains('>');
                continue;
            }
            if (AtSession::finalResult(m_port.buffer()) == AtSession::Final::Error) {
                m_unsettled = true;
                resync();
                return m_port.isOpen() ? PartFate::Refused : PartFate::LostUnsent;
            }
            if (m_port.buffer().contains('>')) {
                m_port.clearBuffer();
                prompted = true;
            } else if (clock.elapsed() >= limit || (m_cancel && m_cancel->load())) {
                // Nothing went out; the modem may still prompt later, and ESC cancels that.
                m_unsettled = true;
                resync();
                return m_port.isOpen() ? PartFate::Refused : PartFate::LostUnsent;
            }
        }
    }

    AtSession::pause(afterPromptMs, m_cancel);
    logStray(m_port.takeBuffer());
    if (journal.submitted && !journal.submitted()) {
        // Nothing of the message went out: cancel the prompt.
        m_unsettled = true;
        resync();
        return PartFate::NotSent;
    }
    if (!m_port.write(body + ctrlZ))
        return PartFate::LostUnsent;

    // The answer. With earlier answers owed, ours is the one after them: the line must fall
    // quiet before the last answer counts, for ours may follow a late one.
    const int owed = m_lateAnswers;
    const int step = TimingProfile::scaled(TimingProfile::cmgsAnswer.stepMs);
    const int limit = TimingProfile::scaled(TimingProfile::cmgsAnswer.limitMs);
    const int quiet = TimingProfile::scaled(TimingProfile::lateAnswerQuiet);
    QElapsedTimer clock, still;
    clock.start();
    still.start();
    qsizetype seen = 0;
    for (;;) {
        QThread::msleep(quint64(step));
        const QByteArray reply = withoutEcho(m_port.buffer(), body);
        if (reply.size() != seen) {
            seen = reply.size();
            still.start();
        }
        const QList<MessageAnswer> answers = messageAnswers(reply);
        if (!answers.isEmpty() && (owed == 0 || still.elapsed() >= quiet)) {
            m_port.clearBuffer();
            if (answers.size() > owed + 1) {
                // More answers than messages out: which is ours cannot be told.
                logStray(reply);
                m_lateAnswers = 0;
                m_unsettled = true;
                resync();
                return m_port.isOpen() ? PartFate::Unknown : PartFate::Lost;
            }
            if (answers.size() > 1)
                logStray(reply.left(answers.at(answers.size() - 2).end));
            // Answers still owed are given up: the line has had its say.
            m_lateAnswers = 0;
            if (answers.last().ok)
                return PartFate::Sent;
            m_unsettled = true;
            resync();
            return m_port.isOpen() ? PartFate::Refused : PartFate::Lost;
        }
        if (!m_port.isOpen())
            return PartFate::Lost;
        if (clock.elapsed() >= limit || (m_cancel && m_cancel->load())) {
            // The message may have gone out; its answer, should it come, is for nobody.
            logStray(withoutEcho(m_port.takeBuffer(), body));
            ++m_lateAnswers;
            m_unsettled = true;
            resync();
            return m_port.isOpen() ? PartFate::Unknown : PartFate::Lost;
        }
    }
}

void GsmModemTransport::logStray(const QByteArray &text)
{
    m_lateAnswers = qMax(0, m_lateAnswers - int(messageAnswers(text).size()));
    if (const QString line = strayLine(text); m_log && !line.isEmpty())
        m_log(line);
}

bool GsmModemTransport::resync()
{
    AtSession session(m_port, m_cancel);
    QByteArray stray;
    const bool clean = session.settle(&stray);
    logStray(stray);
    if (clean)
        m_unsettled = false;
    return clean;
}
