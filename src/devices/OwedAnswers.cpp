#include "devices/OwedAnswers.h"

#include "common/Clock.h"
#include "core/AppIdentity.h"
#include "devices/AtSession.h"
#include "devices/PhonePort.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QSettings>

void AnswerLines::forEachEnded(const QByteArray &text, const std::function<void(const QByteArray &, qsizetype)> &take)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\r' && c != '\n')
            continue;
        take(text.mid(start, i - start).trimmed().toUpper(), i + 1);
        start = i + 1;
    }
}

bool AnswerLines::isError(const QByteArray &line)
{
    return line == "ERROR" || line.startsWith("+CMS ERROR") || line.startsWith("+CME ERROR");
}

namespace {
const QString storeGroup = QStringLiteral("OwedAnswers");
} // namespace

QList<OwedMessage> OwedStore::load(QString *device)
{
    const auto registry = openRegistry();
    if (device)
        *device = registry->value(storeGroup + QStringLiteral("/Device")).toString();
    QList<OwedMessage> owed;
    const int count = registry->beginReadArray(storeGroup);
    for (int i = 0; i < count; ++i) {
        registry->setArrayIndex(i);
        OwedMessage message;
        message.mobileNo = registry->value(QStringLiteral("MobileNo")).toString();
        message.text = registry->value(QStringLiteral("Text")).toString();
        message.sentAt = registry->value(QStringLiteral("SentAt")).toLongLong();
        message.expiresAt = registry->value(QStringLiteral("ExpiresAt")).toLongLong();
        message.doubtful = registry->value(QStringLiteral("Doubtful")).toBool();
        owed << message;
    }
    registry->endArray();
    return owed;
}

void OwedStore::save(const QList<OwedMessage> &owed, const QString &device)
{
    const auto registry = openRegistry();
    registry->remove(storeGroup);
    registry->setValue(storeGroup + QStringLiteral("/Device"), device);
    registry->beginWriteArray(storeGroup, int(owed.size()));
    for (int i = 0; i < owed.size(); ++i) {
        const OwedMessage &message = owed.at(i);
        registry->setArrayIndex(i);
        registry->setValue(QStringLiteral("MobileNo"), message.mobileNo);
        registry->setValue(QStringLiteral("Text"), message.text);
        registry->setValue(QStringLiteral("SentAt"), message.sentAt);
        registry->setValue(QStringLiteral("ExpiresAt"), message.expiresAt);
        registry->setValue(QStringLiteral("Doubtful"), message.doubtful);
    }
    registry->endArray();
    registry->sync();
}

void OwedStore::restore(PhonePort &port, const OutboxRepository::Recovery &recovery)
{
    // The longest answer time of the devices: what is owed is waited for no longer than that.
    const int answerMs = TimingProfile::scaled(qMax(TimingProfile::cmgsAnswer.limitMs, TimingProfile::fwtAnswer.limitMs));
    const qint64 now = OwedAnswers::now();
    const QDateTime clockNow = Clock::now();
    QList<OwedMessage> killed;
    for (qsizetype i = 0; i < recovery.unknown.size(); ++i) {
        // Owed from its last mark, which keeps whole seconds, and an answer time later for a
        // part that went after the mark.
        const QDateTime marked = recovery.submittedAt.value(i);
        OwedMessage message;
        message.mobileNo = recovery.unknown.at(i).mobileNo;
        message.text = recovery.unknown.at(i).smsInfo;
        message.sentAt = now - (marked.isValid() ? qMax<qint64>(0, marked.msecsTo(clockNow)) : 0) + 1000 + answerMs;
        killed << message;
    }
    QString device;
    const QList<OwedMessage> saved = load(&device);
    port.owedLine().restore(OwedLine::afterStart(saved, killed, now, answerMs));
    port.setOwedDevice(device);
}

OwedAnswers::OwedAnswers(PhonePort &port, TimingProfile::Wait answerWait, Parser parse, const std::atomic<bool> *cancel)
    : m_port(port), m_line(port.owedLine()), m_answerWait(answerWait), m_parse(std::move(parse)), m_cancel(cancel)
{
}

qint64 OwedAnswers::now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void OwedAnswers::keep()
{
    if (m_line.version() == m_port.savedOwedVersion())
        return;
    OwedStore::save(m_line.owed(), m_port.device());
    m_port.setSavedOwedVersion(m_line.version());
}

void OwedAnswers::setLog(Log log)
{
    m_log = std::move(log);
    m_placed = [this](const OwedMessage *whose, bool sure, const QByteArray &words) {
        if (m_log)
            m_log(OwedLine::placedLine(whose, sure, words));
    };
}

void OwedAnswers::begin(const QString &mobileNo, const QString &text)
{
    m_line.begin(mobileNo, text);
}

void OwedAnswers::wrote()
{
    // Taken after the write: its answer cannot come before, and so may come a little longer.
    m_line.wrote(now(), TimingProfile::scaled(m_answerWait.limitMs));
}

OwedAnswers::Whose OwedAnswers::take(const LineAnswer &answer, const QByteArray &text, qint64 at)
{
    const Whose whose = m_line.hear(answer, text, at, m_placed);
    keep();
    return whose;
}

void OwedAnswers::answered(const LineAnswer &answer)
{
    m_line.answered(answer, m_placed);
    keep();
}

bool OwedAnswers::owe(const QByteArray &cameSoFar)
{
    const bool sure = m_line.giveUp(m_placed);
    m_line.came += cameSoFar;
    m_line.lastByteAt = now();
    m_line.unsettled = true;
    keep();
    return sure;
}

void OwedAnswers::waitOut()
{
    const int answerMs = TimingProfile::scaled(m_answerWait.limitMs);
    const qint64 started = now();
    // Answers heard while other commands used the line come first, with when they came.
    for (const HeardAnswer &heard : m_line.takeHeard()) {
        if (m_line.hear(heard.answer, heard.words, heard.at, m_placed) == Whose::Nobody && !heard.answer.ok)
            logStray(heard.words);
    }
    if (m_line.lastByteAt == 0)
        m_line.lastByteAt = started;
    qsizetype read = 0;
    qsizetype used = 0;
    // What came before the wait came by the line's last byte; what a look takes, by the oldest
    // byte the port held: an answer is placed by when it came, not by when it was read.
    qint64 heardAt = m_line.lastByteAt;
    for (;;) {
        qint64 since = 0;
        if (const QByteArray more = m_port.takeBuffer(&since); !more.isEmpty()) {
            m_line.came += more;
            heardAt = since;
            m_line.lastByteAt = now();
        }
        const QList<LineAnswer> answers = m_parse(m_line.came);
        for (; read < answers.size(); ++read) {
            const LineAnswer &answer = answers.at(read);
            const QByteArray text = m_line.came.mid(used, answer.end - used);
            used = answer.end;
            // Between messages an error is nobody's: the line leaves those to its caller.
            if (m_line.hear(answer, text, heardAt, m_placed) == Whose::Nobody && !answer.ok)
                logStray(text);
        }
        const qint64 polled = now();
        // Kept an answer time past their end: an answer of theirs may still wait in the port.
        m_line.prune(polled - answerMs, m_placed);
        keep();
        if (!m_port.isOpen() || (m_cancel && m_cancel->load()))
            break;
        if (m_line.mayGoOn(polled, m_line.lastByteAt, started, answerMs))
            break;
        AtSession::pause(m_answerWait.stepMs, m_cancel);
    }
    logStray(m_line.came.mid(used));
    m_line.came.clear();
}

QList<HeardAnswer> OwedAnswers::linkAnswers(const QList<std::pair<qint64, QByteArray>> &heard)
{
    QByteArray text;
    QList<std::pair<qsizetype, qint64>> starts; // where each chunk begins in text, and when it came
    for (const auto &[at, bytes] : heard) {
        starts.append({text.size(), at});
        text += bytes;
    }
    const auto cameAt = [&](qsizetype offset) {
        qint64 at = starts.isEmpty() ? 0 : starts.first().second;
        for (const auto &[start, time] : starts) {
            if (start > offset)
                break;
            at = time;
        }
        return at;
    };
    QList<HeardAnswer> found;
    HeardAnswer accepted; // "+CMGS:" or "+CMS:" line, and then its OK
    bool ok = false;
    const auto keepIt = [&] {
        if (ok)
            found.append(accepted);
        accepted = HeardAnswer();
        ok = false;
    };
    qsizetype lineStart = 0;
    AnswerLines::forEachEnded(text, [&](const QByteArray &line, qsizetype end) {
        const qsizetype from = lineStart;
        lineStart = end;
        if (line.isEmpty())
            return;
        if (ok) {
            // A terminal takes a message back with ERROR straight after its OK.
            ok = line != "ERROR";
            keepIt();
        }
        if (line.startsWith("+CMGS:") || line.startsWith("+CMS:")) {
            accepted = HeardAnswer();
            accepted.answer.ok = true;
            accepted.answer.confirmed = true;
            if (line.startsWith("+CMGS:")) {
                bool numbered = false;
                const int reference = line.mid(6).trimmed().toInt(&numbered);
                if (numbered && reference >= 0 && reference <= 255)
                    accepted.answer.reference = reference;
            }
            accepted.words = line;
            accepted.at = cameAt(from);
        } else if (line == "OK" && !accepted.words.isEmpty()) {
            accepted.words += " OK";
            ok = true;
        } else {
            accepted = HeardAnswer();
        }
    });
    keepIt();
    return found;
}

bool OwedAnswers::ready()
{
    waitOut();
    if (!m_port.isOpen())
        return false;
    if (!m_line.unsettled)
        return true;
    QByteArray stray;
    const bool clean = settle(&stray);
    logStray(stray);
    return clean;
}

bool OwedAnswers::settle(QByteArray *stray)
{
    m_line.unsettled = true;
    AtSession session(m_port, m_cancel);
    if (!session.settle(stray))
        return false;
    m_line.unsettled = false;
    return true;
}

OwedAnswers::LinkWatch::LinkWatch(PhonePort &port)
    : m_port(port), m_heard(std::make_shared<Heard>())
{
    if (!port.owedLine().owes())
        return;
    // What came before the watch is waiting in the buffer.
    qint64 since = 0;
    if (const QByteArray before = port.takeBuffer(&since); !before.isEmpty())
        m_heard->chunks.append({since, before});
    m_connection = QObject::connect(
        &port, &PhonePort::received, &port,
        [heard = m_heard](const QByteArray &bytes) {
            QMutexLocker lock(&heard->lock);
            heard->chunks.append({OwedAnswers::now(), bytes});
        },
        Qt::DirectConnection);
}

OwedAnswers::LinkWatch::~LinkWatch()
{
    if (!m_connection)
        return;
    QObject::disconnect(m_connection);
    QMutexLocker lock(&m_heard->lock);
    for (const HeardAnswer &heard : linkAnswers(m_heard->chunks))
        m_port.owedLine().keepHeard(heard);
}

void OwedAnswers::takeWaiting()
{
    qint64 since = 0;
    const QByteArray text = m_port.takeBuffer(&since);
    qsizetype used = 0;
    for (const LineAnswer &answer : m_parse(text)) {
        const QByteArray words = text.mid(used, answer.end - used);
        used = answer.end;
        if (m_line.hear(answer, words, since, m_placed) == Whose::Nobody && !answer.ok)
            logStray(words);
    }
    keep();
    logStray(text.mid(used));
}

void OwedAnswers::logStray(const QByteArray &text)
{
    if (m_log && !text.simplified().isEmpty())
        m_log(OwedLine::lateLine(nullptr, text));
}
