#include "devices/GsmModemTransport.h"

#include "common/PduCodec.h"
#include "devices/AtSession.h"
#include "devices/DeviceHub.h"
#include "devices/PhonePort.h"
#include "devices/TimingProfile.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

namespace {

constexpr char ctrlZ = '\x1A';
constexpr char escape = '\x1B';
constexpr int resyncAttempts = 5;

bool hasAnswer(const QByteArray &reply)
{
    return reply.toUpper().contains("CMGS:") && AtSession::finalResult(reply) == AtSession::Final::Ok;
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
            host->warn(DeviceHub::runBusyText());
        return nullptr;
    }
    auto transport = std::make_unique<GsmModemTransport>(hub.phonePort(), modes);
    transport->m_lease = std::move(lease);
    return transport;
}

SmsTransport::Result GsmModemTransport::submit(const QString &number, const QString &text, const SubmitJournal &journal,
                                               const std::function<void(const QString &)> &log)
{
    const QStringList parts = SplitSmsParts(text);
    if (parts.size() == 1) {
        const Step step = sendMessage(number, text, 0, 1, 1, journal);
        if (step == Step::Lost)
            return Result::DeviceLost;
        if (step == Step::NotSent)
            return Result::NotSent;
        log(step == Step::Ok ? QStringLiteral("完成.") : QStringLiteral("错误."));
        return step == Step::Ok ? Result::Sent : Result::Failed;
    }

    const QString count = QString::number(parts.size());
    log(HasWideChar(text) ? QStringLiteral("短信内容超过70汉字，需要分") + count + QStringLiteral("部分发送。")
                          : QStringLiteral("短信内容超过160英文，需要分") + count + QStringLiteral("部分发送。"));
    // One reference for every part, so the receiving phone joins them.
    const int reference = 104 + int(QRandomGenerator::global()->bounded(39));
    bool allSent = true;
    for (int i = 1; i <= parts.size(); ++i) {
        if (i > 1)
            AtSession::pause(TimingProfile::partGap, m_cancel);
        const Step step = sendMessage(number, parts.at(i - 1), reference, int(parts.size()), i, journal);
        if (step == Step::Lost)
            return Result::DeviceLost;
        if (step == Step::NotSent) {
            if (i == 1)
                return Result::NotSent;
            allSent = false;
            break;
        }
        if (step == Step::Ok) {
            log(QStringLiteral("第") + QString::number(i) + QStringLiteral("部分发送完成."));
        } else {
            allSent = false;
            log(QStringLiteral("第") + QString::number(i) + QStringLiteral("部分发送失败."));
        }
    }
    return allSent ? Result::Sent : Result::Failed;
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
    if (m_modes.ucs2Charset) {
        // The phone keeps the last coding: set it before every text, or a plain text after a
        // Chinese one would go out as UCS2.
        const bool wide = HasWideChar(text);
        AtSession session(m_port, m_cancel);
        session.isOKMobile(wide ? "AT+CSMP=17,167,0,8\r" : "AT+CSMP=17,167,0,0\r");
        if (!m_port.isOpen())
            return Step::Lost;
        quotedNumber = EncodeUcs2Hex(number).toLatin1();
        body = EncodeUcs2Hex(text).toLatin1();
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
            if (reply.contains("ERROR")) {
                m_port.clearBuffer();
                return Step::Failed;
            }
            if (reply.contains('>')) {
                m_port.clearBuffer();
                prompted = true;
            } else if (clock.elapsed() >= limit || (m_cancel && m_cancel->load())) {
                resync();
                return m_port.isOpen() ? Step::Failed : Step::Lost;
            }
        }
    }

    AtSession::pause(afterPromptMs, m_cancel);
    m_port.clearBuffer();
    if (journal.submitted && !journal.submitted()) {
        // Nothing of the message went out: cancel the prompt.
        resync();
        return Step::NotSent;
    }
    if (!m_port.write(body + ctrlZ))
        return Step::Lost;

    // The answer.
    const int step = TimingProfile::scaled(TimingProfile::cmgsAnswer.stepMs);
    const int limit = TimingProfile::scaled(TimingProfile::cmgsAnswer.limitMs);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QThread::msleep(quint64(step));
        const QByteArray reply = m_port.buffer();
        if (hasAnswer(reply)) {
            m_port.clearBuffer();
            return Step::Ok;
        }
        if (reply.toUpper().contains("ERROR")) {
            m_port.clearBuffer();
            return Step::Failed;
        }
        if (!m_port.isOpen())
            return Step::Lost;
        if (clock.elapsed() >= limit || (m_cancel && m_cancel->load())) {
            if (hasAnswer(m_port.buffer())) {
                m_port.clearBuffer();
                return Step::Ok;
            }
            resync();
            return m_port.isOpen() ? Step::Failed : Step::Lost;
        }
    }
}

void GsmModemTransport::resync()
{
    if (!m_port.write(QByteArray(1, escape)))
        return;
    AtSession session(m_port, m_cancel);
    for (int attempt = 0; attempt < resyncAttempts && m_port.isOpen(); ++attempt) {
        const AtSession::Reply reply = session.exchange("AT\r", TimingProfile::isOKMobile);
        // A late submit answer may stand in for the OK; the OK of this AT then still follows.
        if (reply.ok() && !reply.text.toUpper().contains("CMGS:"))
            break;
        if (m_cancel && m_cancel->load())
            break;
    }
    m_port.clearBuffer();
}
