/*
 * Compares chosen customer rows with the phone's own book and uploads what is left over one of
 * four transports. readPhoneBook puts the phone's contacts into tdownpb.xml, removePhoneDuplicates
 * loads that file and strikes matching rows from the caller's list, and question words the
 * confirmation from its result. The order matters, because the duplicate check reads whatever file
 * is on disk. The bridge then takes ContactRecord objects, the agent a tupwin.xml file, and both
 * Android routes one text line per contact. The uploads report through an Outcome and store the
 * date with recordUpload when no error was met.
 */
#include "devices/PhoneBookUpload.h"

#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/PhoneLink.h"
#include "common/PhoneText.h"
#include "core/MainWindowTexts.h"
#include "devices/AdbBridge.h"
#include "devices/BridgeStore.h"
#include "devices/ExchangeFile.h"
#include "devices/PhoneBookDownload.h"
#include "devices/WifiLink.h"

#include <QFile>

namespace PhoneBookUpload {

using Field = PhoneBookPacket::Field;
using Bridge = PhoneSuiteBridge;

QString listFileName()
{
    return QStringLiteral("upnookpbxml.xml");
}

// A mode outside the enum gets the common number, like the bridge and Windows Mobile. The result
// serves both as the column of a row and, through fieldNames(), as the element name in the phone's
// file.
PhoneBookPacket::Field duplicateKey(int mode)
{
    return mode == AndroidUsb || mode == AndroidWifi ? PhoneBookPacket::WorkTel : PhoneBookPacket::NomalTel;
}

namespace {

// A row may be shorter than the field list; a missing cell reads as empty text instead of an index
// out of range.
QString value(const Row &row, Field field)
{
    return field < row.size() ? row.at(field) : QString();
}

// Together with givenName this splits a name after its first character: "王小明" gives "王" and "小明".
// A name of one character leaves the given name empty, and an empty name leaves both empty.
QString familyName(const QString &name)
{
    return name.left(1);
}

QString givenName(const QString &name)
{
    return name.mid(1);
}

// The duplicate check uses the same file as the download window, so each of them works on what the
// other left there.
QString phoneBookPath()
{
    return AppPaths::file(PhoneBookDownload::exchangeFileName());
}

// Appends warning boxes, never information ones, and keeps the order of the texts.
void warn(QList<Box> &boxes, const QStringList &texts)
{
    for (const QString &text : texts)
        boxes << Box{false, text};
}

} // namespace

// Reading the phone's book -------------------------------------------------------------------------

bool readPhoneBook(int mode, PhoneExchange &exchange, PhoneExchange::WifiPhones *phones, ProgressSink *progress,
                   QList<Box> &boxes)
{
    // Collected by whichever transport runs and turned into boxes at the end, so the user also
    // sees warnings from a read that succeeded.
    QStringList warnings;
    bool ok = false;
    switch (mode) {
    case SuiteBridge: {
        const std::unique_ptr<PhoneSuiteBridge> bridge = PhoneSuiteBridge::create();
        // Not cancellable: a book read only in part would let contacts already on the phone pass
        // as new.
        ok = PhoneBookDownload::downloadFromBridge(*bridge, phoneBookPath(), progress, false, warnings);
        break;
    }
    case WindowsMobile:
        ok = exchange.downloadByAgent(PhoneExchange::Use::UploadCheck, warnings);
        break;
    case AndroidUsb:
        ok = exchange.downloadOverUsb(PhoneExchange::Use::UploadCheck, phoneBookPath(), warnings);
        break;
    case AndroidWifi:
        // A null phones stops the expression before it is dereferenced, and the box below explains
        // the failure.
        ok = phones && exchange.downloadOverWifi(*phones, PhoneExchange::Use::UploadCheck, QStringLiteral("<TSCMD=6/>"),
                                                 phoneBookPath(), warnings);
        if (!phones)
            warnings << QStringLiteral("没有查找到手机。");
        break;
    // An unknown mode fails without any box.
    default:
        break;
    }
    warn(boxes, warnings);
    return ok;
}

// Changes the caller's list in place. On a problem it returns before touching the list, with ran
// still false, and question then asks about all rows.
Check removePhoneDuplicates(QList<Row> &rows, PhoneBookPacket::Field key, ProgressSink *progress)
{
    Check check;
    QString error;
    ExchangeFile::Notes notes;
    const std::optional<ExchangeFile::Element> document = ExchangeFile::load(phoneBookPath(), ExchangeFile::phoneBook(), error, &notes);
    if (!document || document->name != QLatin1String("downloadpb")) {
        check.problem = QStringLiteral("手机通讯录数据格式有误，无法检查重复记录！");
        return check;
    }
    // Records that were found but counted as empty still make a readable book; the check then runs
    // and removes nothing for them.
    if (document->children.isEmpty() && notes.emptyRecords == 0) {
        check.problem = QStringLiteral("手机通讯录没有数据，无法检查重复记录！");
        return check;
    }
    const QLatin1String keyName(PhoneBookPacket::fieldNames().at(key).toLatin1());
    if (progress) {
        progress->setPrompt(duplicateCheckTitle());
        // The range counts all children, and the loop steps before it skips foreign elements, so
        // the bar still reaches its end.
        progress->start(int(document->children.size()));
    }
    int done = 0;
    for (const ExchangeFile::Element &contact : document->children) {
        if (progress)
            progress->stepTo(++done);
        if (contact.name != QLatin1String("pbrec"))
            continue;
        const QString name = ExchangeFile::childText(contact, QLatin1String("customname"));
        const QString keyed = ExchangeFile::childText(contact, keyName);
        const QString mobile = ExchangeFile::childText(contact, QLatin1String("mobileno"));
        // Backwards, so that removeAt shifts only rows already compared. The loop goes on after a
        // hit because several rows may match one contact. A removed row is gone for later
        // contacts, so removed counts each row once.
        for (qsizetype i = rows.size() - 1; i >= 0; --i) {
            const Row &row = rows.at(i);
            bool same;
            // A contact with a mobile number is judged by that number alone, as exact text. For a
            // contact "Li" with mobile "139", a row "Wang" with "139" goes, while a row "Li" with
            // "138" stays even if the other numbers agree.
            if (!mobile.isEmpty()) {
                same = value(row, PhoneBookPacket::MobileNo) == mobile;
            } else {
                const QString rowName = value(row, PhoneBookPacket::CustomName);
                const QString rowKey = value(row, key);
                // The empty tests keep two missing values from counting as equal; otherwise rows
                // without a key number would match any such contact of the same name.
                same = !name.isEmpty() && !keyed.isEmpty() && !rowName.isEmpty() && !rowKey.isEmpty() && rowName == name
                    && rowKey == keyed;
            }
            if (same) {
                rows.removeAt(i);
                ++check.removed;
            }
        }
    }
    // Also true when nothing was removed: it says the comparison took place, not that it found
    // something.
    check.ran = true;
    return check;
}

QString question(const Check &check, int rows)
{
    // With 3 rows removed and 7 left, the text names both numbers. When the check failed, it says
    // so and offers the upload of all the given rows.
    if (check.ran)
        return QStringLiteral("列表中的客户在手机中已存在") + QString::number(check.removed) + QStringLiteral("条。\r\n\r\n不重复的条数：")
            + QString::number(rows) + QStringLiteral("\r\n\r\n确定要将这些不重复的客户资料上传到手机通讯薄里吗？");
    return QStringLiteral("检查手机中的重复记录出错。\r\n\r\n\r\n\r\n确定要将这") + QString::number(rows)
        + QStringLiteral("条客户记录上传到手机通讯薄里吗？");
}

// What goes to the phone ----------------------------------------------------------------------------

PhoneSuiteBridge::ContactRecord contactRecord(const Row &row)
{
    Bridge::ContactRecord record;
    // Empty texts make no entry, so the record holds only fields that have a value.
    const auto add = [&record](int group, int code, const QString &text) {
        if (text.isEmpty())
            return;
        Bridge::ContactEntry entry;
        entry.group = group;
        entry.code = code;
        entry.text = text;
        record.entries << entry;
    };
    const QString name = value(row, PhoneBookPacket::CustomName);
    add(Bridge::Names, Bridge::FamilyName, familyName(name));
    add(Bridge::Names, Bridge::GivenName, givenName(name));
    add(Bridge::Names, Bridge::Nickname, value(row, PhoneBookPacket::NickName));
    add(Bridge::Names, Bridge::Position, value(row, PhoneBookPacket::Position));
    add(Bridge::Names, Bridge::Company, value(row, PhoneBookPacket::CompanyName));
    // The list writes a birthday in the short date form, a time of day after it or not.
    const QString birthday = value(row, PhoneBookPacket::Birthday).section(QLatin1Char(' '), 0, 0);
    // "1980-5-3 0:00:00" is cut at the space to "1980-5-3" and gives year 1980, month 5, day 3.
    // Text that is no valid date in this form adds no birthday entry.
    if (const QDate day = QDate::fromString(birthday, QStringLiteral("yyyy-M-d")); day.isValid()) {
        PhoneTimeRecord date;
        date.year = day.year();
        date.month = day.month();
        date.day = day.day();
        Bridge::ContactEntry entry;
        entry.group = Bridge::Names;
        entry.code = Bridge::Birthday;
        entry.date = date.toBytes();
        record.entries << entry;
    }
    add(Bridge::Numbers, Bridge::CommonTel, value(row, PhoneBookPacket::NomalTel));
    add(Bridge::Numbers, Bridge::HomeTel, value(row, PhoneBookPacket::HomeTel));
    add(Bridge::Numbers, Bridge::WorkTel, value(row, PhoneBookPacket::WorkTel));
    add(Bridge::Numbers, Bridge::Mobile, value(row, PhoneBookPacket::MobileNo));
    add(Bridge::Numbers, Bridge::Fax, value(row, PhoneBookPacket::CustomFax));
    const QString street = value(row, PhoneBookPacket::Street);
    const QString city = value(row, PhoneBookPacket::City);
    const QString state = value(row, PhoneBookPacket::State);
    // Built by hand because add fills only the text member, while an address has three of its own.
    // One non-empty part is enough, and the others go along empty.
    if (!street.isEmpty() || !city.isEmpty() || !state.isEmpty()) {
        Bridge::ContactEntry entry;
        entry.group = Bridge::Places;
        entry.code = Bridge::Address;
        entry.street = street;
        entry.city = city;
        entry.state = state;
        record.entries << entry;
    }
    add(Bridge::Places, Bridge::Email, value(row, PhoneBookPacket::Email));
    add(Bridge::Places, Bridge::Web, value(row, PhoneBookPacket::Web));
    add(Bridge::Notes, Bridge::Note, value(row, PhoneBookPacket::Notes));
    return record;
}

namespace {

// code + 888 as four upper-case hex digits.
QString hexCode(int code)
{
    // Code 1 gives 889, shown as "0379". The mask keeps a negative sum to four digits: code -889
    // gives -1, shown as "FFFF".
    return QStringLiteral("%1").arg(uint(code + 888) & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Writes and commits one contact at a time, so the contacts before a failing one have already been
// committed. error is set only when the result is false.
bool writeBridgeContact(PhoneSuiteBridge &bridge, PhoneSuiteBridge::Handle handle, const Row &row, QString &error)
{
    if (const int code = bridge.writeContact(handle, contactRecord(row)); code != 0) {
        error = QStringLiteral("写号码薄出错！") + hexCode(code);
        return false;
    }
    // commit needs a list to fill, but its content is not used here.
    QList<QByteArray> ignored;
    if (const int code = bridge.commit(handle, ignored); code != 0) {
        error = QStringLiteral("提交出错！") + hexCode(code);
        return false;
    }
    return true;
}

namespace {

// One tag with its raw text; escaping happens when the line is built.
struct Element
{
    QString tag;
    QString text;
};

// The fields every transport but the bridge sends, in their order; the notes under tag.
QList<Element> sentFields(const Row &row, const QString &notesTag)
{
    const QString name = value(row, PhoneBookPacket::CustomName);
    // lastname is the first character of the name and firstname the rest. Empty values are
    // included, so callers must skip them. Birthday and web are not in this list: tupwinLines
    // writes the birthday itself, and contactLine appends web.
    return {{QStringLiteral("companyname"), value(row, PhoneBookPacket::CompanyName)},
            {QStringLiteral("position"), value(row, PhoneBookPacket::Position)},
            {QStringLiteral("nickname"), value(row, PhoneBookPacket::NickName)},
            {QStringLiteral("firstname"), givenName(name)},
            {QStringLiteral("lastname"), familyName(name)},
            {QStringLiteral("nomaltel"), value(row, PhoneBookPacket::NomalTel)},
            {QStringLiteral("hometel"), value(row, PhoneBookPacket::HomeTel)},
            {QStringLiteral("worktel"), value(row, PhoneBookPacket::WorkTel)},
            {QStringLiteral("mobileno"), value(row, PhoneBookPacket::MobileNo)},
            {QStringLiteral("customfax"), value(row, PhoneBookPacket::CustomFax)},
            {QStringLiteral("street"), value(row, PhoneBookPacket::Street)},
            {QStringLiteral("city"), value(row, PhoneBookPacket::City)},
            {QStringLiteral("state"), value(row, PhoneBookPacket::State)},
            {QStringLiteral("email"), value(row, PhoneBookPacket::Email)},
            {notesTag, value(row, PhoneBookPacket::Notes)}};
}

// Puts the text in as it stands, so text with markup characters must be escaped before the call.
QString tagged(const QString &tag, const QString &text)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + text + QStringLiteral("</") + tag + QLatin1Char('>');
}

} // namespace

QStringList tupwinLines(const QList<Row> &rows)
{
    // The declaration names GB2312, so the lines have to be stored in that encoding for the file
    // to be read correctly.
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>"), QStringLiteral("<downloadpb>")};
    for (const Row &row : rows) {
        lines << QStringLiteral("\t<pbrec>");
        // The agent reads the birthday as it stands.
        if (const QString birthday = value(row, PhoneBookPacket::Birthday); !birthday.isEmpty())
            lines << QStringLiteral("\t\t") + tagged(QStringLiteral("birthday"), birthday);
        // The agent's file has the notes under "notes", while contactLine sends them as "note".
        for (const Element &field : sentFields(row, QStringLiteral("notes"))) {
            if (!field.text.isEmpty())
                lines << QStringLiteral("\t\t") + tagged(field.tag, XmlEscape(field.text));
        }
        const QString name = value(row, PhoneBookPacket::CustomName);
        const QString company = value(row, PhoneBookPacket::CompanyName);
        const QString city = value(row, PhoneBookPacket::City);
        // The company wins over the city: name "A" with company "B" and city "C" gives "A(B)",
        // without a company "A(C)", and without both just "A".
        const QString fileAs = !company.isEmpty() ? name + QLatin1Char('(') + company + QLatin1Char(')')
                               : !city.isEmpty()  ? name + QLatin1Char('(') + city + QLatin1Char(')')
                                                  : name;
        if (!fileAs.isEmpty())
            lines << QStringLiteral("\t\t") + tagged(QStringLiteral("fileas"), XmlEscape(fileAs));
        lines << QStringLiteral("\t</pbrec>");
    }
    lines << QStringLiteral("</downloadpb>");
    return lines;
}

// All fields end up in one string with no wrapper element and no line break, since a contact is
// one line in the transfer. A row without any value gives an empty line.
QString contactLine(const Row &row)
{
    QString line;
    QList<Element> fields = sentFields(row, QStringLiteral("note"));
    fields << Element{QStringLiteral("web"), value(row, PhoneBookPacket::Web)};
    for (const Element &field : std::as_const(fields)) {
        if (!field.text.isEmpty())
            line += tagged(field.tag, XmlEscape(field.text));
    }
    return line;
}

// lastup.ini ----------------------------------------------------------------------------------------

namespace {

QString lastUpFile()
{
    return AppPaths::file(QStringLiteral("lastup.ini"));
}

} // namespace

// The prefix is left out together with the date when the file does not exist, so the caller can
// show the result as it is.
QString lastUploadText()
{
    if (!QFile::exists(lastUpFile()))
        return {};
    return QStringLiteral("上次上传时间：") + IniFile::load(lastUpFile()).value(QStringLiteral("UPSETUP"), QStringLiteral("LASTDAY"));
}

// Loads the file first and changes a single key instead of starting from an empty IniFile. Call it
// only after an upload without error, because lastUploadText shows this date as the last upload.
void recordUpload()
{
    IniFile ini = IniFile::load(lastUpFile());
    ini.setValue(QStringLiteral("UPSETUP"), QStringLiteral("LASTDAY"), MainWindowTexts::shortDate(Clock::today()));
    ini.save(lastUpFile());
}

// The uploads ---------------------------------------------------------------------------------------

Outcome uploadThroughBridge(PhoneSuiteBridge &bridge, const QList<Row> &rows, ProgressSink *progress)
{
    // Runs in a strict order: connect, beforeGetId, beginDoPb, the contacts, endDoPb, then close
    // and disconnect. Notices from all steps are gathered and become warning boxes ahead of the
    // result.
    Outcome outcome;
    QStringList notices;
    int status = 0;
    // Nothing is open yet when connect fails, so this is the one exit without closeAndDisconnect.
    if (const int code = bridge.connect(status); code != 0) {
        if (!bridge.unreachableLine().isEmpty())
            notices << bridge.unreachableLine();
        notices << BridgeStore::connectFailedText(status, code);
        warn(outcome.boxes, notices);
        return outcome;
    }
    constexpr int kind = PhoneSuiteBridge::phoneBookKind;
    // Reports in two ways, through its return code and through status; both must be 0 before
    // beginDoPb is tried in the chain below.
    int code = bridge.beforeGetId(status, kind);
    PhoneSuiteBridge::Handle handle = 0;
    QString failed;
    if (code != 0)
        failed = QStringLiteral("请确认是否正确安装了PC套件？\r\n\r\n") + BridgeStore::codeText(status, code);
    else if (status != 0)
        failed = QStringLiteral("请确认手机已通过数据线或者蓝牙正常连接了电脑。\r\n\r\n") + BridgeStore::codeText(status, code);
    else if (code = bridge.beginDoPb(handle, kind); code != 0)
        failed = BridgeStore::codeText(802, code);
    if (!failed.isEmpty()) {
        notices << failed;
        // The connection exists by now, so it has to be closed on this path too. The call may add
        // notices, which is why warn comes after it.
        BridgeStore::closeAndDisconnect(bridge, kind, notices);
        warn(outcome.boxes, notices);
        return outcome;
    }

    if (progress) {
        progress->setPrompt(QStringLiteral("正在上传手机通讯薄，请稍候......"));
        progress->start(int(rows.size()));
    }
    // Set before the loop, so it is true even when the first contact fails or the list is empty.
    outcome.ran = true;
    int uploaded = 0;
    int failures = 0;
    QString failureList;
    for (const Row &row : rows) {
        const QString name = value(row, PhoneBookPacket::CustomName);
        if (progress)
            progress->setPrompt(QStringLiteral("正在上传：") + name);
        QString error;
        if (!writeBridgeContact(bridge, handle, row, error)) {
            failureList += QStringLiteral("\r\n") + name + QLatin1Char(',') + value(row, PhoneBookPacket::MobileNo) + QLatin1Char(',')
                + error;
            ++failures;
            // The first failure ends the upload, so failures is 0 or 1 and the remaining rows are
            // not tried.
            break;
        }
        // Counted before the cancel test, because this contact is already committed when the user
        // stops.
        ++uploaded;
        if (progress) {
            progress->stepTo(uploaded);
            if (progress->isCanceled())
                break;
        }
    }
    // Reached after success, failure and cancel alike, so what beginDoPb opened is ended each
    // time. An error here only adds a notice and does not change the result below.
    if (const int ended = bridge.endDoPb(handle); ended != 0)
        notices << QStringLiteral("\r\n") + BridgeStore::codeText(805, ended);
    BridgeStore::closeAndDisconnect(bridge, kind, notices);
    warn(outcome.boxes, notices);

    // A cancelled upload counts as good: stopped after 3 of 10 rows, the date is recorded and the
    // box gives 3. The text about all records appears only when the count equals the number of
    // rows.
    if (failures == 0) {
        recordUpload();
        outcome.recorded = true;
        outcome.boxes << Box{true, uploaded == rows.size()
                                       ? QStringLiteral("共 ") + QString::number(uploaded) + QStringLiteral(" 条记录，已全部成功上传。")
                                       : QStringLiteral("上传的记录数： ") + QString::number(uploaded)};
        return outcome;
    }
    outcome.boxes << Box{false, QStringLiteral("通讯产生错误而中断，请重新启动电脑和手机。")};
    outcome.boxes << Box{true, QStringLiteral("成功上传的记录数：") + QString::number(uploaded) + QStringLiteral("，失败的记录数：")
                                   + QString::number(failures)};
    const QString errorFile = AppPaths::file(QStringLiteral("uperror.txt"));
    // openFile stays empty when the list could not be saved, so the user is not sent to a file
    // that was not written.
    if (BridgeStore::saveLines(errorFile, {failureList}))
        outcome.openFile = errorFile;
    return outcome;
}

Outcome uploadByAgent(PhoneExchange &exchange, const QList<Row> &rows)
{
    Outcome outcome;
    // Must come before the agent runs: the call below passes only the number of rows, and the
    // contacts themselves travel in this file.
    BridgeStore::saveLines(AppPaths::file(QStringLiteral("tupwin.xml")), tupwinLines(rows));
    QString error;
    if (exchange.runUploadAgent(int(rows.size()), error)) {
        recordUpload();
        outcome.recorded = true;
        outcome.boxes << Box{true, QStringLiteral("上传完成")};
    } else {
        outcome.boxes << Box{false, error};
    }
    return outcome;
}

namespace {

// The common ending of both Android uploads. code and detail are used only on failure; on success
// the date is recorded.
Outcome appOutcome(bool ok, const QString &code, const QString &detail)
{
    Outcome outcome;
    if (ok) {
        recordUpload();
        outcome.recorded = true;
        outcome.boxes << Box{true, QStringLiteral("上传完成。")};
    } else {
        outcome.boxes << Box{false, QStringLiteral("上传失败：") + code + QStringLiteral("\r\n") + detail};
    }
    return outcome;
}

// One line per row in the order of the list, including rows that give an empty line.
QStringList contactLines(const QList<Row> &rows)
{
    QStringList lines;
    for (const Row &row : rows)
        lines << contactLine(row);
    return lines;
}

} // namespace

Outcome uploadOverUsb(PhoneExchange &exchange, const QList<Row> &rows)
{
    // Kept for the whole upload, since its package name is needed again to remove the app.
    const AdbBridge::App app = PhoneExchange::app(PhoneExchange::Use::Upload);
    QString code, detail;
    // On failure nothing is sent and the uninstall below is skipped.
    if (!exchange.prepareAndroidUsb(app, code)) {
        Outcome outcome;
        outcome.boxes << Box{false, QStringLiteral("初始化出错：") + code};
        return outcome;
    }
    // The target is this computer's own address with AdbBridge's local port, as the phone is
    // reached through the cable and not by an address of its own.
    const bool ok = exchange.uploadPhoneLinkRecords(contactLines(rows), {}, AdbBridge::localPort, QStringLiteral("127.0.0.1"),
                                                    code, detail);
    QString ignored;
    // Removes the app whether or not the upload worked. Its message goes into a separate string,
    // so that code and detail still describe the upload when appOutcome builds the box.
    exchange.uninstallAndroidApp(app.package, ignored);
    return appOutcome(ok, code, detail);
}

Outcome uploadOverWifi(PhoneExchange &exchange, const QString &phoneAddress, const QList<Row> &rows)
{
    QString code, detail;
    // Unlike USB, this goes straight to the phone's address and opens with PhoneLink's first line
    // for a phone-book upload. No app is installed or removed here, so the phone must already be
    // listening.
    const bool ok = exchange.uploadPhoneLinkRecords(contactLines(rows), PhoneLink::firstLine(PhoneLink::Session::PhoneBookUpload),
                                                    WifiLink::port, phoneAddress, code, detail);
    return appOutcome(ok, code, detail);
}

} // namespace PhoneBookUpload
