#include "devices/OwedLine.h"

#include "devices/SmsTransport.h"
#include "devices/TimingProfile.h"

#include <algorithm>

namespace {
// Numbers kept to tell an earlier message's answer from this one's: more than can be owed.
constexpr int numbersKept = OwedLine::mostOwed;
} // namespace

void OwedLine::begin(const QString &mobileNo, const QString &text)
{
    OwedMessage message;
    message.mobileNo = mobileNo;
    message.text = text;
    message.serial = ++m_serial;
    m_current = message;
    m_written = false;
    m_doubt = false;
    m_guessed = false;
    m_afterGuess.reset();
}

void OwedLine::wrote(qint64 now, int answerMs)
{
    if (!m_current)
        return;
    m_written = true;
    m_current->sentAt = now;
    m_current->expiresAt = now + qint64(answerMs) * TimingProfile::lateAnswerSpan;
    m_current->number = m_next;
    if (m_next) {
        remember(*m_next, *m_current);
        m_next = (*m_next + 1) % 256;
    }
}

void OwedLine::remember(int number, const OwedMessage &message)
{
    m_numbers.append({number, message});
    if (m_numbers.size() > numbersKept)
        m_numbers.removeFirst();
}

const OwedMessage *OwedLine::named(int number) const
{
    for (qsizetype i = m_numbers.size() - 1; i >= 0; --i) {
        const Numbered &n = m_numbers.at(i);
        if (n.number == number && (!m_current || n.message.serial != m_current->serial))
            return &n.message;
    }
    return nullptr;
}

OwedLine::Whose OwedLine::hear(const LineAnswer &answer, const QByteArray &words, qint64 at, const Log &log)
{
    const bool mineOpen = m_current && m_written;
    qsizetype first = -1;
    QList<OwedMessage> candidates;
    for (qsizetype i = 0; i < m_owed.size(); ++i) {
        if (m_owed.at(i).expiresAt <= at)
            continue;
        if (first < 0)
            first = i;
        candidates << m_owed.at(i);
    }
    if (mineOpen)
        candidates << *m_current;
    // A number that names an earlier message never gives an answer to this one. It proves
    // nothing either way (the modem may have restarted), so the log still counts this one among
    // whose it may be. Once an earlier message took an answer in this wait by its turn alone,
    // only the number this one was due proves it: the answers may have come out of order.
    bool named = false;
    if (mineOpen && answer.reference) {
        named = this->named(*answer.reference) != nullptr;
        if (!named && m_guessed) {
            const std::optional<int> due = m_current->number ? m_current->number : m_afterGuess;
            named = !due || *due != *answer.reference;
        }
    }

    if (first < 0) {
        if (mineOpen && !named) {
            narrow(m_current->serial);
            resolve(log);
            return Whose::Mine;
        }
        if (mineOpen) {
            m_doubt = true;
            if (log)
                log(nullptr, false, words);
        } else if (answer.ok && log) {
            // An error with no message out may be a command's own refusal: the caller's.
            log(nullptr, true, words);
        }
        return Whose::Nobody;
    }
    const OwedMessage earliest = m_owed.at(first);
    // What could not be kept may have been several messages: it stays owed to its end.
    m_owed.remove(0, earliest.unkept ? first : first + 1);
    changed();
    // Its number is an earlier message's, whichever's it was: it never proves a later one.
    if (answer.ok && answer.reference)
        remember(*answer.reference, earliest);
    if (mineOpen)
        m_doubt = true;
    if (candidates.size() == 1) {
        narrow(earliest.serial);
        if (log)
            log(&earliest, true, words);
        resolve(log);
        return Whose::Earlier;
    }
    // Whose of them it was cannot be told yet: the others may have answered already.
    for (OwedMessage &message : m_owed) {
        if (message.expiresAt > at)
            message.doubtful = true;
    }
    if (mineOpen) {
        m_guessed = true;
        m_afterGuess = answer.ok && answer.reference ? std::optional<int>((*answer.reference + 1) % 256) : std::nullopt;
    }
    narrow(candidates.last().serial);
    m_pending.append({words, candidates});
    resolve(log);
    return Whose::Earlier;
}

void OwedLine::answered(const LineAnswer &answer, const Log &log)
{
    if (!m_owed.isEmpty()) {
        m_owed.clear();
        changed();
    }
    if (answer.ok && answer.reference && m_current) {
        m_numbers.removeIf([&](const Numbered &n) { return n.message.serial == m_current->serial; });
        remember(*answer.reference, *m_current);
        m_next = (*answer.reference + 1) % 256;
    } else {
        // A refused message may or may not have taken a number: it is seen again later.
        m_next.reset();
    }
    m_current.reset();
    resolve(log, true);
}

bool OwedLine::giveUp(const Log &log)
{
    if (!m_current || !m_written) {
        m_current.reset();
        return true;
    }
    OwedMessage message = *m_current;
    message.doubtful = m_doubt;
    m_owed << message;
    changed();
    m_current.reset();
    resolve(log);
    return !message.doubtful;
}

void OwedLine::prune(qint64 now, const Log &log)
{
    if (m_owed.removeIf([now](const OwedMessage &m) { return m.expiresAt <= now; }) > 0)
        changed();
    resolve(log);
}

bool OwedLine::mayGoOn(qint64 now, qint64 quietSince, qint64 waitedSince, int answerMs) const
{
    if (std::none_of(m_owed.cbegin(), m_owed.cend(), [now](const OwedMessage &m) { return m.expiresAt > now; }))
        return true;
    if (now - waitedSince >= qint64(answerMs) * TimingProfile::lateAnswerSpan)
        return true;
    if (std::any_of(m_owed.cbegin(), m_owed.cend(), [now](const OwedMessage &m) { return m.doubtful && m.expiresAt > now; }))
        return false;
    return now - quietSince >= answerMs || now - waitedSince >= 2 * qint64(answerMs);
}

QList<HeardAnswer> OwedLine::takeHeard()
{
    QList<HeardAnswer> heard;
    heard.swap(m_heard);
    return heard;
}

void OwedLine::forgetNumbering()
{
    m_next.reset();
    m_numbers.clear();
    for (OwedMessage &message : m_owed)
        message.number.reset();
}

void OwedLine::clear()
{
    const int version = m_version;
    *this = OwedLine();
    m_version = version + 1;
}

QList<OwedMessage> OwedLine::afterStart(const QList<OwedMessage> &saved, const QList<OwedMessage> &killed, qint64 now,
                                        int answerMs)
{
    const qint64 span = qint64(answerMs) * TimingProfile::lateAnswerSpan;
    QList<OwedMessage> owed;
    for (OwedMessage message : saved) {
        if (message.sentAt > now) {
            message.sentAt = now;
            message.doubtful = true;
        }
        message.expiresAt = qMin(message.expiresAt, message.sentAt + span);
        message.number.reset();
        if (message.expiresAt > now)
            owed << message;
    }
    for (const OwedMessage &lost : killed) {
        // What was heard in its wait died with the program: it may have been answered or not.
        const auto same = std::find_if(owed.begin(), owed.end(), [&](const OwedMessage &m) {
            return m.mobileNo == lost.mobileNo && m.text == lost.text;
        });
        if (same != owed.end()) {
            same->doubtful = true;
            continue;
        }
        // Its body went before the kill, so before now.
        OwedMessage message = lost;
        message.sentAt = qMin(message.sentAt, now);
        message.expiresAt = message.sentAt + span;
        message.doubtful = true;
        if (message.expiresAt > now)
            owed << message;
    }
    std::stable_sort(owed.begin(), owed.end(), [](const OwedMessage &a, const OwedMessage &b) { return a.sentAt < b.sentAt; });
    return owed;
}

void OwedLine::restore(const QList<OwedMessage> &owed)
{
    m_owed = owed;
    for (OwedMessage &message : m_owed)
        message.serial = ++m_serial;
    changed();
}

bool OwedLine::outstanding(quint64 serial) const
{
    if (m_current && m_current->serial == serial)
        return true;
    return std::any_of(m_owed.cbegin(), m_owed.cend(), [serial](const OwedMessage &m) { return m.serial == serial; });
}

void OwedLine::narrow(quint64 below)
{
    for (Pending &pending : m_pending)
        pending.candidates.removeIf([below](const OwedMessage &m) { return m.serial >= below; });
}

void OwedLine::resolve(const Log &log, bool final)
{
    for (qsizetype i = 0; i < m_pending.size();) {
        const Pending &pending = m_pending.at(i);
        const bool open = std::any_of(pending.candidates.cbegin(), pending.candidates.cend(),
                                      [this](const OwedMessage &m) { return outstanding(m.serial); });
        if (pending.candidates.size() == 1 || pending.candidates.isEmpty() || final || !open) {
            if (log)
                log(pending.candidates.size() == 1 ? &pending.candidates.first() : nullptr, pending.candidates.size() == 1,
                    pending.words);
            m_pending.removeAt(i);
        } else {
            ++i;
        }
    }
}

QString OwedLine::unsureLine(const QByteArray &words)
{
    return QStringLiteral("手机的回应（无法分辨属于哪一条短信，已忽略）：") + QString::fromLatin1(words.simplified());
}

QString OwedLine::lateLine(const OwedMessage *whose, const QByteArray &words)
{
    const QString shown = QString::fromLatin1(words.simplified());
    if (!whose)
        return SmsTransport::strayAnswerText() + shown;
    constexpr int kept = 10;
    const QString start = whose->text.left(kept) + (whose->text.size() > kept ? QStringLiteral("…") : QString());
    return QStringLiteral("手机的迟到回应（属于发往") + whose->mobileNo + QStringLiteral("的短信“") + start
        + QStringLiteral("”，已忽略）：") + shown;
}
