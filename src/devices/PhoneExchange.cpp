/*
 * Moves messages and phone-book records between a phone and files on the PC by three routes: an
 * agent program on a Windows Mobile device, an app started through adb, and a phone found over
 * Wi-Fi. The agent route waits for a result file on the storage card and copies it over. The adb
 * and Wi-Fi routes share a line dialogue on m_stream, in which each line sent is answered before
 * the next. The download methods at the end turn error codes into warnings and report the records
 * collected in m_setAside.
 */
#include "devices/PhoneExchange.h"

#include "common/AppPaths.h"
#include "common/DesCipher.h"
#include "common/Gbk.h"
#include "common/NetKit.h"
#include "common/PhoneLink.h"
#include "devices/AgentWait.h"
#include "devices/AtSession.h"
#include "devices/ExchangeFile.h"
#include "devices/PhoneLinkStream.h"
#include "devices/TimingProfile.h"
#include "devices/WifiLink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QThread>

namespace {

// The folder must come without a trailing backslash: "\Storage Card" and "tdownpb.xml" give
// "\Storage Card\tdownpb.xml".
QString onDevice(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('\\') + name;
}

// Passes no cancel flag on, so the loops that use it test canceled() themselves.
void pause(int ms)
{
    AtSession::pause(ms);
}

} // namespace

// The values are, in order, the program, a companion file it needs on the device, the result file
// that shows it is done, the wait before polling in milliseconds and the number of polls.
PhoneExchange::Agent PhoneExchange::agent(Use use)
{
    switch (use) {
    case Use::SimCard:
        return {QStringLiteral("TAgentSIB.exe"), {}, QStringLiteral("tdownpb.xml"), 5000, 20};
    case Use::Messages:
        return {QStringLiteral("TAgentDS.exe"), QStringLiteral("MAPIlib.dll"), QStringLiteral("resultsms.lst"), 10000, 80};
    case Use::Upload:
        // The 0 is not used as a poll count: runUploadAgent passes its number of rows instead.
        return {QStringLiteral("TAgentUpPB.exe"), {}, QStringLiteral("tuppb.ok"), TimingProfile::uploadAgentStart, 0};
    // Both leave the switch for the return below, since checking for an upload also begins with
    // reading the phone book.
    case Use::PhoneBook:
    case Use::UploadCheck:
        break;
    }
    return {QStringLiteral("TAgentPB.exe"), {}, QStringLiteral("tdownpb.xml"), 5000, 20};
}

AdbBridge::App PhoneExchange::app(Use use)
{
    switch (use) {
    case Use::Messages:
        return AdbBridge::smsList();
    case Use::Upload:
        return AdbBridge::phoneBookUpload();
    // SimCard and UploadCheck share the phone-book app.
    default:
        return AdbBridge::phoneBook();
    }
}

// The results are PhoneLink::Session values, the same ones LinkedWifiPhones compares against when
// it picks the state to reset or query.
int PhoneExchange::wifiCommand(Use use)
{
    switch (use) {
    case Use::Messages:
        return int(PhoneLink::Session::SmsList);
    case Use::Upload:
        return int(PhoneLink::Session::PhoneBookUpload);
    default:
        return int(PhoneLink::Session::PhoneBook);
    }
}

namespace {

// Serves the Wi-Fi interface from a WifiLink. Calls that act on the link run on the link's own
// thread. Where a command selects the state, one that is neither SmsList nor CallList falls to the
// phone-book state, in resetting and querying alike.
class LinkedWifiPhones : public PhoneExchange::WifiPhones
{
public:
    explicit LinkedWifiPhones(WifiLink &link)
        : m_link(link)
    {
    }
    void findPhones() override
    {
        onLinkThread([this] { m_link.findPhones(); });
    }
    bool isPhoneLinked() const override { return m_link.isPhoneLinked(); }
    void resetAnswers(int command) override
    {
        onLinkThread([this, command] {
            if (command == int(PhoneLink::Session::SmsList))
                m_link.resetSmsListState();
            else if (command == int(PhoneLink::Session::CallList))
                m_link.resetCallListState();
            else
                m_link.resetPhoneBookState();
        });
    }
    void broadcast(int command, const QString &msg) override
    {
        onLinkThread([this, command, msg] { m_link.broadcastPhoneCommand(command, msg); });
    }
    bool isReady(int command) const override
    {
        if (command == int(PhoneLink::Session::SmsList))
            return m_link.isSmsListReady();
        if (command == int(PhoneLink::Session::CallList))
            return m_link.isCallListReady();
        return m_link.isPhoneBookReady();
    }
    bool isRefused(int command) const override
    {
        if (command == int(PhoneLink::Session::SmsList))
            return m_link.isSmsListRefused();
        if (command == int(PhoneLink::Session::CallList))
            return m_link.isCallListRefused();
        return m_link.isPhoneBookRefused();
    }
    QString readyPhoneIp() const override { return m_link.getReadyPhoneIp(); }

private:
    // Returns only after the action has run, so a reset is complete before the broadcast that
    // follows it. The direct call is needed on the link's own thread, where a blocking queued call
    // would wait for itself. From another thread, the link's thread must be running its event loop
    // or the call does not return.
    template<typename F>
    void onLinkThread(F action)
    {
        if (QThread::currentThread() == m_link.thread())
            action();
        else
            QMetaObject::invokeMethod(&m_link, action, Qt::BlockingQueuedConnection);
    }

    // Not owned: the link must outlive this object.
    WifiLink &m_link;
};

} // namespace

std::unique_ptr<PhoneExchange::WifiPhones> PhoneExchange::wifiPhones(WifiLink &link)
{
    return std::make_unique<LinkedWifiPhones>(link);
}

PhoneExchange::PhoneExchange(ProgressSink *progress, AdbBridge adb, std::unique_ptr<RemoteDeviceApi> device)
    : m_progress(progress)
    , m_adb(std::move(adb))
    , m_device(std::move(device))
{
    // The hook closes a line connection left from an earlier exchange. It captures this, so the
    // object has to stay at its address while the bridge can call it.
    m_adb.setBeforeStart([this] { dropConnection(); });
}

PhoneExchange::~PhoneExchange() = default;

void PhoneExchange::prompt(const QString &text)
{
    // The sink may be null; testing it here lets the steps below set their prompts without asking
    // first.
    if (m_progress)
        m_progress->setPrompt(text);
}

void PhoneExchange::tell(const QString &text)
{
    if (m_tell)
        m_tell(text);
}

// Can be called with no connection open. Afterwards m_stream is null, which sendPhoneLinkQuit
// takes as nothing to send.
void PhoneExchange::dropConnection()
{
    if (m_stream)
        m_stream->abort();
    m_stream.reset();
}

// Windows Mobile ---------------------------------------------------------------------------------

QString PhoneExchange::findStorageCard()
{
    // The card's folder is named in the language of the device, so both names are tried and the
    // first that exists is taken. An empty result means no card.
    for (const QString &folder : {QStringLiteral("\\存储卡"), QStringLiteral("\\Storage Card")}) {
        if (m_device->fileExists(folder))
            return folder;
    }
    return {};
}

bool PhoneExchange::copyFileToDevice(const QString &pcPath, const QString &devicePath)
{
    // Each copy calls init itself and so does not rely on an earlier step having done it.
    if (!m_device->init())
        return false;
    if (!QFile::exists(pcPath))
        return false;
    return m_device->copyFileToDevice(pcPath, devicePath, true, [this](const QString &text) { tell(text); });
}

bool PhoneExchange::copyFileFromDevice(const QString &pcPath, const QString &devicePath)
{
    if (!m_device->init())
        return false;
    return m_device->copyFileFromDevice(pcPath, devicePath, [this](const QString &text) { tell(text); });
}

bool PhoneExchange::removeFromDevice(const QString &path)
{
    // A file that is not there counts as removed, so false means it exists and could not be
    // deleted.
    return !m_device->fileExists(path) || m_device->deleteFile(path);
}

void PhoneExchange::closeDevice()
{
    m_device->uninit();
}

// The card folder found here is both the place where the agent's result is expected and the
// argument the agent is started with. On false, error holds the reason.
bool PhoneExchange::openDevice(QString &card, QString &error)
{
    if (!m_device->initEx(TimingProfile::scaledLimit(TimingProfile::remoteInit))) {
        error = QStringLiteral("请检查是否正确安装了ActiveSync并联接上了手机。");
        return false;
    }
    card = findStorageCard();
    if (card.isEmpty()) {
        error = QStringLiteral("不存在存储卡");
        return false;
    }
    return true;
}

// The codes tell the steps apart: 002 when the program is missing on the PC, 003 when it could not
// be copied, 004 when it could not be started.
bool PhoneExchange::startAgent(const QString &file, const QString &card, QString &error)
{
    const QString program = AppPaths::file(file);
    if (!QFile::exists(program)) {
        error = QStringLiteral("Error Code:002");
        return false;
    }
    // An agent already on the phone is the one the phone runs, even an older one.
    const QString there = QLatin1Char('\\') + file;
    if (!m_device->fileExists(there) && !copyFileToDevice(program, there)) {
        error = QStringLiteral("Error Code:003");
        return false;
    }
    // The quotes keep a path with a space, such as "\Storage Card", together as one argument.
    if (!m_device->createProcess(there, QLatin1Char('"') + card + QLatin1Char('"'))) {
        error = QStringLiteral("Error Code:004");
        return false;
    }
    return true;
}

// Runs one agent from a clean start to a local copy of its result. True means that the result file
// exists on the PC, not merely that the agent was started.
bool PhoneExchange::runDeviceAgent(Use use, QString &error)
{
    error.clear();
    const Agent agent = PhoneExchange::agent(use);
    QString card;
    if (!openDevice(card, error))
        return false;
    const QString result = onDevice(card, agent.resultFile);
    // The appearance of this file is the sign that the agent has finished, so one left from an
    // earlier run would end the wait at once.
    if (!removeFromDevice(result)) {
        error = QStringLiteral("Error Code:001");
        return false;
    }
    // Copied before the agent starts, so that it is in place when the program runs.
    if (!agent.companion.isEmpty()) {
        const QString companion = AppPaths::file(agent.companion);
        if (!QFile::exists(companion)) {
            error = QStringLiteral("Error Code:002a");
            return false;
        }
        const QString there = QLatin1Char('\\') + agent.companion;
        if (!m_device->fileExists(there) && !copyFileToDevice(companion, there)) {
            error = QStringLiteral("Error Code:003a");
            return false;
        }
    }
    if (!startAgent(agent.file, card, error))
        return false;
    const bool found = waitForAgent(
        agent.firstWaitMs, TimingProfile::agentPollGap, agent.polls, [&] { return m_device->fileExists(result); },
        [this] { return canceled(); });
    const QString local = AppPaths::file(agent.resultFile);
    // Removed even when the agent gave no result, because the existence of this file decides the
    // return value below; an old copy would pass for a new download.
    QFile::remove(local);
    if (found) {
        // The file can be seen before the agent has finished writing it, hence the pause before
        // the copy.
        pause(TimingProfile::agentResultSettle);
        if (!copyFileFromDevice(local, result)) {
            error = QStringLiteral("Error code:008");
            // For messages a failed copy does not decide yet: if a local file exists after all,
            // the method returns true with error still set, and downloadByAgent then ignores that
            // text.
            if (use != Use::Messages)
                return false;
        }
    }
    if (QFile::exists(local))
        return true;
    // A copy error keeps its own code, and a cancel leaves error empty so that it does not show up
    // as a warning.
    if (error.isEmpty() && !canceled())
        error = agentSilentText();
    return false;
}

bool PhoneExchange::runUploadAgent(int rows, QString &error)
{
    error.clear();
    const Agent agent = PhoneExchange::agent(Use::Upload);
    QString card;
    if (!openDevice(card, error))
        return false;
    const QString done = onDevice(card, agent.resultFile);
    const QString failed = onDevice(card, QStringLiteral("tuppberr.xml"));
    if (!removeFromDevice(done)) {
        error = QStringLiteral("Error Code:001");
        return false;
    }
    if (!removeFromDevice(failed)) {
        error = QStringLiteral("Error Code:001_1");
        return false;
    }
    const QString list = AppPaths::file(QStringLiteral("tupwin.xml"));
    if (!QFile::exists(list)) {
        error = QStringLiteral("Error Code:002_1");
        return false;
    }
    const QString listThere = QStringLiteral("\\tupwin.xml");
    if (m_device->fileExists(listThere) && !m_device->deleteFile(listThere)) {
        error = QStringLiteral("Error Code:001_3");
        return false;
    }
    // Looks again after the deletion, so that the new list is copied only to a free name. Code
    // 001_3 is a deletion that failed, 003_8 a file still present after a deletion reported as
    // done.
    if (m_device->fileExists(listThere)) {
        error = QStringLiteral("Error Code:003_8");
        return false;
    }
    if (!copyFileToDevice(list, listThere)) {
        error = QStringLiteral("Error Code:003_1");
        return false;
    }
    if (!startAgent(agent.file, card, error))
        return false;
    prompt(QStringLiteral("正在上传客户资料，可能需要几分钟时间，请稍候......"));
    // The number of rows serves as the poll count, so a longer list is given more time. The error
    // file and a cancel both end the wait early.
    if (waitForAgent(agent.firstWaitMs, TimingProfile::uploadAgentPoll, rows, [&] { return m_device->fileExists(done); },
                     [&] { return m_device->fileExists(failed) || canceled(); })) {
        m_device->uninit();
        return true;
    }
    // The wait also fails when the polls run out; that case and the error file share one text, and
    // only a cancel has its own.
    error = canceled() ? uploadCancelledText() : uploadFailedText();
    m_device->uninit();
    return false;
}

// Android on USB ---------------------------------------------------------------------------------

bool PhoneExchange::prepareAndroidUsb(const AdbBridge::App &app, QString &code)
{
    return m_adb.adbStartApp(app, code);
}

bool PhoneExchange::uninstallAndroidApp(const QString &package, QString &code)
{
    pause(TimingProfile::uninstallPause);
    QString output;
    // The text adb printed is dropped; the caller gets a fixed code.
    if (m_adb.adbUninstall(package, output))
        return true;
    code = QStringLiteral("ErrorCode:005");
    return false;
}

// The line dialogue -------------------------------------------------------------------------------

bool PhoneExchange::connectPhoneLink(int port, const QString &host, QString &code, QString &detail)
{
    // A connection still open gives up at most one waiting line, up to 1048576 bytes, before it is
    // replaced: each dialogue starts on a new connection.
    if (m_stream && m_stream->isConnected()) {
        if (m_stream->canReadLine())
            m_stream->readLine(1 << 20);
        pause(20);
    }
    dropConnection();
    // The port tells the routes apart. The local port leads to the phone through adb and gets an
    // extra pause before and after connecting.
    const bool forwarded = port == AdbBridge::localPort;
    if (forwarded)
        pause(TimingProfile::linkBeforeConnect);
    Net::TlsPolicy policy;
    // Hands the cancel test to the connecting step along with its time limit.
    policy.interrupted = [this] { return canceled(); };
    m_stream = PhoneLinkStream::open(host, quint16(port), TimingProfile::scaledLimit(TimingProfile::linkConnect), policy, code, detail);
    if (!m_stream)
        return false;
    if (forwarded)
        pause(TimingProfile::usbConnected);
    return true;
}

// Sends the opening line, reads the record count, then asks for one record at a time with "goon"
// until the phone says "bye". A failure before the count is known writes no file. A later failure
// returns false but still writes the records received; a cancel during the records does the same
// and returns true.
bool PhoneExchange::downloadPhoneLinkRecords(Use use, const QString &file, const QByteArray &firstLine, int port,
                                             const QString &host, QString &code, QString &detail)
{
    m_records = 0;
    m_setAside.clear();
    if (!connectPhoneLink(port, host, code, detail))
        return false;
    const bool messages = use == Use::Messages;
    const int readLimit = TimingProfile::scaledLimit(TimingProfile::linkRead);
    QString error;
    if (!PhoneLinkStream::writeLine(*m_stream, PhoneLink::urlEncode(QString::fromUtf8(firstLine)), error)) {
        code = QStringLiteral("ErrorCode:203");
        detail = QStringLiteral("传输失败：\r\n") + error;
        dropConnection();
        return false;
    }
    pause(TimingProfile::linkAfterLine);
    const std::optional<QByteArray> answer = PhoneLinkStream::readLine(*m_stream, readLimit, error);
    if (!answer) {
        code = QStringLiteral("ErrorCode:203");
        detail = QStringLiteral("传输失败：\r\n") + error;
        dropConnection();
        return false;
    }
    bool isCount = false;
    // An answer of "12" announces twelve records. Text that is not a whole number counts as a
    // failed handshake, with its own code 203(0). Zero is valid and leads to a file without
    // records.
    const int count = QString::fromUtf8(*answer).trimmed().toInt(&isCount);
    if (!isCount) {
        code = QStringLiteral("ErrorCode:203(0)");
        detail = QStringLiteral("握手失败。请重新启动一下手机再试。");
        dropConnection();
        return false;
    }

    const QString title = use == Use::Messages      ? QStringLiteral("正在检查手机短信息，请稍候......")
                          : use == Use::UploadCheck ? QStringLiteral("正在检查手机通讯薄，请稍候(如果确定没有重复记录，可以点\"取消\")...")
                                                    : QStringLiteral("正在检查手机通讯薄，请稍候......");
    prompt(title);
    if (m_progress)
        m_progress->start(count);
    const QString root = messages ? QStringLiteral("downloadsms") : QStringLiteral("downloadpb");
    const QString record = messages ? QStringLiteral("smsrec") : QStringLiteral("pbrec");
    const QString opening = QStringLiteral("\t<") + record + QLatin1Char('>');
    const QString closing = QStringLiteral("\t</") + record + QLatin1Char('>');
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>"), QLatin1Char('<') + root + QLatin1Char('>')};
    bool ok = true;
    // The count only decides whether to start and feeds the display; it does not end the loop. If
    // 3 were announced and 4 sent, the fourth would be read too, as only "bye", a failure or a
    // cancel stops it.
    while (count > 0) {
        std::optional<QByteArray> line;
        if (PhoneLinkStream::writeLine(*m_stream, QByteArrayLiteral("goon"), error)) {
            if (port == AdbBridge::localPort)
                pause(TimingProfile::linkAfterLine);
            line = PhoneLinkStream::readLine(*m_stream, readLimit, error);
        }
        // The line is also missing when "goon" could not be sent. If the user has cancelled by
        // then, no error is reported and ok stays true.
        if (!line) {
            if (canceled())
                break;
            code = QStringLiteral("ErrorCode:204");
            detail = QStringLiteral("传输失败：\r\n") + error;
            ok = false;
            break;
        }
        const QString text = PhoneLink::urlDecode(*line);
        if (text == QLatin1String("bye"))
            break;
        // Counted before the record is parsed, so a record set aside is labelled with its place in
        // the phone's order: when the second of three cannot be read, its label is built with 2.
        ++m_records;
        // The app sends its record as XML it does not escape: each is read alone, its fields as
        // text, and written escaped; a record whose text cannot be told from its fields is
        // named, never the whole file lost.
        if (messages && !text.contains(QLatin1String("</smsinfo>"))) {
            // A message line without the closing smsinfo tag goes to the user as it stands, and an
            // empty record takes its place in the file.
            tell(text);
            lines << opening << closing;
        } else if (const std::optional<ExchangeFile::Element> read = ExchangeFile::readRecord(text, messages ? ExchangeFile::messages() : ExchangeFile::phoneBook())) {
            lines << opening << ExchangeFile::writeFields(*read) << closing;
        } else {
            m_setAside << ExchangeFile::recordLabel(m_records, text);
        }
        if (m_progress) {
            m_progress->stepTo(m_records);
            m_progress->setPrompt(title + QLatin1Char(' ') + QString::number(m_records) + QLatin1Char('/') + QString::number(count));
        }
        if (canceled()) {
            pause(TimingProfile::linkQuitPause);
            // Tells the phone to stop before the connection is dropped. The quit line is requested
            // in encoded form for the phone book and in plain form for messages.
            sendPhoneLinkQuit(!messages);
            pause(TimingProfile::linkQuitPause);
            break;
        }
    }
    dropConnection();
    // Reached after a failure or a cancel too, so the root element is closed around whatever was
    // received.
    lines << QStringLiteral("</") + root + QLatin1Char('>');
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QByteArray bytes;
        // GBK contains GB2312, the encoding declared in the first line, so the bytes have to be
        // written this way and not as UTF-8.
        for (const QString &line : std::as_const(lines))
            bytes += Gbk::encode(line) + "\r\n";
        out.write(bytes);
    }
    return ok;
}

// A failed send or a missing reply is ignored, since the connection is about to be dropped anyway.
// Waiting for the reply gives the phone time to take the line first.
void PhoneExchange::sendPhoneLinkQuit(bool encoded)
{
    if (!m_stream || !m_stream->isConnected())
        return;
    QString ignored;
    if (PhoneLinkStream::writeLine(*m_stream, PhoneLink::quitLine(encoded), ignored)) {
        pause(10);
        PhoneLinkStream::readLine(*m_stream, TimingProfile::scaledLimit(TimingProfile::usbQuitReply), ignored);
    }
}

// Wi-Fi --------------------------------------------------------------------------------------------

bool PhoneExchange::requestWifiPhone(WifiPhones &phones, Use use, const QString &firstLineText, const QString &file,
                                     QString &code, QString &detail, QString &message)
{
    // Cleared here and not only in the download, because the early returns below would otherwise
    // leave the labels of a previous run for downloadOverWifi to report. On false, message is set
    // when no phone was found, it refused or it did not answer in time; code and detail come from
    // the line dialogue; after a cancel during the waits the three stay as they were.
    m_setAside.clear();
    const int command = wifiCommand(use);
    prompt(QStringLiteral("正在与手机握手，请稍候......"));
    if (m_progress)
        m_progress->start(20);
    phones.findPhones();
    const bool upload = use == Use::Upload || use == Use::UploadCheck;
    const TimingProfile::Wait wait = upload ? TimingProfile::wifiUploadLinkWait : TimingProfile::wifiLinkWait;
    if (!upload)
        pause(TimingProfile::wifiLinkPump);
    // The phone's answers are waited for by the clock, at the scale of limits.
    QElapsedTimer linking;
    linking.start();
    const int linkLimit = TimingProfile::scaledLimit(wait.limitMs);
    while (!phones.isPhoneLinked() && linking.elapsed() < linkLimit) {
        if (canceled())
            return false;
        pause(wait.stepMs);
    }
    // The loop also ends when its time is up, so the link is asked once more to tell the two cases
    // apart.
    if (!phones.isPhoneLinked()) {
        message = QStringLiteral("没有查找到手机。");
        return false;
    }
    const bool sms = use == Use::Messages;
    prompt(sms ? QStringLiteral("查找到手机，正在请求下载短信息，请稍候......")
               : QStringLiteral("查找到手机，正在请求下载联系人，请稍候......"));
    // The reset must come before the broadcast: a ready or refused state left from an earlier
    // request would be taken for the answer to this one.
    phones.resetAnswers(command);
    phones.broadcast(command, QString());
    bool ready = false;
    const TimingProfile::Wait answer = TimingProfile::wifiReadyWait;
    QElapsedTimer answering;
    answering.start();
    const int answerLimit = TimingProfile::scaledLimit(answer.limitMs);
    while (answering.elapsed() < answerLimit) {
        pause(answer.stepMs);
        // Tested before the phone's answer, so a cancel wins when both arrive in the same step.
        if (canceled())
            return false;
        if (phones.isReady(command)) {
            ready = true;
            break;
        }
        if (phones.isRefused(command)) {
            message = sms ? QStringLiteral("手机端拒绝了下载短信息。") : QStringLiteral("手机端拒绝了下载联系人。");
            return false;
        }
    }
    if (!ready) {
        message = QStringLiteral("手机端应答超时。");
        return false;
    }
    // Where the USB route opens with a plain "hello", the text here first goes through
    // EncryptStrHex with the session key.
    const QByteArray firstLine = EncryptStrHex(firstLineText.toUtf8(), PhoneLink::sessionKey).value;
    return downloadPhoneLinkRecords(use, file, firstLine, WifiLink::port, phones.readyPhoneIp(), code, detail);
}

// Sends one line at a time and waits for an answer to each, whose content is not examined. A
// cancel stops after the current line and still returns true, so true does not prove that the
// whole list was sent.
bool PhoneExchange::uploadPhoneLinkRecords(const QStringList &lines, const QByteArray &firstLine, int port,
                                           const QString &host, QString &code, QString &detail)
{
    if (!connectPhoneLink(port, host, code, detail))
        return false;
    const bool forwarded = port == AdbBridge::localPort;
    const int readLimit = TimingProfile::scaledLimit(TimingProfile::linkRead);
    QString error;
    // Over USB no opening line is sent and firstLine goes unused; the records start straight away.
    if (!forwarded) {
        // The phone answers the opening line; what it says does not matter.
        bool opened = PhoneLinkStream::writeLine(*m_stream, PhoneLink::urlEncode(QString::fromUtf8(firstLine)), error);
        if (opened) {
            pause(TimingProfile::linkAfterLine);
            opened = PhoneLinkStream::readLine(*m_stream, readLimit, error).has_value();
        }
        if (!opened) {
            code = QStringLiteral("ErrorCode:203");
            detail = QStringLiteral("传输失败：\r\n") + error;
            dropConnection();
            return false;
        }
    }
    const QString title = QStringLiteral("正在上传客户资料到手机联系人，请稍候......");
    prompt(title);
    if (m_progress)
        m_progress->start(int(lines.size()));
    bool ok = true;
    int sent = 0;
    for (const QString &line : lines) {
        bool answered = PhoneLinkStream::writeLine(*m_stream, PhoneLink::urlEncode(line), error);
        if (answered) {
            if (forwarded)
                pause(TimingProfile::linkAfterLine);
            answered = PhoneLinkStream::readLine(*m_stream, readLimit, error).has_value();
        }
        // A failed send and a missing answer are treated alike. Lines answered before that are not
        // taken back.
        if (!answered) {
            code = QStringLiteral("ErrorCode:204");
            detail = QStringLiteral("传输失败：\r\n") + error;
            ok = false;
            break;
        }
        // Only answered lines are counted, so the display does not run ahead of the phone.
        ++sent;
        if (m_progress) {
            m_progress->stepTo(sent);
            m_progress->setPrompt(title + QLatin1Char(' ') + QString::number(sent) + QLatin1Char('/') + QString::number(lines.size()));
        }
        if (canceled())
            break;
    }
    // After the last line or a cancel the phone is told that the dialogue is over; after a failure
    // the connection is simply dropped.
    if (ok)
        sendPhoneLinkQuit(true);
    dropConnection();
    return ok;
}

// The paths of a download ---------------------------------------------------------------------------

bool PhoneExchange::downloadByAgent(Use use, QStringList &warnings)
{
    QString error;
    const bool ok = runDeviceAgent(use, error);
    // The device is closed whether or not the agent succeeded, and before the warnings are put
    // together.
    closeDevice();
    if (ok)
        return true;
    // The device's own line about being unreachable goes ahead of the error text. After a cancel
    // error is empty and adds nothing.
    if (!m_device->unreachableLine().isEmpty())
        warnings << m_device->unreachableLine();
    if (!error.isEmpty())
        warnings << error;
    return false;
}

bool PhoneExchange::downloadOverUsb(Use use, const QString &file, QStringList &warnings)
{
    const AdbBridge::App app = PhoneExchange::app(use);
    QString code, detail;
    if (!prepareAndroidUsb(app, code)) {
        warnings << QStringLiteral("初始化出错：") + code;
        return false;
    }
    const bool ok = downloadPhoneLinkRecords(use, file, QByteArrayLiteral("hello"), AdbBridge::localPort,
                                             QStringLiteral("127.0.0.1"), code, detail);
    QString ignored;
    // Once the app was started it is uninstalled again, after a failed download as well. A failure
    // to uninstall does not change the result.
    uninstallAndroidApp(app.package, ignored);
    // Records set aside give a warning, not a failure: the result can still be true with the rest
    // of the file written.
    if (!m_setAside.isEmpty())
        warnings << ExchangeFile::setAsideText(m_setAside);
    if (!ok)
        warnings << QStringLiteral("下载失败：") + code + QStringLiteral("\r\n") + detail;
    return ok;
}

bool PhoneExchange::downloadOverWifi(WifiPhones &phones, Use use, const QString &firstLineText, const QString &file,
                                     QStringList &warnings)
{
    QString code, detail, message;
    const bool ok = requestWifiPhone(phones, use, firstLineText, file, code, detail, message);
    if (!m_setAside.isEmpty())
        warnings << ExchangeFile::setAsideText(m_setAside);
    if (ok)
        return true;
    // A message comes from finding and asking the phone, a code from the dialogue that follows, so
    // at most one is reported. When both are empty, as after a cancel while waiting, false is
    // returned without a further warning.
    if (!message.isEmpty())
        warnings << message;
    else if (!code.isEmpty())
        warnings << QStringLiteral("下载失败：") + code + QStringLiteral("\r\n") + detail;
    return false;
}
