/*
 * Gathers the fates of a row's parts and reduces them to one result for the sender cycle. sendEach
 * runs the whole row: it sends a piece, hands its fate to record, and stops when record returns
 * false. record keeps flags and a count, or sets an end result that result() puts before them.
 */
#include "devices/SubmitParts.h"

#include "devices/AtSession.h"
#include "devices/OutboxRepository.h"

// Holds journal by reference, so it must outlive this object. split is told a total of 1 as well.
SubmitParts::SubmitParts(int total, const SubmitJournal &journal, Log log)
    : m_total(total), m_journal(journal), m_log(std::move(log))
{
    if (m_journal.split)
        m_journal.split(total);
}

bool SubmitParts::record(int part, PartFate fate)
{
    const QString which = QStringLiteral("第") + QString::number(part);
    const bool whole = m_total == 1;
    auto line = [&](const QString &single, const QString &ofPart) {
        if (m_log)
            m_log(whole ? single : which + ofPart);
    };
    switch (fate) {
    case PartFate::Sent:
        m_left = true;
        ++m_sent;
        if (m_journal.partSent)
            m_journal.partSent(part, m_total);
        line(QStringLiteral("完成."), QStringLiteral("部分发送完成."));
        return true;
    case PartFate::Refused:
        m_refused = true;
        line(QStringLiteral("错误."), QStringLiteral("部分发送失败."));
        return true;
    case PartFate::Unknown:
        m_left = true;
        m_unknown = true;
        line(OutboxRepository::unknownResultText() + QLatin1Char('.'), QStringLiteral("部分发送结果未知."));
        return true;
    case PartFate::NotSent:
        // The parts after a journal that failed never leave: what did leave decides the row.
        if (!m_left)
            m_end = SmsTransport::Result::NotSent;
        // With an earlier part gone, no end result is set and this flag makes the row Failed, or
        // Unknown if that part was unconfirmed.
        m_refused = true;
        return false;
    case PartFate::Lost:
        m_left = true;
        m_end = SmsTransport::Result::DeviceLost;
        return false;
    case PartFate::LostUnsent:
    case PartFate::Silent:
        // Withdrawn only while no earlier part has left; otherwise the row's submitted mark is
        // still true.
        if (!m_left && m_journal.withdrawn)
            m_journal.withdrawn();
        m_end = fate == PartFate::Silent ? SmsTransport::Result::DeviceSilent : SmsTransport::Result::DeviceLost;
        return false;
    }
    return false;
}

SmsTransport::Result SubmitParts::result() const
{
    if (m_end)
        return *m_end;
    // Unknown outranks a refusal: one part refused and one unconfirmed give Unknown, since a
    // message may have arrived.
    if (m_unknown)
        return SmsTransport::Result::Unknown;
    if (m_refused || m_sent < m_total)
        return SmsTransport::Result::Failed;
    return SmsTransport::Result::Sent;
}

SmsTransport::Result SubmitParts::sendEach(const QStringList &pieces, const QString &splitLine, const SubmitJournal &journal,
                                           const Log &log, const std::function<PartFate(int, const QString &)> &send,
                                           int gap, const std::atomic<bool> *cancel)
{
    SubmitParts parts(int(pieces.size()), journal, log);
    if (pieces.size() > 1 && log)
        log(splitLine);
    for (int i = 1; i <= pieces.size(); ++i) {
        if (i > 1)
            AtSession::pause(gap, cancel);
        if (!parts.record(i, send(i, pieces.at(i - 1))))
            break;
    }
    return parts.result();
}
