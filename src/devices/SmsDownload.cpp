#include "devices/SmsDownload.h"

#include "common/AppPaths.h"
#include "common/Gbk.h"
#include "common/PhoneLink.h"
#include "common/PhoneText.h"
#include "devices/PhoneSuiteBridge.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace SmsDownload {

namespace {

const QString insertError = QStringLiteral("insert error:\n\r");

struct Element
{
    QString name;
    QString text;
    QList<Element> children;
};

// The document's top element with its tree; nullopt with the reader's error.
std::optional<Element> loadDocument(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    // Declared GB2312, written as GBK: decoded here, so GBK-only characters come through.
    QString text = Gbk::decodeUtf8OrGbk(file.readAll());
    static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    text.remove(declaration);
    QXmlStreamReader reader(text);
    QList<Element> stack;
    std::optional<Element> top;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            stack.append({reader.name().toString(), {}, {}});
            break;
        case QXmlStreamReader::Characters:
            if (!stack.isEmpty())
                stack.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            Element done = stack.takeLast();
            if (stack.isEmpty())
                top = std::move(done);
            else
                stack.last().children.append(std::move(done));
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError()) {
        error = reader.errorString();
        return std::nullopt;
    }
    if (!top)
        top = Element();
    return top;
}

QString childText(const Element &element, QLatin1String name)
{
    for (const Element &child : element.children) {
        if (child.name == name)
            return child.text;
    }
    return {};
}

// The document's records, or why there are none.
std::optional<Element> recordsOf(const QString &path, QLatin1String top, FileRead &read)
{
    QString error;
    std::optional<Element> document = loadDocument(path, error);
    if (!document) {
        read.problem = error;
        return std::nullopt;
    }
    if (document->name != top) {
        read.problem = QStringLiteral("数据格式有误！");
        return std::nullopt;
    }
    if (document->children.isEmpty()) {
        read.problem = QStringLiteral("没有数据！");
        return std::nullopt;
    }
    return document;
}

void addMessage(FileRead &read, const QString &number, const QString &time, const QString &text)
{
    if (number.isEmpty() || time.isEmpty())
        return;
    PhoneInbox::ListedMessage message;
    message.number = number;
    message.text = text;
    message.time = time;
    read.messages << message;
}

} // namespace

QString exchangeFileName()
{
    return QStringLiteral("testdownsms.xml");
}

QString agentFileName()
{
    return QStringLiteral("resultsms.lst");
}

FileRead readExchangeFile(const QString &path, Form form)
{
    FileRead read;
    const std::optional<Element> document = recordsOf(path, QLatin1String("downloadsms"), read);
    if (!document)
        return read;
    for (const Element &record : document->children) {
        if (record.name != QLatin1String("smsrec"))
            continue;
        const auto decoded = QByteArray::fromBase64Encoding(childText(record, QLatin1String("smsinfo")).trimmed().toLatin1(),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        QString content;
        if (!decoded) {
            read.notices << QStringLiteral("Base64数据无效") + QLatin1Char('!');
        } else if (form == Form::Bridge) {
            content = Gbk::decode(*decoded);
        } else {
            content = QString::fromUtf8(*decoded);
        }
        addMessage(read, fileSender(childText(record, QLatin1String("mobileno")).trimmed()),
                   childText(record, QLatin1String("smstime")).trimmed(), content);
    }
    return read;
}

FileRead readAgentFile(const QString &path)
{
    FileRead read;
    const std::optional<Element> document = recordsOf(path, QLatin1String("SMSResult"), read);
    if (!document)
        return read;
    for (const Element &record : document->children) {
        if (record.name != QLatin1String("SMSRec"))
            continue;
        addMessage(read, agentSender(childText(record, QLatin1String("Sender"))), childText(record, QLatin1String("RecTime")).trimmed(),
                   childText(record, QLatin1String("Subject")));
    }
    return read;
}

QString fileSender(const QString &number)
{
    return PhoneInbox::senderWithoutCountry(number);
}

QString agentSender(const QString &sender)
{
    // A number written in groups is one number, not its first group.
    static const QRegularExpression groups(QStringLiteral("(?<=\\d)[ -]+(?=\\d)"));
    static const QRegularExpression named(QStringLiteral("\".*\"\\s*<(\\d+)>"));
    static const QRegularExpression digits(QStringLiteral("\\b(\\d+)\\b"));
    QString text = sender;
    text.remove(groups);
    text.remove(QStringLiteral("+86"));
    text.remove(QLatin1Char('+'));
    QRegularExpressionMatch match = named.match(text);
    if (!match.hasMatch())
        match = digits.match(text);
    return match.hasMatch() ? fileSender(match.captured(1)) : QString();
}

std::optional<QString> storedTime(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("\\s*(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?(?:\\.\\d+)?)?\\s*")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

QString wifiFirstLine(const QDate &begin, const QDate &end)
{
    return QStringLiteral("<TSCMD=1/><WHERE=") + PhoneLink::whereCondition(PhoneLink::Session::SmsList, begin, end)
        + QStringLiteral("/>");
}

Filed fileMessages(QSqlDatabase db, const QList<PhoneInbox::ListedMessage> &messages)
{
    Filed filed;
    QList<PhoneInbox::ListedMessage> timed;
    timed.reserve(messages.size());
    for (PhoneInbox::ListedMessage message : messages) {
        const std::optional<QString> time = storedTime(message.time);
        if (!time) {
            filed.errors << insertError + QStringLiteral("无效的时间：") + message.time;
            continue;
        }
        message.time = *time;
        timed << message;
    }
    PhoneInbox::FilingRules rules;
    rules.carrier = CarrierOfNumber;
    rules.maxTextLength = 200;
    for (const PhoneInbox::Filing &filing : PhoneInbox::fileMessages(db, timed, nullptr, rules)) {
        switch (filing.kind) {
        case PhoneInbox::Filing::Kind::Inserted:
            ++filed.inserted;
            break;
        case PhoneInbox::Filing::Kind::Duplicate:
            ++filed.duplicates;
            break;
        case PhoneInbox::Filing::Kind::Failed:
            filed.errors << insertError + filing.error;
            break;
        }
    }
    return filed;
}

QString report(const Filed &filed)
{
    return QStringLiteral("下载完成，新短信：") + QString::number(filed.inserted) + QStringLiteral("，重复短信：")
        + QString::number(filed.duplicates);
}

// The bridge ---------------------------------------------------------------------------------------

namespace {

QString codeText(int status, int code)
{
    return QStringLiteral("ErrorCode:") + QString::number(status) + QLatin1Char('_') + QString::number(code + 888);
}

// The lines of one message record; none for a message that is not taken.
QStringList recordLines(const PhoneSuiteBridge::MessageRecord &record)
{
    if ((record.flags & 0x0F) != 1 || record.text.isEmpty())
        return {};
    QStringList lines{QStringLiteral("\t<smsrec>")};
    for (const PhoneSuiteBridge::MessageRecord::Address &address : record.addresses) {
        if (address.kind == 2) {
            lines << QStringLiteral("\t\t<mobileno>") + XmlEscape(address.number) + QStringLiteral("</mobileno>");
            break;
        }
    }
    // Base64 needs no escaping: the text goes in as the phone holds it.
    lines << QStringLiteral("\t\t<smsinfo>") + QString::fromLatin1(Gbk::encode(Utf16BufferToText(record.text)).toBase64())
            + QStringLiteral("</smsinfo>");
    QString time;
    if (const auto fields = PhoneTimeRecord::fromBytes(record.time))
        time = PhoneTimeToText(*fields).value_or(QString());
    lines << QStringLiteral("\t\t<smstime>") + time + QStringLiteral("</smstime>");
    lines << QStringLiteral("\t</smsrec>");
    return lines;
}

bool saveLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += Gbk::encode(line) + "\r\n";
    return file.write(bytes) == bytes.size();
}

} // namespace

BridgeRead readBridgeMessages(PhoneSuiteBridge &bridge, const QString &path, ProgressSink *progress)
{
    constexpr int kind = PhoneSuiteBridge::messageKind;
    BridgeRead read;
    read.code = bridge.beforeGetId(read.status, kind);
    if (read.code != 0) {
        read.error = QStringLiteral("请确认是否正确安装了PC套件？\r\n") + codeText(read.status, read.code);
        return read;
    }
    if (read.status != 0) {
        read.error = QStringLiteral("请确认手机已通过数据线或者蓝牙正常连接了电脑。\r\n") + codeText(read.status, read.code);
        return read;
    }
    QList<QByteArray> ids;
    read.code = bridge.getIdList(ids, kind);
    if (read.code != 0) {
        read.status = 801;
        read.error = codeText(read.status, read.code);
        return read;
    }
    PhoneSuiteBridge::Handle handle = 0;
    read.code = bridge.beginDoPb(handle, kind);
    if (read.code != 0) {
        read.status = 802;
        read.error = codeText(read.status, read.code);
        return read;
    }
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>"), QStringLiteral("<downloadsms>")};
    if (progress) {
        progress->setPrompt(QStringLiteral("正在检查短信息，请稍候......"));
        progress->start(int(ids.size()));
    }
    int done = 0;
    for (const QByteArray &id : std::as_const(ids)) {
        PhoneSuiteBridge::MessageRecord record;
        read.code = bridge.getMessage(handle, id, record);
        if (read.code != 0) {
            read.status = 804;
            read.error = codeText(read.status, read.code);
            break;
        }
        lines << recordLines(record);
        read.code = bridge.freeMessage(kind, record);
        if (read.code != 0) {
            read.status = 803;
            read.error = codeText(read.status, read.code);
        }
        if (progress)
            progress->stepTo(++done);
    }
    lines << QStringLiteral("</downloadsms>");
    saveLines(path, lines);
    const int ended = bridge.endDoPb(handle);
    read.code = ended;
    if (ended != 0) {
        read.status = 805;
        read.error += QStringLiteral("\r\n") + codeText(read.status, read.code);
    }
    return read;
}

bool downloadFromBridge(PhoneSuiteBridge &bridge, const QString &path, ProgressSink *progress, QStringList &notices)
{
    int status = 0;
    const int connected = bridge.connect(status);
    if (connected != 0) {
        if (!bridge.unreachableLine().isEmpty())
            notices << bridge.unreachableLine();
        notices << QStringLiteral("初始化错误，请确认该电脑已经安装了pc套件并可与nokia正常通讯。\r\n\r\n") + codeText(status, connected);
        return false;
    }
    const BridgeRead read = readBridgeMessages(bridge, path, progress);
    const bool ok = read.code == 0 && read.status == 0;
    if (!ok)
        notices << read.error;
    // Once connected, the bridge is closed and disconnected whatever happened.
    if (const int closed = bridge.closeStore(PhoneSuiteBridge::messageKind); closed != 0)
        notices << QStringLiteral("Close Error:") + QString::number(closed + 888);
    if (const int gone = bridge.disconnect(); gone != 0)
        notices << QStringLiteral("DisConnect Error:") + QString::number(gone + 888);
    return ok;
}

// The paths ----------------------------------------------------------------------------------------

PathRun runBridge(ProgressSink *progress)
{
    PathRun run;
    const std::unique_ptr<PhoneSuiteBridge> bridge = PhoneSuiteBridge::create();
    if (downloadFromBridge(*bridge, AppPaths::file(exchangeFileName()), progress, run.warnings))
        run.left = Left::BridgeFile;
    return run;
}

PathRun runWindowsMobile(PhoneExchange &exchange)
{
    PathRun run;
    QString error;
    const bool ok = exchange.runDeviceAgent(PhoneExchange::Use::Messages, error);
    exchange.closeDevice();
    if (!ok) {
        if (!exchange.device().unreachableLine().isEmpty())
            run.warnings << exchange.device().unreachableLine();
        if (!error.isEmpty())
            run.warnings << error;
    } else {
        run.left = Left::AgentFile;
    }
    return run;
}

PathRun runUsb(PhoneExchange &exchange)
{
    PathRun run;
    const AdbBridge::App app = PhoneExchange::app(PhoneExchange::Use::Messages);
    QString code, detail;
    if (!exchange.prepareAndroidUsb(app, code)) {
        run.warnings << QStringLiteral("初始化出错：") + code;
        return run;
    }
    const bool ok = exchange.downloadPhoneLinkRecords(PhoneExchange::Use::Messages, AppPaths::file(exchangeFileName()),
                                                      QByteArrayLiteral("hello"), AdbBridge::localPort,
                                                      QStringLiteral("127.0.0.1"), code, detail);
    QString ignored;
    exchange.uninstallAndroidApp(app.package, ignored);
    if (!ok)
        run.warnings << QStringLiteral("下载失败：") + code + QStringLiteral("\r\n") + detail;
    else
        run.left = Left::AppFile;
    return run;
}

PathRun runWifi(PhoneExchange &exchange, PhoneExchange::WifiPhones &phones, const QDate &begin, const QDate &end)
{
    PathRun run;
    QString code, detail, message;
    if (exchange.requestWifiPhone(phones, PhoneExchange::Use::Messages, wifiFirstLine(begin, end),
                                  AppPaths::file(exchangeFileName()), code, detail, message)) {
        run.left = Left::AppFile;
    } else if (!message.isEmpty()) {
        run.warnings << message;
    } else if (!code.isEmpty()) {
        run.warnings << QStringLiteral("下载失败：") + code + QStringLiteral("\r\n") + detail;
    }
    return run;
}

Result fileDownload(QSqlDatabase db, Left left)
{
    Result result;
    FileRead read;
    switch (left) {
    case Left::Nothing:
        return result;
    case Left::BridgeFile:
        read = readExchangeFile(AppPaths::file(exchangeFileName()), Form::Bridge);
        break;
    case Left::AppFile:
        read = readExchangeFile(AppPaths::file(exchangeFileName()), Form::App);
        break;
    case Left::AgentFile:
        read = readAgentFile(AppPaths::file(agentFileName()));
        break;
    }
    result.problem = read.problem;
    result.notices = read.notices;
    if (!read.problem.isEmpty())
        return result;
    result.filed = SmsDownload::fileMessages(db, read.messages);
    result.notices << result.filed.errors;
    return result;
}

} // namespace SmsDownload
