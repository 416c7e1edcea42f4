/*
 * Sends the waiting outbox rows one after another on a worker thread and settles each in the
 * database before going on. start() picks a transport and launches runLoop(), which owns the
 * transport and a database connection of its own and posts its End back to finishRun() on the
 * object's thread. Only that thread changes m_state; the worker is steered through atomics and the
 * locked pacing. A full batch or repeated errors lead to a pause, whose minute ticks finally call
 * start() again.
 */
#include "devices/SenderCycle.h"

#include "common/Clock.h"
#include "common/DialString.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "devices/AtSession.h"
#include "devices/OutboxRepository.h"
#include "devices/TimingProfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <cmath>

namespace {

// Keeps "not a number" apart from zero: " 5 " gives 5, "5x" gives nothing. start() turns nothing
// into 0, while startPause() warns about it.
std::optional<int> toInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString nowText()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

SenderCycle::SenderCycle(QObject *parent)
    : QObject(parent)
{
    // Calling an empty std::function throws, so both sources get a default that works until a
    // caller sets its own.
    m_phoneType = [] { return QString(); };
    m_beepOnError = [] { return false; };
}

// The worker uses this object, so it must have ended before the members go. m_cancel is set only
// here: it is what the pauses of the run watch, whereas stop() lets an interval run out.
SenderCycle::~SenderCycle()
{
    m_stopRequested.store(true);
    m_cancel.store(true);
    if (m_thread)
        m_thread->wait();
}

// start() copies the filter into the run, so a change made during a run counts from the next one.
void SenderCycle::setCarrierFilter(const QString &carrier)
{
    QMutexLocker lock(&m_lock);
    m_carrier = carrier;
}

QString SenderCycle::carrierFilter() const
{
    QMutexLocker lock(&m_lock);
    return m_carrier;
}

void SenderCycle::setPacing(const OutboxPacing &pacing)
{
    // The lock is needed because the worker reads the pacing for its error-pause line. Batch and
    // interval are fixed when a run starts, but the pause length is read again at the start of the
    // pause and on each tick.
    QMutexLocker lock(&m_lock);
    m_pacing = pacing;
}

OutboxPacing SenderCycle::pacing() const
{
    QMutexLocker lock(&m_lock);
    return m_pacing;
}

bool SenderCycle::scheduledStartDue(const QTime &chosen, const QTime &now)
{
    const int from = chosen.msecsSinceStartOfDay();
    const int at = now.msecsSinceStartOfDay();
    // For a chosen 09:00:00, 09:02:00.000 is still due and 09:02:00.001 is not. For 23:59:00, a
    // time of 00:00:30 is the smaller number and fails the first test.
    return at >= from && at - from <= 2 * 60 * 1000;
}

OutboxRepository::Recovery SenderCycle::recoverJournal()
{
    OutboxRepository repository(Database::connection());
    repository.ensureJournal();
    const OutboxRepository::Recovery recovery = repository.recover();
    for (const OutboxRow &row : recovery.unknown) {
        log(QStringLiteral("正在发送:") + DialString::shown(row.mobileNo) + QStringLiteral("..."));
        log(OutboxRepository::unknownResultText());
        log(OutboxRepository::unknownRowLine(row));
    }
    if (!recovery.error.isEmpty())
        log(recovery.error);
    // Listeners reload only when recovery changed something; an error by itself is just logged.
    if (recovery.returned > 0 || !recovery.unknown.isEmpty())
        emit outboxReloaded();
    return recovery;
}

void SenderCycle::start()
{
    if (m_state == State::Running)
        return;
    // Must come before the count, so that rows handed back to the outbox are included in it.
    recoverJournal();
    const QString carrier = carrierFilter();
    const int rows = OutboxRepository(Database::connection()).countWaiting(carrier);
    // Leaves before any state changes, so a manual start on an empty outbox does not end a pending
    // pause.
    if (rows == 0) {
        log(QStringLiteral("没有待发送短信"));
        return;
    }
    const OutboxPacing paced = pacing();
    // Text that is no number becomes 0, which runLoop() takes as no batch limit.
    m_batchSize = toInt(paced.batch).value_or(0);
    // A manual start ends a pending pause.
    if (m_state == State::Paused) {
        m_state = State::Idle;
        m_pauseMinutes = 0;
        emit pauseEnded();
    }

    const QString phoneType = m_fixedWireless ? SmsTransportRegistry::fixedWirelessType() : m_phoneType();
    const QString intro = SmsTransportRegistry::introLine(phoneType);
    if (!intro.isEmpty())
        log(intro);
    // Any other type is a phone on the serial port, as an empty setting is.
    SmsTransportRegistry::Factory open = m_transports.find(phoneType);
    if (!open)
        open = m_transports.find(SmsTransportRegistry::ordinaryType());
    if (!open)
        return;
    std::unique_ptr<SmsTransport> transport = open();
    if (!transport)
        return;

    // stop() on a cycle that is not running leaves this flag set, so it has to be cleared before
    // the thread starts or the new run would end at once.
    m_stopRequested.store(false);
    m_senderIdle.store(false);
    m_state = State::Running;
    // Remembered so that finishRun() takes the busy cursor back only if this run showed it.
    m_busy = transport->busyWhileSending();
    if (m_busy)
        emit busyCursor(true);
    DataEvents::instance()->setOutboxBusy(true);
    emit runStarted(rows);

    const int interval = toInt(paced.interval).value_or(0);
    // The run owns the transport alone: it (and a port lease it holds) goes when the run ends.
    std::shared_ptr<SmsTransport> shared(std::move(transport));
    QThread *thread = QThread::create([this, shared = std::move(shared), interval, carrier, batch = m_batchSize]() mutable {
        runLoop(std::move(shared), batch, interval, carrier);
    });
    thread->setObjectName(QStringLiteral("TSMSTrd"));
    // The thread object deletes itself; m_thread is a QPointer and turns null then, which is why
    // the destructor and stop() test it first.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_thread = thread;
    thread->start();
}

// Runs on the worker thread. It may emit signals and use the atomics, but m_state and the end of
// the run are left to finishRun() through a queued call.
void SenderCycle::runLoop(std::shared_ptr<SmsTransport> transport, int batchSize, int interval, QString carrier)
{
    End end = End::Done;
    bool lostLogged = false;
    const auto logLine = [this](const QString &line) { log(line); };
    if (!transport->prepare(logLine)) {
        const QString failure = transport->startFailureText();
        if (!failure.isEmpty())
            emit warning(failure);
        // The transport is released before the end is posted, so a start() that follows does not
        // meet one still held by this run.
        transport.reset();
        m_senderIdle.store(true);
        QMetaObject::invokeMethod(this, [this] { finishRun(End::NotPrepared); }, Qt::QueuedConnection);
        return;
    }
    interval = transport->intervalSeconds(interval);
    {
        // This connection belongs to the worker thread; the enclosing block closes it before the
        // end of the run is posted.
        ThreadConnection connection;
        OutboxRepository repository(connection.db());
        repository.relaxDurability();
        int rowCounter = 0;
        int failedInRow = 0;
        bool firstRow = true;
        // The next row, claimed with the settling of the one before: it follows at once.
        std::optional<OutboxRow> ahead;
        const auto letAheadGo = [&] {
            if (ahead)
                repository.release(ahead->id);
            ahead.reset();
        };
        for (;;) {
            // Reading and clearing in one step loses no change: one that arrives during the purge
            // sets the flag again and is handled next round.
            if (m_outboxChanged.exchange(false)) {
                // The outbox was changed from outside: the next row is chosen afresh.
                letAheadGo();
                const SqlResult purged = repository.purgeDuplicates();
                if (purged && purged.rowsAffected > 0)
                    log(QStringLiteral("手机号码和短信内容完全重复的记录：") + QString::number(purged.rowsAffected)
                        + QStringLiteral(" 条，已删除，时间：") + nowText());
                emit outboxReloaded();
            }
            // Looked at only between rows, so a row already being sent is still settled before the
            // run stops.
            if (m_stopRequested.load()) {
                letAheadGo();
                end = End::Stopped;
                break;
            }
            m_senderIdle.store(false);

            const Fetched<OutboxRow> next = ahead ? Fetched<OutboxRow>::found(*ahead) : repository.firstWaiting(carrier);
            if (next.isFailed()) {
                log(next.error());
                end = End::DatabaseError;
                break;
            }
            if (next.isNotFound()) {
                log(QStringLiteral("发送完毕。"));
                end = End::Done;
                break;
            }
            // Counted before sending: with a batch of 199, 198 rounds go through and the 199th
            // ends the run with its row still waiting. The test for claiming ahead further down
            // uses the same bound and must change with this one.
            if (batchSize > 0 && ++rowCounter >= batchSize) {
                letAheadGo();
                end = End::BatchFull;
                break;
            }
            // The fourth failure in a row makes this true, but it takes effect only if another row
            // is waiting, because an empty outbox has already ended the run as Done.
            if (failedInRow > 3) {
                letAheadGo();
                log(transport->errorPauseLine());
                log(QStringLiteral("您设置的暂停时间为：") + pacing().pause + QStringLiteral("分钟。"));
                end = End::TooManyErrors;
                break;
            }
            const int wait = firstRow && !transport->waitsBeforeFirstRow() ? 0 : interval;
            firstRow = false;
            // An interval of 7 logs two dots, at 3 and 6. A stop request is not looked at here, so
            // it takes effect after this row.
            for (int second = 1; second <= wait; ++second) {
                if (second % 3 == 0)
                    log(QStringLiteral("."));
                AtSession::pause(TimingProfile::intervalStep, &m_cancel);
            }

            // Taken again after the wait: a deletion during the interval must not be sent. A row
            // claimed ahead had no wait, and the journal keeps it from deletions.
            const bool claimedAhead = ahead.has_value();
            ahead.reset();
            const Fetched<OutboxRow> current = claimedAhead ? next : repository.firstWaiting(carrier);
            // The second fetch may give a different row from the first, or none if the outbox was
            // emptied meanwhile; the next round then decides how the run ends.
            if (!current) {
                if (current.isFailed()) {
                    log(current.error());
                    end = End::DatabaseError;
                    break;
                }
                continue;
            }
            const OutboxRow row = current.value();
            log(QStringLiteral("正在发送:") + DialString::shown(row.mobileNo) + QStringLiteral("..."));

            SmsTransport::Result result = SmsTransport::Result::Failed;
            // A row claimed ahead is already held, so the claim callback must not claim it again.
            bool claimed = claimedAhead;
            bool submitted = false;
            int parts = 1; // by the transport's own split
            QList<int> partsSent;
            QElapsedTimer clock;
            clock.start();
            // A row the phone never saw is no fault of the phone's: it does not count toward the
            // error pause, so the rows behind it still go.
            const QString unsendable = OutboxRepository::unsendableReason(row.mobileNo, row.smsInfo);
            if (!unsendable.isEmpty()) {
                log(QStringLiteral("错误.") + unsendable);
            } else {
                SubmitJournal journal;
                // The callbacks capture locals of this round by reference and are valid only
                // during submit(). claim and submitted write once and then repeat their answer; a
                // failed write gives false and is tried again on the next call.
                journal.claim = [&] {
                    if (!claimed)
                        claimed = repository.claim(row.id).ok;
                    return claimed;
                };
                // Stores the number of parts known at this moment, so a transport that splits a
                // text has to report the split first, or 1 is recorded.
                journal.submitted = [&] {
                    if (!submitted)
                        submitted = repository.markSubmitted(row.id, parts).ok;
                    return submitted;
                };
                journal.partSent = [&](int part, int total) {
                    partsSent << part;
                    if (total > 1)
                        repository.markPartSent(row.id, part, total);
                };
                journal.split = [&](int total) { parts = qMax(1, total); };
                // Claiming again takes the submitted mark back. If that write fails, submitted
                // stays true and the row is treated as one that may have gone out.
                journal.withdrawn = [&] {
                    if (submitted && claimed)
                        submitted = !repository.claim(row.id).ok;
                };
                result = transport->submit(row.mobileNo, row.smsInfo, journal, logLine);
            }
            // Rounded to the nearest second: 1499 ms counts as 1, 1500 ms as 2.
            const int seconds = int(std::lround(double(clock.elapsed()) / 1000.0));

            const bool gone = result == SmsTransport::Result::DeviceLost || result == SmsTransport::Result::DeviceSilent;
            // The submitted mark decides what a lost device means. Before it the row can go back
            // to waiting; after it a resend could deliver the text twice, so the row is settled as
            // unknown below.
            if (result == SmsTransport::Result::NotSent || (gone && !submitted)) {
                // Nothing went out: the row waits for the next run.
                if (claimed)
                    repository.release(row.id);
                end = result == SmsTransport::Result::NotSent ? End::DatabaseError
                    : result == SmsTransport::Result::DeviceSilent ? End::DeviceSilent
                                                                  : End::DeviceLost;
                break;
            }
            const QString sender = transport->senderName();
            const bool ok = result == SmsTransport::Result::Sent;
            // A message that went out and then lost its line, or whose answer never came.
            const bool unknown = result == SmsTransport::Result::Unknown || gone;
            if (ok) {
                failedInRow = 0;
            } else {
                // Called on the worker thread, so the source given to setBeepOnError() has to be
                // usable from there. Unknown results and unsendable rows beep as well.
                if (m_beepOnError()) {
                    for (int i = 0; i < 4; ++i) {
                        if (i > 0)
                            AtSession::pause(TimingProfile::beepGap, &m_cancel);
                        emit beep();
                    }
                }
                if (unsendable.isEmpty())
                    ++failedInRow;
            }
            if (unknown)
                log(OutboxRepository::unknownRowLine(row));
            // Whatever became of a long text, the log says which of its parts left.
            QString note;
            // If parts 1 and 2 of 3 left before a failure, the note is made from {1, 2} and 3. A
            // plain failure with no part sent gets no note.
            if (!ok && parts > 1 && (unknown || !partsSent.isEmpty()))
                note = OutboxRepository::partsNote(partsSent, parts);
            const OutboxRepository::Outcome outcome = ok ? OutboxRepository::Outcome::Sent
                : unknown                                 ? OutboxRepository::Outcome::Unknown
                                                          : OutboxRepository::Outcome::Failed;
            // The next row goes at once when nothing holds it back: its claim goes in this write.
            const bool goesOn = !gone && interval == 0 && !m_stopRequested.load() && !m_outboxChanged.load()
                && !(batchSize > 0 && rowCounter + 1 >= batchSize) && failedInRow <= 3;
            // The conditions above repeat the checks at the top of the loop, so that a row is not
            // claimed just to be released again. For a batch of 199, nothing is claimed ahead once
            // rowCounter is 198.
            OutboxRepository::NextClaim nextClaim{carrier, {}};
            OutboxRepository::NextClaim *const claimNext = goesOn ? &nextClaim : nullptr;
            SqlResult settled = repository.settle(row, outcome, seconds, note, sender, claimNext);
            // One retry with the same arguments before the run gives up.
            if (!settled) {
                log(QStringLiteral("insert log error:") + settled.error);
                settled = repository.settle(row, outcome, seconds, note, sender, claimNext);
            }
            if (!settled) {
                // The journal keeps the row; the next start logs it and never sends it again.
                end = End::DatabaseError;
                break;
            }
            // Taken over only after a successful settle; it stays empty when settle() was given no
            // claim to make.
            ahead = nextClaim.row;
            emit rowSettled(row.id, ok);
            m_senderIdle.store(true);
            // Tested after settling, so the row that lost its device is on record before the run
            // ends.
            if (gone) {
                end = result == SmsTransport::Result::DeviceSilent ? End::DeviceSilent : End::DeviceLost;
                break;
            }
        }
        // When the transport has its own text for a lost device, lostLogged keeps finishRun() from
        // adding the general line and warning.
        if (end == End::DeviceLost && !transport->deviceLostLine().isEmpty()) {
            log(transport->deviceLostLine());
            lostLogged = true;
        }
        // finish() still needs the transport, so the release follows it, and both come before the
        // end is posted.
        transport->finish(logLine);
        transport.reset();
    }
    m_senderIdle.store(true);
    QMetaObject::invokeMethod(this, [this, end, lostLogged] { finishRun(end, lostLogged); }, Qt::QueuedConnection);
}

void SenderCycle::finishRun(End end, bool lostLogged)
{
    // Both the queued call and stop() can get here; whichever comes second finds the run already
    // ended and does nothing.
    if (m_state != State::Running)
        return;
    // Set before the switch because startPause() may move on to Paused. runEnded comes last, so
    // its listeners see the final state.
    m_state = State::Idle;
    DataEvents::instance()->setOutboxBusy(false);
    if (m_busy) {
        m_busy = false;
        emit busyCursor(false);
    }
    switch (end) {
    case End::BatchFull:
    case End::TooManyErrors:
        startPause();
        break;
    case End::DeviceLost:
        if (lostLogged)
            break;
        log(deviceLostText());
        emit warning(deviceLostText());
        break;
    case End::DeviceSilent:
        log(deviceSilentText());
        emit warning(deviceSilentText());
        break;
    case End::DatabaseError:
        log(databaseErrorText());
        emit warning(databaseErrorText());
        break;
    // Nothing to add here: Done was logged by the loop, and NotPrepared has already sent the
    // transport's warning if it had one.
    case End::Done:
    case End::Stopped:
    case End::NotPrepared:
        break;
    }
    emit runEnded(end);
}

// Reached with the state at Idle, and it stays there unless the length is a number above zero.
// Empty or non-numeric text warns, while zero or less ends quietly without a pause or a restart.
void SenderCycle::startPause()
{
    const QString text = pacing().pause;
    if (text.isEmpty()) {
        emit warning(QStringLiteral("暂停时间为0"));
        return;
    }
    const std::optional<int> minutes = toInt(text);
    if (!minutes) {
        emit warning(QStringLiteral("暂停时间不是数字，请检查"));
        return;
    }
    if (*minutes <= 0)
        return;
    log(QStringLiteral("暂停") + text + QStringLiteral("分钟后开始发送（开始时间") + nowText() + QStringLiteral("）"));
    m_pauseMinutes = 0;
    m_state = State::Paused;
    emit pauseStarted();
}

void SenderCycle::pauseMinuteTick()
{
    if (m_state != State::Paused)
        return;
    // Read afresh on each tick, so an edit counts at once. With a length of 3 the first two ticks
    // only report progress and the third reports 3 and starts the run; text that is no longer a
    // number ends the pause at this tick.
    const std::optional<int> minutes = toInt(pacing().pause);
    if (minutes) {
        ++m_pauseMinutes;
        emit pauseProgress(m_pauseMinutes);
        if (m_pauseMinutes < *minutes)
            return;
    }
    m_pauseMinutes = 0;
    // Idle has to come before start(), which would otherwise find a pending pause and emit
    // pauseEnded a second time.
    m_state = State::Idle;
    emit pauseEnded();
    start();
}

void SenderCycle::stop()
{
    m_stopRequested.store(true);
    // A pause is not ended by a stop: the state stays Paused and later ticks still count.
    if (m_state != State::Running)
        return;
    // Events are handled while waiting so that the window stays alive and the worker's queued
    // signals arrive. Slots can therefore run in the middle of this call.
    while (m_thread && !m_thread->isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // The run's end is queued behind the thread's last signals.
    QCoreApplication::processEvents();
    // Covers a queued end that has not been delivered yet, so the cycle is no longer marked as
    // running when the flag is cleared.
    if (m_state == State::Running)
        finishRun(End::Stopped);
    m_stopRequested.store(false);
}
