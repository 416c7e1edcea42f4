/*
 * Reminds the user to look for a new version, fetches the published version number and prepares
 * the external updater. The reminder compares the date stored in s_DBInfo with today and stores
 * today once it is due. A check goes from start() through one download to downloadFinished(), and
 * its outcome arrives as the finished signal; the held download is what marks it as running. The
 * published number is read back from the saved answer and compared as text, not by order. The
 * updater's folder is put in order separately, by prepare().
 */
#include "VersionCheck.h"

#include "AppIdentity.h"
#include "Database.h"
#include "MainWindowTexts.h"
#include "Sql.h"
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/NetKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>

namespace {

// One probe shared by all checks, built on first use. While it is empty, the network kit is asked
// instead.
std::function<bool()> &networkProbe()
{
    static std::function<bool()> probe;
    return probe;
}

// One key of an ini text, sections and keys without regard to case as Windows reads them.
QString iniValue(const QByteArray &content, const QString &section, const QString &key)
{
    // Empty until the first section line, so keys above it belong to no named section.
    QString current;
    const QStringList lines = QString::fromUtf8(content).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without '=' and those with nothing before it, as well as keys of other
        // sections.
        if (equals <= 0 || current.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        // The first match wins. Blanks after '=' stay, so "VersionNo = 2.1" gives " 2.1"; the line
        // was trimmed, so a value of blanks comes out empty.
        if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return {};
}

} // namespace

QString VersionReminder::dateText(const QDate &day)
{
    return MainWindowTexts::shortDate(day);
}

QDate VersionReminder::parseDate(const QString &text)
{
    // "yyyy-m-d", with '-', '/' or '.', and perhaps a time "h:mm[:ss]" after blanks. Read by hand:
    // this runs on every start, and the first regular expression of a run costs it a millisecond.
    const QString t = text.trimmed();
    qsizetype at = 0;
    // Reads up to maxDigits digits at the cursor, or gives -1 when there are fewer than minDigits.
    // The test against 128 is needed because isDigit() also accepts the digits of other scripts.
    const auto number = [&](int minDigits, int maxDigits) {
        int value = 0, digits = 0;
        while (at < t.size() && digits < maxDigits && t[at].isDigit() && t[at].unicode() < 128) {
            value = value * 10 + t[at++].digitValue();
            ++digits;
        }
        return digits >= minDigits ? value : -1;
    };
    const auto separator = [&] {
        if (at < t.size() && QStringView(u"-/.").contains(t[at])) {
            ++at;
            return true;
        }
        return false;
    };
    const int year = number(4, 4);
    // Each part is read only after its separator, and a miss passes on as -1 from month to day, so
    // the test of year and day covers the month too.
    const int month = separator() ? number(1, 2) : -1;
    const int day = month >= 0 && separator() ? number(1, 2) : -1;
    if (year < 0 || day < 0)
        return {};
    if (at < t.size()) {
        const qsizetype blanks = at;
        while (at < t.size() && t[at].isSpace())
            ++at;
        // Takes a colon and two digits per call: "8:05" needs one call and "8:05:30" two. Whatever
        // follows fails the test that the text is used up.
        const auto colonThenTwo = [&] { return at < t.size() && t[at++] == u':' && number(2, 2) >= 0; };
        if (at == blanks || number(1, 2) < 0 || !colonThenTwo() || (at < t.size() && !colonThenTwo()) || at != t.size())
            return {};
    }
    // An impossible date such as 2026-2-30 gives an invalid QDate, which check() treats like a
    // missing one.
    return QDate(year, month, day);
}

VersionReminder VersionReminder::check()
{
    VersionReminder reminder;
    const auto stored = Sql::value(Database::connection(), QStringLiteral("SELECT UserDefField1 FROM s_DBInfo"));
    if (stored.isFailed()) {
        reminder.outcome = Outcome::Failed;
        reminder.error = stored.error();
        return reminder;
    }
    // The outcome stays at its default, NoInfoRow.
    if (stored.isNotFound())
        return reminder;

    const QDate today = Clock::today();
    reminder.lastDate = stored.value().toString().trimmed();
    const QDate last = parseDate(reminder.lastDate);
    if (!last.isValid()) {
        reminder.outcome = Outcome::StartClock;
        return reminder;
    }
    reminder.days = last.daysTo(today);
    // Exactly 100 days are due. A stored date in the future gives negative days and is not due
    // either.
    if (reminder.days < intervalDays) {
        reminder.outcome = Outcome::NotDue;
        return reminder;
    }
    // Stored before the question is put, so the next reminder counts from today whatever the user
    // answers.
    storeToday();
    reminder.outcome = Outcome::Ask;
    return reminder;
}

bool VersionReminder::storeToday()
{
    return Sql::exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField1 = ?"), {dateText(Clock::today())}).ok;
}

QString VersionReminder::question() const
{
    return QStringLiteral("您上次检查新版本的时间为：") + lastDate + QLatin1Char('\n')
        + QStringLiteral("距今天已有 ") + QString::number(days) + QStringLiteral(" 天") + QLatin1Char('\n')
        + QStringLiteral("现在检查新版本？");
}

PublishedVersion comparePublishedVersion(const QString &published, const QString &local)
{
    const QString version = published.trimmed();
    if (version == QLatin1String("0"))
        return PublishedVersion::ServerUpdating;
    if (version == local.trimmed())
        return PublishedVersion::Same;
    return PublishedVersion::Different;
}

VersionCheck::VersionCheck(QObject *parent)
    : QObject(parent)
{
}

// Deleting a download ends it without a call back into the check.
VersionCheck::~VersionCheck() = default;

void VersionCheck::setNetworkProbe(std::function<bool()> probe)
{
    networkProbe() = std::move(probe);
}

void VersionCheck::start()
{
    // A second start during a download is ignored and brings no finished signal of its own.
    if (isRunning())
        return;
    QString missing;
    Net::Kit *network = Net::kit(&missing);
    // Only a system that positively reports no network stops the check; otherwise we try.
    const bool online = networkProbe() ? networkProbe()() : !network || network->mayBeOnline();
    if (!online) {
        finish(Outcome::NoNetwork);
        return;
    }
    // Reset for this run, or a stop() made earlier would turn its outcome into Stopped.
    m_stopped = false;
    m_published.clear();
    emit lineAdded(QString());
    // Nothing has answered yet: whether the server can be reached is what the check finds out.
    emit lineAdded(QStringLiteral("正在连接服务器，检测程序版本......"));
    emit lineAdded(QStringLiteral("目前本机程序版本：") + getVersion());

    QString base = getUpdateUrl();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // A missing network kit passes the online test above, so the check comes this far, shows the
    // reason as a line and ends as DownloadFailed, not NoNetwork.
    if (!network) {
        emit lineAdded(missing);
        finish(Outcome::DownloadFailed);
        return;
    }
    Net::HttpRequest request;
    request.url = QUrl(base + QStringLiteral("ver.ini"));
    request.headers = {{"Accept", "*/*"}, {"Cache-Control", "no-cache"}};
    // A cached ver.ini could hide a newer version, so both this and the header ask for a fresh
    // one.
    request.bypassCache = true;
    request.timeoutMs = m_transferTimeoutMs;
    request.progress = [this](qint64 received, qint64 total) { emit progress(received, total); };
    request.finished = [this](const Net::HttpAnswer &answer) { downloadFinished(answer); };
    m_download = network->get(std::move(request));
}

void VersionCheck::stop()
{
    // Set before abort(), so downloadFinished() sees it even if the abort calls back at once.
    m_stopped = true;
    if (m_download)
        m_download->abort();
}

void VersionCheck::downloadFinished(const Net::HttpAnswer &answer)
{
    // Released first, so isRunning() is already false when finished is emitted and a listener may
    // start the next check.
    m_download.reset();

    const QString localFile = AppPaths::file(localVersionFile());
    // Tested before answer.ok, as an aborted download would otherwise be reported as a failed one.
    if (m_stopped) {
        finish(Outcome::Stopped);
        return;
    }
    // An error page is no version file: only a whole, successful answer is written.
    if (!answer.ok) {
        finish(Outcome::DownloadFailed);
        return;
    }
    const QByteArray &content = answer.body;
    // QSaveFile writes to a temporary file and takes the real name at commit(), so a failed write
    // leaves no half file under that name.
    QSaveFile file(localFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        finish(Outcome::DownloadFailed);
        return;
    }

    QFile saved(localFile);
    const QByteArray stored = saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    // Closed before the removal below, as Windows may refuse to delete an open file.
    saved.close();
    m_published = iniValue(stored, QStringLiteral("VersionInfo"), QStringLiteral("VersionNo"));
    QFile::remove(localFile);
    if (m_published.isEmpty()) {
        finish(Outcome::NoVersion);
        return;
    }

    switch (comparePublishedVersion(m_published, getVersion())) {
    case PublishedVersion::Same: finish(Outcome::SameVersion); return;
    case PublishedVersion::ServerUpdating: finish(Outcome::ServerUpdating); return;
    case PublishedVersion::Different: break;
    }
    // The folder matters for a differing version alone, so SameVersion and ServerUpdating are
    // reported without it.
    if (!QFileInfo(AppPaths::file(updateFolder())).isDir()) {
        finish(Outcome::NoUpdateFolder);
        return;
    }
    finish(Outcome::NewVersion);
}

void VersionCheck::finish(Outcome outcome)
{
    emit finished(outcome);
}

UpdaterLaunch UpdaterLaunch::prepare()
{
    UpdaterLaunch launch;
    const QDir folder(AppPaths::file(VersionCheck::updateFolder()));
    QFile::remove(folder.filePath(QStringLiteral("history.txt")));
    QFile::remove(folder.filePath(QStringLiteral("update.data")));

    const QString configPath = folder.filePath(configName());
    {
        // Lives in this inner block, so the settings are written and released before the file is
        // looked for.
        QSettings config(configPath, QSettings::IniFormat);
        const QList<std::pair<QString, QString>> values = {
            {QStringLiteral("UPDATE/title"), getProductTitle()},
            {QStringLiteral("UPDATE/HttpPath"), getUpdateUrl()},
        };
        for (const auto &[key, value] : values) {
            // Equal values are not set again, so a file that is already right is not rewritten.
            if (config.value(key).toString() != value)
                config.setValue(key, value);
        }
        config.sync();
    }
    if (!QFileInfo(configPath).isFile()) {
        launch.result = Result::NoConfig;
        return launch;
    }
    launch.program = folder.filePath(updaterName());
    launch.result = QFileInfo(launch.program).isFile() ? Result::Ready : Result::NoUpdater;
    return launch;
}
