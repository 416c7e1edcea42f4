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
// written alone rather than held over the reconnection's wait, and two for the run). On the
// shared file, where no mail can leave before one commit waits for the disk, the anchor's time
// counts one commit a mail there too (a one-row commit timed on the same folder and journal).
// The exit status is not 0 when a line misses its rate or write target or was not measured, so a
// run is a check.
//   bench_mail_send [mails] [small|shared|all] [folder]   (small: only the small mails; shared:
//   only those on the shared file, each against the anchor sending the same mails, for counting
//   its disk waits with strace -f -c -e trace=fdatasync,fsync; the anchor writes no file; folder:
//   where the database lives, on the disk to measure; a temporary folder by default)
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
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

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

// The median time of writing a page to a file of the folder and bringing it to the disk, in ms:
// what one mark that waits for the disk costs there.
double fdatasyncMs(const QDir &dir)
{
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("fdatasync.probe")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const QByteArray page(4096, 'x');
    std::vector<double> times;
    for (int i = 0; i < 51; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (::pwrite(fd, page.constData(), size_t(page.size()), off_t(i) * page.size()) != page.size() || ::fdatasync(fd) != 0)
            break;
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    ::close(fd);
    ::unlink(path.constData());
    if (times.empty())
        return -1;
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    return times[times.size() / 2];
}

// The median time of a one-row write transaction on a file of the folder with a rollback journal
// at the level a sending run writes, in ms: the least a mail costs on a shared file.
double rollbackCommitMs(const QDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("commit-probe.db"));
    std::vector<double> times;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("commit-probe"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            const bool ready = query.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))
                && query.exec(QStringLiteral("CREATE TABLE probe (v INTEGER)")) && query.exec(QStringLiteral("INSERT INTO probe VALUES (0)"));
            for (int i = 0; ready && i < 51; ++i) {
                QElapsedTimer timer;
                timer.start();
                if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")) || !query.exec(QStringLiteral("UPDATE probe SET v = v + 1"))
                    || !query.exec(QStringLiteral("COMMIT")))
                    break;
                times.push_back(timer.nsecsElapsed() / 1e6);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("commit-probe"));
    QFile::remove(path);
    if (times.size() < 51)
        return -1;
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    return times[times.size() / 2];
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
            const double moreMs = (ours - anchor) * 1000 / mails;
            if (syncMs < 0.5) {
                within = anchor / ours >= 0.5;
                out << " (target at least 0.5)";
            } else {
                within = moreMs <= syncMs;
                out << " (target: per mail at most one fdatasync more than the anchor: " << moreMs << " ms more)";
            }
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
    // Then the same on a shared file, against the anchor's times on the local one.
    QHash<QString, double> anchors;
    double commitMs = -1;
    for (const bool shared : {false, true}) {
        if (!shared && only == QLatin1String("shared"))
            continue;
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
            commitMs = rollbackCommitMs(QDir(QFileInfo(sharedFile).path()));
            out << "shared file (rollback journal): "
                << Sql::scalar(Database::connection(), QStringLiteral("PRAGMA journal_mode")).toString()
                << ", one-row commit " << commitMs << " ms (median of 51)\n";
        }
        MailQueue smallQueue(Database::connection());
        for (const QString &limit : {QString(), QStringLiteral("5")}) {
            QStringList smallFiles;
            for (int i = 0; i < mails; ++i) {
                SingleMail mail;
                mail.sendTo = QStringLiteral("customer@customer.test");
                mail.subject = QStringLiteral("会员日通知%1").arg(i + 1);
                const QString plain = chineseText(220, i);
                const QString html = QStringLiteral("<HTML><BODY>") + plain + QStringLiteral("</BODY></HTML>");
                mail.body = {html, html, plain, html};
                qsizetype size = 0;
                const auto path = queueWithCopy(smallQueue, mail, dir.filePath(QStringLiteral("eml/small%1.eml").arg(i)), &size);
                if (!path) {
                    out << "queueing failed\n";
                    return 1;
                }
                smallFiles << *path;
                if (i == 0 && limit.isEmpty() && !shared)
                    out << "small message size: " << size << " bytes\n";
            }
            const QString what = (limit.isEmpty() ? QStringLiteral("small mails, one connection")
                                                  : QStringLiteral("small mails, %1 per connection").arg(limit))
                + (shared ? QStringLiteral(", shared file") : QString());
            out << what << "\n";
            const OurRun ours = sendOurs(dir, limit, out);
            missed += !writesWithin(ours, shared ? 1 : 2, limit.toInt(), out);
            // The anchor sends over the network only: the same mails give the same time, on
            // whichever file ours ran.
            if (!anchors.contains(limit))
                anchors.insert(limit, sendAnchor(dir, smallFiles, limit.toInt(), out));
            double anchor = anchors.value(limit);
            if (shared && anchor > 0) {
                anchor = commitMs > 0 ? anchor + mails * commitMs / 1000 : -1;
                out << "  anchor with one commit a mail on the shared file: " << anchor << " s\n";
            }
            report(what, ours.seconds, anchor);
        }
    }
    if (missed > 0)
        out << missed << " line(s) missed the target\n";
    return missed > 0 ? 1 : 0;
}
