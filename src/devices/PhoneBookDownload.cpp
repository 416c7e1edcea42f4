/*
 * Gets a phone's contacts into tdownpb.xml and turns that file into the packet pbclientxml.xml.
 * Over the bridge, contacts are fetched through callbacks and rendered here as pbrec blocks; for
 * the agent, USB and Wi-Fi routes PhoneExchange does the transfer and this code checks that the
 * file is there afterwards. The two halves share only the file in the program folder.
 * convertPhoneBookFile loads whatever lies there, so it belongs after a run whose read is true.
 */
#include "devices/PhoneBookDownload.h"

#include "common/AppPaths.h"
#include "common/PhoneBookPacket.h"
#include "common/PhoneText.h"
#include "devices/ExchangeFile.h"

#include <QFile>

namespace PhoneBookDownload {

QString exchangeFileName()
{
    return QStringLiteral("tdownpb.xml");
}

QString packetFileName()
{
    return QStringLiteral("pbclientxml.xml");
}

namespace {

using Bridge = PhoneSuiteBridge;

// Escapes the text but not the element name, so element must already be a valid XML name.
QString elementLine(const QString &element, const QString &text)
{
    return QStringLiteral("\t\t<") + element + QLatin1Char('>') + XmlEscape(text) + QStringLiteral("</") + element
        + QLatin1Char('>');
}

// An empty result means the code has no plain element of its own, and callers then drop the entry.
// Names, birthday and address are missing here because contactToPbrec builds them itself.
QString elementOf(int code)
{
    switch (code) {
    case Bridge::Company: return QStringLiteral("companyname");
    case Bridge::Position: return QStringLiteral("position");
    case Bridge::Nickname: return QStringLiteral("nickname");
    case Bridge::CommonTel: return QStringLiteral("nomaltel");
    case Bridge::HomeTel: return QStringLiteral("hometel");
    case Bridge::WorkTel: return QStringLiteral("worktel");
    case Bridge::Mobile: return QStringLiteral("mobileno");
    case Bridge::Fax: return QStringLiteral("customfax");
    case Bridge::Email: return QStringLiteral("email");
    case Bridge::Web: return QStringLiteral("web");
    case Bridge::Note: return QStringLiteral("notes");
    default: return {};
    }
}

} // namespace

QStringList contactToPbrec(const PhoneSuiteBridge::ContactRecord &record)
{
    // Entries may come in any order; the output order is fixed: the Names group first, then
    // customname, then Numbers, Places and Notes.
    QStringList lines{QStringLiteral("\t<pbrec>")};
    QString family, given;
    for (const Bridge::ContactEntry &entry : record.entries) {
        if (entry.group != Bridge::Names)
            continue;
        // Family and given name are held back until the loop ends, because they may arrive in
        // either order. A repeated one replaces the earlier one.
        if (entry.code == Bridge::FamilyName) {
            family = entry.text;
        } else if (entry.code == Bridge::GivenName) {
            given = entry.text;
        } else if (entry.code == Bridge::Birthday) {
            QString day;
            // A date that cannot be decoded or put into text still yields a birthday element, with
            // empty text.
            if (const auto fields = PhoneTimeRecord::fromBytes(entry.date))
                day = PhoneTimeToText(*fields).value_or(QString());
            lines << elementLine(QStringLiteral("birthday"), day);
        } else if (const QString element = elementOf(entry.code); !element.isEmpty()) {
            lines << elementLine(element, entry.text);
        }
    }
    lines << elementLine(QStringLiteral("customname"), family + given);
    // One pass over all entries per group gives the group order while keeping the phone's order
    // inside each group.
    for (const int group : {Bridge::Numbers, Bridge::Places, Bridge::Notes}) {
        for (const Bridge::ContactEntry &entry : record.entries) {
            if (entry.group != group)
                continue;
            // An address carries three texts instead of one, so it becomes three elements, written
            // even when some are empty.
            if (entry.code == Bridge::Address) {
                lines << elementLine(QStringLiteral("street"), entry.street) << elementLine(QStringLiteral("city"), entry.city)
                      << elementLine(QStringLiteral("state"), entry.state);
            } else if (const QString element = elementOf(entry.code); !element.isEmpty()) {
                lines << elementLine(element, entry.text);
            }
        }
    }
    lines << QStringLiteral("\t</pbrec>");
    return lines;
}

BridgeStore::Read readBridgePhoneBook(PhoneSuiteBridge &bridge, const QString &path, ProgressSink *progress, bool cancellable)
{
    // Shared by both callbacks below: readItem fills it and freeItem hands it back to the bridge.
    // The callbacks capture it by reference, so it must outlive readStore.
    PhoneSuiteBridge::ContactRecord record;
    BridgeStore::Reading reading;
    reading.kind = PhoneSuiteBridge::phoneBookKind;
    reading.root = QStringLiteral("downloadpb");
    reading.prompt = QStringLiteral("正在检查手机通讯薄，请稍候......");
    reading.readyBreak = QStringLiteral("\r\n\r\n");
    reading.cancellable = cancellable;
    reading.readItem = [&](PhoneSuiteBridge::Handle handle, const QByteArray &id, QStringList &lines) {
        // Start from an empty record so that nothing of the previous contact is carried over.
        record = {};
        const int code = bridge.getContact(handle, id, record);
        // On a non-zero code no lines are added; the code goes back to readStore.
        if (code == 0)
            lines << contactToPbrec(record);
        return code;
    };
    reading.freeItem = [&] { return bridge.freeContact(PhoneSuiteBridge::phoneBookKind, record); };
    return BridgeStore::readStore(bridge, reading, path, progress);
}

bool downloadFromBridge(PhoneSuiteBridge &bridge, const QString &path, ProgressSink *progress, bool cancellable,
                        QStringList &notices)
{
    return BridgeStore::readConnected(
        bridge, PhoneSuiteBridge::phoneBookKind,
        [&] { return readBridgePhoneBook(bridge, path, progress, cancellable); }, notices);
}

bool convertPhoneBookFile(QString &problem, QString *setAside)
{
    QString error;
    ExchangeFile::Notes notes;
    const std::optional<ExchangeFile::Element> document = ExchangeFile::load(AppPaths::file(exchangeFileName()), ExchangeFile::phoneBook(), error, &notes);
    // Done before the failure checks, so the caller gets these notices even when the conversion
    // fails. Without notices setAside is left untouched.
    if (setAside && !notes.notices.isEmpty())
        *setAside = notes.notices.join(QStringLiteral("\r\n\r\n"));
    if (!document) {
        problem = QStringLiteral("Fail:") + error;
        return false;
    }
    if (document->name != QLatin1String("downloadpb")) {
        problem = QStringLiteral("数据格式有误！");
        return false;
    }
    // A file whose records were all counted as empty is not "no data": it passes and gives a
    // packet without rows.
    if (document->children.isEmpty() && notes.emptyRecords == 0) {
        problem = QStringLiteral("没有数据！");
        return false;
    }
    QList<PhoneBookPacket::Row> rows;
    const QStringList &fields = PhoneBookPacket::fieldNames();
    for (const ExchangeFile::Element &record : document->children) {
        if (record.name != QLatin1String("pbrec"))
            continue;
        PhoneBookPacket::Row row;
        // Cells follow the order of fieldNames(), since a row has no names of its own and is read
        // by index.
        for (const QString &field : fields)
            row << ExchangeFile::childText(record, QLatin1String(field.toLatin1()));
        rows << row;
    }
    if (!PhoneBookPacket::save(AppPaths::file(packetFileName()), rows, &error)) {
        problem = QStringLiteral("Fail:") + error;
        return false;
    }
    return true;
}

PathRun runBridge(ProgressSink *progress)
{
    PathRun run;
    const std::unique_ptr<PhoneSuiteBridge> bridge = PhoneSuiteBridge::create();
    // Passes true for cancellable, as this is the user's own download.
    run.read = downloadFromBridge(*bridge, AppPaths::file(exchangeFileName()), progress, true, run.warnings);
    return run;
}

PathRun runWindowsMobile(PhoneExchange &exchange, bool simOnly)
{
    PathRun run;
    // The file is looked at only after a successful transfer, so a file left from an earlier run
    // cannot turn a failed one into a success.
    run.read = exchange.downloadByAgent(simOnly ? PhoneExchange::Use::SimCard : PhoneExchange::Use::PhoneBook, run.warnings)
        && QFile::exists(AppPaths::file(exchangeFileName()));
    return run;
}

PathRun runUsb(PhoneExchange &exchange)
{
    PathRun run;
    const QString file = AppPaths::file(exchangeFileName());
    run.read = exchange.downloadOverUsb(PhoneExchange::Use::PhoneBook, file, run.warnings) && QFile::exists(file);
    return run;
}

PathRun runWifi(PhoneExchange &exchange, PhoneExchange::WifiPhones &phones)
{
    PathRun run;
    const QString file = AppPaths::file(exchangeFileName());
    // The same request line is used when the upload reads the phone's book over Wi-Fi.
    run.read = exchange.downloadOverWifi(phones, PhoneExchange::Use::PhoneBook, QStringLiteral("<TSCMD=6/>"), file, run.warnings)
        && QFile::exists(file);
    return run;
}

} // namespace PhoneBookDownload
