#include "messaging/MailSender.h"

#include "common/AppPaths.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/SyncedWrite.h"
#include "devices/TimingProfile.h"
#include "messaging/MailAccounts.h"
#include "messaging/MailJournal.h"
#include "messaging/MailQueue.h"
#include "messaging/MimeWriter.h"
#include "messaging/SmtpSession.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int pauseStepMs = 1000;
// A server that refused us (421, a failed login) is not asked again sooner than this.
constexpr int refusedRetrySeconds = 2;
constexpr int endRefusedWaitMs = 20;

// A whole number, or nothing.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The customer data typed into the placeholders is text, not markup, in the HTML part.
void fillPlaceholders(QueuedMail &mail)
{
    const QString salutation = QStringLiteral("?%?");
    const QString company = QStringLiteral("###");
    if (!mail.prefixWord.isEmpty()) {
        mail.plainMsg.replace(salutation, mail.prefixWord);
        mail.sendMsg.replace(salutation, mail.prefixWord.toHtmlEscaped());
    }
    if (!mail.subjectSalutation.isEmpty())
        mail.subject.replace(salutation, mail.subjectSalutation);
    if (!mail.subjectCompany.isEmpty())
        mail.subject.replace(company, mail.subjectCompany);
    if (!mail.bodyCompany.isEmpty()) {
        mail.plainMsg.replace(company, mail.bodyCompany);
        mail.sendMsg.replace(company, mail.bodyCompany.toHtmlEscaped());
    }
    const QString address = QStringLiteral("[vorlenquid!email!vorlenquid]");
    mail.plainMsg.replace(address, mail.sendTo);
    mail.sendMsg.replace(address, mail.sendTo.toHtmlEscaped());
}

MimeMessage writeMessage(const MailContent &content)
{
    const bool pictures = !content.pictures.isEmpty();
    const bool attachments = !content.attachments.isEmpty();
    if (pictures && attachments)
        return MimeWriter::buildMixedRelated(content);
    if (pictures)
        return MimeWriter::buildRelated(content);
    if (attachments)
        return MimeWriter::buildMixed(content);
    return MimeWriter::buildAlternative(content);
}

} // namespace

// One run on the worker thread.
class MailSender::Run
{
public:
    explicit Run(MailSender *owner)
        : q(owner)
        , m_session([owner](const SmtpEvent &event) { emit owner->logged(event.logLine()); })
    {
        m_session.setStopCheck([owner] { return owner->isStopRequested(); });
    }

    void execute();

private:
    enum class Pass { Next, Leave };
    // A claimed mail read and written as MIME, ready to go.
    struct Prepared {
        qsizetype row = 0;
        int emailWaitId = 0;
        QueuedMail mail;
        MimeMessage message;
    };
    enum class Prep { Ready, NoMore, Gone, Unwritable, DatabaseFailed };

    bool stopped() const { return q->isStopRequested(); }
    // Sleeps ms (at the timing profile's scale) in short steps; false when stopped meanwhile.
    bool waitUnlessStopped(int seconds);
    void pause(int minutes);
    Pass connect();
    void rememberTlsFromStart(MailAccount &account);
    // After a failed login: what the log says, and whether the account is left out of the run.
    bool loginFailed(const MailAccount &account);
    Pass sendCurrent();
    // Claims the first free mail from *row on, reads it and writes it for the current account;
    // anything but Ready leaves it unclaimed. Gone and Unwritable leave *row on that mail.
    Prep prepare(qsizetype *row, Prepared *out, QString *error);
    // The same for a mail this station claimed already.
    Prep build(qsizetype row, int emailWaitId, Prepared *out, QString *error);
    // Whether the pass after the current mail sends over the same connection.
    bool nextGoesOnThisConnection() const;
    // Whether a mail follows the current one without a pause, over this connection or the next.
    bool nextGoesWithoutPause() const;
    void releaseNext();
    // Over a reconnection only the claim of the mail that goes next is kept: its message is
    // written again for the account used then.
    void keepOnlyTheNextClaim();
    // The mail the server took last, recorded alone: no sending mark of a next mail carries it.
    // False (m_recordError set) when the record failed.
    bool flushRecord();
    // Its success is in the sent list: the log says so.
    void confirmSent(int number, bool alone);
    // Nothing of the mail went out: it waits for the next run.
    void giveBack(int emailWaitId);
    // The mail may have gone out and its outcome is lost: it leaves the queue as of unknown result.
    Pass settleUnknown(MailJournal &journal, int number, int emailWaitId, const QString &error);
    // The outcome of a mail that went out could not be written: the run stops.
    Pass recordFailed(const QString &error);
    // The same for the success of a mail the server took (counted as sent when it did).
    void successNotRecorded();
    // Settles what dead stations left in the journal and logs what other stations hold.
    bool recoverJournal();
    // number: the mail's "第N封" in this run.
    void countFailure(int number, const QString &text);
    // Each mail keeps the number it got first, over a retry too.
    int numberOf(int emailWaitId);
    // A database error: logged, and the run goes to its end.
    void databaseFailed(const QString &error);
    void endOfRun();

    MailSender *q;
    SmtpSession m_session;
    QSqlDatabase m_db;
    QList<MailAccount> m_accounts;
    QList<int> m_queue;
    qsizetype m_row = 0;
    int m_account = 0; // index into m_accounts
    int m_delay = 0;
    int m_limit = 0;
    int m_total = 0;
    int m_sent = 0;
    int m_failed = 0;
    int m_unknown = 0;
    int m_passes = 0;
    int m_onConnection = 0;
    bool m_reconnect = true;
    // The last connection ended in a 421 or a failed login.
    bool m_refused = false;
    // Accounts that cannot log in: asking again would only invite a lock-out.
    QList<bool> m_leftOut;
    bool m_databaseFailed = false;
    MailPause m_pauseSetting;
    // The next mail, made ready while the server took the one before.
    std::optional<Prepared> m_next;
    // The next mail, claimed with the submitted mark of the one before and not read yet.
    struct Claimed {
        qsizetype row = 0;
        int emailWaitId = 0;
    };
    std::optional<Claimed> m_ahead;
    // Taken by the server, and recorded with the next mail's mark on the connection.
    struct Unrecorded {
        int emailWaitId = 0;
        int number = 0;
    };
    std::optional<Unrecorded> m_unrecorded;
    QString m_recordError; // the success of a mail the server took could not be recorded
    QHash<int, int> m_numbers; // EmailWaitID -> "第N封"
    // The sending marks' writes through to the disk, one after the other.
    std::unique_ptr<SyncedWrite::Writer> m_writer;
    // A file of rollback journal: every commit waits for the disk there, so the submitted mark
    // is the one mark of a mail, written through to the folder, and carries the success before it.
    bool m_oneMark = false;
};

bool MailSender::Run::waitUnlessStopped(int seconds)
{
    const QDeadlineTimer deadline(TimingProfile::scaled(seconds * 1000));
    const int step = TimingProfile::scaled(50);
    while (!deadline.hasExpired()) {
        if (stopped())
            return false;
        QThread::msleep(ulong(std::clamp<qint64>(deadline.remainingTime(), 1, step)));
    }
    return !stopped();
}

void MailSender::Run::pause(int minutes)
{
    emit q->resultChanged(QStringLiteral("暂停中..."));
    emit q->titleChanged(QStringLiteral("暂停%1分钟后重新开始发送。").arg(minutes));
    const QString line = QStringLiteral("已发送邮件%1封，暂停%2分钟后重新开始发送。").arg(m_passes).arg(minutes);
    emit q->logged(line);
    q->m_pauseMinutes.storeRelease(0);
    emit q->pauseStarted(line);
    emit q->startEnabled(true);
    emit q->stopEnabled(true);
    // The window shows the pause at once; a slow server's goodbye is not worth waiting for.
    m_session.quitServer();
    while (!stopped() && !q->m_resumeRequested.loadAcquire() && q->m_pauseMinutes.loadAcquire() < minutes)
        QThread::msleep(ulong(TimingProfile::scaled(pauseStepMs)));
    q->m_resumeRequested.storeRelease(0);
    q->m_pauseMinutes.storeRelease(0);
    emit q->pauseEnded();
    emit q->startEnabled(false);
    m_passes = 0;
    m_reconnect = true;
}

MailSender::Run::Pass MailSender::Run::connect()
{
    m_session.quitServer();
    if (m_sent > 0) {
        ++m_account;
        if (m_account >= m_accounts.size()) {
            const QString marker = AppPaths::file(MailSender::markerFileName());
            if (QFileInfo::exists(marker)) {
                emit q->logged(QStringLiteral("所有的邮件账户发送一遍了，现在停止，因为有文件存在：\"") + marker
                               + QStringLiteral("\"。"));
                return Pass::Leave;
            }
            m_account = 0;
        }
    }
    for (int tried = 0; m_leftOut.value(m_account); ++tried) {
        if (tried >= m_accounts.size()) {
            emit q->logged(QStringLiteral("没有可以登录的邮件账户，发送停止。"));
            return Pass::Leave;
        }
        m_account = (m_account + 1) % int(m_accounts.size());
    }
    emit q->animationShown(true);
    m_onConnection = 0;
    const MailAccount &account = m_accounts[m_account];
    emit q->logged(QStringLiteral("连接smtp服务器：") + account.host + QStringLiteral("......"));
    if (!account.delay.trimmed().isEmpty())
        m_delay = std::max(0, wholeNumber(account.delay).value_or(2));
    m_limit = std::max(0, wholeNumber(account.limit).value_or(0));
    q->m_lastAccountRecNo.storeRelease(m_account + 1);

    // Without a wait a server that refused us would be asked again at once, over and over.
    int wait = m_sent > 0 ? m_delay : 0;
    if (m_refused)
        wait = std::max(m_delay, refusedRetrySeconds);
    m_refused = false;
    if (wait > 0 && !waitUnlessStopped(wait))
        return Pass::Leave;

    emit q->titleChanged(QStringLiteral("正在连接到SMTP服务器:") + account.host + QLatin1Char(':') + account.port);
    emit q->mainStatusChanged(QStringLiteral("正在发送邮件......"));
    const bool loggedIn = m_session.connectAndLogin(account.host, account.port, account.ssl, account.userName,
                                                    account.password, account.needsAuth);
    if (m_session.foundTlsFromStart())
        rememberTlsFromStart(m_accounts[m_account]);
    if (loggedIn) {
        emit q->resultChanged(QStringLiteral("身份验证通过。"));
        emit q->logged(account.address + QStringLiteral("(%1/%2)通过验证，开始发送邮件......")
                                             .arg(m_account + 1)
                                             .arg(m_accounts.size()));
        m_reconnect = false;
        return sendCurrent();
    }
    if (m_session.lastFailure() == SmtpSession::Failure::Stopped)
        return Pass::Leave;
    m_leftOut[m_account] = loginFailed(account);
    if (m_sent == 0)
        m_account = (m_account + 1) % int(m_accounts.size());
    emit q->errorShown();
    m_refused = true;
    return Pass::Next;
}

void MailSender::Run::rememberTlsFromStart(MailAccount &account)
{
    // The next start goes to TLS at once instead of waiting out a plain greeting that never comes.
    const QString server = SmtpSession::serverKey(account.host, account.port);
    if (account.tlsFirstServer == server)
        return;
    const SqlResult kept = MailAccounts::rememberTlsFirst(m_db, account.id, server);
    if (kept)
        account.tlsFirstServer = server;
    else
        emit q->logged(Database::errorText(kept.error));
}

bool MailSender::Run::loginFailed(const MailAccount &account)
{
    const QString leftOut = QStringLiteral("本次发送不再使用该邮箱。");
    switch (m_session.lastFailure()) {
    case SmtpSession::Failure::Authentication:
        emit q->logged(account.address + QStringLiteral("身份验证失败。"));
        emit q->logged(leftOut + QStringLiteral("请检查邮箱账户和密码，多次登录失败可能使邮箱被锁定。"));
        return true;
    case SmtpSession::Failure::Certificate:
        emit q->logged(account.address + QStringLiteral("：服务器的证书没有通过验证。") + leftOut);
        return true;
    case SmtpSession::Failure::StartTlsRefused:
        emit q->logged(account.address + QStringLiteral("：服务器不支持安全连接(SSL)。") + leftOut);
        return true;
    case SmtpSession::Failure::Injection:
        emit q->logged(account.address + QStringLiteral("：服务器的安全连接应答异常。") + leftOut);
        return true;
    case SmtpSession::Failure::Silent:
        emit q->logged(account.address + QStringLiteral("：服务器没有应答。"));
        return false;
    case SmtpSession::Failure::Connect:
    case SmtpSession::Failure::None:
    case SmtpSession::Failure::Stopped:
        break;
    }
    emit q->logged(account.address + QStringLiteral("：无法连接服务器。"));
    return false;
}

void MailSender::Run::countFailure(int number, const QString &text)
{
    ++m_failed;
    emit q->resultChanged(QStringLiteral("第%1封邮件发送失败。").arg(number));
    emit q->logged(QStringLiteral("第%1封邮件发送失败：").arg(number));
    emit q->logged(text);
    emit q->mailFailed(number - 1, text);
}

int MailSender::Run::numberOf(int emailWaitId)
{
    const auto known = m_numbers.constFind(emailWaitId);
    if (known != m_numbers.cend())
        return *known;
    const int number = int(m_numbers.size()) + 1;
    m_numbers.insert(emailWaitId, number);
    return number;
}

void MailSender::Run::databaseFailed(const QString &error)
{
    emit q->logged(Database::errorText(error));
    m_databaseFailed = true;
}

MailSender::Run::Pass MailSender::Run::sendCurrent()
{
    emit q->stopEnabled(true);
    emit q->startEnabled(false);
    emit q->animationShown(true);
    emit q->progressChanged(0, 1);

    Prepared current;
    if (m_next) {
        current = std::move(*m_next);
        m_next.reset();
        m_row = current.row;
    } else {
        QString error;
        Prep prep = Prep::Ready;
        if (m_ahead) {
            const Claimed ahead = *std::exchange(m_ahead, std::nullopt);
            m_row = ahead.row;
            prep = build(ahead.row, ahead.emailWaitId, &current, &error);
        } else {
            prep = prepare(&m_row, &current, &error);
        }
        // No sending mark follows now to carry the last success.
        if (prep != Prep::Ready && !flushRecord())
            return Pass::Leave;
        switch (prep) {
        case Prep::Ready:
            break;
        case Prep::NoMore:
            return Pass::Next;
        case Prep::DatabaseFailed:
            databaseFailed(error);
            return Pass::Leave;
        case Prep::Gone:
            ++m_row;
            return Pass::Next;
        case Prep::Unwritable:
            emit q->logged(QStringLiteral("合成异常。"));
            countFailure(numberOf(m_queue[m_row]), error);
            ++m_row;
            return Pass::Next;
        }
    }
    const int emailWaitId = current.emailWaitId;
    const int number = numberOf(emailWaitId);
    const QueuedMail &mail = current.mail;
    const MimeMessage &message = current.message;
    emit q->resultChanged(QStringLiteral("正在发送第%1封邮件(共%2封)...").arg(number).arg(m_total));
    MailJournal journal(m_db);
    const MailAccount &account = m_accounts[m_account];

    // In WAL the sending mark reaches the disk on the writer thread while RSET, MAIL, RCPT and
    // DATA are answered, and with it the success of the mail before. Only the submitted mark,
    // written just before the final ".", makes the mail one that may have left: a kill before it
    // leaves the mail to be sent again by the next start.
    std::optional<Unrecorded> carried;
    MailJournal::SendingWrite sending;
    if (!m_oneMark) {
        carried = std::exchange(m_unrecorded, std::nullopt);
        sending = journal.markSending(*m_writer, emailWaitId, carried ? carried->emailWaitId : 0);
    }
    const auto settleSending = [&](QString *markError) {
        const bool written = sending.pending.wait(markError);
        if (carried) {
            if (sending.recordError->isEmpty()) {
                confirmSent(carried->number, false);
            } else {
                m_recordError = *sending.recordError;
                successNotRecorded();
            }
            carried.reset();
        }
        return written;
    };
    const auto giveBack = [&] {
        settleSending(nullptr);
        // No mark of this mail carries the success before it now.
        if (m_oneMark)
            flushRecord();
        Run::giveBack(emailWaitId);
    };

    bool refused = false;
    QString error;
    if (m_session.resetPending() && !m_session.resetSession(&refused, &error)) {
        giveBack();
        emit q->logged(QStringLiteral("error rest"));
        m_reconnect = true;
        m_refused = refused;
        return Pass::Next;
    }

    const QString failedLine = QStringLiteral("当前邮件发送失败：收件人：") + mail.sendTo + QLatin1Char(' ') + mail.cc
        + QStringLiteral(" (使用的邮箱:") + account.address + QStringLiteral("),Error Code:");
    if (!m_session.sendEnvelope(&refused, account.address, mail.sendTo, mail.cc, &error)) {
        giveBack();
        m_reconnect = true;
        if (refused) {
            // Neither sent nor failed: the same mail goes over the next connection.
            emit q->logged(QStringLiteral("第%1封邮件暂未发出：服务器暂时拒绝（%2），重新连接后再发送。").arg(number).arg(error));
            m_refused = true;
            return Pass::Next;
        }
        emit q->logged(failedLine + QStringLiteral("417"));
        countFailure(number, error);
        ++m_row;
        return Pass::Next;
    }

    bool submitted = false;
    QString markError;
    QString answer;
    const auto beforePiece = [&](qint64 sent, qint64 total) {
        if (stopped())
            return false;
        emit q->progressChanged(sent, total);
        return true;
    };
    const auto beforeEnd = [&] {
        if (!settleSending(&markError))
            return false;
        // The next mail on this connection is claimed in the same write.
        QList<int> candidates;
        if (!m_next && !m_ahead && nextGoesWithoutPause())
            candidates = m_queue.mid(m_row + 1);
        qsizetype claimed = -1;
        SqlResult marked;
        if (m_oneMark) {
            const std::optional<Unrecorded> before = std::exchange(m_unrecorded, std::nullopt);
            QString recordError;
            // No sending mark tells a power cut here: the claim must not come back after the ".".
            marked = SyncedWrite::through(m_db, [&] {
                return journal.markSubmitted(emailWaitId, candidates, &claimed, before ? before->emailWaitId : 0, &recordError);
            });
            if (before) {
                if (recordError.isEmpty()) {
                    confirmSent(before->number, false);
                } else {
                    m_recordError = recordError;
                    successNotRecorded();
                    return false;
                }
            }
        } else {
            marked = journal.markSubmitted(emailWaitId, candidates, &claimed);
        }
        if (!marked) {
            markError = marked.error;
            return false;
        }
        if (claimed >= 0)
            m_ahead = Claimed{m_row + 1 + claimed, candidates[claimed]};
        submitted = true;
        if (q->m_submittedHook)
            q->m_submittedHook();
        return true;
    };
    // The server takes its time over the end of a message: the next mail gets ready meanwhile.
    const auto whileAnswered = [this] {
        if (m_next || !m_ahead || !nextGoesOnThisConnection())
            return;
        const Claimed ahead = *std::exchange(m_ahead, std::nullopt);
        Prepared next;
        QString ignored;
        if (build(ahead.row, ahead.emailWaitId, &next, &ignored) == Prep::Ready)
            m_next = std::move(next);
    };
    const auto outcome = m_session.sendMessage(message.text, &answer, beforePiece, beforeEnd, whileAnswered);
    // A stop is heard up to the last piece, after the submitted mark too: then nothing of the end
    // went, and the mark goes with the claim.
    if (outcome != SmtpSession::DataOutcome::Sent && !(submitted && outcome == SmtpSession::DataOutcome::Failed))
        giveBack();
    switch (outcome) {
    case SmtpSession::DataOutcome::Sent:
        break;
    case SmtpSession::DataOutcome::Stopped:
        if (!m_recordError.isEmpty())
            return Pass::Leave;
        if (!markError.isEmpty()) {
            databaseFailed(markError);
            return Pass::Leave;
        }
        emit q->titleChanged(QStringLiteral("处理请求任务的过程被中断。请查看下面的错误列表以获取相应信息。"));
        emit q->resultChanged(QString());
        return Pass::Leave;
    case SmtpSession::DataOutcome::DataRefused:
        emit q->logged(failedLine + QStringLiteral("418"));
        countFailure(number, answer);
        ++m_row;
        m_reconnect = true;
        return Pass::Next;
    case SmtpSession::DataOutcome::NotAccepted:
        // The server refused the message: it did not take it, so it may go again.
        emit q->logged(QStringLiteral("Smtp Server return code: 407."));
        QThread::msleep(ulong(TimingProfile::scaled(endRefusedWaitMs)));
        countFailure(number, answer);
        ++m_row;
        m_reconnect = true;
        return Pass::Next;
    case SmtpSession::DataOutcome::DataLost:
    case SmtpSession::DataOutcome::Failed:
        emit q->logged(QStringLiteral("发送出错,Error Code:555："));
        m_reconnect = true;
        // After the final "." the server may have taken the mail.
        if (submitted)
            return settleUnknown(journal, number, emailWaitId, answer);
        countFailure(number, answer);
        ++m_row;
        return Pass::Next;
    }

    emit q->progressChanged(1, 1);
    // The RSET of the next pass goes first: the next sending mark, which carries this success,
    // is on its way to the disk while the server answers it.
    const bool goesOn = nextGoesOnThisConnection();
    if (goesOn) {
        bool refused = false;
        QString error;
        m_session.beginReset(&refused, &error);
    }
    // The mail went out: it counts even when the run stops here. Its success is written with the
    // next mail's sending mark, or alone when no mail follows on this connection.
    ++m_sent;
    ++m_row;
    m_unrecorded = Unrecorded{emailWaitId, number};
    if ((!goesOn || stopped()) && !flushRecord())
        return Pass::Leave;
    if (stopped())
        return Pass::Leave;
    return Pass::Next;
}

MailSender::Run::Prep MailSender::Run::prepare(qsizetype *row, Prepared *out, QString *error)
{
    // Claimed before anything goes out: a row another station holds, or one deleted since the
    // run began, is passed over.
    MailJournal journal(m_db);
    int emailWaitId = 0;
    for (;;) {
        if (*row >= m_queue.size())
            return Prep::NoMore;
        emailWaitId = m_queue[*row];
        const MailJournal::Claim claim = journal.claim(emailWaitId, error);
        if (claim == MailJournal::Claim::Taken)
            break;
        if (claim == MailJournal::Claim::Failed)
            return Prep::DatabaseFailed;
        ++*row;
    }
    return build(*row, emailWaitId, out, error);
}

MailSender::Run::Prep MailSender::Run::build(qsizetype row, int emailWaitId, Prepared *out, QString *error)
{
    const auto giveBack = [&] { Run::giveBack(emailWaitId); };

    // Read again now: the user may have edited the mail since the run began.
    MailQueue queue(m_db);
    auto read = queue.queued(emailWaitId);
    if (!read) {
        giveBack();
        if (read.isFailed()) {
            *error = read.error();
            return Prep::DatabaseFailed;
        }
        return Prep::Gone;
    }
    QueuedMail mail = read.value();
    fillPlaceholders(mail);
    const auto pictures = queue.pictures(mail.serialNo);
    const auto attachments = queue.attachments(mail.serialNo);
    for (const QString &failure : {pictures.error(), attachments.error()}) {
        if (!failure.isEmpty()) {
            giveBack();
            *error = failure;
            return Prep::DatabaseFailed;
        }
    }

    const MailAccount &account = m_accounts[m_account];
    MailContent content;
    content.senderAddress = account.address;
    content.senderName = account.showName;
    content.replyTo = account.replyTo;
    content.recipients = mail.sendTo;
    content.copies = mail.cc;
    content.subject = mail.subject;
    content.plainText = mail.plainMsg;
    content.htmlText = mail.sendMsg;
    content.pictures = pictures.value();
    for (const MailAttachment &file : attachments.value())
        content.attachments.append(file.fileName);
    MimeMessage message = writeMessage(content);
    if (!message.isValid()) {
        giveBack();
        *error = message.error;
        return Prep::Unwritable;
    }
    *out = Prepared{row, emailWaitId, std::move(mail), std::move(message)};
    return Prep::Ready;
}

bool MailSender::Run::nextGoesOnThisConnection() const
{
    return !m_reconnect && nextGoesWithoutPause() && !(m_limit > 0 && m_onConnection + 1 >= m_limit);
}

bool MailSender::Run::nextGoesWithoutPause() const
{
    if (stopped() || m_sent + 1 >= m_total || m_row + 1 >= m_queue.size())
        return false;
    return !(m_pauseSetting.afterMails > 0 && m_pauseSetting.minutes > 0 && m_passes + 1 > m_pauseSetting.afterMails);
}

void MailSender::Run::keepOnlyTheNextClaim()
{
    if (m_next) {
        m_ahead = Claimed{m_next->row, m_next->emailWaitId};
        m_next.reset();
    }
    // A claim the run has gone past is let go.
    if (m_ahead && m_ahead->row < m_row)
        releaseNext();
}

void MailSender::Run::releaseNext()
{
    if (m_next)
        giveBack(m_next->emailWaitId);
    if (m_ahead)
        giveBack(m_ahead->emailWaitId);
    m_next.reset();
    m_ahead.reset();
}

bool MailSender::Run::flushRecord()
{
    if (!m_unrecorded)
        return m_recordError.isEmpty();
    const Unrecorded mail = *std::exchange(m_unrecorded, std::nullopt);
    const SqlResult recorded = MailQueue(m_db).recordSentMail(mail.emailWaitId, QStringLiteral("成功"));
    if (!recorded) {
        m_recordError = recorded.error;
        successNotRecorded();
        return false;
    }
    confirmSent(mail.number, true);
    return true;
}

void MailSender::Run::confirmSent(int number, bool alone)
{
    const QString done = QStringLiteral("第%1封邮件发送成功。").arg(number);
    emit q->logged(done);
    // Otherwise the window already tells of the next mail.
    if (alone) {
        emit q->resultChanged(done);
        emit q->animationShown(false);
    }
}

void MailSender::Run::successNotRecorded()
{
    // Counted when the server took it; the next run lists it as of unknown result.
    --m_sent;
}

void MailSender::Run::giveBack(int emailWaitId)
{
    const SqlResult released = MailJournal(m_db).release(emailWaitId);
    if (!released)
        emit q->logged(Database::errorText(released.error));
}

MailSender::Run::Pass MailSender::Run::settleUnknown(MailJournal &journal, int number, int emailWaitId,
                                                    const QString &error)
{
    ++m_unknown;
    emit q->resultChanged(QStringLiteral("第%1封邮件发送结果未知（可能已发出）。").arg(number));
    emit q->logged(QStringLiteral("第%1封邮件发送结果未知（可能已发出）：").arg(number));
    emit q->logged(error);
    emit q->errorShown();
    ++m_row;
    const SqlResult settled = MailQueue(m_db).recordUnknownResult(emailWaitId, journal.station());
    if (!settled)
        return recordFailed(settled.error);
    return Pass::Next;
}

MailSender::Run::Pass MailSender::Run::recordFailed(const QString &error)
{
    // The journal keeps the mail as submitted: the next run lists it as of unknown result.
    databaseFailed(error);
    emit q->logged(recordFailedText());
    emit q->errorShown();
    return Pass::Leave;
}

bool MailSender::Run::recoverJournal()
{
    const MailJournal::Recovery recovery = MailJournal(m_db).recover(Clock::now());
    for (const MailClaim &claim : recovery.returned)
        emit q->logged(MailJournal::returnedLine(claim));
    for (const MailClaim &claim : recovery.unknown)
        emit q->logged(MailJournal::unknownLine(claim));
    if (!recovery.unknown.isEmpty()) {
        emit q->logged(MailJournal::unknownAdvice());
        // The user has a decision to make: the details open.
        emit q->errorShown();
    }
    for (const MailClaim &claim : recovery.held)
        emit q->logged(MailJournal::heldLine(claim));
    if (recovery.changed)
        emit q->countersStale();
    if (!recovery.error.isEmpty()) {
        databaseFailed(recovery.error);
        return false;
    }
    return true;
}

void MailSender::Run::endOfRun()
{
    if (!flushRecord())
        recordFailed(m_recordError);
    // A mail made ready but not sent waits for the next run.
    releaseNext();
    const bool wasStopped = stopped() || m_databaseFailed;
    emit q->resultChanged(QStringLiteral("发送完成"));
    if (m_sent == 0 && m_failed == 0 && m_unknown == 0 && m_total > 0)
        emit q->logged(QStringLiteral("没有发送任何邮件，待发送的%1封邮件都还在队列中。").arg(m_total));
    emit q->logged(wasStopped ? QStringLiteral("发送终止。") : QStringLiteral("发送完成。"));
    if (m_failed > 0) {
        const QString summary = QStringLiteral("共发送%1封邮件，失败%2封。").arg(m_sent).arg(m_failed);
        emit q->titleChanged(summary);
        emit q->logged(summary);
    } else {
        emit q->titleChanged(QStringLiteral("共成功发送%1封邮件。").arg(m_sent));
    }
    if (m_unknown > 0) {
        emit q->logged(QStringLiteral("另有%1封邮件发送结果未知。").arg(m_unknown));
        emit q->logged(MailJournal::unknownAdvice());
    }
    emit q->stopEnabled(false);
    emit q->startEnabled(true);
    m_session.quitServer();
    emit q->animationShown(false);
    emit q->mainStatusChanged(QStringLiteral("发送结束。"));
    emit q->countersStale();
}

void MailSender::Run::execute()
{
    emit q->animationShown(true);
    emit q->progressTextShown(false);
    emit q->progressChanged(0, 1);
    emit q->titleChanged(QStringLiteral("正在连接到SMTP服务器..."));
    emit q->resultChanged(QStringLiteral("连接中..."));
    emit q->logCleared();
    emit q->stopEnabled(false);

    m_db = Database::connection();
    const auto accounts = MailAccounts::sendingOrder(m_db);
    if (accounts.isFailed()) {
        databaseFailed(accounts.error());
        endOfRun();
        return;
    }
    if (accounts.isNotFound()) {
        emit q->titleChanged(QStringLiteral("连接SMTP服务器失败。"));
        emit q->resultChanged(QStringLiteral("连接失败"));
        emit q->logged(QStringLiteral("没有设置邮件账号、服务器等信息。请在主菜单->系统设置->邮件设置中进行设置。"));
        emit q->errorShown();
        return;
    }
    m_accounts = accounts.value();
    for (const MailAccount &account : std::as_const(m_accounts)) {
        if (!account.tlsFirstServer.isEmpty() && account.tlsFirstServer == SmtpSession::serverKey(account.host, account.port))
            SmtpSession::addTlsFromStartServer(account.tlsFirstServer);
    }
    m_leftOut = QList<bool>(m_accounts.size(), false);
    const int last = q->lastAccountRecNo();
    m_account = last > 0 && last <= m_accounts.size() ? last - 1 : 0;

    const auto pauseSetting = MailAccounts::loadPause(m_db);
    if (pauseSetting.isFailed()) {
        databaseFailed(pauseSetting.error());
        endOfRun();
        return;
    }
    m_pauseSetting = pauseSetting.value();
    const MailPause &setting = m_pauseSetting;

    if (!recoverJournal()) {
        endOfRun();
        return;
    }
    // In WAL the run's own connection does not wait for the disk: the writer's sending marks do.
    // On a rollback journal the submitted mark is the one mark, and it alone goes through.
    SyncedWrite::relax(m_db);
    // A mode not told keeps both marks, which hold on any file.
    const QString journalMode = Sql::scalar(m_db, QStringLiteral("PRAGMA journal_mode")).toString().toLower();
    m_oneMark = journalMode == QLatin1String("delete") || journalMode == QLatin1String("truncate")
        || journalMode == QLatin1String("persist");
    if (!m_oneMark)
        m_writer = std::make_unique<SyncedWrite::Writer>();

    // The mails queued now; later ones wait for the next run.
    const auto ids = MailQueue(m_db).pendingIds();
    if (ids.isFailed()) {
        databaseFailed(ids.error());
        endOfRun();
        return;
    }
    m_queue = ids.value();
    m_total = int(m_queue.size());
    if (m_total == 0) {
        emit q->resultChanged(QStringLiteral("没有需要发送的邮件"));
        emit q->titleChanged(QStringLiteral("操作完成。"));
        emit q->logged(QStringLiteral("没有需要发送的邮件。"));
        emit q->errorShown();
        m_session.quitServer();
        return;
    }

    emit q->progressTextShown(true);
    emit q->stopEnabled(true);
    emit q->startEnabled(false);
    while (m_sent < m_total && m_recordError.isEmpty()) {
        emit q->progressChanged(0, 1);
        if (m_row >= m_queue.size())
            break;
        ++m_passes;
        if (setting.afterMails > 0 && setting.minutes > 0 && m_passes > setting.afterMails) {
            // No claim is held over a pause, nor a success unrecorded.
            if (!flushRecord())
                break;
            releaseNext();
            pause(setting.minutes);
        }
        if (stopped())
            break;
        Pass pass = Pass::Next;
        if (m_reconnect) {
            if (!flushRecord())
                break;
            keepOnlyTheNextClaim();
            pass = connect();
        } else {
            ++m_onConnection;
            const MailAccount &account = m_accounts[m_account];
            if (m_limit > 0 && m_onConnection >= m_limit) {
                emit q->logged(account.address + QStringLiteral("本次发送邮件数量超过了%1封，切换到下一邮箱发送......")
                                                     .arg(m_onConnection));
                m_reconnect = true;
                continue;
            }
            // Its answer is read once the next mail is claimed and written (when it was not sent
            // already, as the mail before was recorded).
            bool refused = false;
            QString error;
            if (!m_session.resetPending() && !m_session.beginReset(&refused, &error)) {
                if (!flushRecord())
                    break;
                emit q->logged(QStringLiteral("error rest"));
                m_reconnect = true;
                m_refused = refused;
                continue;
            }
            pass = sendCurrent();
        }
        if (pass == Pass::Leave)
            break;
    }
    endOfRun();
}

namespace {

QString firstMissing(const Fetched<QStringList> &files, const QString &text)
{
    if (files.isFailed())
        return Database::errorText(files.error());
    for (const QString &file : files.value()) {
        if (!QFileInfo::exists(file))
            return text + QLatin1Char('\n') + file;
    }
    return {};
}

} // namespace

QString MailSender::missingPictureMessage(QSqlDatabase db)
{
    return firstMissing(MailQueue(db).queuedPictureFiles(), QStringLiteral("邮件中包含图片，但无法找到它，请检查："));
}

QString MailSender::missingAttachmentMessage(QSqlDatabase db)
{
    return firstMissing(MailQueue(db).queuedAttachmentFiles(), QStringLiteral("邮件中包含附件，但无法找到它，请检查："));
}

MailSender::MailSender(QObject *parent)
    : QObject(parent)
{
}

MailSender::~MailSender()
{
    requestStop();
    waitForThread(-1);
}

bool MailSender::start()
{
    if (!m_busy.testAndSetOrdered(0, 1))
        return false;
    // The thread of the run before may still be closing its connection.
    waitForThread(-1);
    m_closeAllowed.storeRelease(0);
    m_stopRequested.storeRelease(0);
    m_resumeRequested.storeRelease(0);
    QThread *thread = QThread::create([this] {
        {
            // Every way a run ends leaves the flags as a new run needs them.
            struct Finally {
                MailSender *q;
                ~Finally()
                {
                    q->m_stopRequested.storeRelease(0);
                    q->m_closeAllowed.storeRelease(1);
                    q->m_busy.storeRelease(0);
                    emit q->runFinished();
                }
            } finally{this};
            ThreadConnection connection;
            Run run(this);
            run.execute();
        }
    });
    thread->setObjectName(QStringLiteral("MailSender"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_thread = thread;
    thread->start();
    return true;
}

void MailSender::requestStop()
{
    m_stopRequested.storeRelease(1);
}

void MailSender::requestResume()
{
    m_resumeRequested.storeRelease(1);
}

int MailSender::addPauseMinute()
{
    return m_pauseMinutes.fetchAndAddOrdered(1) + 1;
}

bool MailSender::waitForThread(int ms)
{
    QThread *thread = m_thread.data();
    if (!thread || thread->isFinished())
        return true;
    return ms < 0 ? thread->wait() : thread->wait(QDeadlineTimer(ms));
}
