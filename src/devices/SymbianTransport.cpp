/*
 * Sends a row through the desktop suite's bridge: begin, write, journal, commit, free, a search of
 * the sent list, end. prepare connects the bridge before the first row, and finish closes the
 * store and disconnects when the run ends. submit clears two flags, sendViaBridge sets them to
 * tell how far the row got, and submit turns them and the search into the row's result.
 */
#include "devices/SymbianTransport.h"

#include "common/Clock.h"
#include "devices/AtSession.h"
#include "devices/SubmitParts.h"
#include "devices/TimingProfile.h"

namespace {

// The unsigned cast shows a negative status as eight digits: 5 gives "05", -1 gives "FFFFFFFF".
QString hex2(int status)
{
    return QString::number(quint32(status), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

SymbianTransport::SymbianTransport(std::unique_ptr<PhoneSuiteBridge> bridge)
    : m_bridge(std::move(bridge))
{
}

SymbianTransport::~SymbianTransport() = default;

bool SymbianTransport::prepare(const std::function<void(const QString &)> &log)
{
    int out = 0;
    int status = m_bridge->connect(out);
    // beforeGetId is asked only once connect has succeeded. Either failure leaves its text in
    // m_startFailure, which startFailureText() hands out.
    if (status != 0) {
        m_startFailure = QStringLiteral("初始化错误，请确认该电脑已经安装了pc套件并可与nokia正常通讯。\r\n\r\nErrorCode:")
            + QString::number(out) + QStringLiteral("_") + QString::number(status + 888);
    } else if ((status = m_bridge->beforeGetId(out, 1)) != 0) {
        m_startFailure = QStringLiteral("GetID ErrorCode:") + QString::number(out) + QStringLiteral("_") + QString::number(status);
    } else {
        return true;
    }
    if (!m_bridge->unreachableLine().isEmpty())
        log(m_bridge->unreachableLine());
    return false;
}

void SymbianTransport::finish(const std::function<void(const QString &)> &log)
{
    // A failed close is only logged, so the disconnect is still tried.
    if (const int status = m_bridge->closeStore(1); status != 0)
        log(QStringLiteral("Close Error:") + QString::number(status + 888));
    if (const int status = m_bridge->disconnect(); status != 0)
        log(QStringLiteral("DisConnect Error:") + QString::number(status + 888));
}

// Sets found only to true and leaves it alone otherwise, so the caller must start it at false.
// error and errorNumber are filled only when the list cannot be read; sendViaBridge treats that as
// not found and looks again.
int SymbianTransport::isSentIdListed(const QString &id, QString &error, bool &found, int &errorNumber,
                                     const std::function<void(const QString &)> &log)
{
    QList<QByteArray> ids;
    const int status = m_bridge->smsIdList(ids, PhoneSuiteBridge::sentFolder);
    if (status == 0) {
        for (const QByteArray &listed : std::as_const(ids)) {
            if (PhoneSuiteBridge::bytesToHex(listed) == id)
                found = true;
        }
        return status;
    }
    errorNumber = 801;
    error = QStringLiteral("ErrorCode:") + QStringLiteral("801") + QStringLiteral("_") + QString::number(status + 888);
    log(QStringLiteral("801:") + error);
    log(QStringLiteral("手机请设置允许存储已发信息：手机的短信设置中（进入信箱列表，选项->设置->其他），储存已发信息：是。"));
    return status;
}

bool SymbianTransport::sendViaBridge(const QString &number, const QString &text, const SubmitJournal &journal,
                                     const std::function<void(const QString &)> &log)
{
    AtSession::pause(TimingProfile::bridgeStep);
    PhoneSuiteBridge::Handle handle = 0;
    // Without a handle there is nothing to free or end, and both flags stay false, so submit
    // records the row as refused.
    if (const int status = m_bridge->beginDoPb(handle, 1); status != 0) {
        log(QStringLiteral("Begin Error:") + hex2(status));
        return false;
    }
    const PhoneSuiteBridge::MessageItem item{number, text, Clock::now()};
    AtSession::pause(TimingProfile::bridgeStep);
    QString id;
    // The journal is asked between write and commit, because from the commit on the message may go
    // out. If it refuses, the commit is skipped and m_notSent lets the row wait again.
    if (const int status = m_bridge->writeItem(handle, item); status != 0) {
        log(QStringLiteral("Write Error:") + hex2(status));
    } else if (!journal.submitted()) {
        m_notSent = true;
    } else {
        AtSession::pause(TimingProfile::bridgeStep);
        QList<QByteArray> ids;
        if (const int committed = m_bridge->commit(handle, ids); committed != 0)
            log(QStringLiteral("Commit Error:") + hex2(committed));
        else if (!ids.isEmpty())
            id = PhoneSuiteBridge::bytesToHex(ids.last());
        m_committed = !id.isEmpty();
    }
    // Reached whether the write, the journal or the commit failed, as is endDoPb below.
    if (const int status = m_bridge->freeItem(1, item); status != 0)
        log(QStringLiteral("Free Error:") + QString::number(status));

    bool found = false;
    if (id.isEmpty() && !m_notSent) {
        log(noIdText());
    } else if (!id.isEmpty()) {
        AtSession::pause(TimingProfile::sentIdFirstWait);
        // Six looks with five gaps: 6000 + 5 × 3000 = 21000 ms of unscaled waiting at most,
        // besides the list calls. The last look breaks before another gap.
        for (int look = 1; look <= TimingProfile::sentIdLooks; ++look) {
            QString error;
            int errorNumber = 0;
            isSentIdListed(id, error, found, errorNumber, log);
            if (found || look == TimingProfile::sentIdLooks)
                break;
            AtSession::pause(TimingProfile::sentIdLookGap);
        }
    }
    if (const int status = m_bridge->endDoPb(handle); status != 0)
        log(QStringLiteral("End Error:") + QString::number(status));
    return found;
}

SmsTransport::Result SymbianTransport::submit(const QString &number, const QString &text, const SubmitJournal &journal,
                                              const std::function<void(const QString &)> &log)
{
    if (!journal.claim())
        return Result::NotSent;
    // sendViaBridge only ever sets m_notSent to true, so a value left from the previous row would
    // make this one NotSent.
    m_notSent = false;
    m_committed = false;
    const bool sent = sendViaBridge(number, text, journal, log);
    if (m_notSent)
        return Result::NotSent;
    SubmitParts row(1, journal, log);
    // A committed message the sent list never showed may still go out: its result is unknown.
    row.record(1, sent ? PartFate::Sent : m_committed ? PartFate::Unknown : PartFate::Refused);
    return row.result();
}
