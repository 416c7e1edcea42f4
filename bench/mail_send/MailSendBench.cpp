// Times runs of the mail sender against the local aiosmtpd peer over STARTTLS:
//  - 500 queued mails of about 20 KB with one attachment over one connection (the peer is the
//    limit here);
//  - 500 small mails (about 1 KB) over one connection, and over connections of 5 mails, where
//    the client's own cost shows.
//  - the small mails again on a shared file (rollback journal, as a shop's stations open it),
//    where every write transaction costs several fdatasyncs.
// The yardstick is Python's smtplib sending the same messages the same way to a peer started
// the same way (anchor.py). Target: at least half the anchor's rate where the disk's fdatasync
// takes under 0.5 ms; on a slower disk no more than one fdatasync a mail beyond the server's
// round trips. The fdatasync time of the database's disk is printed beside the rates, and the
// write transactions a mail cost (every commit of every connection of the process; target: at
// most two a mail, one on the shared file, one more for each connection, whose last success is
// written alone rather than held over the reconnection's wait, and two for the run).
// On the shared file no mail can leave before one commit has reached the disk and its folder, so
// the anchor counts the commits our run made there too (one a mail and one a connection, as the
// write target bounds them), each as a one-row commit at synchronous=EXTRA on the same folder
// and journal, timed in each round in slices before, between and after our run and smtplib's,
// with the fdatasync time the round's target allows. A shared line runs three rounds and prints
// its rates against smtplib alone and against smtplib and those commits; it is within its
// target when most of its rounds are, each judged on the latter from its own figures, so one
// slow or quick probe decides nothing.
// The exit status is not 0 when a line misses its rate or write target or was not measured, so a
// run is a check.
//   bench_mail_send [mails] [small|shared|all] [folder]   (small: only the small mails; shared:
//   only those on the shared file, each against the anchor sending the same mails, for counting
//   its disk waits with strace -f -c -e trace=fdatasync,fsync; the anchor writes no file; folder:
//   where the database lives, on the disk to measure; a temporary folder by default)
//   BENCH_COMMIT_STALL_ROUND=n stalls every commit of round n's probe by 20 ms, as a burst of
//   disk latency would: the verdicts must not change.
#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "messaging/MailQueue.h"
#include "messaging/MailSender.h"
#include "messaging/MimeWriter.h"
#include "messaging/SmtpSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include "../../tests/support/WriteTransactions.h"

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

const QString python = QStringLiteral("/usr/bin/python3");

class Peer
{
public:
    Peer(const QDir &dir, const QString &record)
        : m_record(record)
    {
        m_process.start(python, {QStringLiteral(TAVOLI_PEERS_DIR "/smtp_peer.py"), QStringLiteral("--tls"), QStringLiteral("starttls"),
                                 QStringLiteral("--cert"), dir.filePath(QStringLiteral("server.pem")), QStringLiteral("--key"),
                                 dir.filePath(QStringLiteral("server.key")), QStringLiteral("--light"), QStringLiteral("--record"),
                                 record});
        QDeadlineTimer deadline(20000);
        while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(200);
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = QString::fromLatin1(line.mid(5));
    }
    ~Peer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString port() const { return m_port; }
    int messages() const
    {
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return int(QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("messages")).toArray().size());
    }

private:
    QProcess m_process;
    QString m_record;
    QString m_port;
};

double median(std::vector<double> times)
{
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    return times[times.size() / 2];
}

// Times of writing a page to a file of the folder and bringing it to the disk, in ms, added to
// times: what one mark that waits for the disk costs there.
void fdatasyncTimes(const QDir &dir, int count, std::vector<double> &times)
{
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("fdatasync.probe")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray page(4096, 'x');
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (::pwrite(fd, page.constData(), size_t(page.size()), off_t(i) * page.size()) != page.size() || ::fdatasync(fd) != 0)
            break;
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    ::close(fd);
    ::unlink(path.constData());
}

double fdatasyncMs(const QDir &dir)
{
    std::vector<double> times;
    fdatasyncTimes(dir, 51, times);
    return times.size() < 51 ? -1 : median(times);
}

// Times of a one-row write transaction on a file of the folder with a rollback journal at the
// level of the mark a mail costs there (its journal's deletion synced to the folder), in ms,
// added to times: the least a commit costs on a shared file. stallMs is added to every commit.
void rollbackCommitTimes(const QDir &dir, int count, int stallMs, std::vector<double> &times)
{
    const QString path = dir.filePath(QStringLiteral("commit-probe.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("commit-probe"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            const bool ready = query.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && query.exec(QStringLiteral("PRAGMA synchronous=EXTRA"))
                && query.exec(QStringLiteral("CREATE TABLE probe (v INTEGER)")) && query.exec(QStringLiteral("INSERT INTO probe VALUES (0)"));
            for (int i = 0; ready && i < count; ++i) {
                QElapsedTimer timer;
                timer.start();
                if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")) || !query.exec(QStringLiteral("UPDATE probe SET v = v + 1"))
                    || !query.exec(QStringLiteral("COMMIT")))
                    break;
                if (stallMs > 0)
                    QThread::msleep(ulong(stallMs));
                times.push_back(timer.nsecsElapsed() / 1e6);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("commit-probe"));
    QFile::remove(path);
}

// The disk's figures of a round, taken in slices before, between and after the two runs, so
// a burst of latency at one moment weighs no more than it does on the runs.
struct DiskProbe {
    std::vector<double> commits;
    std::vector<double> syncs;
    int stallMs = 0;
    void slice(const QDir &dir)
    {
        rollbackCommitTimes(dir, 17, stallMs, commits);
        fdatasyncTimes(dir, 17, syncs);
    }
    double commitMs() const { return commits.size() < 51 ? -1 : median(commits); }
    double syncMs() const { return syncs.size() < 51 ? -1 : median(syncs); }
};

bool makeCertificate(const QDir &dir)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), dir.filePath(QStringLiteral("server.key")), QStringLiteral("-out"),
                   dir.filePath(QStringLiteral("server.pem")), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=Tavoli bench"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
}

// Text of about the given size in bytes once written as GB2312.
QString chineseText(int bytes, int seed)
{
    static const QString words = QStringLiteral("本店新品到货欢迎选购会员优惠活动即将开始敬请关注谢谢惠顾");
    QString out;
    for (int i = 0; out.size() * 2 < bytes; ++i) {
        out += words.at((i + seed) % words.size());
        if (i % 38 == 37)
            out += QStringLiteral("\r\n");
    }
    return out;
}

// Queues the mail and writes the same message for the anchor; the message's path, or nothing
// when queueing failed.
std::optional<QString> queueWithCopy(MailQueue &queue, const SingleMail &mail, const QString &path, qsizetype *size)
{
    if (!queue.appendSingle(mail).ok)
        return std::nullopt;
    MailContent content;
    content.senderAddress = QStringLiteral("bench@shop.test");
    content.recipients = mail.sendTo;
    content.subject = mail.subject;
    content.plainText = mail.body.plainMsg;
    content.htmlText = mail.body.sendMsg;
    for (const auto &attachment : mail.attachments)
        content.attachments << attachment.fileName;
    const MimeMessage message = content.attachments.isEmpty() ? MimeWriter::buildAlternative(content)
                                                              : MimeWriter::buildMixed(content);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(message.text);
    *size = message.text.size();
    return path;
}

struct OurRun {
    double seconds = 0;
    int sent = 0;
    long long writes = 0;
};

// One run of the sender over what is queued, with one account on a fresh peer.
OurRun sendOurs(const QDir &dir, const QString &limit, QTextStream &out)
{
    Peer peer(dir, dir.filePath(QStringLiteral("ours.json")));
    Sql::exec(Database::connection(), QStringLiteral("DELETE FROM s_EmailSetup"));
    Sql::insert(Database::connection(), QStringLiteral("s_EmailSetup"),
                {{QStringLiteral("EmailAddress"), QStringLiteral("bench@shop.test")},
                 {QStringLiteral("UserName"), QStringLiteral("shop")},
                 {QStringLiteral("UserPassword"), QStringLiteral("secret")},
                 {QStringLiteral("SMTPHost"), QStringLiteral("127.0.0.1")},
                 {QStringLiteral("PortNum"), peer.port().toInt()},
                 {QStringLiteral("IsSSL"), 1},
                 {QStringLiteral("userDefField1"), QStringLiteral("0")},
                 {QStringLiteral("userDefField2"), limit}});
    MailSender sender;
    QEventLoop loop;
    QObject::connect(&sender, &MailSender::runFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QObject::connect(&sender, &MailSender::mailFailed, &loop,
                     [&out](int, const QString &text) { out << "failed: " << text << "\n"; }, Qt::QueuedConnection);
    const long long writesBefore = WriteTransactions::sofar();
    QElapsedTimer timer;
    timer.start();
    sender.start();
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    sender.waitForThread(-1);
    const long long writes = WriteTransactions::sofar() - writesBefore;
    const int sent = peer.messages();
    out << "  ours:   " << sent << " mails in " << seconds << " s, " << sent / seconds << " mails/s, " << writes
        << " write transactions, " << QString::number(sent > 0 ? double(writes) / sent : 0, 'f', 2) << " a mail\n";
    return {seconds, sent, writes};
}

// The write transactions' target: perMail a mail, one more a connection and two a run.
bool writesWithin(const OurRun &run, int perMail, int perConnection, QTextStream &out)
{
    const int connections = perConnection > 0 ? (run.sent + perConnection - 1) / perConnection : 1;
    const long long most = 1LL * perMail * run.sent + connections + 2;
    const bool within = run.sent > 0 && run.writes <= most;
    out << "  write transactions: " << run.writes << " (target at most " << most << ")"
        << (within ? " ok" : " MISSED") << "\n";
    return within;
}

// smtplib sending the files, perConnection to a connection (0: all over one); seconds taken.
double sendAnchor(const QDir &dir, const QStringList &files, int perConnection, QTextStream &out)
{
    Peer peer(dir, dir.filePath(QStringLiteral("anchor.json")));
    QProcess smtplib;
    smtplib.start(python, QStringList{QStringLiteral(TAVOLI_BENCH_DIR "/anchor.py"), peer.port(),
                                      dir.filePath(QStringLiteral("server.pem")), QStringLiteral("shop"),
                                      QStringLiteral("secret"), QString::number(perConnection)}
                      + files);
    smtplib.waitForFinished(-1);
    const double seconds = smtplib.readAllStandardOutput().trimmed().toDouble();
    out << "  anchor: " << peer.messages() << " mails in " << seconds << " s, " << peer.messages() / seconds << " mails/s\n";
    if (seconds <= 0)
        out << QString::fromUtf8(smtplib.readAllStandardError()) << "\n";
    return seconds;
}

// Whether ours seconds are within the target against anchor seconds on a disk whose fdatasync
// takes syncMs.
bool withinTarget(double ours, double anchor, double syncMs, int mails)
{
    if (syncMs < 0.5)
        return anchor / ours >= 0.5;
    return (ours - anchor) * 1000 / mails <= syncMs;
}

constexpr int sharedRounds = 3;
constexpr int commitStallMs = 20;

// A round on the shared file: our run, the anchor's and the disk's figures between them.
struct SharedRound {
    double ours = 0;
    double anchor = 0;
    long long commits = 0; // our run's write transactions, which its target bounds
    double commitMs = 0;
    double syncMs = 0;
};

// Prints a shared line: the medians of its rates against smtplib alone and against smtplib and
// the commits our run made, each round judged on the latter with its own figures; within when
// most are.
bool reportShared(const QString &what, const std::vector<SharedRound> &rounds, int mails, QTextStream &out)
{
    std::vector<double> alone;
    std::vector<double> withCommits;
    int within = 0;
    for (const SharedRound &round : rounds) {
        if (round.ours <= 0 || round.anchor <= 0 || round.commitMs <= 0 || round.syncMs <= 0)
            continue;
        const double anchor = round.anchor + double(round.commits) * round.commitMs / 1000;
        alone.push_back(round.anchor / round.ours);
        withCommits.push_back(anchor / round.ours);
        within += withinTarget(round.ours, anchor, round.syncMs, mails);
    }
    out << what << ": ";
    const bool measured = !rounds.empty() && alone.size() == rounds.size();
    const bool ok = measured && 2 * within > int(rounds.size());
    if (!measured)
        out << "NOT MEASURED";
    else
        out << "rate against smtplib alone: " << median(alone) << ", against smtplib and our commits: "
            << median(withCommits) << " (medians of " << rounds.size() << " rounds; target on the latter: at least 0.5, or "
            << "per mail at most one fdatasync more where it takes 0.5 ms or more; rounds within " << within << " of "
            << rounds.size() << ")" << (ok ? " ok" : " MISSED");
    out << "\n";
    out.flush();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    WriteTransactions::countFromNowOn();
    const int mails = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;
    QTextStream out(stdout);

    // The network module lives in the program folder.
    AppPaths::setHelperFolder(QStringLiteral(TAVOLI_PROGRAM_DIR));
    const QString base = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("mail_send-XXXXXX")));
    if (!folder.isValid()) {
        out << "cannot make a folder in " << base << "\n";
        return 1;
    }
    qputenv("TAVOLI_HOME", folder.path().toUtf8());
    const QDir dir(folder.path());
    const double syncMs = fdatasyncMs(dir);
    out << "fdatasync on " << base << ": " << syncMs << " ms (median of 51)\n";
    if (!makeCertificate(dir)) {
        out << "openssl failed\n";
        return 1;
    }
    QFile authority(dir.filePath(QStringLiteral("server.pem")));
    if (!authority.open(QIODevice::ReadOnly)) {
        out << "no server certificate\n";
        return 1;
    }
    SmtpSession::setExtraCaCertificates({authority.readAll()});
    const QString database = dir.filePath(QStringLiteral("RovirUVU.mdb"));
    if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), database) || !Database::open(database)
        || !SchemaUpgrade::run(Database::connection()).ok) {
        out << "no database from the template in " << TAVOLI_PROGRAM_DIR << "\n";
        return 1;
    }
    QFile(database).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    // About 20 KB a mail: the HTML and plain text of the body and an 8 KB attachment.
    const QString attachment = dir.filePath(QStringLiteral("price-list.bin"));
    {
        QFile file(attachment);
        file.open(QIODevice::WriteOnly);
        QByteArray bytes(8 * 1024, Qt::Uninitialized);
        QRandomGenerator random(7);
        for (char &c : bytes)
            c = char(random.bounded(256));
        file.write(bytes);
    }
    QDir().mkpath(dir.filePath(QStringLiteral("eml")));
    QStringList messageFiles;
    auto queue = std::make_optional<MailQueue>(Database::connection());
    for (int i = 0; i < mails; ++i) {
        const QString plain = chineseText(4 * 1024, i);
        const QString html = QStringLiteral("<HTML><BODY><P>") + QString(plain).replace(QStringLiteral("\r\n"), QStringLiteral("</P><P>"))
            + QStringLiteral("</P></BODY></HTML>");
        SingleMail mail;
        mail.sendTo = QStringLiteral("customer@customer.test");
        mail.subject = QStringLiteral("新品到店通知%1").arg(i + 1);
        mail.body = {html, html, plain, html};
        mail.attachments.append({attachment, QStringLiteral("price-list.bin")});
        qsizetype size = 0;
        const auto path = queueWithCopy(*queue, mail, dir.filePath(QStringLiteral("eml/%1.eml").arg(i)), &size);
        if (!path) {
            out << "queueing failed\n";
            return 1;
        }
        messageFiles << *path;
        if (i == 0)
            out << "message size: " << size / 1024 << " KB\n";
    }

    int missed = 0;
    const auto report = [&out, &missed, syncMs, mails](const QString &what, double ours, double anchor) {
        bool within = false;
        out << what << ": ";
        if (ours <= 0 || anchor <= 0) {
            out << "NOT MEASURED";
        } else {
            out << "rate against the anchor: " << anchor / ours << ", fdatasync " << syncMs << " ms";
            within = withinTarget(ours, anchor, syncMs, mails);
            if (syncMs < 0.5)
                out << " (target at least 0.5)";
            else
                out << " (target: per mail at most one fdatasync more than the anchor: " << (ours - anchor) * 1000 / mails
                    << " ms more)";
            out << (within ? " ok" : " MISSED");
        }
        out << "\n";
        out.flush();
        missed += !within;
    };
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only != QLatin1String("small") && only != QLatin1String("shared")) {
        out << "20 KB mails, one connection\n";
        const OurRun large = sendOurs(dir, QString(), out);
        missed += !writesWithin(large, 2, 0, out);
        report(QStringLiteral("20 KB mails, one connection"), large.seconds, sendAnchor(dir, messageFiles, 0, out));
    } else {
        queue->clearQueue();
    }

    // Small mails: the client's cost per mail and per connection, not the server's, is measured.
    // Then the same on a shared file, in rounds with the commit a mail costs there.
    const int stallRound = qEnvironmentVariableIntValue("BENCH_COMMIT_STALL_ROUND");
    for (const bool shared : {false, true}) {
        if (!shared && only == QLatin1String("shared"))
            continue;
        QDir sharedDir;
        if (shared) {
            queue.reset();
            Database::closeAll();
            const QString sharedFile = dir.filePath(QStringLiteral("shared/RovirUVU.mdb"));
            QDir().mkpath(QFileInfo(sharedFile).path());
            if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), sharedFile)
                || !Database::open(sharedFile, Database::Journal::Rollback) || !SchemaUpgrade::run(Database::connection()).ok) {
                out << "no shared database from the template\n";
                return 1;
            }
            QFile(sharedFile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            sharedDir = QDir(QFileInfo(sharedFile).path());
            out << "shared file (rollback journal): "
                << Sql::scalar(Database::connection(), QStringLiteral("PRAGMA journal_mode")).toString() << "\n";
        }
        MailQueue smallQueue(Database::connection());
        const auto queueSmall = [&](bool printSize) -> std::optional<QStringList> {
            QStringList files;
            for (int i = 0; i < mails; ++i) {
                SingleMail mail;
                mail.sendTo = QStringLiteral("customer@customer.test");
                mail.subject = QStringLiteral("会员日通知%1").arg(i + 1);
                const QString plain = chineseText(220, i);
                const QString html = QStringLiteral("<HTML><BODY>") + plain + QStringLiteral("</BODY></HTML>");
                mail.body = {html, html, plain, html};
                qsizetype size = 0;
                const auto path = queueWithCopy(smallQueue, mail, dir.filePath(QStringLiteral("eml/small%1.eml").arg(i)), &size);
                if (!path)
                    return std::nullopt;
                files << *path;
                if (i == 0 && printSize)
                    out << "small message size: " << size << " bytes\n";
            }
            return files;
        };
        for (const QString &limit : {QString(), QStringLiteral("5")}) {
            const QString what = (limit.isEmpty() ? QStringLiteral("small mails, one connection")
                                                  : QStringLiteral("small mails, %1 per connection").arg(limit))
                + (shared ? QStringLiteral(", shared file") : QString());
            if (!shared) {
                const auto files = queueSmall(limit.isEmpty());
                if (!files) {
                    out << "queueing failed\n";
                    return 1;
                }
                out << what << "\n";
                const OurRun ours = sendOurs(dir, limit, out);
                missed += !writesWithin(ours, 2, limit.toInt(), out);
                report(what, ours.seconds, sendAnchor(dir, *files, limit.toInt(), out));
                continue;
            }
            std::vector<SharedRound> rounds;
            bool writesOk = true;
            for (int round = 1; round <= sharedRounds; ++round) {
                const auto files = queueSmall(false);
                if (!files) {
                    out << "queueing failed\n";
                    return 1;
                }
                out << what << ", round " << round << "\n";
                DiskProbe disk;
                disk.stallMs = round == stallRound ? commitStallMs : 0;
                disk.slice(sharedDir);
                const OurRun ours = sendOurs(dir, limit, out);
                writesOk = writesWithin(ours, 1, limit.toInt(), out) && writesOk;
                disk.slice(sharedDir);
                const double anchor = sendAnchor(dir, *files, limit.toInt(), out);
                disk.slice(sharedDir);
                out << "  one-row commit at EXTRA: " << disk.commitMs() << " ms, fdatasync " << disk.syncMs()
                    << " ms (medians of 51 around the runs)"
                    << (disk.stallMs > 0 ? QStringLiteral(", every commit stalled by %1 ms").arg(disk.stallMs) : QString())
                    << "\n";
                rounds.push_back({ours.seconds, anchor, ours.writes, disk.commitMs(), disk.syncMs()});
            }
            missed += !writesOk;
            missed += !reportShared(what, rounds, mails, out);
        }
    }
    if (missed > 0)
        out << missed << " line(s) missed the target\n";
    return missed > 0 ? 1 : 0;
}
