#include "devices/GsmModemTransport.h"

#include "common/DialString.h"
#include "common/PduCodec.h"
#include "devices/AtSession.h"
#include "devices/DeviceHub.h"
#include "devices/OutboxRepository.h"
#include "devices/PhonePort.h"
#include "devices/TimingProfile.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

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

QList<LineAnswer> GsmModemTransport::messageAnswers(const QByteArray &reply)
{
    QList<LineAnswer> answers;
    // After a "+CMGS:" line: its reference, or -1 when it carried none.
    constexpr int none = -2;
    int accepted = none;
    AnswerLines::forEachEnded(reply, [&](const QByteArray &line, qsizetype end) {
        if (line.startsWith("+CMGS:")) {
            bool numbered = false;
            const int reference = line.mid(6).trimmed().toInt(&numbered);
            accepted = numbered && reference >= 0 && reference <= 255 ? reference : -1;
        } else if ((line == "OK" && accepted != none) || AnswerLines::isError(line)) {
            LineAnswer answer;
            answer.ok = line == "OK";
            answer.confirmed = answer.ok;
            if (answer.ok && accepted >= 0)
                answer.reference = accepted;
            answer.end = end;
            answers.append(answer);
            accepted = none;
        }
    });
    return answers;
}

GsmModemTransport::GsmModemTransport(PhonePort &port, Modes modes, const std::atomic<bool> *cancel)
    : m_port(port)
    , m_modes(modes)
    , m_cancel(cancel)
    , m_line(port, TimingProfile::cmgsAnswer, &GsmModemTransport::messageAnswers, cancel)
{
}

GsmModemTransport::~GsmModemTransport() = default;

std::unique_ptr<GsmModemTransport> GsmModemTransport::open(DeviceHub &hub)
{
    Modes modes;
    {
        // An answer owed since the last run may come meanwhile: the link's commands must not
        // swallow it.
        OwedAnswers::LinkWatch watch(hub.phonePort());
        if (!hub.LinkCom())
            return nullptr;
        AtSession::pause(TimingProfile::runSettle);
        // The echo of a message would come back among the answers: a modem that keeps it on is
        // still understood, one that turns it off spares the log.
        hub.isOKMobile("ATE0\r");
        modes.textMode = !hub.isOKMobile("AT+CMGF=0\r");
        modes.ucs2Charset = hub.ucs2Charset();
    }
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
    m_line.setLog(log);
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
    if (!pdu) {
        // Refused before the phone saw anything: it owes nothing for it.
        if (m_log)
            m_log(noPduText(DialString::shown(number)));
        return PartFate::Refused;
    }
    if (const std::optional<PartFate> early = claimLine(number, text, journal))
        return *early;
    return submitBody("at+cmgs=" + QByteArray::number(pdu->length) + "\r", pdu->pdu.toLatin1(),
                      TimingProfile::afterPrompt, journal);
}

PartFate GsmModemTransport::sendTextMode(const QString &number, const QString &text, const SubmitJournal &journal)
{
    const QByteArray type = number.contains(QLatin1Char('+')) ? "145" : "129";
    QByteArray quotedNumber;
    QByteArray body;
    const bool wide = HasWideChar(text);
    if (wide && !m_modes.ucs2Charset) {
        // Without UCS2 the phone sends bytes as GSM characters: the recipient would get garbage.
        if (m_log)
            m_log(noChineseText());
        return PartFate::Refused;
    }
    // Before any command: a late answer must not meet the coding's OK.
    if (const std::optional<PartFate> early = claimLine(number, text, journal))
        return *early;
    if (m_modes.ucs2Charset) {
        // The phone keeps the last coding: set it before every text, or a plain text after a
        // Chinese one would go out as UCS2.
        AtSession session(m_port, m_cancel);
        session.isOKMobile(wide ? "AT+CSMP=17,167,0,8\r" : "AT+CSMP=17,167,0,0\r");
        if (!m_port.isOpen())
            return PartFate::LostUnsent;
        quotedNumber = EncodeUcs2Hex(number).toLatin1();
        body = EncodeUcs2Hex(text).toLatin1();
    } else {
        quotedNumber = number.toLatin1();
        body = text.toUtf8();
    }
    return submitBody("at+cmgs=\"" + quotedNumber + "\"," + type + "\r", body, TimingProfile::afterTextPrompt, journal);
}

std::optional<PartFate> GsmModemTransport::claimLine(const QString &number, const QString &text, const SubmitJournal &journal)
{
    m_line.begin(number, text);
    if (journal.claim && !journal.claim())
        return PartFate::NotSent;
    // An earlier message's late answer first, then a line a fault left unknown.
    if (!m_line.ready())
        return m_port.isOpen() ? PartFate::Silent : PartFate::LostUnsent;
    return std::nullopt;
}

PartFate GsmModemTransport::submitBody(const QByteArray &command, const QByteArray &body, int afterPromptMs,
                                       const SubmitJournal &journal)
{
    // Whatever came since belongs to no message of this submit.
    logStray(m_port.takeBuffer());
    if (!m_port.write(command))
        return PartFate::LostUnsent;

    // The prompt. An error refuses this command, unless an earlier message may still answer:
    // answers come in the order their commands went, so one followed by the prompt is never
    // this command's. An accepted answer is a message's that was given up.
    {
        const int step = TimingProfile::scaled(TimingProfile::cmgsPrompt.stepMs);
        const int limit = TimingProfile::scaledLimit(TimingProfile::cmgsPrompt.limitMs);
        QElapsedTimer clock;
        clock.start();
        QByteArray reply;
        qsizetype read = 0;
        qsizetype used = 0;
        qint64 heardAt = 0;
        for (;;) {
            QThread::msleep(quint64(step));
            if (!m_port.isOpen())
                return PartFate::LostUnsent;
            qint64 since = 0;
            if (const QByteArray more = m_port.takeBuffer(&since); !more.isEmpty()) {
                reply += more;
                heardAt = since;
            }
            const QList<LineAnswer> answers = messageAnswers(reply);
            bool refused = false;
            for (; read < answers.size() && !refused; ++read) {
                const LineAnswer &answer = answers.at(read);
                const QByteArray text = reply.mid(used, answer.end - used);
                used = answer.end;
                // Nobody's: an error is this command's refusal; the line logged anything else.
                if (m_line.take(answer, text, heardAt) == OwedAnswers::Whose::Nobody && !answer.ok)
                    refused = true;
            }
            if (refused || AtSession::finalResult(reply.mid(used)) == AtSession::Final::Error) {
                // The modem may still prompt, and ESC ends that.
                m_port.clearBuffer();
                resync();
                return m_port.isOpen() ? PartFate::Refused : PartFate::LostUnsent;
            }
            if (reply.indexOf('>', used) >= 0)
                break;
            if (clock.elapsed() >= limit || (m_cancel && m_cancel->load())) {
                // Nothing went out; the modem may still prompt later, and ESC cancels that.
                resync();
                return m_port.isOpen() ? PartFate::Refused : PartFate::LostUnsent;
            }
        }
    }

    AtSession::pause(afterPromptMs, m_cancel);
    m_line.takeWaiting();
    if (journal.submitted && !journal.submitted()) {
        // Nothing of the message went out: cancel the prompt.
        resync();
        return PartFate::NotSent;
    }
    if (!m_port.write(body + ctrlZ))
        return PartFate::LostUnsent;
    m_line.wrote();

    // The answer: an earlier message's that may still come goes to it, the next is ours.
    const int step = TimingProfile::scaled(TimingProfile::cmgsAnswer.stepMs);
    const int limit = TimingProfile::scaledLimit(TimingProfile::cmgsAnswer.limitMs);
    QElapsedTimer clock;
    clock.start();
    QByteArray raw;
    qsizetype read = 0;
    qsizetype used = 0;
    qint64 heardAt = 0;
    for (;;) {
        QThread::msleep(quint64(step));
        qint64 since = 0;
        if (const QByteArray more = m_port.takeBuffer(&since); !more.isEmpty()) {
            raw += more;
            heardAt = since;
        }
        const QByteArray reply = withoutEcho(raw, body);
        const QList<LineAnswer> answers = messageAnswers(reply);
        std::optional<LineAnswer> mine;
        qsizetype mineStart = 0;
        for (; read < answers.size() && !mine; ++read) {
            const LineAnswer &answer = answers.at(read);
            const QByteArray text = reply.mid(used, answer.end - used);
            mineStart = used;
            used = answer.end;
            if (m_line.take(answer, text, heardAt) == OwedAnswers::Whose::Mine)
                mine = answer;
        }
        if (mine) {
            m_line.answered(*mine);
            if (read < answers.size()) {
                // More answers than messages out: which is ours cannot be told.
                logStray(reply.mid(mineStart));
                resync();
                return m_port.isOpen() ? PartFate::Unknown : PartFate::Lost;
            }
            if (mine->ok)
                return PartFate::Sent;
            resync();
            return m_port.isOpen() ? PartFate::Refused : PartFate::Lost;
        }
        if (!m_port.isOpen()) {
            // Its answer may still come once the same device is opened again.
            m_line.owe(reply.mid(used));
            return PartFate::Lost;
        }
        if (clock.elapsed() >= limit || (m_cancel && m_cancel->load())) {
            // The message may have gone out; its answer, should it still come, is waited for
            // before the next message.
            m_line.owe(reply.mid(used) + m_port.takeBuffer());
            return PartFate::Unknown;
        }
    }
}

bool GsmModemTransport::resync()
{
    QByteArray stray;
    const bool clean = m_line.settle(&stray);
    logStray(stray);
    return clean;
}
