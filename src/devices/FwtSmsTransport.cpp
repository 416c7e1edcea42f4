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
    , m_line(port, TimingProfile::fwtAnswer, &FwtSmsTransport::answers, cancel)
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
    {
        // An answer owed since the last run may come meanwhile: ATE0 must not swallow it.
        OwedAnswers::LinkWatch watch(hub.phonePort());
        // The terminal's echo of a submit would come back among its answers.
        hub.isOKMobile("ATE0\r");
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

QList<LineAnswer> FwtSmsTransport::answers(const QByteArray &text)
{
    QList<LineAnswer> found;
    bool stored = false;
    bool afterOk = false;
    AnswerLines::forEachEnded(text, [&](const QByteArray &line, qsizetype end) {
        if (line.isEmpty())
            return;
        const bool error = AnswerLines::isError(line);
        if (error && afterOk && line == "ERROR") {
            // "+CMS:", OK and ERROR: the terminal took the message back.
            found.last().ok = false;
            found.last().end = end;
        } else if (line == "OK" || error) {
            LineAnswer answer;
            answer.ok = !error;
            answer.confirmed = !error && stored;
            answer.end = end;
            found.append(answer);
            stored = false;
        } else if (line.startsWith("+CMS:")) {
            stored = true;
        }
        afterOk = line == "OK";
    });
    return found;
}

std::optional<FwtSmsTransport::Answer> FwtSmsTransport::verdict(const LineAnswer &answer, bool timedOut, bool quiet)
{
    if (!answer.ok)
        return Answer::Failed;
    if (timedOut)
        return Answer::Ok;
    // The terminal may follow "+CMS:" and OK with ERROR, and the port may hand it over later.
    // Some terminals never say "+CMS:": their OK alone is the answer once the wait is over.
    if (answer.confirmed && quiet)
        return Answer::Ok;
    return std::nullopt;
}

std::optional<FwtSmsTransport::Answer> FwtSmsTransport::judge(const QByteArray &reply, bool timedOut, int earlier, bool quiet)
{
    const QList<LineAnswer> found = answers(reply);
    // More answers than messages out: which is this one's cannot be told.
    if (found.size() > earlier + 1)
        return Answer::Unknown;
    if (found.size() == earlier + 1)
        return verdict(found.last(), timedOut, quiet);
    return timedOut ? std::optional(Answer::Unknown) : std::nullopt;
}

PartFate FwtSmsTransport::sendFwtMessage(const QString &number, const QString &text, const SubmitJournal &journal)
{
    if (number.size() < 3)
        return PartFate::Refused;
    AtSession::pause(TimingProfile::fwtSubmitPause, m_cancel);
    m_line.begin(number, text);
    // A late answer to the last message first, then a line a fault left unknown.
    const bool ready = m_line.ready();
    m_line.takeWaiting();
    if (!ready)
        return m_port.isOpen() ? PartFate::Silent : PartFate::LostUnsent;
    if (journal.submitted && !journal.submitted())
        return PartFate::NotSent;
    if (!m_port.write(submitCommand(number, text)))
        return PartFate::LostUnsent;
    m_line.wrote();
    AtSession::pause(TimingProfile::fwtSubmitPause, m_cancel);

    // Answers come in the order their commands went: an earlier message's that may still
    // come goes to it, the next one is this message's.
    const int step = TimingProfile::scaled(TimingProfile::fwtAnswer.stepMs);
    const int limit = TimingProfile::scaledLimit(TimingProfile::fwtAnswer.limitMs);
    QElapsedTimer clock;
    clock.start();
    QByteArray reply;
    qsizetype read = 0;
    qsizetype used = 0;
    int earlier = 0; // answers in reply that were earlier messages'
    bool mine = false;
    const int quietMs = TimingProfile::scaledLimit(TimingProfile::lineQuiet);
    QElapsedTimer sinceBytes;
    sinceBytes.start();
    qint64 heardAt = 0;
    for (;;) {
        const bool over = clock.elapsed() > limit || (m_cancel && m_cancel->load());
        qint64 since = 0;
        if (const QByteArray more = m_port.takeBuffer(&since); !more.isEmpty()) {
            reply += more;
            heardAt = since;
            sinceBytes.start();
        }
        const QList<LineAnswer> found = answers(reply);
        for (; read < found.size() && !mine; ++read) {
            const LineAnswer &answer = found.at(read);
            const QByteArray words = reply.mid(used, answer.end - used);
            used = answer.end;
            mine = m_line.take(answer, words, heardAt) == OwedAnswers::Whose::Mine;
            if (!mine)
                ++earlier;
        }
        // Judged again each time: an OK alone may still be followed by its ERROR.
        if (const std::optional<Answer> answer = judge(reply, over, earlier, sinceBytes.elapsed() >= quietMs)) {
            if (!mine) {
                // It may have gone out: its answer, should it still come, is waited for before
                // the next message.
                m_line.owe(reply.mid(used));
                return PartFate::Unknown;
            }
            m_line.answered(found.at(earlier));
            if (*answer == Answer::Ok)
                return PartFate::Sent;
            // A reply ending in ERROR may still be on its way: the rest must not meet the next row.
            QByteArray rest;
            m_line.settle(&rest);
            logStray(reply.mid(used) + rest);
            return *answer == Answer::Failed ? PartFate::Refused : PartFate::Unknown;
        }
        if (!m_port.isOpen()) {
            // Its answer may still come once the same device is opened again.
            if (mine)
                m_line.answered(found.at(earlier));
            else
                m_line.owe(reply.mid(used));
            return PartFate::Lost;
        }
        QThread::msleep(quint64(step));
    }
}

SmsTransport::Result FwtSmsTransport::submit(const QString &number, const QString &text, const SubmitJournal &journal,
                                             const std::function<void(const QString &)> &log)
{
    if (journal.claim && !journal.claim())
        return Result::NotSent;
    m_line.setLog(log);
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
