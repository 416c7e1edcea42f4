#include "devices/OwedAnswers.h"

#include "common/Clock.h"
#include "core/AppIdentity.h"
#include "devices/AtSession.h"
#include "devices/PhonePort.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QStorageInfo>

#include <array>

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

QString bootId()
{
    static const QString id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
    }();
    return id;
}

enum EntryKey { MobileNo, Text, SentAt, ExpiresAt, Doubtful, Unkept, entryKeys };

// The keys of an entry, as QSettings numbers an array's: made once, for no more than a line owes.
const QString &entryKey(int index, EntryKey key)
{
    static const auto keys = [] {
        static const char *names[] = {"MobileNo", "Text", "SentAt", "ExpiresAt", "Doubtful", "Unkept"};
        std::array<std::array<QString, entryKeys>, OwedLine::mostOwed> made;
        for (int i = 0; i < OwedLine::mostOwed; ++i) {
            for (int k = 0; k < entryKeys; ++k)
                made[i][k] = QString::number(i + 1) + QLatin1Char('/') + QLatin1String(names[k]);
        }
        return made;
    }();
    return keys.at(index).at(key);
}

} // namespace

OwedStore::Moment OwedStore::Moment::current()
{
    return {PhonePort::clock(), Clock::now().toMSecsSinceEpoch(), bootId()};
}

OwedStore::Keys OwedStore::keysOf(const QList<OwedMessage> &owed, const QString &device, const Moment &at)
{
    // Times go to the file on the wall clock, with the line's clock's offset for a start on the
    // same machine start.
    const qint64 offset = at.line - at.wall;
    Keys keys;
    keys.insert(QStringLiteral("Device"), device);
    keys.insert(QStringLiteral("Boot"), at.boot);
    keys.insert(QStringLiteral("LineOffset"), offset);
    // The latest, should a line ever owe more than it can.
    const qsizetype from = qMax<qsizetype>(0, owed.size() - OwedLine::mostOwed);
    keys.insert(QStringLiteral("size"), int(owed.size() - from));
    for (int i = 0; i < owed.size() - from; ++i) {
        const OwedMessage &message = owed.at(from + i);
        keys.insert(entryKey(i, MobileNo), message.mobileNo);
        keys.insert(entryKey(i, Text), message.text);
        keys.insert(entryKey(i, SentAt), message.sentAt - offset);
        keys.insert(entryKey(i, ExpiresAt), message.expiresAt - offset);
        keys.insert(entryKey(i, Doubtful), message.doubtful);
        if (message.unkept)
            keys.insert(entryKey(i, Unkept), true);
    }
    return keys;
}

OwedStore::Kept OwedStore::read(const std::function<QVariant(const QString &key)> &value, const Moment &now)
{
    Kept kept;
    kept.device = value(QStringLiteral("Device")).toString();
    bool offsetKept = false;
    const qint64 offset = value(QStringLiteral("LineOffset")).toLongLong(&offsetKept);
    const bool sameStart = offsetKept && !now.boot.isEmpty() && value(QStringLiteral("Boot")).toString() == now.boot;
    const qint64 toLine = sameStart ? offset : now.line - now.wall;
    const QVariant sizeValue = value(QStringLiteral("size"));
    bool counted = false;
    const int size = sizeValue.toInt(&counted);
    if (sizeValue.isValid() && (!counted || size < 0 || size > OwedLine::mostOwed))
        kept.damaged = true;
    // No more than a line can owe: a damaged count must not hold the start.
    const int entries = counted ? qBound(0, size, OwedLine::mostOwed) : 0;
    for (int i = 0; i < entries; ++i) {
        OwedMessage message;
        message.mobileNo = value(entryKey(i, MobileNo)).toString();
        message.text = value(entryKey(i, Text)).toString();
        bool sent = false;
        bool expires = false;
        message.sentAt = value(entryKey(i, SentAt)).toLongLong(&sent) + toLine;
        message.expiresAt = value(entryKey(i, ExpiresAt)).toLongLong(&expires) + toLine;
        message.doubtful = value(entryKey(i, Doubtful)).toBool();
        message.unkept = value(entryKey(i, Unkept)).toBool();
        if ((message.mobileNo.isEmpty() && !message.unkept) || !sent || !expires) {
            kept.damaged = true;
            continue;
        }
        kept.owed << message;
    }
    return kept;
}

QList<OwedMessage> OwedStore::atStart(const Kept &kept, bool writable, const OutboxRepository::Recovery &recovery,
                                      const Moment &now, int answerMs)
{
    QList<OwedMessage> killed;
    for (const OutboxRow &row : recovery.unknown) {
        // The journal marks wall time, which the user's clock moves: how long ago the row went
        // cannot be told, but it went before now, so its answer comes within a span from now.
        OwedMessage message;
        message.mobileNo = row.mobileNo;
        message.text = row.smsInfo;
        message.sentAt = now.line;
        killed << message;
    }
    QList<OwedMessage> saved = kept.owed;
    if (!writable) {
        // What the last program owed may never have reached the file: whatever it was, it can
        // answer no later than an answer span from now.
        OwedMessage unknown;
        unknown.sentAt = now.line;
        unknown.expiresAt = now.line + qint64(answerMs) * TimingProfile::lateAnswerSpan;
        unknown.doubtful = true;
        unknown.unkept = true;
        saved << unknown;
    }
    return OwedLine::afterStart(saved, killed, now.line, answerMs);
}

bool OwedStore::save(const QList<OwedMessage> &owed, const QString &device)
{
    const auto registry = openRegistry();
    registry->remove(storeGroup);
    const Keys keys = keysOf(owed, device, Moment::current());
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        registry->setValue(storeGroup + QLatin1Char('/') + it.key(), it.value());
    registry->sync();
    return registry->status() == QSettings::NoError;
}

bool OwedStore::writable(const QString &fileName)
{
    const QFileInfo file(fileName);
    // Opened for appending, which changes nothing: refused for a read-only or immutable file.
    if (file.exists() && !QFile(fileName).open(QIODevice::Append))
        return false;
    // The file is replaced through a new one beside it, in a folder made if need be.
    QFileInfo folder(file.absolutePath());
    while (!folder.exists() && !folder.isRoot())
        folder = QFileInfo(folder.absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        return false;
    const QStorageInfo disk(folder.absoluteFilePath());
    constexpr qint64 room = 64 * 1024;
    return !disk.isValid() || disk.bytesAvailable() >= room;
}

QString OwedStore::unwritableText(const QString &fileName)
{
    return QStringLiteral("无法写入") + QDir::toNativeSeparators(fileName)
        + QStringLiteral("：等候中的短信回应无法保存，下次启动后的第一条短信要先等过回应时限才发送。");
}

QString OwedStore::damagedText(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName) + QStringLiteral("中等候短信回应的记录已损坏，已清理。");
}

QString OwedStore::restore(PhonePort &port, const OutboxRepository::Recovery &recovery)
{
    // The longest answer time of the devices: what is owed is waited for no longer than that.
    const int answerMs = TimingProfile::scaledLimit(qMax(TimingProfile::cmgsAnswer.limitMs, TimingProfile::fwtAnswer.limitMs));
    const Moment now = Moment::current();
    const auto registry = openRegistry();
    const QString file = registry->fileName();
    const Kept kept = read([&](const QString &key) { return registry->value(storeGroup + QLatin1Char('/') + key); }, now);
    bool canWrite = writable(file);
    QList<OwedMessage> owed = atStart(kept, canWrite, recovery, now, answerMs);
    // Written at once when it is not what the file holds: the rows a kill left (the journal
    // just settled them), or a damaged group, written again clean. Else nothing is written.
    if (canWrite && (kept.damaged || !recovery.unknown.isEmpty()) && !save(owed, kept.device)) {
        canWrite = false;
        owed = atStart(kept, canWrite, recovery, now, answerMs);
    }
    const QString note = !canWrite ? unwritableText(file) : kept.damaged ? damagedText(file) : QString();
    OwedLine &line = port.owedLine();
    line.restore(owed);
    port.setOwedDevice(kept.device);
    if (canWrite)
        port.setSavedOwedVersion(line.version());
    port.setOwedStoreTold(!canWrite);
    if (!canWrite)
        emit port.owedStoreFailed(note);
    return note;
}

OwedAnswers::OwedAnswers(PhonePort &port, TimingProfile::Wait answerWait, Parser parse, const std::atomic<bool> *cancel)
    : m_port(port), m_line(port.owedLine()), m_answerWait(answerWait), m_parse(std::move(parse)), m_cancel(cancel)
{
}

qint64 OwedAnswers::now()
{
    return PhonePort::clock();
}

void OwedAnswers::keep()
{
    if (m_line.version() == m_port.savedOwedVersion())
        return;
    if (OwedStore::save(m_line.owed(), m_port.device())) {
        m_port.setSavedOwedVersion(m_line.version());
        m_port.setOwedStoreTold(false);
        return;
    }
    // The next start cannot see what this one owes: it waits out an answer span instead.
    if (m_port.owedStoreTold())
        return;
    m_port.setOwedStoreTold(true);
    const QString text = OwedStore::unwritableText(openRegistry()->fileName());
    if (m_log)
        m_log(text);
    emit m_port.owedStoreFailed(text);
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
    m_line.wrote(now(), TimingProfile::scaledLimit(m_answerWait.limitMs));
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
    const int answerMs = TimingProfile::scaledLimit(m_answerWait.limitMs);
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
