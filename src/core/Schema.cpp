/*
 * Keeps the SQLite layout of the application's database in code and builds tables from it. Small
 * helpers return column type texts, a builder collects them into table definitions, and a lookup
 * made once on first use serves the definitions by lower-case name. createTable turns a definition
 * into SQL; createTemplate runs it for the template's tables and then inserts the starting rows in
 * one transaction. The remaining functions work on an open database: they add a column, or read
 * back what is really declared there, so that a caller can compare an existing file with what it
 * needs.
 */
#include "Schema.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlRecord>

namespace Schema {

// SQLite makes a column an alias of the row id only when its type is spelled exactly INTEGER, so
// this cannot be shortened to INT. AUTOINCREMENT also keeps the id of a deleted row from being
// given out again.
QString autoNumber() { return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"); }
// SQLite does not enforce the length: a longer text is stored whole. The number matters because
// declaredLength reads it back, so text(50) is later reported as 50. NOCASE makes comparisons,
// sorting and indexes on the column ignore case, but for the ASCII letters only.
QString text(int length) { return QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(length); }
// declaredLength answers 0 for this type, which sets it apart from the sized texts and from
// columns that are not text at all.
QString memo() { return QStringLiteral("TEXT COLLATE NOCASE"); }
QString integer() { return QStringLiteral("INTEGER"); }
QString real() { return QStringLiteral("REAL"); }
// DATETIME is no type of its own in SQLite. The column gets numeric affinity, and a text such as
// 2001-02-03 04:05:06 does not look like a number, so it is stored unchanged as text.
QString date() { return QStringLiteral("DATETIME"); }
// The old database's yes/no columns were never null: false until set.
QString yesNo() { return QStringLiteral("INTEGER DEFAULT 0"); }

// Both ends are included: the stem UserField with 0 and 9 gives ten columns, UserField0 to
// UserField9, all of the same type. When first is greater than last the list is empty and the
// table simply gets no such columns.
QList<Column> numbered(const QString &stem, int first, int last, const QString &type)
{
    QList<Column> out;
    for (int n = first; n <= last; ++n)
        out.append({stem + QString::number(n), type});
    return out;
}

namespace {

// "The current date and time" as a default: local time, like the rest of the stored times.
// Kept because stored files have it; our own inserts never rely on it and pass the time from
// Clock, which tests can set.
QString dateNow()
{
    // SQLite takes a function call as a default only inside parentheses. It also refuses such a
    // default when a column is added to a table that already has rows, so this type belongs in
    // table creation and not in addColumn.
    return date() + QStringLiteral(" DEFAULT (datetime('now','localtime'))");
}

// What createTable needs for one table. The name keeps the spelling the table is created with,
// while lookups go through a lower-case key; the indexes are run after the table exists.
struct TableDefinition {
    QString name;
    QList<Column> columns;
    QStringList indexes; // complete CREATE INDEX statements
};

// Collects one TableDefinition through chained calls. Each call returns the same builder by
// reference, which is valid because the temporary builder lives until the end of the whole
// statement that appends it to the list.
class Builder
{
public:
    // The name has to be known from the start, because uniqueIndex writes it into its statement at
    // once.
    explicit Builder(const QString &name) { m_def.name = name; }
    Builder &col(const QString &name, const QString &type)
    {
        // The order of the calls is the order of the columns in the created table. Nothing checks
        // for a name given twice; SQLite would reject it when the table is created.
        m_def.columns.append({name, type});
        return *this;
    }
    Builder &cols(const QList<Column> &columns)
    {
        m_def.columns.append(columns);
        return *this;
    }
    Builder &uniqueIndex(const QString &indexName, const QString &column)
    {
        // For S_BuyMaster this gives CREATE UNIQUE INDEX "UX_BuyMaster_BuyNo" ON "S_BuyMaster"
        // ("BuyNo"). Index names are shared by the whole database, hence the table's name inside
        // them. The index takes over the column's collation, so on a text column ab1 and AB1 count
        // as the same value. Rows with null do not clash with each other.
        m_def.indexes.append(QStringLiteral("CREATE UNIQUE INDEX \"%1\" ON \"%2\" (\"%3\")")
                                 .arg(indexName, m_def.name, column));
        return *this;
    }
    // Lets a finished chain be appended straight to a list of definitions: the conversion copies
    // the collected data out, so the definition outlives the builder.
    operator TableDefinition() const { return m_def; }

private:
    TableDefinition m_def;
};

// No definition declares a foreign key. Ids and numbers that tie tables together are kept in step
// by the code that writes them, and deleting a parent row leaves its children where they are. A
// definition added here can be created by name through createTable, but it becomes part of a new
// template only when templateTables lists it too.
QList<TableDefinition> buildDefinitions()
{
    const QString key = autoNumber();
    QList<TableDefinition> defs;

    // ---- tables of the template ----
    defs << Builder(QStringLiteral("s_DBInfo"))
                .col(QStringLiteral("DBInfoID"), key)
                .col(QStringLiteral("DBVersion"), text(10))
                .cols(numbered(QStringLiteral("UserDefField"), 1, 5, text(255)));

    defs << Builder(QStringLiteral("S_User"))
                .col(QStringLiteral("User_Id"), key)
                .col(QStringLiteral("user_name"), text(50))
                .col(QStringLiteral("user_Pass"), text(50));

    // createTemplate inserts one row here and names only some of the columns. Those it leaves out,
    // such as PortType4 and userDefField5, start as null, while the yes/no columns start as 0
    // through their default.
    defs << Builder(QStringLiteral("S_ComSetup"))
                .col(QStringLiteral("ComSetupID"), key)
                .col(QStringLiteral("Comport"), text(20))
                .col(QStringLiteral("ComRate"), integer())
                .col(QStringLiteral("userDefField2"), text(50))
                .col(QStringLiteral("PortType4"), text(50))
                .col(QStringLiteral("IsBeepError"), yesNo())
                .col(QStringLiteral("IsAutoRecieve"), yesNo())
                .col(QStringLiteral("IsShowTel"), yesNo())
                .col(QStringLiteral("TelPort"), text(20))
                .col(QStringLiteral("TelRate"), text(20))
                .col(QStringLiteral("PortType3"), text(50))
                .col(QStringLiteral("userDefField3"), text(50))
                .col(QStringLiteral("userDefField4"), text(50))
                .col(QStringLiteral("userDefField5"), text(255))
                .col(QStringLiteral("Comport2"), text(20))
                .col(QStringLiteral("faceNum"), integer())
                .col(QStringLiteral("userDefField1"), text(50));

    defs << Builder(QStringLiteral("s_companyName"))
                .col(QStringLiteral("CompanyNameID"), key)
                .col(QStringLiteral("CompanyName"), text(255));

    // The five user fields have different lengths: 1 to 3 hold 50 characters, 4 holds 10 and 5
    // holds 20. That is why only the first three come from numbered.
    defs << Builder(QStringLiteral("S_CustomInfo"))
                .col(QStringLiteral("CustomId"), key)
                .col(QStringLiteral("NodeId"), integer())
                .col(QStringLiteral("CustomCompany"), text(100))
                .col(QStringLiteral("CustomName"), text(40))
                .col(QStringLiteral("CustomSex"), text(6))
                .col(QStringLiteral("CustomPart"), text(20))
                .col(QStringLiteral("CustomPosition"), text(20))
                .col(QStringLiteral("mobileNo"), text(200))
                .col(QStringLiteral("MobileType"), text(10))
                .col(QStringLiteral("ContactTel"), text(100))
                .col(QStringLiteral("contactFax"), text(100))
                .col(QStringLiteral("CompanyAddress"), text(100))
                .col(QStringLiteral("postCode"), text(10))
                .col(QStringLiteral("CustomProvince"), text(50))
                .col(QStringLiteral("CustomCity"), text(40))
                .col(QStringLiteral("ContactEmail"), text(100))
                .col(QStringLiteral("customweb"), text(100))
                .col(QStringLiteral("customType"), text(16))
                .col(QStringLiteral("curDate"), date())
                .col(QStringLiteral("beginDate"), date())
                .col(QStringLiteral("endDate"), date())
                .col(QStringLiteral("fee"), real())
                .col(QStringLiteral("CustomNo"), text(20))
                .col(QStringLiteral("CustomBirth"), date())
                .col(QStringLiteral("PersonId"), text(30))
                .col(QStringLiteral("CustomWork"), text(20))
                .col(QStringLiteral("CustomAge"), text(5))
                .col(QStringLiteral("customMemo"), memo())
                .cols(numbered(QStringLiteral("userDefField"), 1, 3, text(50)))
                .col(QStringLiteral("userDefField4"), text(10))
                .col(QStringLiteral("userDefField5"), text(20))
                .col(QStringLiteral("AlarmContent"), text(50))
                .col(QStringLiteral("alarmDate"), date());

    // The spelling prentId is also used in the INSERT statements of createTemplate, so the two
    // must change together, and a file that already exists keeps the old name. S_ChatType, which
    // is built the same way, spells its column parentId.
    defs << Builder(QStringLiteral("S_ClassType"))
                .col(QStringLiteral("ClassId"), key)
                .col(QStringLiteral("nodeName"), text(100))
                .col(QStringLiteral("prentId"), integer());

    defs << Builder(QStringLiteral("S_CustomType"))
                .col(QStringLiteral("TypeId"), key)
                .col(QStringLiteral("CustomType"), text(16))
                .col(QStringLiteral("fee"), real())
                .col(QStringLiteral("remark"), text(255));

    defs << Builder(QStringLiteral("S_CustomHistory"))
                .col(QStringLiteral("CHistoryID"), key)
                .col(QStringLiteral("customId"), integer())
                .col(QStringLiteral("recNo"), text(20))
                .col(QStringLiteral("recTime"), date())
                .col(QStringLiteral("recSubject"), text(255))
                .col(QStringLiteral("recContent"), memo())
                .col(QStringLiteral("howDo"), text(255))
                .col(QStringLiteral("whoDo"), text(50))
                .col(QStringLiteral("nextTime"), date())
                .col(QStringLiteral("NextContent"), text(255))
                .col(QStringLiteral("isDone"), yesNo());

    // A row carries only a customer's id, so the customer's data has to be joined in. There is no
    // unique index on the id: the same customer can be entered more than once unless the writer
    // prevents it.
    defs << Builder(QStringLiteral("S_PrintCoverTemp"))
                .col(QStringLiteral("PrintCoverTempID"), key)
                .col(QStringLiteral("customId"), integer());

    defs << Builder(QStringLiteral("S_GroupEmailTemp"))
                .col(QStringLiteral("GroupEmailTempID"), key)
                .col(QStringLiteral("customId"), integer());

    // Outbox_journal refers to these rows by ReadySmsId. Because the key is AUTOINCREMENT, the id
    // of a deleted message never comes back, so a journal row left behind cannot be mistaken for
    // one about a newer message. The journal's own key is a plain primary key, since its value has
    // to be copied from here.
    defs << Builder(QStringLiteral("Ready_sms"))
                .col(QStringLiteral("ReadySmsId"), key)
                .col(QStringLiteral("SmsInfo"), memo())
                .col(QStringLiteral("MobileNo"), text(50))
                .col(QStringLiteral("NodeName"), text(100))
                .col(QStringLiteral("CustomName"), text(40))
                .col(QStringLiteral("MobileType"), text(10))
                .col(QStringLiteral("priorType"), integer() + QStringLiteral(" DEFAULT 1"))
                .col(QStringLiteral("WhoSend"), text(50))
                .col(QStringLiteral("cur_time"), dateNow());

    // Shares its first columns with Ready_sms but has the position and sex in place of the
    // priority, the sender and the time. A copy between the two therefore has to name its columns;
    // a copy by position would not fit.
    defs << Builder(QStringLiteral("Temp_Ready_sms"))
                .col(QStringLiteral("TempReadySmsID"), key)
                .col(QStringLiteral("SmsInfo"), memo())
                .col(QStringLiteral("MobileNo"), text(50))
                .col(QStringLiteral("NodeName"), text(100))
                .col(QStringLiteral("CustomName"), text(40))
                .col(QStringLiteral("MobileType"), text(10))
                .col(QStringLiteral("CustomPosition"), text(20))
                .col(QStringLiteral("CustomSex"), text(6));

    // SmsInfo is declared with 200 characters here but as unlimited text in Ready_sms. SQLite
    // stores a longer message anyway; only code that asks declaredLength sees the difference.
    // OperateTime is a plain number, and the date and time are in CurTime.
    defs << Builder(QStringLiteral("S_smsLog"))
                .col(QStringLiteral("SmsLogID"), key)
                .col(QStringLiteral("isOk"), text(10))
                .col(QStringLiteral("OperateTime"), real())
                .col(QStringLiteral("SmsInfo"), text(200))
                .col(QStringLiteral("MobileNo"), text(50))
                .col(QStringLiteral("nodeName"), text(100))
                .col(QStringLiteral("CustomName"), text(40))
                .col(QStringLiteral("MobileType"), text(10))
                .col(QStringLiteral("mobileSend"), text(20))
                .col(QStringLiteral("CurTime"), dateNow());

    // Our own: the outbox row a run is sending, so a killed run neither loses nor repeats it.
    // State "claimed" before the first submit command, "submitted" once a message went out.
    defs << Builder(QStringLiteral("Outbox_journal"))
                .col(QStringLiteral("ReadySmsId"), QStringLiteral("INTEGER PRIMARY KEY"))
                .col(QStringLiteral("JournalState"), text(10))
                .col(QStringLiteral("StateTime"), date());

    // Our own: the parts of long received messages, so a part read again is known and a part
    // that comes later joins its message's Receive_sms row.
    defs << Builder(QStringLiteral("Receive_sms_part"))
                .col(QStringLiteral("PartId"), key)
                .col(QStringLiteral("sms_id"), integer())
                .col(QStringLiteral("MobileNo"), text(50))
                .col(QStringLiteral("sms_time"), date())
                .col(QStringLiteral("RefNo"), integer())
                .col(QStringLiteral("RefBits"), integer())
                .col(QStringLiteral("PartTotal"), integer())
                .col(QStringLiteral("PartNo"), integer())
                .col(QStringLiteral("PartText"), memo());

    // sms_id is what the rows of Receive_sms_part point to. The message row has to exist first so
    // that its parts can carry its id, and deleting it does not delete the parts.
    defs << Builder(QStringLiteral("Receive_sms"))
                .col(QStringLiteral("sms_id"), key)
                .col(QStringLiteral("MobileNo"), text(50))
                .col(QStringLiteral("sms_time"), date())
                .col(QStringLiteral("sms_content"), memo())
                .col(QStringLiteral("MobileType"), text(10))
                .col(QStringLiteral("nodeName"), text(100))
                .col(QStringLiteral("CustomName"), text(40))
                .col(QStringLiteral("CustomCompany"), text(100))
                .col(QStringLiteral("isRead"), integer() + QStringLiteral(" DEFAULT 0"));

    defs << Builder(QStringLiteral("S_Sms"))
                .col(QStringLiteral("SmsId"), key)
                .col(QStringLiteral("ClassId"), integer())
                .col(QStringLiteral("SmsContent"), memo());

    defs << Builder(QStringLiteral("S_SmsClass"))
                .col(QStringLiteral("ClassId"), key)
                .col(QStringLiteral("ClassName"), text(100));

    defs << Builder(QStringLiteral("S_MobilePB"))
                .col(QStringLiteral("MobilePBID"), key)
                .col(QStringLiteral("mobileNo"), text(50))
                .col(QStringLiteral("MobileType"), text(10))
                .col(QStringLiteral("CustomName"), text(100))
                .col(QStringLiteral("Position"), text(50))
                .col(QStringLiteral("SaveEquip"), text(20));

    // RecordTime is declared as text, unlike the DATETIME columns elsewhere. It is compared
    // character by character, so sorting by it gives the order of time only when the values are
    // written with the largest unit first and padded with zeros.
    defs << Builder(QStringLiteral("S_TelRecord"))
                .col(QStringLiteral("TelRecordID"), key)
                .col(QStringLiteral("CustomId"), integer())
                .cols(numbered(QStringLiteral("userDefField"), 1, 5, text(50)))
                .col(QStringLiteral("RecordTime"), text(20))
                .col(QStringLiteral("FileName"), text(255));

    // SerialNo is not unique here: many queue rows of one mailing share it, and with it the single
    // S_EmailBody row. The spelling differs between the mail tables, SerialNo or serialNo, which
    // SQLite treats as the same column name. EmailWaitID is the id Mail_journal is keyed by, and
    // AUTOINCREMENT keeps it from being used again for another mail.
    defs << Builder(QStringLiteral("S_EmailWait"))
                .col(QStringLiteral("EmailWaitID"), key)
                .col(QStringLiteral("SerialNo"), integer())
                .col(QStringLiteral("isAttach"), yesNo())
                .col(QStringLiteral("isImage"), yesNo())
                .col(QStringLiteral("CustomId"), integer())
                .col(QStringLiteral("prefixWord"), text(100))
                .col(QStringLiteral("SendToList"), memo())
                .col(QStringLiteral("CCList"), memo())
                .col(QStringLiteral("EmailSubject"), text(255))
                .cols(numbered(QStringLiteral("userDefField"), 1, 3, text(255)))
                .col(QStringLiteral("WriteTime"), dateNow());

    // One body per mailing: the serial number is what joins it to its queue rows.
    defs << Builder(QStringLiteral("S_EmailBody"))
                .col(QStringLiteral("EmailBodyID"), key)
                .col(QStringLiteral("serialNo"), integer())
                .col(QStringLiteral("DocSource"), memo())
                .col(QStringLiteral("sendMsg"), memo())
                .col(QStringLiteral("plainMsg"), memo())
                .col(QStringLiteral("InnerHtml"), memo())
                .uniqueIndex(QStringLiteral("UX_EmailBody_serialNo"), QStringLiteral("serialNo"));

    // The serial number ties an attachment to the mailing and not to a single recipient's queue
    // row. It has no unique index, so a mailing can have several attachments, and none of them
    // goes away by itself when the queue rows are deleted.
    defs << Builder(QStringLiteral("S_EmailAttach"))
                .col(QStringLiteral("EmailAttachId"), key)
                .col(QStringLiteral("SerialNo"), integer())
                .col(QStringLiteral("FileName"), text(255))
                .col(QStringLiteral("FileCap"), text(255));

    defs << Builder(QStringLiteral("S_EmailImage"))
                .col(QStringLiteral("EmailImageID"), key)
                .col(QStringLiteral("SerialNo"), integer())
                .col(QStringLiteral("ImageFileName"), text(255))
                .col(QStringLiteral("CID"), text(100));

    // Our own: the queue rows stations are sending, so a killed run neither loses nor repeats a
    // mail and two stations never send the same one. "claimed" before the envelope, "sending"
    // while it goes out, "submitted" just before the end of the message; Station and StateTime
    // tell a live claim from a dead one, BootId a kill from a power cut.
    defs << Builder(QStringLiteral("Mail_journal"))
                .col(QStringLiteral("EmailWaitID"), QStringLiteral("INTEGER PRIMARY KEY"))
                .col(QStringLiteral("JournalState"), text(10))
                .col(QStringLiteral("Station"), text(100))
                .col(QStringLiteral("StateTime"), date())
                .col(QStringLiteral("BootId"), text(40));

    // Repeats the recipient and subject columns of S_EmailWait, so a result can still be read
    // after its queue row is gone. The queue row's own id is not kept; serialNo and customId are
    // what lead back to the mailing and the customer.
    defs << Builder(QStringLiteral("S_EmailResult"))
                .col(QStringLiteral("EmailResultID"), key)
                .col(QStringLiteral("isOk"), text(10))
                .col(QStringLiteral("serialNo"), integer())
                .col(QStringLiteral("customId"), integer())
                .col(QStringLiteral("SendToList"), memo())
                .col(QStringLiteral("CCList"), memo())
                .col(QStringLiteral("EmailSubject"), text(255))
                .col(QStringLiteral("prefixWord"), text(100))
                .col(QStringLiteral("isAttach"), yesNo())
                .col(QStringLiteral("isImage"), yesNo())
                .col(QStringLiteral("SendDate"), dateNow());

    defs << Builder(QStringLiteral("s_EmailSetup"))
                .col(QStringLiteral("EMailSetupId"), key)
                .col(QStringLiteral("ShowName"), text(100))
                .col(QStringLiteral("EmailAddress"), text(100))
                .col(QStringLiteral("UserName"), text(100))
                .col(QStringLiteral("UserPassword"), text(100))
                .col(QStringLiteral("SMTPHost"), text(100))
                .col(QStringLiteral("PortNum"), integer())
                .col(QStringLiteral("IsSSL"), yesNo())
                .col(QStringLiteral("IsAuthor"), yesNo())
                .col(QStringLiteral("isSign"), yesNo())
                .col(QStringLiteral("SignText"), memo())
                .cols(numbered(QStringLiteral("userDefField"), 1, 5, text(255)))
                // Our own: "host:port" of a server found to speak TLS from the first byte.
                .col(QStringLiteral("TlsFirstServer"), text(255));

    defs << Builder(QStringLiteral("S_ChatType"))
                .col(QStringLiteral("ClassId"), key)
                .col(QStringLiteral("nodeName"), text(100))
                .col(QStringLiteral("parentId"), integer());

    defs << Builder(QStringLiteral("S_ChatInfo"))
                .col(QStringLiteral("ChatInfoID"), key)
                .col(QStringLiteral("nodeId"), integer())
                .col(QStringLiteral("chatText"), memo());

    defs << Builder(QStringLiteral("s_ChatSetup"))
                .col(QStringLiteral("ChatSetupID"), key)
                .col(QStringLiteral("cFontName"), text(50))
                .col(QStringLiteral("cFontSize"), integer())
                .col(QStringLiteral("cFontColor"), integer())
                .col(QStringLiteral("isBold"), yesNo())
                .col(QStringLiteral("isIta"), yesNo())
                .col(QStringLiteral("isUnder"), yesNo())
                .col(QStringLiteral("posTop"), integer())
                .col(QStringLiteral("posLeft"), integer())
                .col(QStringLiteral("posWidth"), integer())
                .col(QStringLiteral("posHeight"), integer());

    // DisCountMoney is declared INTEGER among REAL amounts. With integer affinity SQLite stores
    // 12.0 as 12 but keeps 12.5 as it is, so reading the column as a whole number could drop a
    // fraction that was stored.
    defs << Builder(QStringLiteral("S_CustomSale"))
                .col(QStringLiteral("CustomSaleID"), key)
                .col(QStringLiteral("CustomId"), integer())
                .col(QStringLiteral("SaleDate"), date())
                .col(QStringLiteral("SalePrice"), real())
                .col(QStringLiteral("SaleAmount"), real())
                .col(QStringLiteral("SaleMoney"), real())
                .col(QStringLiteral("DisCountMoney"), integer())
                .col(QStringLiteral("InfactMoney"), real())
                .col(QStringLiteral("userDefField1"), text(255))
                .col(QStringLiteral("userDefField2"), text(255))
                .col(QStringLiteral("Remark"), memo());

    // ---- tables of the schema steps ----
    defs << Builder(QStringLiteral("S_GoodsLib"))
                .col(QStringLiteral("GoodsLibId"), key)
                .col(QStringLiteral("GoodsTypeId"), integer() + QStringLiteral(" NOT NULL"))
                .col(QStringLiteral("GoodsNo"), text(40))
                .col(QStringLiteral("GoodsName"), text(255))
                .col(QStringLiteral("GoodsBar"), text(100))
                .col(QStringLiteral("GoodsUnit"), text(10))
                .col(QStringLiteral("GoodsPrice"), real())
                .col(QStringLiteral("GoodsStock"), integer())
                .col(QStringLiteral("BuyNowPrice"), real())
                .col(QStringLiteral("LastPrice"), real())
                .col(QStringLiteral("SaleAmount"), integer())
                .col(QStringLiteral("BeginUpDate"), date())
                .col(QStringLiteral("GoodsPoint"), real())
                .col(QStringLiteral("DaySale"), real())
                .col(QStringLiteral("WeekSale"), real())
                .col(QStringLiteral("MonthSale"), real())
                .col(QStringLiteral("riskyStock"), integer())
                .col(QStringLiteral("GoodsRemark"), text(255))
                .col(QStringLiteral("GoodsPic"), text(255))
                .cols(numbered(QStringLiteral("StrDef"), 1, 4, text(100)))
                .cols(numbered(QStringLiteral("IntDef"), 1, 3, integer()))
                .col(QStringLiteral("RealDef1"), real());

    // S_GoodsLib requires a GoodsTypeId in every row, so a type needs to exist before goods can be
    // filed under it. The database checks only that the value is not null, not that a type with
    // that id is there.
    defs << Builder(QStringLiteral("S_GoodsType"))
                .col(QStringLiteral("GoodsTypeId"), key)
                .col(QStringLiteral("TypeNo"), text(20))
                .col(QStringLiteral("TypeName"), text(20))
                .col(QStringLiteral("TypeRemark"), text(255));

    defs << Builder(QStringLiteral("S_GoodsProvider"))
                .col(QStringLiteral("GProviderID"), key)
                .col(QStringLiteral("GProviderNo"), text(20))
                .col(QStringLiteral("GProviderName"), text(200))
                .col(QStringLiteral("GProviderAdd"), text(255))
                .col(QStringLiteral("GWhatSale"), text(255))
                .col(QStringLiteral("GProviderLink"), text(100))
                .col(QStringLiteral("GTel"), text(200))
                .col(QStringLiteral("GMobileNo"), text(100))
                .col(QStringLiteral("GFax"), text(200))
                .col(QStringLiteral("GEmail"), text(255))
                .col(QStringLiteral("GWeb"), text(255))
                .col(QStringLiteral("GOpenBank"), text(255))
                .col(QStringLiteral("GBankID"), text(255))
                .col(QStringLiteral("GRateID"), text(255))
                .col(QStringLiteral("GbankName"), text(255))
                .col(QStringLiteral("GbankCard"), text(255))
                .col(QStringLiteral("GRemark"), memo())
                .cols(numbered(QStringLiteral("StrDef"), 1, 8, text(100)));

    // A purchase or sale number is drawn once; the index keeps two writers from sharing one.
    defs << Builder(QStringLiteral("S_BuyMaster"))
                .col(QStringLiteral("BuyMasterID"), key)
                .col(QStringLiteral("BuyNo"), text(20) + QStringLiteral(" NOT NULL"))
                .col(QStringLiteral("BuyDate"), date())
                .col(QStringLiteral("BuyMoney"), real())
                .col(QStringLiteral("GProviderID"), integer())
                .col(QStringLiteral("BuySubject"), text(255))
                .col(QStringLiteral("BuyRemark"), text(255))
                .cols(numbered(QStringLiteral("StrDef"), 1, 5, text(100)))
                .uniqueIndex(QStringLiteral("UX_BuyMaster_BuyNo"), QStringLiteral("BuyNo"));

    // The lines of a purchase are tied to their S_BuyMaster row by BuyNo and not by its id. The
    // number repeats here, once for each line, so only the master has the unique index. A change
    // of number in the master has to be made in its lines as well.
    defs << Builder(QStringLiteral("S_BuySlave"))
                .col(QStringLiteral("BuySlaveID"), key)
                .col(QStringLiteral("BuyNo"), text(20) + QStringLiteral(" NOT NULL"))
                .col(QStringLiteral("GoodsLibId"), integer() + QStringLiteral(" NOT NULL"))
                .col(QStringLiteral("BuySlavePrice"), real())
                .col(QStringLiteral("BuySlaveAmount"), integer())
                .col(QStringLiteral("BuySlaveDisCount"), real())
                .col(QStringLiteral("BuySlaveMoney"), real())
                .col(QStringLiteral("BuySlaveRemark"), text(255))
                .cols(numbered(QStringLiteral("StrDef"), 1, 5, text(100)));

    // Same pattern as the purchases: SaleNo is required, unique in this table, and repeated in the
    // lines of S_SaleSlave. A second master row with the same number makes the INSERT fail, which
    // the writer has to be ready for.
    defs << Builder(QStringLiteral("S_SaleMaster"))
                .col(QStringLiteral("SaleMasterID"), key)
                .col(QStringLiteral("SaleNo"), text(20) + QStringLiteral(" NOT NULL"))
                .col(QStringLiteral("SaleDate"), date())
                .col(QStringLiteral("SaleMoney"), real())
                .col(QStringLiteral("CustomID"), integer())
                .col(QStringLiteral("HowPay"), text(100))
                .col(QStringLiteral("HowSend"), text(100))
                .col(QStringLiteral("SendDate"), date())
                .col(QStringLiteral("SaleRemark"), text(255))
                .cols(numbered(QStringLiteral("StrDef"), 1, 5, text(100)))
                .uniqueIndex(QStringLiteral("UX_SaleMaster_SaleNo"), QStringLiteral("SaleNo"));

    defs << Builder(QStringLiteral("S_SaleSlave"))
                .col(QStringLiteral("SaleSlaveID"), key)
                .col(QStringLiteral("SaleNo"), text(20) + QStringLiteral(" NOT NULL"))
                .col(QStringLiteral("GoodsLibId"), integer() + QStringLiteral(" NOT NULL"))
                .col(QStringLiteral("SaleSlavePrice"), real())
                .col(QStringLiteral("SaleSlaveAmount"), integer())
                .col(QStringLiteral("SaleSlaveDisCount"), real())
                .col(QStringLiteral("SaleSlaveMoney"), real())
                .col(QStringLiteral("SaleSlavePoint"), real())
                .col(QStringLiteral("SaleSlaveRemark"), text(255))
                .cols(numbered(QStringLiteral("StrDef"), 1, 5, text(100)));

    defs << Builder(QStringLiteral("S_NotesType"))
                .col(QStringLiteral("NotesTypeId"), key)
                .col(QStringLiteral("NotesTypeName"), text(100));

    defs << Builder(QStringLiteral("S_NotesDes"))
                .col(QStringLiteral("NotesDesId"), key)
                .col(QStringLiteral("NotesTypeId"), integer())
                .col(QStringLiteral("NotesDate"), date())
                .col(QStringLiteral("NotesSubject"), text(255))
                .col(QStringLiteral("NotesDes"), memo());

    defs << Builder(QStringLiteral("S_PayoutType"))
                .col(QStringLiteral("PayoutTypeId"), key)
                .col(QStringLiteral("PayoutNo"), text(10))
                .col(QStringLiteral("PayoutName"), text(100))
                .col(QStringLiteral("PayoutMoney"), real())
                .col(QStringLiteral("PayoutTypeMemo"), text(255))
                .cols(numbered(QStringLiteral("userDefField"), 1, 5, text(255)));

    // SaleNo may be null here, unlike in the sale tables, so an entry can stand without a sale.
    defs << Builder(QStringLiteral("S_PayoutList"))
                .col(QStringLiteral("PayoutListID"), key)
                .col(QStringLiteral("PayoutDate"), date())
                .col(QStringLiteral("PayoutName"), text(100))
                .col(QStringLiteral("PayoutMoney"), real())
                .col(QStringLiteral("PayoutListMemo"), text(255))
                .col(QStringLiteral("SaleNo"), text(20))
                .cols(numbered(QStringLiteral("userDefField"), 1, 5, text(255)));

    defs << Builder(QStringLiteral("S_IncomeList"))
                .col(QStringLiteral("IncomeListId"), key)
                .col(QStringLiteral("IncomeDate"), date())
                .col(QStringLiteral("IncomeName"), text(100))
                .col(QStringLiteral("IncomeMoney"), real())
                .col(QStringLiteral("IncomeListMemo"), text(255))
                .cols(numbered(QStringLiteral("userDefField"), 1, 5, text(255)));

    // The only definition whose primary key is a text. It is no alias of the row id, so nothing
    // fills it in by itself; the key just keeps a value from being entered twice, ignoring case.
    // ensureTempMonth makes a temporary table of the same name and column.
    defs << Builder(QStringLiteral("S_TempMonth"))
                .col(QStringLiteral("TempMonthId"), text(10) + QStringLiteral(" PRIMARY KEY"));

    // The key is still an alias of the row id but without AUTOINCREMENT: once the row with the
    // highest id is deleted, SQLite may give that id to the next row. The same holds for Events.
    // Whoever deletes a row should remove references to its id as well, or they may come to point
    // at a different row.
    defs << Builder(QStringLiteral("Resources"))
                .col(QStringLiteral("ResourceID"), integer() + QStringLiteral(" NOT NULL PRIMARY KEY"))
                .col(QStringLiteral("Description"), text(255))
                .col(QStringLiteral("Notes"), memo())
                .col(QStringLiteral("ImageIndex"), integer())
                .col(QStringLiteral("ResourceActive"), yesNo())
                .cols(numbered(QStringLiteral("UserField"), 0, 9, text(100)));

    defs << Builder(QStringLiteral("RecordIDS"))
                .col(QStringLiteral("RecordIDSID"), key)
                .col(QStringLiteral("ResourceID"), integer())
                .col(QStringLiteral("EventID"), integer())
                .col(QStringLiteral("TaskID"), integer())
                .col(QStringLiteral("ContactID"), integer());

    defs << Builder(QStringLiteral("Events"))
                .col(QStringLiteral("RecordID"), integer() + QStringLiteral(" NOT NULL PRIMARY KEY"))
                .col(QStringLiteral("StartTime"), date())
                .col(QStringLiteral("EndTime"), date())
                .col(QStringLiteral("ResourceID"), integer())
                .col(QStringLiteral("Description"), text(255))
                .col(QStringLiteral("Notes"), memo())
                .col(QStringLiteral("Category"), integer())
                .col(QStringLiteral("AllDayEvent"), yesNo())
                .col(QStringLiteral("DingPath"), text(255))
                .col(QStringLiteral("AlarmSet"), yesNo())
                .col(QStringLiteral("AlarmAdvance"), integer())
                .col(QStringLiteral("AlarmAdvanceType"), integer())
                .col(QStringLiteral("SnoozeTime"), date())
                .col(QStringLiteral("RepeatCode"), integer())
                .col(QStringLiteral("RepeatRangeEnd"), date())
                .col(QStringLiteral("CustomInterval"), integer())
                .cols(numbered(QStringLiteral("UserField"), 0, 9, text(100)));

    defs << Builder(QStringLiteral("S_MyField"))
                .col(QStringLiteral("MyFieldID"), key)
                .col(QStringLiteral("MyFieldName"), text(20))
                .col(QStringLiteral("MyFieldDefault"), text(100))
                .col(QStringLiteral("MyFieldShow"), text(100))
                .col(QStringLiteral("IsShow"), yesNo())
                .cols(numbered(QStringLiteral("userDefField"), 1, 3, text(255)));

    // Each change is logged with the values before and after it, in pairs of Old and New columns,
    // so a row can be read without the rows around it. A new value to be tracked needs both
    // columns.
    defs << Builder(QStringLiteral("S_MoneyLog"))
                .col(QStringLiteral("MoneyLogId"), key)
                .col(QStringLiteral("LogFlag"), integer())
                .col(QStringLiteral("LogTime"), date())
                .col(QStringLiteral("OldMoney"), real())
                .col(QStringLiteral("OldPoint"), real())
                .col(QStringLiteral("OldCounter"), integer())
                .col(QStringLiteral("NewMoney"), real())
                .col(QStringLiteral("NewPoint"), real())
                .col(QStringLiteral("NewCounter"), integer())
                .cols(numbered(QStringLiteral("IntDef"), 1, 3, integer()))
                .cols(numbered(QStringLiteral("RealDef"), 1, 3, real()))
                .col(QStringLiteral("CustomID"), integer())
                .col(QStringLiteral("OldEndDate"), date())
                .col(QStringLiteral("newEndDate"), date())
                .col(QStringLiteral("OldCardType"), integer())
                .col(QStringLiteral("newCardType"), integer());

    // Neither required nor unique, SaleNo allows several entries for one sale, and entries for
    // none.
    defs << Builder(QStringLiteral("S_RECIEVELIST"))
                .col(QStringLiteral("RECIEVELISTID"), key)
                .col(QStringLiteral("SaleNo"), text(20))
                .col(QStringLiteral("RECIEVEDATE"), date())
                .col(QStringLiteral("RECIEVEMONEY"), real())
                .col(QStringLiteral("RECIEVEMEMO"), text(255))
                .col(QStringLiteral("RECIEVEDEF1"), text(255));

    return defs;
}

// Built on the first call and never changed afterwards, so the reference and the iterators taken
// from it stay valid for the life of the program. C++ guarantees that the initialization runs once
// even when two threads arrive together.
const QHash<QString, TableDefinition> &definitions()
{
    static const QHash<QString, TableDefinition> byName = [] {
        QHash<QString, TableDefinition> out;
        // Keys are in lower case because SQLite ignores case in table names: s_user and S_User
        // must find the same definition. Two definitions differing only in case would share a key,
        // and the later one would silently replace the earlier.
        for (const TableDefinition &def : buildDefinitions())
            out.insert(def.name.toLower(), def);
        return out;
    }();
    return byName;
}

// Gives one column as it stands in CREATE TABLE and in ALTER TABLE, for example "user_name"
// VARCHAR(50) COLLATE NOCASE. The name is quoted so that it may also be an SQL keyword; the type
// is left bare because it can carry constraints and defaults.
QString columnDefinition(const Column &column)
{
    return QStringLiteral("\"%1\" %2").arg(column.name, column.type);
}

} // namespace

// The tables of a new database, in the order they are created. Each name needs a definition, or
// createTemplate stops with an unknown table. The journals, the message parts and the tables of
// the schema steps are left out on purpose of this list: createTable knows them, but they have to
// be asked for by name.
QStringList templateTables()
{
    return {QStringLiteral("s_DBInfo"),        QStringLiteral("S_User"),          QStringLiteral("S_ComSetup"),
            QStringLiteral("s_companyName"),   QStringLiteral("S_CustomInfo"),    QStringLiteral("S_ClassType"),
            QStringLiteral("S_CustomType"),    QStringLiteral("S_CustomHistory"), QStringLiteral("S_PrintCoverTemp"),
            QStringLiteral("S_GroupEmailTemp"), QStringLiteral("Ready_sms"),      QStringLiteral("Temp_Ready_sms"),
            QStringLiteral("S_smsLog"),        QStringLiteral("Receive_sms"),     QStringLiteral("S_Sms"),
            QStringLiteral("S_SmsClass"),      QStringLiteral("S_MobilePB"),      QStringLiteral("S_TelRecord"),
            QStringLiteral("S_EmailWait"),     QStringLiteral("S_EmailBody"),     QStringLiteral("S_EmailAttach"),
            QStringLiteral("S_EmailImage"),    QStringLiteral("S_EmailResult"),   QStringLiteral("s_EmailSetup"),
            QStringLiteral("S_ChatType"),      QStringLiteral("S_ChatInfo"),      QStringLiteral("s_ChatSetup"),
            QStringLiteral("S_CustomSale")};
}

// Tells whether createTable could make the table, not whether a database has it; the latter is
// hasTable's question.
bool isKnownTable(const QString &table)
{
    return definitions().contains(table.toLower());
}

// Creates one table by its defined name, whatever case the caller used, and then its indexes.
// There is no IF NOT EXISTS, so a table that is already there gives an error; ask hasTable first.
// It opens no transaction of its own: when an index fails the table stays, unless the caller rolls
// back.
SqlResult createTable(QSqlDatabase db, const QString &table)
{
    const auto it = definitions().constFind(table.toLower());
    if (it == definitions().constEnd()) {
        // An unknown name is reported as an ordinary failed result, without touching the database,
        // so callers need only one kind of error check.
        SqlResult unknown;
        unknown.error = QStringLiteral("unknown table %1").arg(table);
        return unknown;
    }
    QStringList columns;
    for (const Column &column : it->columns)
        columns.append(columnDefinition(column));
    // For S_TempMonth this runs CREATE TABLE "S_TempMonth" ("TempMonthId" VARCHAR(10) COLLATE
    // NOCASE PRIMARY KEY). Both texts are filled in by one call of arg, so a percent sign inside
    // the first could not be taken for a placeholder.
    SqlResult result = Sql::exec(db, QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(it->name, columns.join(QStringLiteral(", "))));
    for (const QString &index : it->indexes) {
        // Checked before each index, so the first pass covers the CREATE TABLE itself. The error
        // returned is that of the first statement that failed.
        if (!result)
            break;
        result = Sql::exec(db, index);
    }
    return result;
}

// Neither name is looked up in the definitions, and a column that exists already makes the
// statement fail, so ask hasColumn first. SQLite cannot add a primary key this way, nor a NOT NULL
// column without a default. Existing rows show the column's default: 0 for yesNo(), null for a
// type without one.
SqlResult addColumn(QSqlDatabase db, const QString &table, const Column &column)
{
    return Sql::exec(db, QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN %2").arg(table, columnDefinition(column)));
}

// Meant for an empty database: a template table that is already present makes it fail. Tables and
// rows share one transaction, which SQLite allows for CREATE TABLE as well, and each failure
// returns before the commit.
SqlResult createTemplate(QSqlDatabase db)
{
    SqlTransaction tx(db);
    if (!tx.isActive()) {
        SqlResult failed;
        failed.error = tx.error();
        return failed;
    }
    SqlResult result;
    for (const QString &table : templateTables()) {
        result = createTable(db, table);
        if (!result)
            return result;
    }
    struct Row {
        QString sql;
        QVariantList args;
    };
    // Run in this order once all the tables exist. The values are bound by position, so each list
    // must match its column list in number and order; S_ComSetup has eleven of both. In a new file
    // the three directories get the ids 1, 2 and 3 from the order of their statements.
    const QList<Row> rows = {
        {QStringLiteral("INSERT INTO s_DBInfo (DBVersion) VALUES (?)"), {templateVersion}},
        {QStringLiteral("INSERT INTO S_User (user_name, user_Pass) VALUES (?, ?)"),
         {QStringLiteral("admin"), QString()}},
        {QStringLiteral("INSERT INTO S_ComSetup (Comport, ComRate, userDefField2, TelPort, TelRate, PortType3, "
                        "userDefField3, userDefField4, Comport2, faceNum, userDefField1) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         // No port until the user chooses one: COMn stands for a device that may exist with
         // nothing attached, and opening it at every start only says so.
         {QStringLiteral("关闭"), 9600, QStringLiteral("常规"), QStringLiteral("关闭"), QStringLiteral("1200"),
          QStringLiteral("专用猫"), QStringLiteral("否"), QStringLiteral("否"), QStringLiteral("关闭"), 0,
          QStringLiteral("60")}},
        {QStringLiteral("INSERT INTO s_companyName (CompanyName) VALUES (?)"), {QString()}},
        // Top directories have parent 0: no directory has that id.
        {QStringLiteral("INSERT INTO S_ClassType (nodeName, prentId) VALUES (?, 0)"), {QStringLiteral("我的客户")}},
        {QStringLiteral("INSERT INTO S_ClassType (nodeName, prentId) VALUES (?, 0)"), {QStringLiteral("我的朋友")}},
        {QStringLiteral("INSERT INTO S_ClassType (nodeName, prentId) VALUES (?, 0)"), {QStringLiteral("我的同事")}},
    };
    for (const Row &row : rows) {
        result = Sql::exec(db, row.sql, row.args);
        if (!result)
            return result;
    }
    if (!tx.commit()) {
        // At this point the result still says success from the last INSERT. Without resetting it,
        // a failed commit would be reported as a finished template although nothing was kept.
        result.ok = false;
        result.error = tx.error();
    }
    return result;
}

QString declaredType(QSqlDatabase db, const QString &table, const QString &column)
{
    const auto info = Sql::select(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
    for (const QSqlRecord &row : info.value()) {
        if (row.value(0).toString().compare(column, Qt::CaseInsensitive) == 0)
            return row.value(1).toString();
    }
    return {};
}

// Returns the declared number of characters, 0 for TEXT, which has no limit, and -1 for the rest,
// including a missing column. Callers must keep 0 and -1 apart: VARCHAR(50) gives 50, TEXT gives
// 0, INTEGER gives -1, and so does VARCHAR without a number.
int declaredLength(QSqlDatabase db, const QString &table, const QString &column)
{
    const QString type = declaredType(db, table, column).toUpper();
    // Compiled once and kept. The pattern has to fit the whole type, so CHAR (6) gives 6 but
    // NVARCHAR(20) does not match. It is written in capitals because the type was turned to upper
    // case just before.
    static const QRegularExpression sized(QRegularExpression::anchoredPattern(QStringLiteral("(?:VAR)?CHAR\\s*\\((\\d+)\\)")));
    const QRegularExpressionMatch match = sized.match(type);
    if (match.hasMatch())
        return match.captured(1).toInt();
    if (type == QLatin1String("TEXT"))
        return 0;
    return -1;
}

// Ignores case as SQLite itself does with table names, so s_tempmonth finds S_TempMonth. Views and
// indexes do not count. Temporary tables are listed in a separate catalogue, so the one made by
// ensureTempMonth is not seen here.
bool hasTable(QSqlDatabase db, const QString &table)
{
    return Sql::value(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                      {table}).value().toInt() > 0;
}

bool hasColumn(QSqlDatabase db, const QString &table, const QString &column)
{
    // Relies on each column having a declared type, as all those defined above do; a column
    // declared without one would read as absent.
    return !declaredType(db, table, column).isEmpty();
}

// A temporary table belongs to its connection and vanishes when that closes, so each connection
// that uses it has to call this first. While it exists, the plain name s_tempMonth means this
// table even if the file has an S_TempMonth, because SQLite looks among temporary tables first. A
// repeated call keeps the rows already in it, so a caller that wants it empty must clear it.
SqlResult ensureTempMonth(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS s_tempMonth (TempMonthId %1 PRIMARY KEY)").arg(text(10)));
}

} // namespace Schema
