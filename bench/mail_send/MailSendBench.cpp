// Times runs of the mail sender against the local aiosmtpd peer over STARTTLS:
//  - 100 queued mails of about 20 KB with one attachment over one connection (the peer is the
//    limit here);
//  - 100 small mails (about 1 KB) over one connection, and over connections of 5 mails, where
//    the client's own cost shows;
//  - the small mails again on a shared file (rollback journal, as a shop's stations open it),
//    where every write transaction costs several fdatasyncs.
// The yardstick is Python's smtplib sending the same messages the same way to a peer started
// the same way (anchor.py), holding the same dialogue (an RSET before every mail but a
// connection's first, as the sender must send it), its socket sending at once as ours does (TCP_NODELAY: otherwise the
// last small write of a 20 KB message waits for the peer's delayed acknowledgement, and the line
// measures that stall), and marking each mail in a database beside ours with the marks our sender
// makes, at the same synchronous levels, with the journal of our file, on the same disk: in WAL the
// sending mark at FULL on a thread of its own while the envelope goes out and the submitted mark
// at NORMAL before the final "."; on the shared file the submitted mark alone at NORMAL and its
// folder synced. That is the least a sender that never sends a mail twice must wait for, so the
// anchor holds on a quick disk and a slow one alike. Every line runs rounds
// of our run and the anchor's, side by side, the first alternating from round to round; a
// round's ratio is our seconds over the anchor's, and the line is within its target when the
// median of its rounds' ratios is at most 2 (at least half the anchor's rate). One rule for every
// line and every round. The write transactions a mail cost are counted too (every commit of
// every connection of the process; target: at most two a mail, one on the shared file, one more
// for each connection, whose last success is written alone rather than held over the
// reconnection's wait, and two for the run), in every round. The fdatasync time of the
// database's disk is printed, for reading the figures; no verdict depends on it.
// The exit status is not 0 when a line misses its rate or write target or was not measured, so a
// run is a check.
//   bench_mail_send [mails] [small|shared|all] [folder] [rounds]   (small: only the small mails;
//   shared: only those on the shared file, for counting its disk waits with strace -f -c -e
//   trace=fdatasync,fsync; folder: where the database lives, on the disk to measure; a
//   temporary folder by default)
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
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "../../tests/support/WriteTransactions.h"
#include "../BenchSupport.h"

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
        // However busy the machine, a peer that runs says its port in the end.
        QDeadlineTimer deadline(std::chrono::minutes(5));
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
    // The messages taken since it started, -1 when its record cannot be read.
    int messages() const
    {
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QJsonValue received = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("received"));
        return received.isDouble() ? received.toInt() : -1;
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

// The median time of writing a page to a file of the folder and bringing it to the disk, in ms:
// what one mark that waits for the disk costs there.
double fdatasyncMs(const QDir &dir)
{
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("fdatasync.probe")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    std::vector<double> times;
    const QByteArray page(4096, 'x');
    for (int i = 0; i < 51; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (::pwrite(fd, page.constData(), size_t(page.size()), off_t(i) * page.size()) != page.size() || ::fdatasync(fd) != 0)
            break;
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    ::close(fd);
    ::unlink(path.constData());
    return times.size() < 51 ? -1 : median(times);
}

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

// The message as our sender builds it, written for the anchor; its size, -1 when not written.
qsizetype writeMessage(const SingleMail &mail, const QString &path)
{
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
    if (!file.open(QIODevice::WriteOnly) || file.write(message.text) != message.text.size())
        return -1;
    return message.text.size();
}

bool queueAll(const QList<SingleMail> &mails)
{
    MailQueue queue(Database::connection());
    for (const SingleMail &mail : mails) {
        if (!queue.appendSingle(mail).ok)
            return false;
    }
    return true;
}

struct OurRun {
    double seconds = 0;
    int sent = 0;
    long long writes = 0;
};

// One run of the sender over what is queued, with one account on the peer.
OurRun sendOurs(const Peer &peer, const QString &limit, QTextStream &out)
{
    const int before = peer.messages();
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
    const int sent = peer.messages() - before;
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

// Where and how the anchor marks its mails: a database beside ours, with our file's journal.
struct Marks {
    QString database;
    QString journal;
};

// smtplib sending the files, perConnection to a connection (0: all over one), each mail marked;
// seconds taken, 0 when not every mail arrived.
double sendAnchor(const Peer &peer, const QDir &dir, const QStringList &files, int perConnection, const Marks &marks,
                  QTextStream &out)
{
    const int before = peer.messages();
    QProcess smtplib;
    smtplib.start(python, QStringList{QStringLiteral(TAVOLI_BENCH_DIR "/anchor.py"), QStringLiteral("--mark"), marks.database,
                                      QStringLiteral("--journal"), marks.journal, peer.port(),
                                      dir.filePath(QStringLiteral("server.pem")), QStringLiteral("shop"),
                                      QStringLiteral("secret"), QString::number(perConnection)}
                      + files);
    smtplib.waitForFinished(-1);
    const double seconds = smtplib.readAllStandardOutput().trimmed().toDouble();
    const int sent = peer.messages() - before;
    out << "  anchor: " << sent << " mails in " << seconds << " s, " << sent / seconds << " mails/s\n";
    if (seconds <= 0)
        out << QString::fromUtf8(smtplib.readAllStandardError()) << "\n";
    return sent == files.size() ? seconds : 0;
}

constexpr double rateTarget = 2; // our seconds over the anchor's: at least half its rate

// A line: its rounds of our run and the anchor's, the mails queued again before each of ours;
// false when it missed its rate or write target.
bool runLine(const QString &what, const QList<SingleMail> &mails, const QStringList &files, int perConnection, int perMail,
             const Marks &marks, int rounds, const QDir &dir, QTextStream &out)
{
    out << what << "\n";
    out.flush();
    // A peer for each side, started once for the line: started for every run, a busy machine
    // spent minutes starting Python, and our side's peer and the anchor's stay alike.
    const Peer ourPeer(dir, dir.filePath(QStringLiteral("ours.json")));
    const Peer anchorPeer(dir, dir.filePath(QStringLiteral("anchor.json")));
    bool writesOk = true;
    int round = 0;
    const auto ours = [&]() -> double {
        out << "  round " << ++round << "\n";
        if (!queueAll(mails)) {
            out << "queueing failed\n";
            return -1;
        }
        const OurRun run = sendOurs(ourPeer, perConnection > 0 ? QString::number(perConnection) : QString(), out);
        writesOk = writesWithin(run, perMail, perConnection, out) && writesOk;
        return run.sent == mails.size() ? run.seconds : -1;
    };
    const auto anchor = [&] { return sendAnchor(anchorPeer, dir, files, perConnection, marks, out); };
    // A run is seconds of a hundred mails against a peer in other processes, on the CPUs the machine gives.
    const BenchSupport::Judged judged = BenchSupport::paired(rounds, ours, anchor, BenchSupport::Sides::AsMeasured);
    out.flush();
    BenchSupport::printHeading("s");
    const bool rateOk = BenchSupport::judge(what, judged, rateTarget);
    std::printf("%-40s %s\n", "  write transactions in every round", writesOk ? "ok" : "MISSED");
    std::fflush(stdout);
    return rateOk && writesOk;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    WriteTransactions::countFromNowOn();
    // Five lines of 100 mails in five rounds each side finish within five minutes at load 30 (200
    // mails took seven and a half at load 35); a round still takes seconds a side, and the
    // rounds' median, not one round, gives the verdict.
    const int mails = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100;
    const int rounds = BenchSupport::roundsArgument(argc, argv, 4, 5);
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
    out << "fdatasync on " << base << ": " << fdatasyncMs(dir) << " ms (median of 51, for reading the figures)\n";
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
    QList<SingleMail> large, small;
    QStringList largeFiles, smallFiles;
    for (int i = 0; i < mails; ++i) {
        const QString plain = chineseText(4 * 1024, i);
        const QString html = QStringLiteral("<HTML><BODY><P>") + QString(plain).replace(QStringLiteral("\r\n"), QStringLiteral("</P><P>"))
            + QStringLiteral("</P></BODY></HTML>");
        SingleMail mail;
        mail.sendTo = QStringLiteral("customer@customer.test");
        mail.subject = QStringLiteral("新品到店通知%1").arg(i + 1);
        mail.body = {html, html, plain, html};
        mail.attachments.append({attachment, QStringLiteral("price-list.bin")});
        large << mail;
        largeFiles << dir.filePath(QStringLiteral("eml/%1.eml").arg(i));
        const qsizetype size = writeMessage(mail, largeFiles.last());
        if (i == 0)
            out << "message size: " << size / 1024 << " KB\n";

        SingleMail note;
        note.sendTo = QStringLiteral("customer@customer.test");
        note.subject = QStringLiteral("会员日通知%1").arg(i + 1);
        const QString text = chineseText(220, i);
        const QString page = QStringLiteral("<HTML><BODY>") + text + QStringLiteral("</BODY></HTML>");
        note.body = {page, page, text, page};
        small << note;
        smallFiles << dir.filePath(QStringLiteral("eml/small%1.eml").arg(i));
        const qsizetype smallSize = writeMessage(note, smallFiles.last());
        if (i == 0)
            out << "small message size: " << smallSize << " bytes\n";
        if (size < 0 || smallSize < 0) {
            out << "cannot write the messages\n";
            return 1;
        }
    }

    int missed = 0;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const Marks marks{dir.filePath(QStringLiteral("anchor-marks.db")), QStringLiteral("wal")};
    if (only != QLatin1String("small") && only != QLatin1String("shared"))
        missed += !runLine(QStringLiteral("20 KB mails, one connection"), large, largeFiles, 0, 2, marks, rounds, dir, out);
    if (only != QLatin1String("shared")) {
        missed += !runLine(QStringLiteral("small mails, one connection"), small, smallFiles, 0, 2, marks, rounds, dir, out);
        missed += !runLine(QStringLiteral("small mails, 5 per connection"), small, smallFiles, 5, 2, marks, rounds, dir, out);
    }

    // The same small mails on a shared file, the anchor's marks beside it.
    Database::closeAll();
    const QString sharedFile = dir.filePath(QStringLiteral("shared/RovirUVU.mdb"));
    QDir().mkpath(QFileInfo(sharedFile).path());
    if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), sharedFile)
        || !Database::open(sharedFile, Database::Journal::Rollback) || !SchemaUpgrade::run(Database::connection()).ok) {
        out << "no shared database from the template\n";
        return 1;
    }
    QFile(sharedFile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    out << "shared file (rollback journal): " << Sql::scalar(Database::connection(), QStringLiteral("PRAGMA journal_mode")).toString()
        << "\n";
    const Marks sharedMarks{QDir(QFileInfo(sharedFile).path()).filePath(QStringLiteral("anchor-marks.db")), QStringLiteral("delete")};
    missed += !runLine(QStringLiteral("small mails, one connection, shared file"), small, smallFiles, 0, 1, sharedMarks, rounds,
                       dir, out);
    missed += !runLine(QStringLiteral("small mails, 5 per connection, shared file"), small, smallFiles, 5, 1, sharedMarks,
                       rounds, dir, out);
    out.flush();
    return BenchSupport::verdict(missed);
}
