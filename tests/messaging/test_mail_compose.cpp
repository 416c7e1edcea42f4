/*
 * Checks what happens to a mail between the composer and the queue: address fields, attachment
 * captions, the HTML body, salutations, the rules for group mail, its recipient list and the
 * signature. Most tests are tables of input and expected result for functions that need no
 * database. The tests of recipients and signature open their own upgraded database, insert
 * customers or accounts by SQL, and count rows to see what was queued, kept or removed.
 */
#include "common/Clock.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "messaging/AttachmentCaption.h"
#include "messaging/GroupEmailRecipients.h"
#include "messaging/GroupMailRules.h"
#include "messaging/MailAccountInfo.h"
#include "messaging/MailAddresses.h"
#include "messaging/MailBodyBuilder.h"
#include "messaging/MailDraft.h"
#include "messaging/MailQueue.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QtTest>

namespace {

// Reads a single number straight from the tables, so a check does not depend on the class whose
// work it judges.
int count(QSqlDatabase db, const QString &sql, const QVariantList &args = {})
{
    return Sql::value(db, sql, args).value().toInt();
}

// The document as the rich-text editor writes it.
QString editorHtml(const QString &body)
{
    // The doctype, the utf-8 charset and the lower-case html tags are here on purpose: the body
    // builder has to replace them, and the body test looks for what it puts in their place.
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
                          "<html><head><meta name=\"qrichtext\" content=\"1\" /><meta charset=\"utf-8\" />"
                          "<style type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style></head>"
                          "<body style=\" font-family:'宋体'; font-size:10pt;\">\n")
        + body + QStringLiteral("</body></html>");
}

// Gives id1@host, id2@host and so on, in place of ids that differ on each run, so the expected
// HTML can be written out. The counter sits behind a shared pointer because a std::function may be
// copied, and all copies have to go on with the same count.
std::function<QString()> countingIds()
{
    auto next = std::make_shared<int>(0);
    return [next] { return QStringLiteral("id%1@host").arg(++*next); };
}

} // namespace

class TestMailCompose : public QObject
{
    Q_OBJECT
private slots:
    // Runs after a failed test too. The connections are shared by the whole process, so they are
    // closed here before another test opens its own database.
    void cleanup()
    {
        Clock::reset();
        Database::closeAll();
    }

    void addressField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("badItem");
        QTest::addColumn<int>("badStart");
        QTest::newRow("comma and blank") << "a@b.cn, c@d.cn" << "a@b.cn; c@d.cn" << "" << -1;
        // The empty piece after the last semicolon is not an address and must not be reported as a
        // bad one.
        QTest::newRow("trailing semicolon") << "a@b.cn;" << "a@b.cn;" << "" << -1;
        // A line break separates addresses just as a semicolon does.
        QTest::newRow("line breaks") << "a@b.cn\r\nc-d.e_f@x-y.com.cn" << "a@b.cn\r\nc-d.e_f@x-y.com.cn" << "" << -1;
        QTest::newRow("blank inside") << "x@y.cn; a b@c.cn" << "x@y.cn; a b@c.cn" << "a b@c.cn" << 8;
        QTest::newRow("no dot after @") << "a@bcn" << "a@bcn" << "a@bcn" << 0;
        // The letters of the address pattern are the ASCII ones only, although the text is
        // Unicode.
        QTest::newRow("Chinese letters are no \\w") << "x@y.cn,张三@y.cn" << "x@y.cn;张三@y.cn" << "张三@y.cn" << 7;
        QTest::newRow("double dot") << "a..b@c.cn" << "a..b@c.cn" << "a..b@c.cn" << 0;
        QTest::newRow("trailing dot") << "a@c.cn." << "a@c.cn." << "a@c.cn." << 0;
    }
    void addressField()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QString, badItem);
        QFETCH(int, badStart);
        // The conversion comes first because findInvalid() is given the text as it will be stored,
        // and its position refers to that text.
        const QString text = MailAddresses::commasToSemicolons(field);
        QCOMPARE(text, stored);
        const auto problem = MailAddresses::findInvalid(text);
        QCOMPARE(problem.has_value(), !badItem.isEmpty());
        if (problem) {
            QCOMPARE(problem->item, badItem);
            QCOMPARE(problem->start, badStart);
            // Position and item must agree, so that a caller can mark the bad address in the
            // field.
            QCOMPARE(text.mid(problem->start, problem->item.size()), badItem);
            QCOMPARE(problem->text, badItem + QStringLiteral("不是有效的Email地址。"));
        }
    }

    // The composer's check of both fields before a save, which the program's own mails share.
    void draftAddresses_data()
    {
        QTest::addColumn<QString>("sendTo");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("sendToAfter");
        QTest::addColumn<QString>("ccAfter");
        QTest::addColumn<QString>("field"); // "", "sendTo" or "cc"
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        const QString bad = QStringLiteral("不是有效的Email地址。");
        // The recipients lose their outer blanks, while the blank after the first separator stays.
        QTest::newRow("both good, commas stored as ;") << " a@b.cn, c@d.cn " << "e@f.cn,g@h.cn" << "a@b.cn; c@d.cn"
                                                       << "e@f.cn;g@h.cn" << "" << -1 << "";
        QTest::newRow("no recipient") << "" << "e@f.cn" << "" << "e@f.cn" << "sendTo" << -1 << "请填写收件人Email地址。";
        // A field of blanks counts as empty but is left as typed. There is nothing to mark, so the
        // position is -1.
        QTest::newRow("blanks only") << " \r\n" << "" << " \r\n" << "" << "sendTo" << -1 << "请填写收件人Email地址。";
        // The check stops at the first bad field: the recipients are already converted, the copies
        // still have their comma. The bad "x" follows six characters and a semicolon, so it starts
        // at 7.
        QTest::newRow("bad recipient leaves the copies") << "a@b.cn,x" << "e@f.cn,g" << "a@b.cn;x" << "e@f.cn,g" << "sendTo"
                                                         << 7 << QStringLiteral("x") + bad;
        QTest::newRow("bad copy") << "a@b.cn" << "e@f.cn; g h" << "a@b.cn" << "e@f.cn; g h" << "cc" << 8 << QStringLiteral("g h") + bad;
        // Unlike the recipients, the copies may be missing, and blanks alone count as missing.
        QTest::newRow("empty copies are not checked") << "a@b.cn" << "  " << "a@b.cn" << "  " << "" << -1 << "";
    }
    void draftAddresses()
    {
        QFETCH(QString, sendTo);
        QFETCH(QString, cc);
        QFETCH(QString, sendToAfter);
        QFETCH(QString, ccAfter);
        QFETCH(QString, field);
        QFETCH(int, start);
        QFETCH(QString, text);
        MailDraft draft;
        draft.sendTo = sendTo;
        draft.cc = cc;
        // checkAddresses() rewrites the fields of the draft it is given, so the draft is compared
        // as well as the answer, also in the rows where a problem is found.
        const auto problem = MailDrafts::checkAddresses(draft);
        QCOMPARE(draft.sendTo, sendToAfter);
        QCOMPARE(draft.cc, ccAfter);
        QCOMPARE(problem.has_value(), !field.isEmpty());
        if (!problem)
            return;
        QCOMPARE(problem->field, field == QLatin1String("cc") ? MailDrafts::AddressProblem::Cc : MailDrafts::AddressProblem::SendTo);
        QCOMPARE(problem->start, start);
        QCOMPARE(problem->text, text);
        if (start >= 0) {
            // The position applies to the rewritten field, so the piece is cut from the draft and
            // not from the row's input.
            const QString &checked = field == QLatin1String("cc") ? draft.cc : draft.sendTo;
            QCOMPARE(checked.mid(start, problem->length) + QStringLiteral("不是有效的Email地址。"), text);
        }
    }

    // The unit is chosen by size in bytes: below 1024 bytes, below 1048576 KB, from there MB. The
    // number has at most two decimals and no trailing zeros: 1035 / 1024 = 1.0107 becomes 1.01,
    // and 1536 / 1024 is 1.5.
    void attachmentCaptions_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("caption");
        // A size of zero leaves the place of the number empty.
        QTest::newRow("empty file") << qint64(0) << "报价.txt  ( 字节)";
        QTest::newRow("bytes") << qint64(1023) << "报价.txt  (1023 字节)";
        QTest::newRow("one KB") << qint64(1024) << "报价.txt  (1 KB)";
        QTest::newRow("KB with decimals") << qint64(1536) << "报价.txt  (1.5 KB)";
        QTest::newRow("rounded KB") << qint64(1035) << "报价.txt  (1.01 KB)";
        // The unit is settled before rounding: 1048575 / 1024 is just under 1024 and rounds up to
        // it, but the caption stays in KB.
        QTest::newRow("just below a MB") << qint64(1048575) << "报价.txt  (1024 KB)";
        QTest::newRow("MB") << qint64(1572864) << "报价.txt  (1.5 MB)";
    }
    void attachmentCaptions()
    {
        QFETCH(qint64, size);
        QFETCH(QString, caption);
        // Only the last part of the path appears in the caption.
        QCOMPARE(attachmentCaption(QStringLiteral("/home/店/报价.txt"), size), caption);
    }

    // One build gives two versions of the document: docSource, which keeps the local picture
    // addresses, and sendMsg, where they are replaced by content ids. Mixing them up would either
    // send paths of this computer or keep ids that no editor can resolve.
    void bodyTurnsLocalPicturesIntoContentIds()
    {
        // One local picture twice (its Chinese name percent-encoded as in the document) and a
        // web picture.
        const QString local = QStringLiteral("file:///tmp/%E5%9B%BE%20%E7%89%87.png");
        // The ampersand is escaped, as HTML attributes require. The list of addresses must have it
        // decoded, while the body must keep it as it is.
        const QString web = QStringLiteral("http://shop.test/logo.png?a=1&amp;b=2");
        const QString html = editorHtml(QStringLiteral("<p>你好<img src=\"%1\" /><img src=\"%2\" /><img src=\"%1\" width=\"20\" /></p>")
                                            .arg(local, web));
        const BuiltMailBody built = MailBodyBuilder(countingIds()).build(html, QStringLiteral("你好"));

        // All pictures are listed in document order, the web picture and the repeated one
        // included.
        QCOMPARE(built.pictureAddresses,
                 QStringList({local, QStringLiteral("http://shop.test/logo.png?a=1&b=2"), local}));
        // Only local files are attached. The same file used twice gives two entries with an id
        // each, because every place in the text gets its own.
        QCOMPARE(built.pictures.size(), 2);
        // The file name is the decoded path, with the Chinese character and the blank restored,
        // since it is needed to open the file.
        QCOMPARE(built.pictures[0].fileName, QStringLiteral("/tmp/图 片.png"));
        QCOMPARE(built.pictures[1].fileName, QStringLiteral("/tmp/图 片.png"));
        // The id has angle brackets here, as a Content-ID header is written. The cid: address in
        // the HTML must go without them.
        QCOMPARE(built.pictures[0].cid, QStringLiteral("<id1@host>"));
        QCOMPARE(built.pictures[1].cid, QStringLiteral("<id2@host>"));

        const MailBody &body = built.body;
        // The editor's own opening is replaced by a fixed doctype and an upper-case HTML tag, and
        // its charset by gb2312. No trace of utf-8 may remain, or the document would state two
        // charsets.
        QVERIFY(body.docSource.startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
                                                          "<HTML><head>")));
        QVERIFY(body.docSource.endsWith(QStringLiteral("</body></HTML>")));
        QVERIFY(body.docSource.contains(QStringLiteral("charset=gb2312")));
        QVERIFY(!body.docSource.contains(QStringLiteral("utf-8")));
        QCOMPARE(body.docSource.count(local), 2);
        QCOMPARE(body.sendMsg.count(QStringLiteral("src=\"cid:")), 2);
        QVERIFY(body.sendMsg.contains(QStringLiteral("src=\"cid:id1@host\"")));
        // Only the address is exchanged; other attributes of the picture, such as its width, stay.
        QVERIFY(body.sendMsg.contains(QStringLiteral("src=\"cid:id2@host\" width=\"20\"")));
        QVERIFY(!body.sendMsg.contains(QStringLiteral("file:"), Qt::CaseInsensitive));
        QVERIFY(body.sendMsg.contains(web));
        // innerHtml is what stands between the body tags, without the tags themselves.
        QVERIFY(body.innerHtml.startsWith(QStringLiteral("<p>你好<img")));
        QVERIFY(body.innerHtml.endsWith(QStringLiteral("</p>")));
        QCOMPARE(body.plainMsg, QStringLiteral("你好"));

        // The layout for an edited mail begins with the text of documentType(), followed directly
        // by the HTML tag.
        const BuiltMailBody edited = MailBodyBuilder(countingIds()).build(html, {}, MailBodyBuilder::Layout::EditedMail);
        QVERIFY(edited.body.docSource.startsWith(MailBodyBuilder::documentType() + QStringLiteral("<HTML><head>")));
    }

    // Types 1, 2, 3 and 6 use the full name, types 4, 5 and 7 only its first character. Types 2
    // and 4 add the position; 3 and 5 add 先生 or 小姐, 6 and 7 add 先生 or 女士. Other types, such as 0
    // and 8, give an empty text.
    void salutations_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("salutation");
        QTest::newRow("0 none") << 0 << "张三" << "经理" << "男" << "";
        QTest::newRow("8 unknown") << 8 << "张三" << "经理" << "男" << "";
        QTest::newRow("1 name") << 1 << "张三" << "经理" << "男" << "张三";
        QTest::newRow("1 no name") << 1 << "" << "经理" << "男" << "";
        QTest::newRow("2 name+position") << 2 << "张三" << "主任" << "" << "张三主任";
        QTest::newRow("2 no position adds nothing") << 2 << "张三" << "" << "男" << "张三";
        QTest::newRow("3 man") << 3 << "张三" << "" << "男" << "张三先生";
        QTest::newRow("3 woman") << 3 << "李四" << "" << "女" << "李四小姐";
        QTest::newRow("3 sex empty") << 3 << "李四" << "" << "" << "李四";
        // A sex other than 男 or 女 is treated like an empty one: no title is added.
        QTest::newRow("3 sex other") << 3 << "李四" << "" << "未知" << "李四";
        // The surname is the first character of the name, so 欧阳娜 with 总监 gives 欧总监.
        QTest::newRow("4 surname+position") << 4 << "欧阳娜" << "总监" << "女" << "欧总监";
        // Only type 4 falls back to 经理 when the position is empty; type 2 adds nothing in that
        // case.
        QTest::newRow("4 no position is 经理") << 4 << "王五" << "" << "" << "王经理";
        QTest::newRow("5 woman") << 5 << "李四" << "" << "女" << "李小姐";
        QTest::newRow("5 sex empty") << 5 << "李四" << "" << "" << "李";
        QTest::newRow("6 woman") << 6 << "李四" << "" << "女" << "李四女士";
        QTest::newRow("6 man") << 6 << "张三" << "" << "男" << "张三先生";
        QTest::newRow("7 woman") << 7 << "李四" << "" << "女" << "李女士";
        QTest::newRow("7 man") << 7 << "张三" << "" << "男" << "张先生";
        QTest::newRow("7 sex empty") << 7 << "张三" << "" << "" << "张";
    }
    void salutations()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, position);
        QFETCH(QString, sex);
        QFETCH(QString, salutation);
        QCOMPARE(GroupMailRules::makeSalutation(type, name, position, sex), salutation);
    }

    // In subject and body ?%? is the place of the salutation and ### that of the company. A mark
    // and its choice must come together, so both a choice without its mark and a mark without its
    // choice are refused. Each refused row breaks one rule only, so the expected text shows which
    // check spoke.
    void groupChecks_data()
    {
        QTest::addColumn<int>("recipients");
        QTest::addColumn<int>("usable");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("subjectType");
        QTest::addColumn<bool>("subjectCompany");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("bodyType");
        QTest::addColumn<bool>("bodyCompany");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("refusalAfterYes");
        const bool t = true, f = false;
        QTest::newRow("1 no recipient") << 0 << 0 << "通知" << 0 << f << "<p>你好</p>" << 0 << f << "请添加客户！" << f << "";
        QTest::newRow("2 blank subject") << 2 << 2 << "  " << 0 << f << "<p>你好</p>" << 0 << f << "请填写邮件主题！" << f << "";
        QTest::newRow("3 subject type without mark") << 2 << 2 << "通知" << 3 << f << "<p>你好</p>" << 0 << f
                                                     << "您选择了称呼类型，但邮件标题没有字符串?%?，请核对！" << f << "";
        QTest::newRow("4 company ticked without mark") << 2 << 2 << "通知" << 0 << t << "<p>你好</p>" << 0 << f
                                                       << "您选择了主题插入公司名称，但邮件标题没有字符串###，请核对！" << f << "";
        QTest::newRow("4 mark without company") << 2 << 2 << "###通知" << 0 << f << "<p>你好</p>" << 0 << f
                                                << "您没有选择主题插入公司名称，但邮件标题包含字符串###，请核对！" << f << "";
        QTest::newRow("5 mark without type") << 2 << 2 << "?%?通知" << 0 << f << "<p>你好</p>" << 0 << f
                                             << "您没有选择称呼类型，但邮件标题包含字符串?%?，请核对！" << f << "";
        QTest::newRow("6 body company without mark") << 2 << 2 << "通知" << 0 << f << "<p>你好</p>" << 0 << t
                                                     << "您选择了正文插入公司名称，但邮件正文没有字符串###，请核对！" << f << "";
        QTest::newRow("6 body mark without company") << 2 << 2 << "通知" << 0 << f << "<p>###你好</p>" << 0 << f
                                                     << "您没有选择了正文插入公司名称，但邮件正文包含字符串###，请核对！" << f << "";
        QTest::newRow("7 body type without mark") << 2 << 2 << "通知" << 0 << f << "<p>你好</p>" << 1 << f
                                                  << "您选择了称呼类型，但邮件正文没有字符串?%?，请核对！" << f << "";
        QTest::newRow("8 body mark without type") << 2 << 2 << "通知" << 0 << f << "<p>?%?你好</p>" << 0 << f
                                                  << "您没有选择称呼，但邮件正文包含有字符串?%?，请核对！" << f << "";
        QTest::newRow("all marks right") << 2 << 2 << "?%?###通知" << 7 << t << "<p>?%?###</p>" << 4 << t << "" << f << "";
        // Three recipients with two usable addresses are no reason to refuse, only to ask.
        QTest::newRow("9 one red asks") << 3 << 2 << "通知" << 0 << f << "<p>你好</p>" << 0 << f << "" << t << "";
        // If the user agrees to leave out the bad addresses, nobody remains. The refusal for an
        // empty list is then due after the yes, so it is delivered together with the question.
        QTest::newRow("9 all red asks then refuses") << 2 << 0 << "通知" << 0 << f << "<p>你好</p>" << 0 << f << "" << t
                                                     << "请添加客户！";
    }
    void groupChecks()
    {
        GroupMailRules::Form form;
        QFETCH(int, recipients);
        QFETCH(int, usable);
        form.recipients = recipients;
        form.usableRecipients = usable;
        QFETCH(QString, subject);
        form.subject = subject;
        QFETCH(int, subjectType);
        form.subjectSalutation = subjectType;
        QFETCH(bool, subjectCompany);
        form.subjectCompany = subjectCompany;
        QFETCH(QString, body);
        form.bodyHtml = body;
        QFETCH(int, bodyType);
        form.bodySalutation = bodyType;
        QFETCH(bool, bodyCompany);
        form.bodyCompany = bodyCompany;
        QFETCH(QString, refusal);
        QFETCH(bool, asks);
        QFETCH(QString, refusalAfterYes);
        const GroupMailRules::Verdict verdict = GroupMailRules::check(form);
        QCOMPARE(verdict.refusal, refusal);
        // The question has a fixed wording, so the rows only say whether it is asked.
        QCOMPARE(verdict.question, asks ? GroupMailRules::invalidAddressQuestion() : QString());
        QCOMPARE(verdict.refusalAfterYes, refusalAfterYes);
    }

    // Follows four customers through the list, the queue and the clean-up. The list joins them
    // with their categories, so one whose category is missing is not shown although its row is in
    // the table.
    void recipientListAndItsCleanUp()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openUpgradedDatabase(folder);
        QVERIFY(db.isOpen());
        const int shops = Sql::insert(db, QStringLiteral("S_ClassType"), {{QStringLiteral("nodeName"), QStringLiteral("商户")}})
                              .lastInsertId.toInt();
        // Stores a customer and puts it on the recipient list. A QVERIFY that fails in here leaves
        // only the lambda, but the test still counts as failed.
        const auto customer = [&](const QString &name, const QString &mail, int node) {
            const int id = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                       {{QStringLiteral("CustomName"), name}, {QStringLiteral("ContactEmail"), mail},
                                        {QStringLiteral("CustomSex"), QStringLiteral("女")},
                                        {QStringLiteral("CustomCompany"), name + QStringLiteral("商行")},
                                        {QStringLiteral("nodeId"), node}})
                               .lastInsertId.toInt();
            QVERIFY(Sql::insert(db, QStringLiteral("S_GroupEmailTemp"), {{QStringLiteral("customId"), id}}));
        };
        customer(QStringLiteral("张三"), QStringLiteral("z@shop.cn"), shops);
        customer(QStringLiteral("李四"), QStringLiteral("无地址"), shops);
        customer(QStringLiteral("王五"), QStringLiteral("w@shop.cn"), shops);
        // No category has this id, so four rows in S_GroupEmailTemp give a list of three.
        customer(QStringLiteral("赵六"), QStringLiteral("gone@shop.cn"), shops + 100); // its category is gone

        auto rows = Sql::select(db, GroupEmailRecipients::listStatement());
        QCOMPARE(rows.value().size(), 3);
        QCOMPARE(rows.value()[0].value(QStringLiteral("nodeName")).toString(), QStringLiteral("商户"));

        // Three recipients with one red: two queue rows.
        GroupMail mail;
        mail.subject = QStringLiteral("?%?您好");
        // Salutation type 5 for the subject and type 1 for the body, with the company in the
        // subject only. The first recipient below shows all four choices.
        const GroupEmailRecipients::Choice choice{5, 1, true, false};
        for (const QSqlRecord &row : rows.value()) {
            // recipientOf() looks values up by column name, so each record is turned into a hash
            // first.
            QVariantHash values;
            for (int i = 0; i < row.count(); ++i)
                values.insert(row.fieldName(i), row.value(i));
            mail.recipients.append(GroupEmailRecipients::recipientOf(values, choice));
        }
        // Type 5 takes the surname 张 and, for 女, adds 小姐; type 1 is the bare name.
        QCOMPARE(mail.recipients[0].subjectSalutation, QStringLiteral("张小姐"));
        QCOMPARE(mail.recipients[0].bodySalutation, QStringLiteral("张三"));
        QCOMPARE(mail.recipients[0].subjectCompany, QStringLiteral("张三商行"));
        QCOMPARE(mail.recipients[0].bodyCompany, QString());
        const MailSaved saved = MailQueue(db).appendGroup(mail);
        QVERIFY2(saved, qPrintable(saved.error));
        // 李四 has no real address and is passed over by appendGroup() itself, so callers need not
        // filter the recipients beforehand.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailWait")), 2);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_EmailWait WHERE SendToList = '无地址'")), 0);

        QVERIFY(GroupEmailRecipients::removeInvalid(db));
        rows = Sql::select(db, GroupEmailRecipients::listStatement());
        // removeInvalid() takes 李四 off, which leaves 张三 and 王五 in the list.
        QCOMPARE(rows.value().size(), 2);
        QVERIFY(GroupEmailRecipients::remove(db, rows.value()[0].value(QStringLiteral("GroupEmailTempID"))));
        // Of the four rows 李四 and the first listed customer are gone. 王五 is left, and so is 赵六,
        // who is not listed but still has a row.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_GroupEmailTemp")), 2);
        QVERIFY(GroupEmailRecipients::clear(db));
        // clear() empties the table itself, so the unlisted row goes too.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_GroupEmailTemp")), 0);
    }

    // The result is the bare address that can be handed to a mail server, taken out of its display
    // name if there is one. The rejected rows cover what a careless pattern would let through,
    // such as two addresses in one field or letters outside ASCII.
    void sendableAddresses_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("address"); // empty: skipped
        QTest::newRow("plain") << " z@shop.cn " << "z@shop.cn";
        QTest::newRow("display name form") << "张三 <z@shop.cn>" << "z@shop.cn";
        // The comma belongs to the quoted name and must not split the field into two addresses.
        QTest::newRow("quoted display name") << "\"Zhang, San\" <z.san+news@mail.shop.cn>" << "z.san+news@mail.shop.cn";
        // Inside quotes a blank is allowed before the @; without them, as in a row below, it is
        // not.
        QTest::newRow("quoted local part") << "\"z san\"@shop.cn" << "\"z san\"@shop.cn";
        QTest::newRow("address literal") << "z@[127.0.0.1]" << "z@[127.0.0.1]";
        QTest::newRow("no at") << "无地址" << "";
        QTest::newRow("two at signs") << "a@b@shop.cn" << "";
        QTest::newRow("Chinese local part") << "张三@shop.cn" << "";
        QTest::newRow("Chinese domain") << "z@商店.cn" << "";
        QTest::newRow("blank inside") << "z san@shop.cn" << "";
        QTest::newRow("two addresses") << "a@shop.cn; b@shop.cn" << "";
        QTest::newRow("leading dot") << ".z@shop.cn" << "";
        QTest::newRow("double dot") << "z..y@shop.cn" << "";
        QTest::newRow("hyphen ends a label") << "z@shop-.cn" << "";
        // Mail standards limit the part before the @ to 64 characters; this one has 65.
        QTest::newRow("local part over 64") << QString(65, QLatin1Char('z')) + QStringLiteral("@shop.cn") << "";
        QTest::newRow("angle brackets, bad inside") << "张三 <张三@shop.cn>" << "";
        // A line break ends an SMTP command, so an address containing one would be read by the
        // server as a further command.
        QTest::newRow("command in the address") << "z@shop.cn>\r\nRCPT TO:<x@y.cn" << "";
    }
    void sendableAddresses()
    {
        QFETCH(QString, field);
        QFETCH(QString, address);
        QCOMPARE(GroupEmailRecipients::sendableAddress(field), address);
        // Both functions must agree, or the list would show a customer as usable who is then left
        // out of the queue.
        QCOMPARE(GroupEmailRecipients::isUsableAddress(field), !address.isEmpty());
    }

    // Customers whose address no server takes are named, and neither queued nor kept.
    void unsendableCustomersAreSkippedByName()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openUpgradedDatabase(folder);
        QVERIFY(db.isOpen());
        const int shops = Sql::insert(db, QStringLiteral("S_ClassType"), {{QStringLiteral("nodeName"), QStringLiteral("商户")}})
                              .lastInsertId.toInt();
        // One usable address in display name form, one with a domain outside ASCII and one with
        // two @ signs.
        for (const auto &[name, mail] : QList<std::pair<QString, QString>>{{QStringLiteral("张三"), QStringLiteral("张三 <z@shop.cn>")},
                                                                          {QStringLiteral("李四"), QStringLiteral("li@商店.cn")},
                                                                          {QStringLiteral("王五"), QStringLiteral("a@b@shop.cn")}}) {
            const int id = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                       {{QStringLiteral("CustomName"), name}, {QStringLiteral("ContactEmail"), mail},
                                        {QStringLiteral("nodeId"), shops}})
                               .lastInsertId.toInt();
            QVERIFY(Sql::insert(db, QStringLiteral("S_GroupEmailTemp"), {{QStringLiteral("customId"), id}}));
        }
        const auto rows = Sql::select(db, GroupEmailRecipients::listStatement());
        QList<QVariantHash> values;
        GroupMail mail;
        mail.subject = QStringLiteral("您好");
        for (const QSqlRecord &row : rows.value()) {
            QVariantHash one;
            for (int i = 0; i < row.count(); ++i)
                one.insert(row.fieldName(i), row.value(i));
            values.append(one);
            mail.recipients.append(GroupEmailRecipients::recipientOf(one, {}));
        }
        // The skipped customers come in list order, as name, full-width colon and address as
        // entered. 张三 is not among them, since his address can be taken out of its brackets.
        QCOMPARE(GroupEmailRecipients::skippedCustomers(values),
                 (QStringList{QStringLiteral("李四：li@商店.cn"), QStringLiteral("王五：a@b@shop.cn")}));
        QVERIFY(MailQueue(db).appendGroup(mail));
        QCOMPARE(Sql::rows(db, QStringLiteral("SELECT SendToList FROM S_EmailWait")).size(), 1);
        // The queue holds the bare address, without the display name.
        QCOMPARE(Sql::rows(db, QStringLiteral("SELECT SendToList FROM S_EmailWait")).first().value(0).toString(),
                 QStringLiteral("z@shop.cn"));
        QVERIFY(GroupEmailRecipients::removeInvalid(db));
        // removeInvalid() applies the same rule as the queue: the row with the display name stays,
        // the two others go.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_GroupEmailTemp")), 1);
    }

    // The signature for a new mail comes from the first account, provided its isSign flag is set.
    // Without an account, or with the flag off, the result is an empty string and not an error.
    void signatureOfTheFirstAccount()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openUpgradedDatabase(folder);
        QVERIFY(!MailAccountInfo::hasAccount(db));
        QCOMPARE(MailAccountInfo::newMailSignature(db), QString());
        // The second account is marked as default in userDefField5 and has a text of its own, so
        // the checks below show that the first row is used and not the default one.
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO s_EmailSetup (EmailAddress, isSign, SignText, userDefField5) "
                                             "VALUES ('a@shop.cn', 1, ?, '否'), ('b@shop.cn', 0, 'B', '是')"),
                          {QStringLiteral("张三\r\n电话 1")}));
        QVERIFY(MailAccountInfo::hasAccount(db));
        // Three line breaks leave room above the signature for the mail text, and the line break
        // inside it becomes an HTML one.
        QCOMPARE(MailAccountInfo::newMailSignature(db), QStringLiteral("<BR><BR><BR>张三<br>电话 1"));
        QCOMPARE(MailAccountInfo::firstAccountAddress(db).value(), QStringLiteral("a@shop.cn"));
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE s_EmailSetup SET isSign = 0")));
        QCOMPARE(MailAccountInfo::newMailSignature(db), QString());
    }
};

QTEST_GUILESS_MAIN(TestMailCompose)
#include "test_mail_compose.moc"
