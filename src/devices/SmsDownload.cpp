/*
 * Brings messages from a phone into the database in two steps. A run function fetches them over
 * one path, leaves a file behind and notes in PathRun::left which kind it is; fileDownload then
 * picks the matching reader, brings the times to one form and files the messages. Bridge, USB and
 * Wi-Fi share one file name but not one text encoding, so left has to travel with the file from
 * the first step to the second.
 */
#include "devices/SmsDownload.h"

#include "common/AppPaths.h"
#include "common/Gbk.h"
#include "common/PhoneLink.h"
#include "common/PhoneText.h"
#include "devices/BridgeStore.h"
#include "devices/ExchangeFile.h"
#include "devices/PhoneSuiteBridge.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace SmsDownload {

namespace {

// Starts the error texts for both a time that can't be read and a filing that failed.
const QString insertError = QStringLiteral("insert error:\n\r");

// Passes the parser's problem and notices on into read, also when no document comes back, so the
// readers can simply return read at that point.
std::optional<ExchangeFile::Element> recordsOf(const QString &path, const ExchangeFile::Format &format, FileRead &read)
{
    ExchangeFile::Notes notes;
    std::optional<ExchangeFile::Element> document = ExchangeFile::records(path, format, read.problem, &notes);
    read.notices << notes.notices;
    return document;
}

// A record without a number or a time is dropped without a notice. An empty text is kept.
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
    const std::optional<ExchangeFile::Element> document = recordsOf(path, ExchangeFile::messages(), read);
    if (!document)
        return read;
    for (const ExchangeFile::Element &record : document->children) {
        if (record.name != QLatin1String("smsrec"))
            continue;
        // Strict decoding: by default Qt skips invalid characters and would return damaged text as
        // if it were good. A record that fails here adds a notice and still goes on with empty
        // content, so its number and time aren't lost.
        const auto decoded = QByteArray::fromBase64Encoding(ExchangeFile::childText(record, QLatin1String("smsinfo")).trimmed().toLatin1(),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        QString content;
        if (!decoded) {
            read.notices << QStringLiteral("Base64数据无效") + QLatin1Char('!');
        } else if (form == Form::Bridge) {
            // The bridge file holds GBK because recordLines writes it so; the other form is read
            // as UTF-8. The wrong Form garbles Chinese text without an error.
            content = Gbk::decode(*decoded);
        } else {
            content = QString::fromUtf8(*decoded);
        }
        addMessage(read, fileSender(ExchangeFile::childText(record, QLatin1String("mobileno")).trimmed()),
                   ExchangeFile::childText(record, QLatin1String("smstime")).trimmed(), content);
    }
    return read;
}

// Element names differ from the exchange file also in case ("SMSRec", not "smsrec"), and the
// subject is plain text instead of Base64. A sender without a number comes back empty from
// agentSender, and addMessage then drops the record.
FileRead readAgentFile(const QString &path)
{
    FileRead read;
    const std::optional<ExchangeFile::Element> document = recordsOf(path, ExchangeFile::agentMessages(), read);
    if (!document)
        return read;
    for (const ExchangeFile::Element &record : document->children) {
        if (record.name != QLatin1String("SMSRec"))
            continue;
        addMessage(read, agentSender(ExchangeFile::childText(record, QLatin1String("Sender"))), ExchangeFile::childText(record, QLatin1String("RecTime")).trimmed(),
                   ExchangeFile::childText(record, QLatin1String("Subject")));
    }
    return read;
}

QString fileSender(const QString &number)
{
    return PhoneInbox::senderWithoutCountry(number);
}

// `"Shop 24" <+86 138 0000 0000>` is first joined to +8613800000000, then loses +86, and the part
// in angle brackets gives 13800000000. Without any standalone run of digits the result is empty.
QString agentSender(const QString &sender)
{
    // A number written in groups is one number, not its first group.
    static const QRegularExpression groups(QStringLiteral("(?<=\\d)[ -]+(?=\\d)"));
    static const QRegularExpression named(QStringLiteral("\".*\"\\s*<(\\d+)>"));
    static const QRegularExpression digits(QStringLiteral("\\b(\\d+)\\b"));
    QString text = sender;
    text.remove(groups);
    // Has to come before the bare "+" is removed, or the 86 would stay in front of the number.
    text.remove(QStringLiteral("+86"));
    text.remove(QLatin1Char('+'));
    // The quoted form is tried first because a display name may hold digits itself: the plain
    // search would take 24 from "Shop 24".
    QRegularExpressionMatch match = named.match(text);
    if (!match.hasMatch())
        match = digits.match(text);
    return match.hasMatch() ? fileSender(match.captured(1)) : QString();
}

// Brings the accepted spellings to one: "2009/3/7 8:05" becomes "2009-03-07 08:05:00". Fractions
// of a second are cut off, and anything else after the time, such as a zone, gives nullopt.
std::optional<QString> storedTime(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("\\s*(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?(?:\\.\\d+)?)?\\s*")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Parts that are absent capture as empty text and convert to 0, so a bare date means midnight.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // The pattern only checks the count of digits; this refuses values such as 2009-02-30 or
    // 25:00.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

QString wifiFirstLine(const QDate &begin, const QDate &end)
{
    return QStringLiteral("<TSCMD=1/><WHERE=") + PhoneLink::whereCondition(PhoneLink::Session::SmsList, begin, end)
        + QStringLiteral("/>");
}

// Works in two passes: times are normalised first, and only messages with a usable time go on to
// PhoneInbox. One bad time costs only its own message and is reported in errors.
Filed fileMessages(QSqlDatabase db, const QList<PhoneInbox::ListedMessage> &messages)
{
    Filed filed;
    QList<PhoneInbox::ListedMessage> timed;
    timed.reserve(messages.size());
    // Taken by value, since the time is overwritten before the message goes into the new list.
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

// Names the inserted and duplicate counts only; failures are found in filed.errors.
QString report(const Filed &filed)
{
    return QStringLiteral("下载完成，新短信：") + QString::number(filed.inserted) + QStringLiteral("，重复短信：")
        + QString::number(filed.duplicates);
}

// The bridge ---------------------------------------------------------------------------------------

namespace {

// The lines of one message record; none for a message that is not taken.
QStringList recordLines(const PhoneSuiteBridge::MessageRecord &record)
{
    // Only the low four bits of the flags count: 0x21 is taken, 0x02 is not. A message without
    // text is left out too.
    if ((record.flags & 0x0F) != 1 || record.text.isEmpty())
        return {};
    QStringList lines{QStringLiteral("\t<smsrec>")};
    for (const PhoneSuiteBridge::MessageRecord::Address &address : record.addresses) {
        // The first address of kind 2 is the number, and later ones are ignored. With none the
        // record has no mobileno line, and readExchangeFile drops it when the file is read back.
        if (address.kind == 2) {
            lines << QStringLiteral("\t\t<mobileno>") + XmlEscape(address.number) + QStringLiteral("</mobileno>");
            break;
        }
    }
    // Base64 needs no escaping: the text goes in as the phone holds it.
    lines << QStringLiteral("\t\t<smsinfo>") + QString::fromLatin1(Gbk::encode(Utf16BufferToText(record.text)).toBase64())
            + QStringLiteral("</smsinfo>");
    // Stays empty when the bytes can't be read as a time. The record is still written, but
    // addMessage leaves it out on reading.
    QString time;
    if (const auto fields = PhoneTimeRecord::fromBytes(record.time))
        time = PhoneTimeToText(*fields).value_or(QString());
    lines << QStringLiteral("\t\t<smstime>") + time + QStringLiteral("</smstime>");
    lines << QStringLiteral("\t</smsrec>");
    return lines;
}

} // namespace

// Supplies the message-specific parts of BridgeStore::readStore. Both callbacks share the one
// local record by reference: readItem fills it and freeItem hands the same record back to the
// bridge, so it has to outlive the readStore call.
BridgeRead readBridgeMessages(PhoneSuiteBridge &bridge, const QString &path, ProgressSink *progress)
{
    PhoneSuiteBridge::MessageRecord record;
    BridgeStore::Reading reading;
    reading.kind = PhoneSuiteBridge::messageKind;
    reading.root = QStringLiteral("downloadsms");
    reading.prompt = QStringLiteral("正在检查短信息，请稍候......");
    reading.readyBreak = QStringLiteral("\r\n");
    reading.readItem = [&](PhoneSuiteBridge::Handle handle, const QByteArray &id, QStringList &lines) {
        // Cleared before each call, so that nothing of the previous message remains in fields the
        // bridge doesn't set. Lines are added only on code 0, and the code goes back to readStore
        // either way.
        record = {};
        const int code = bridge.getMessage(handle, id, record);
        if (code == 0)
            lines << recordLines(record);
        return code;
    };
    reading.freeItem = [&] { return bridge.freeMessage(PhoneSuiteBridge::messageKind, record); };
    return BridgeStore::readStore(bridge, reading, path, progress);
}

bool downloadFromBridge(PhoneSuiteBridge &bridge, const QString &path, ProgressSink *progress, QStringList &notices)
{
    return BridgeStore::readConnected(
        bridge, PhoneSuiteBridge::messageKind, [&] { return readBridgeMessages(bridge, path, progress); }, notices);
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
    if (exchange.downloadByAgent(PhoneExchange::Use::Messages, run.warnings))
        run.left = Left::AgentFile;
    return run;
}

// Writes the same file name as runBridge but reports AppFile, which makes fileDownload read the
// texts as UTF-8.
PathRun runUsb(PhoneExchange &exchange)
{
    PathRun run;
    if (exchange.downloadOverUsb(PhoneExchange::Use::Messages, AppPaths::file(exchangeFileName()), run.warnings))
        run.left = Left::AppFile;
    return run;
}

PathRun runWifi(PhoneExchange &exchange, PhoneExchange::WifiPhones &phones, const QDate &begin, const QDate &end)
{
    PathRun run;
    if (exchange.downloadOverWifi(phones, PhoneExchange::Use::Messages, wifiFirstLine(begin, end),
                                  AppPaths::file(exchangeFileName()), run.warnings))
        run.left = Left::AppFile;
    return run;
}

// Second step, after one of the run functions. With Left::Nothing the result comes back empty and
// the database isn't touched.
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
    // A problem with the file means that nothing is filed, not even records read before it; the
    // notices are still passed on.
    if (!read.problem.isEmpty())
        return result;
    // The namespace is written out because the list's element type makes an unqualified call look
    // in PhoneInbox too, which has a fileMessages of its own.
    result.filed = SmsDownload::fileMessages(db, read.messages);
    // The filing errors are copied to the notices and also stay in result.filed.
    result.notices << result.filed.errors;
    return result;
}

} // namespace SmsDownload
