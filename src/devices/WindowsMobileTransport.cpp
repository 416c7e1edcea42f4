/*
 * Sends text messages through an agent program that is copied to a Windows Mobile phone and
 * started once per message. prepare connects, finds the storage folder and puts the agent in
 * place; the folder it leaves in m_storage is what submit hands to sendViaAgent, so a successful
 * prepare has to come first. Each send clears the old result file, starts the agent, waits for a
 * new result file, copies it to the PC and turns it into a PartFate. finish closes the connection.
 */
#include "devices/WindowsMobileTransport.h"

#include "devices/SubmitParts.h"

#include "common/AppPaths.h"
#include "common/Gbk.h"
#include "common/XmlText.h"
#include "devices/AgentWait.h"
#include "devices/AtSession.h"
#include "devices/TimingProfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

namespace {

QString phoneFile(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('\\') + name;
}

} // namespace

WindowsMobileTransport::WindowsMobileTransport(std::unique_ptr<RemoteDeviceApi> api)
    : m_api(std::move(api))
{
}

WindowsMobileTransport::~WindowsMobileTransport() = default;

// The first folder that exists wins, so a phone with both a card folder and \内存 uses the card. An
// empty string means none was found.
QString WindowsMobileTransport::findStorageFolder()
{
    for (const QString &folder : {QStringLiteral("\\存储卡"), QStringLiteral("\\Storage Card"), QStringLiteral("\\内存")}) {
        if (m_api->fileExists(folder))
            return folder;
    }
    return {};
}

// Stops at the first step that fails, with its text in error. The connection is not closed here on
// failure; prepare does that.
bool WindowsMobileTransport::prepareWindowsMobile(QString &error, QString &storageFolder)
{
    if (!m_api->initEx(TimingProfile::scaledLimit(TimingProfile::remoteInit))) {
        error = notConnectedText();
        return false;
    }
    storageFolder = findStorageFolder();
    if (storageFolder.isEmpty()) {
        error = QStringLiteral("不存在存储卡");
        return false;
    }
    // sendViaAgent clears this file again before each message. Trying it here ends the run on a
    // file that cannot be deleted before any message is claimed.
    const QString stale = phoneFile(storageFolder, resultFile());
    if (m_api->fileExists(stale) && !m_api->deleteFile(stale)) {
        error = QStringLiteral("Error Code:001");
        return false;
    }
    // The PC's copy is required even when the phone already has the agent.
    const QString agent = AppPaths::file(agentFile());
    if (!QFile::exists(agent)) {
        error = QStringLiteral("Error Code:002");
        return false;
    }
    // The agent lies in the phone's root, not in the storage folder, and createProcess later
    // starts it from there. One already on the phone is kept and not copied again.
    const QString onPhone = QLatin1Char('\\') + agentFile();
    const auto tell = [this](const QString &text) {
        if (m_tell)
            m_tell(text);
    };
    if (!m_api->fileExists(onPhone) && !m_api->copyFileToDevice(agent, onPhone, true, tell)) {
        error = QStringLiteral("Error Code:003");
        return false;
    }
    return true;
}

bool WindowsMobileTransport::prepare(const std::function<void(const QString &)> &log)
{
    QString error;
    if (prepareWindowsMobile(error, m_storage))
        return true;
    if (!m_api->unreachableLine().isEmpty())
        log(m_api->unreachableLine());
    m_startFailure = error;
    m_api->uninit();
    return false;
}

void WindowsMobileTransport::finish(const std::function<void(const QString &)> &)
{
    m_api->uninit();
}

// Folder \Storage Card, number 123 and text QUJD give "\Storage Card" "123" "QUJD". The quotes
// keep a folder name with a space in one argument, and base64 has neither quotes nor spaces.
QString WindowsMobileTransport::agentCommandLine(const QString &storageFolder, const QString &number, const QByteArray &base64)
{
    const QString between = QStringLiteral("\" \"");
    return QLatin1Char('"') + storageFolder + between + number + between + QString::fromLatin1(base64) + QLatin1Char('"');
}

std::optional<QString> WindowsMobileTransport::resultError(const QString &result)
{
    if (result.contains(QLatin1String("<OkFlag>1</OkFlag>")))
        return std::nullopt;
    // With the opening tag at 20 and the closing one at 35, the reason starts at 20 + 11 = 31 and
    // is 4 characters long.
    const qsizetype open = result.indexOf(QLatin1String("<ErrorInfo>"));
    const qsizetype close = result.indexOf(QLatin1String("</ErrorInfo>"));
    if (open >= 0 && close >= 0) {
        const qsizetype from = open + qsizetype(qstrlen("<ErrorInfo>"));
        return result.mid(from, close - from);
    }
    return QString();
}

PartFate WindowsMobileTransport::sendViaAgent(const QByteArray &base64, const QString &number, QString &error,
                                              const QString &storageFolder, const std::function<void(const QString &)> &log)
{
    // The last message's result would be read as this one's if this agent writes none.
    const QString onPhone = phoneFile(storageFolder, resultFile());
    if (m_api->fileExists(onPhone) && !m_api->deleteFile(onPhone)) {
        error = QStringLiteral("Error Code:001");
        return PartFate::Refused;
    }
    // Up to a successful start nothing can have been sent, so these failures are Refused; after
    // it, a missing verdict is Unknown.
    if (!m_api->createProcess(QLatin1Char('\\') + agentFile(), agentCommandLine(storageFolder, number, base64))) {
        error = QStringLiteral("Error Code:004");
        return PartFate::Refused;
    }
    // The limit is passed as a number of steps: 60000 ms in steps of 500 ms, for instance, would
    // be 120.
    const bool appeared = waitForAgent(TimingProfile::agentStart, TimingProfile::agentResult.stepMs,
                                       TimingProfile::agentResult.limitMs / TimingProfile::agentResult.stepMs,
                                       [&] { return m_api->fileExists(onPhone); });
    const QString onPc = AppPaths::file(resultFile());
    // Without this, a copy left from an earlier message would be read as this one's verdict when
    // no new file arrives.
    QFile::remove(onPc);
    if (appeared) {
        // The file can be seen as soon as it is created, so the agent gets time to finish writing
        // it.
        AtSession::pause(TimingProfile::agentResultSettle);
        if (!m_api->copyFileFromDevice(onPc, onPhone, log))
            error = QStringLiteral("Error code:008");
    }
    // The agent ran: without its verdict the message may have left.
    QFile copy(onPc);
    if (!copy.open(QIODevice::ReadOnly))
        return PartFate::Unknown;
    // The agent writes in the phone's code page: GBK text may be valid UTF-8 as well.
    const QString result = XmlText::decodeDocument(copy.readAll());
    if (m_showResult)
        m_showResult(result);
    const std::optional<QString> failure = resultError(result);
    if (!failure)
        return PartFate::Sent;
    // An empty reason from the agent does not wipe out the copy error set above.
    if (!failure->isEmpty() || error.isEmpty())
        error = *failure;
    return PartFate::Refused;
}

SmsTransport::Result WindowsMobileTransport::submit(const QString &number, const QString &text, const SubmitJournal &journal,
                                                    const std::function<void(const QString &)> &log)
{
    // Checked before the journal is touched, so a text that GBK cannot hold fails without being
    // claimed.
    bool representable = false;
    const QByteArray bytes = Gbk::encodeExact(text, &representable);
    if (!representable) {
        log(QStringLiteral("错误.") + notGbkText());
        return Result::Failed;
    }
    // Both journal steps must succeed before the agent starts; if claim fails, submitted is not
    // called.
    if (!journal.claim() || !journal.submitted())
        return Result::NotSent;
    QString error;
    const PartFate fate = sendViaAgent(bytes.toBase64(), number, error, m_storage, log);
    if (fate == PartFate::Refused) {
        log(QStringLiteral("错误.") + error);
        return Result::Failed;
    }
    // Sent and Unknown are recorded as part 1 of 1, and the row turns that into the result.
    SubmitParts row(1, journal, log);
    row.record(1, fate);
    return row.result();
}
