/*
 * Exercises the single and group mail composers from the typed fields to the queue tables, and in
 * some tests on to a local SMTP peer. Customers, accounts, files and pictures are created by
 * helpers in a folder and database that are new for each test. A composer is either built directly
 * and clicked, or opened through its registered command while a WindowDriver, set up beforehand,
 * operates the window. Results are then read from the S_Email tables, the prompt history or the
 * messages the peer received. A few small tests cover the widgets the composers are built from.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/RecordTableModel.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/Prompt.h"
#include "devices/TimingProfile.h"
#include "messaging/MailQueue.h"
#include "messaging/MailService.h"
#include "messaging/ui/AttachmentList.h"
#include "messaging/ui/GrowingTextField.h"
#include "messaging/ui/MailEditor.h"
#include "messaging/ui/TColorPopupMenu.h"
#include "messaging/ui/TFGroupEmail.h"
#include "customers/ui/TFSearchPerson.h"
#include "messaging/ui/TFManEmailAcount.h"
#include "messaging/ui/TFNewEmail.h"
#include "messaging/ui/TFSendState.h"
#include "messaging/ui/TMyDBGridEh.h"

#include "SchemaFixture.h"
#include "SmtpPeer.h"
#include "WindowDriver.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Returns the first column of the first row as a number, so it also serves to fetch an id such as
// EmailWaitID.
int count(const QString &sql, const QVariantList &args = {})
{
    return Sql::value(Database::connection(), sql, args).value().toInt();
}

// Takes the first row the query gives, so it suits tables that hold a single row at that point.
QString firstText(const QString &sql, const QVariantList &args = {})
{
    return Sql::value(Database::connection(), sql, args).value().toString();
}

// Every row of the mail tables, to show that nothing was written.
QString mailTables()
{
    // Joins columns with "|" and rows with line feeds. An empty string therefore means that the
    // four tables have no rows, and equal strings before and after mean unchanged content. NULL
    // and empty text look the same here, and S_EmailResult is not included.
    QStringList out;
    for (const char *table : {"S_EmailWait", "S_EmailBody", "S_EmailAttach", "S_EmailImage"}) {
        for (const QSqlRecord &row : Sql::rows(Database::connection(), QStringLiteral("SELECT * FROM ") + QLatin1String(table))) {
            QStringList values;
            for (int i = 0; i < row.count(); ++i)
                values << row.value(i).toString();
            out << values.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

void setField(QWidget *window, const char *name, const QString &text)
{
    child<GrowingTextField>(window, name)->setPlainText(text);
}

} // namespace

class TestMailComposer : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    // Declared after the folder so that it is destroyed before it; the peer's record file lies
    // there.
    std::unique_ptr<SmtpPeer> m_peer;

    // Writes a 6 by 4 pixel red PNG and returns its path, or an empty string if saving fails,
    // which composeAndQueue would take as "no picture".
    QString makePicture(const QString &name)
    {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = m_folder->file(name);
        return image.save(path, "PNG") ? path : QString();
    }
    // Writes size bytes of "x"; size 0 gives an existing but empty file. The file is closed when
    // the local QFile goes away, so the caller receives the path of a complete file, or an empty
    // string if it could not be opened.
    QString makeFile(const QString &name, int size)
    {
        QFile file(m_folder->file(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QByteArray(size, 'x'));
        return file.fileName();
    }
    void startPeer()
    {
        // A server without TLS whose one login, a / pa, has to match the row written by
        // addAccount.
        m_peer = std::make_unique<SmtpPeer>(m_folder->file(QStringLiteral("record.json")),
                                            QStringList{QStringLiteral("--tls"), QStringLiteral("none"), QStringLiteral("--account"),
                                                        QStringLiteral("a:pa")});
        QVERIFY2(m_peer->waitUntilListening(), qPrintable(m_peer->errors()));
    }
    // Writes the account directly into the table. The default port is enough for tests that do not
    // connect; the others pass the peer's port. The signature is switched on and has two lines
    // separated by CR LF, which later tests look for in the composed body.
    void addAccount(int port = 25)
    {
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO s_EmailSetup (EmailAddress, UserName, UserPassword, SMTPHost, PortNum, "
                                         "IsSSL, isSign, SignText, userDefField1, userDefField2, userDefField5) "
                                         "VALUES ('a@shop.test', 'a', 'pa', '127.0.0.1', ?, 0, 1, ?, '0', '', '否')"),
                          {port, QStringLiteral("小店\r\n电话")}));
    }
    // Creates a customer and also enters it in S_GroupEmailTemp, the list from which the group
    // composer takes its recipients. It must run before the composer is opened, or be followed by
    // openRecipients.
    int addRecipient(const QString &name, const QString &mail, const QString &sex = QStringLiteral("男"))
    {
        // Static, so the id survives into later tests although the database does not. The count
        // below finds that the group is missing in a new database and creates it again; within one
        // test the customers share one group.
        static int node = 0;
        if (node == 0 || count(QStringLiteral("SELECT count(*) FROM S_ClassType WHERE ClassId = ?"), {node}) == 0)
            node = Sql::insert(Database::connection(), QStringLiteral("S_ClassType"),
                               {{QStringLiteral("nodeName"), QStringLiteral("商户")}})
                       .lastInsertId.toInt();
        const int id = Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"),
                                   {{QStringLiteral("CustomName"), name}, {QStringLiteral("ContactEmail"), mail},
                                    {QStringLiteral("CustomSex"), sex}, {QStringLiteral("nodeId"), node},
                                    {QStringLiteral("CustomCompany"), name + QStringLiteral("商行")}})
                           .lastInsertId.toInt();
        Sql::insert(Database::connection(), QStringLiteral("S_GroupEmailTemp"), {{QStringLiteral("customId"), id}});
        return id;
    }
    // A new mail as a user writes it, saved with "立即发送".
    int composeAndQueue(const QString &picture, const QStringList &attachments)
    {
        // Returns the composer's result, 1 for a saved mail. No mail service is set up here, so
        // the mail stays in S_EmailWait for the caller to work on.
        TFNewEmail composer;
        composer.setEditFlag(0, QStringLiteral("-1"));
        composer.setDegignMode();
        setField(&composer, "msgSent", QStringLiteral("a@b.cn"));
        setField(&composer, "msgSubject", QStringLiteral("报价"));
        for (const QString &file : attachments)
            composer.addAttachment(file);
        QTextEdit *edit = composer.editor()->textEdit();
        edit->insertPlainText(QStringLiteral("您好"));
        if (!picture.isEmpty())
            composer.editor()->insertPicture(picture);
        composer.show();
        QTest::mouseClick(child<QPushButton>(&composer, "btnSend"), Qt::LeftButton);
        return composer.result();
    }

private slots:
    void initTestCase()
    {
        TimingProfile::setScale(0.1);
        // The openers are looked up by name later, for instance "lvEmail/单条发送邮件", so the modules
        // have to register before a test asks for one. Once for the whole run is enough.
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
    }
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_folder));
    }
    void cleanup()
    {
        // A sending window that is still there may have a run in progress. It is stopped and
        // waited for first, because the run uses the peer and the database that are taken away
        // next.
        if (TFSendState *window = TFSendState::instance(); window && window->service()) {
            window->service()->stop();
            QVERIFY(window->service()->waitForRun(30000));
        }
        m_peer.reset();
        m_folder.reset();
    }

    // Follows one mail with two recipients, a copy, two attachments and three images into the
    // tables. Local pictures must become embedded parts, the web image must stay a link, and
    // everything has to hang on a single queue row.
    void newMailStoresItsPartsInOneQueueRow()
    {
        const QString picture = makePicture(QStringLiteral("新品 图片.png"));
        const QString first = makeFile(QStringLiteral("报价单.txt"), 1536);
        const QString empty = makeFile(QStringLiteral("空.txt"), 0);
        TFNewEmail composer;
        composer.setEditFlag(0, QStringLiteral("-1"));
        composer.setDegignMode();
        composer.setSign(QStringLiteral("<BR><BR><BR>小店"));
        setField(&composer, "msgSent", QStringLiteral("a@b.cn, c@d.cn"));
        setField(&composer, "msgCC", QStringLiteral("e@f.cn;"));
        setField(&composer, "msgSubject", QStringLiteral("新品到店"));
        composer.addAttachment(first);
        composer.addAttachment(empty);
        // 1536 bytes are 1536 / 1024 = 1.5 KB. The caption shown here is also what is stored in
        // FileCap below.
        QCOMPARE(itemTexts(child<QListWidget>(&composer, "lvAttach")),
                 QStringList({QStringLiteral("报价单.txt  (1.5 KB)"), QStringLiteral("空.txt  ( 字节)")}));
        {
            // A long name is shown whole.
            TFNewEmail other;
            other.addAttachment(makeFile(QStringLiteral("二〇二六年度经销商大会邀请函及日程安排.txt"), 10));
            other.show();
            auto *list = child<QListWidget>(&other, "lvAttach");
            QListWidgetItem *item = list->item(0);
            // The layout settles only after the window is shown, hence the retry. The row must be
            // at least as wide as its text plus 16 pixels and still lie inside the viewport, so
            // that it can be read without scrolling.
            QTRY_VERIFY(list->visualItemRect(item).width() >= list->fontMetrics().horizontalAdvance(item->text()) + 16);
            QVERIFY(list->viewport()->rect().contains(list->visualItemRect(item)));
        }
        QTextEdit *edit = composer.editor()->textEdit();
        // The signature is already in the document; the text has to go in front of it for the
        // plain body to begin with 您好.
        edit->moveCursor(QTextCursor::Start);
        edit->insertPlainText(QStringLiteral("您好"));
        composer.editor()->insertPicture(picture);
        QTextImageFormat web;
        web.setName(QStringLiteral("http://shop.test/logo.png"));
        edit->textCursor().insertImage(web);
        // The same file a second time. Each insertion is expected to become a part of its own.
        composer.editor()->insertPicture(picture);
        composer.show();
        QTest::mouseClick(child<QPushButton>(&composer, "btnSend"), Qt::LeftButton);
        // A successful save shows no box; if one did appear, its text is printed with the failure.
        QVERIFY2(Prompt::history().isEmpty(), qPrintable(Prompt::lastText()));
        QCOMPARE(composer.result(), 1);
        QVERIFY(!composer.isVisible());

        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_EmailWait")), 1);
        // The comma typed between the recipients has become "; ", while a field already ending in
        // a semicolon is stored as typed.
        QCOMPARE(firstText(QStringLiteral("SELECT SendToList FROM S_EmailWait")), QStringLiteral("a@b.cn; c@d.cn"));
        QCOMPARE(firstText(QStringLiteral("SELECT CCList FROM S_EmailWait")), QStringLiteral("e@f.cn;"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_EmailWait WHERE isAttach = 1 AND isImage = 1")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_EmailBody")), 1);
        const auto files = Sql::rows(Database::connection(), QStringLiteral("SELECT FileName, FileCap FROM S_EmailAttach "
                                                                           "ORDER BY EmailAttachID"));
        QCOMPARE(files.size(), 2);
        // FileName keeps the full path, which is needed to read the file when sending, and FileCap
        // the caption from the list.
        QCOMPARE(files[0].value(0).toString(), first);
        QCOMPARE(files[1].value(1).toString(), QStringLiteral("空.txt  ( 字节)"));
        const auto pictures = Sql::rows(Database::connection(), QStringLiteral("SELECT ImageFileName, CID FROM S_EmailImage "
                                                                              "ORDER BY EmailImageID"));
        // Two rows for three images, because the one with the http address is not embedded. Both
        // rows name the same file but must carry different content ids.
        QCOMPARE(pictures.size(), 2);
        QCOMPARE(pictures[0].value(0).toString(), picture);
        QCOMPARE(pictures[1].value(0).toString(), picture);
        QVERIFY(pictures[0].value(1).toString() != pictures[1].value(1).toString());
        const QString sendMsg = firstText(QStringLiteral("SELECT sendMsg FROM S_EmailBody"));
        QCOMPARE(sendMsg.count(QStringLiteral("cid:")), 2);
        // A path on this computer would mean nothing to the recipient, so each local source must
        // have been replaced by a cid reference.
        QVERIFY(!sendMsg.contains(QStringLiteral("file:"), Qt::CaseInsensitive));
        QVERIFY(sendMsg.contains(QStringLiteral("src=\"http://shop.test/logo.png\"")));
        for (const QSqlRecord &row : pictures) {
            const QString cid = row.value(1).toString();
            // The id is stored in angle brackets while the body refers to it without them: for
            // "<ab>", mid(1, 2) gives "ab".
            QVERIFY(sendMsg.contains(QStringLiteral("cid:") + cid.mid(1, cid.size() - 2)));
        }
        QVERIFY(firstText(QStringLiteral("SELECT plainMsg FROM S_EmailBody")).startsWith(QStringLiteral("您好")));
        QVERIFY(firstText(QStringLiteral("SELECT DocSource FROM S_EmailBody")).contains(QStringLiteral("charset=gb2312")));
    }

    // Each row gives both address fields, the warning expected and the text that should be
    // selected. Two blanks count as no recipient. In the rows with several addresses the first is
    // valid, so the check has to go on past it, and the copy field follows the same rules as the
    // recipient field.
    void addressChecksStopTheSave_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        QTest::newRow("no recipient") << "  " << "" << "请填写收件人Email地址。" << "";
        QTest::newRow("blank inside") << "x@y.cn, a b@c.cn" << "" << "a b@c.cn不是有效的Email地址。" << "a b@c.cn";
        QTest::newRow("no dot") << "a@bcn" << "" << "a@bcn不是有效的Email地址。" << "a@bcn";
        QTest::newRow("copy field alike") << "x@y.cn" << "c@d.cn,a b@c.cn" << "a b@c.cn不是有效的Email地址。" << "a b@c.cn";
    }
    void addressChecksStopTheSave()
    {
        QFETCH(QString, to);
        QFETCH(QString, cc);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        TFNewEmail composer;
        composer.setEditFlag(0, QStringLiteral("-1"));
        setField(&composer, "msgSent", to);
        setField(&composer, "msgCC", cc);
        composer.show();
        QTest::mouseClick(child<QPushButton>(&composer, "btnWaitSend"), Qt::LeftButton);
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(Prompt::history().first().kind, Prompt::Warning);
        QCOMPARE(Prompt::lastText(), text);
        QVERIFY(composer.isVisible());
        if (!selected.isEmpty()) {
            // The only row with a copy text has its mistake there; in the other rows with a
            // selection it is in the recipient field.
            GrowingTextField *field = child<GrowingTextField>(&composer, cc.isEmpty() ? "msgSent" : "msgCC");
            QCOMPARE(field->textCursor().selectedText(), selected);
            // The separators are rewritten before the addresses are checked, so the commas are
            // gone from the field even though the save was refused.
            QVERIFY(!field->text().contains(QLatin1Char(',')));
        }
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_EmailWait")), 0);
    }

    void aFailedSaveKeepsTheWindowAndWritesNothing()
    {
        // Makes the body insert fail with a known message in the middle of the save. A temporary
        // trigger belongs to this connection and disappears with it.
        QVERIFY(Sql::exec(QStringLiteral("CREATE TEMP TRIGGER refuse_body BEFORE INSERT ON S_EmailBody "
                                         "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END")));
        TFNewEmail composer;
        composer.setEditFlag(0, QStringLiteral("-1"));
        setField(&composer, "msgSent", QStringLiteral("a@b.cn"));
        setField(&composer, "msgSubject", QStringLiteral("报价"));
        composer.show();
        QTest::mouseClick(child<QPushButton>(&composer, "btnSend"), Qt::LeftButton);
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(Prompt::history().first().caption, QStringLiteral("保存错误"));
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("保存邮件错误：")));
        QVERIFY(Prompt::lastText().contains(QStringLiteral("磁盘已满")));
        QVERIFY(composer.isVisible());
        // The result stays 2, the value for "nothing saved", so a caller can't mistake the failed
        // attempt for a queued mail.
        QCOMPARE(composer.result(), 2);
        QCOMPARE(child<GrowingTextField>(&composer, "msgSubject")->text(), QStringLiteral("报价"));
        // Covers all four tables: whatever the save had written before the body failed must have
        // been rolled back.
        QCOMPARE(mailTables(), QString());
    }

    void editingWithoutChangesWritesNothing()
    {
        const QString picture = makePicture(QStringLiteral("图.png"));
        QCOMPARE(composeAndQueue(picture, {makeFile(QStringLiteral("a.txt"), 3)}), 1);
        const QString before = mailTables();
        // count is used to read the id here, which works because there is exactly one waiting
        // mail.
        const int id = count(QStringLiteral("SELECT EmailWaitID FROM S_EmailWait"));

        TFNewEmail composer;
        // Flag 1 together with a row id selects an existing mail, and setEditValue then loads it,
        // so the id has to be set first. A new mail uses flag 0 and "-1".
        composer.setEditFlag(1, QString::number(id));
        composer.setDegignMode();
        composer.setEditValue();
        QCOMPARE(child<QPushButton>(&composer, "btnSend")->text(), QStringLiteral("保存"));
        QVERIFY(child<QPushButton>(&composer, "btnWaitSend")->isHidden());
        QCOMPARE(child<QListWidget>(&composer, "lvAttach")->count(), 1);
        composer.show();
        QTest::mouseClick(child<QPushButton>(&composer, "btnSend"), Qt::LeftButton);
        QVERIFY2(Prompt::history().isEmpty(), qPrintable(Prompt::lastText()));
        // Result 2 although the save button was clicked: the composer found nothing changed.
        // Comparing the complete tables also shows that the pictures did not receive new content
        // ids.
        QCOMPARE(composer.result(), 2);
        QCOMPARE(mailTables(), before);
    }

    // The three rows of a group mail share one body and one set of attachments. Adding a file
    // while editing one of them must raise isAttach on all three, yet store the attachment once
    // and leave a single body.
    void attachmentsChangedOnAGroupMailReachEveryRow()
    {
        GroupMail mail;
        mail.subject = QStringLiteral("通知");
        mail.body.docSource = QStringLiteral("<html><body><p>你好</p></body></html>");
        for (int i = 0; i < 3; ++i)
            mail.recipients.append({QVariant(), QStringLiteral("c%1@shop.cn").arg(i), {}, {}, {}, {}});
        QVERIFY(MailQueue(Database::connection()).appendGroup(mail));
        // OFFSET 1 takes the middle one of the three rows, so the change has to reach both an
        // earlier and a later row.
        const int second = count(QStringLiteral("SELECT EmailWaitID FROM S_EmailWait ORDER BY EmailWaitID LIMIT 1 OFFSET 1"));

        TFNewEmail composer;
        composer.setEditFlag(1, QString::number(second));
        composer.setEditValue();
        composer.addAttachment(makeFile(QStringLiteral("价目表.txt"), 10));
        composer.show();
        QTest::mouseClick(child<QPushButton>(&composer, "btnSend"), Qt::LeftButton);
        QCOMPARE(composer.result(), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_EmailWait WHERE isAttach = 1")), 3);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_EmailAttach")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_EmailBody")), 1);
    }

    void aSentMailIsShownReadOnly()
    {
        QCOMPARE(composeAndQueue({}, {makeFile(QStringLiteral("a.txt"), 3)}), 1);
        MailQueue queue(Database::connection());
        // Recording the result moves the mail from the waiting table to S_EmailResult, so the
        // composer below is given an EmailResultID and loads it with setDispValue instead of
        // setEditValue.
        QVERIFY(queue.recordSentMail(count(QStringLiteral("SELECT EmailWaitID FROM S_EmailWait")), QStringLiteral("成功")));
        TFNewEmail composer;
        composer.setEditFlag(1, QString::number(count(QStringLiteral("SELECT EmailResultID FROM S_EmailResult"))));
        composer.setDispValue();
        QCOMPARE(child<GrowingTextField>(&composer, "msgSent")->text(), QStringLiteral("a@b.cn"));
        QVERIFY(child<GrowingTextField>(&composer, "msgSent")->isReadOnly());
        QVERIFY(composer.editor()->textEdit()->isReadOnly());
        QVERIFY(composer.editor()->textEdit()->toPlainText().startsWith(QStringLiteral("您好")));
        QVERIFY(child<QPushButton>(&composer, "btnSend")->isHidden());
        QCOMPARE(child<QListWidget>(&composer, "lvAttach")->count(), 1);
    }

    // The height follows the number of lines, 25, 44 and 57 pixels for one, two and three, and
    // stops at 64. With six lines the rest is reached through the scroll bar, which is then always
    // shown.
    void fieldsGrowUpToFourLines()
    {
        GrowingTextField field;
        QCOMPARE(field.height(), 25);
        field.setPlainText(QStringLiteral("a\nb"));
        QCOMPARE(field.height(), 44);
        field.setPlainText(QStringLiteral("a\nb\nc"));
        QCOMPARE(field.height(), 57);
        field.setPlainText(QStringLiteral("a\nb\nc\nd\ne\nf"));
        QCOMPARE(field.height(), 64);
        QCOMPARE(field.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void anEmptyDocumentShowsSongTi()
    {
        MailEditor editor;
        // Called by hand because nothing has moved the cursor yet. With no text to take a format
        // from, the boxes must still show the default font and size.
        editor.refreshSelectionState();
        QCOMPARE(child<QComboBox>(&editor, "cmbFontSize")->currentText(), QStringLiteral("10"));
        QCOMPARE(child<QComboBox>(&editor, "cxFNCB")->currentText(), QStringLiteral("宋体"));
    }

    // Three recipients cover the cases: 张三 with an address and a sex, 李四 with 无 in place of an
    // address, and 王五 with an address but no sex. Only the first and third can be queued.
    void groupMailQueuesOneRowPerUsableAddress()
    {
        addRecipient(QStringLiteral("张三"), QStringLiteral("z@shop.cn"));
        addRecipient(QStringLiteral("李四"), QStringLiteral("无"), QStringLiteral("女"));
        addRecipient(QStringLiteral("王五"), QStringLiteral("w@shop.cn"), QString());
        TFGroupEmail composer;
        composer.setDegignMode();
        QCOMPARE(composer.recipients()->rowCount(), 3);
        // Row 1 is 李四, whose entry is not an address and is therefore shown in red.
        QCOMPARE(composer.recipients()->data(composer.recipients()->index(1, 0), Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::red));
        {
            // 添加客户 opens the customer picker in its group-mail role.
            CustomerPickTarget *target = nullptr;
            // The target is read while the picker is open, because the window is finished once the
            // click returns. Rejecting it must leave the three recipients as they were.
            WindowDriver<TFSearchPerson> picker([&](TFSearchPerson *window) {
                target = window->pickTarget();
                window->reject();
            });
            QTest::mouseClick(child<QPushButton>(&composer, "btnAddCustom"), Qt::LeftButton);
            QCOMPARE(picker.seen(), 1);
            // The cast is needed to compare pointers of the same base type; a pointer to a base
            // class may differ in value from one to the whole composer.
            QCOMPARE(target, static_cast<CustomerPickTarget *>(&composer));
            QVERIFY(target->pickWants() == CustomerPickTarget::Wants::GroupEmailQueue);
            QCOMPARE(composer.recipients()->rowCount(), 3);
        }
        // "?%?" is the mark that stands for each recipient's salutation, in the subject as well as
        // in the text.
        child<GrowingTextField>(&composer, "msgSubject")->setPlainText(QStringLiteral("?%?：新品"));
        composer.editor()->textEdit()->setPlainText(QStringLiteral("?%?，您好"));
        composer.show();

        // Subject salutation still "无称呼": the fifth check refuses.
        QTest::mouseClick(child<QPushButton>(&composer, "btnOK"), Qt::LeftButton);
        QCOMPARE(Prompt::lastText(), QStringLiteral("您没有选择称呼类型，但邮件标题包含字符串?%?，请核对！"));
        // Subject and text have separate salutation boxes. Different kinds are chosen, so the two
        // stored forms differ for the same person, 张三先生 and 张经理.
        child<QComboBox>(&composer, "cxCB_SubHead")->setCurrentIndex(3);
        child<QComboBox>(&composer, "cxCB_head")->setCurrentIndex(4);
        QVERIFY(child<QLabel>(&composer, "lblSubHeader")->isVisibleTo(&composer));

        Prompt::clearHistory();
        // No to the warning about the red addresses has to stop before anything is queued and
        // leave the composer open for another attempt.
        Prompt::setNextAnswer(Prompt::No);
        QTest::mouseClick(child<QPushButton>(&composer, "btnOK"), Qt::LeftButton);
        QCOMPARE(Prompt::lastText(), QStringLiteral("部分客户邮件地址不合法(红色标示)，\r这些地址不能添加到待发邮件列表中。\r继续吗？"));
        QVERIFY(composer.isVisible());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_EmailWait")), 0);

        Prompt::setNextAnswer(Prompt::Yes);
        QTest::mouseClick(child<QPushButton>(&composer, "btnOK"), Qt::LeftButton);
        QCOMPARE(Prompt::lastText(), QStringLiteral("添加到待发送列表完成。"));
        QVERIFY(!composer.isVisible());
        const auto rows = Sql::rows(Database::connection(), QStringLiteral("SELECT SendToList, userDefField1, prefixWord "
                                                                          "FROM S_EmailWait ORDER BY EmailWaitID"));
        // Two rows for three recipients: Yes leaves out 李四 and queues the others.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(1).toString(), QStringLiteral("张三先生"));
        QCOMPARE(rows[0].value(2).toString(), QStringLiteral("张经理"));
        QCOMPARE(rows[1].value(0).toString(), QStringLiteral("w@shop.cn"));
        // Without a sex no title can be added, so the bare name is used, unlike 张三先生 above.
        QCOMPARE(rows[1].value(1).toString(), QStringLiteral("王五"));
        // The body is shared by the rows and keeps the mark. The salutations are stored with each
        // recipient's row instead.
        QVERIFY(firstText(QStringLiteral("SELECT InnerHtml FROM S_EmailBody")).contains(QStringLiteral("?%?")));
        // A completed group mail also uses up the stored recipient list.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_GroupEmailTemp")), 0);
    }

    // Neither 无 nor an empty address can be used. Even when Yes is answered to leaving out the
    // invalid ones, no recipient remains, so the composer asks for customers and stays open with
    // nothing written.
    void groupMailWithoutUsableAddressIsRefused()
    {
        addRecipient(QStringLiteral("李四"), QStringLiteral("无"));
        addRecipient(QStringLiteral("赵六"), QString());
        TFGroupEmail composer;
        child<GrowingTextField>(&composer, "msgSubject")->setPlainText(QStringLiteral("通知"));
        composer.editor()->textEdit()->setPlainText(QStringLiteral("您好"));
        composer.show();
        Prompt::setNextAnswer(Prompt::Yes);
        QTest::mouseClick(child<QPushButton>(&composer, "btnOK"), Qt::LeftButton);
        QCOMPARE(Prompt::lastText(), QStringLiteral("请添加客户！"));
        QVERIFY(composer.isVisible());
        QCOMPARE(mailTables(), QString());

        // "清除无效地址" empties the list; closing empties the table as well.
        child<QAction>(&composer, "N_clearInvalid")->trigger();
        QCOMPARE(composer.recipients()->rowCount(), 0);
        addRecipient(QStringLiteral("张三"), QStringLiteral("z@shop.cn"));
        composer.openRecipients();
        // The new customer is the only row after reloading from the table. Had the clearing
        // affected just the displayed list, the two earlier recipients would be back and the count
        // would be 3.
        QCOMPARE(composer.recipients()->rowCount(), 1);
        composer.close();
        QCOMPARE(composer.result(), 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_GroupEmailTemp")), 0);
    }

    void colourMenu()
    {
        TColorPopupMenu menu;
        // Sixteen fixed colours at positions 0 to 15, and the entry for a custom colour at 16.
        QCOMPARE(menu.actions().size(), 17);
        QCOMPARE(menu.nameOf(14), QStringLiteral("水绿色"));
        QCOMPARE(menu.SelectedColor(), QColor(Qt::black));
        QSignalSpy chosen(&menu, &TColorPopupMenu::OnSelectColor);
        menu.actions().at(9)->trigger();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(menu.SelectedColor(), QColor(0xFF, 0, 0));

        // An invalid QColor is what Qt's colour dialog returns when it is cancelled. The menu must
        // then neither signal a choice nor give up the red selected before.
        TColorPopupMenu::setNextCustomAnswer(QColor());
        menu.actions().at(16)->trigger();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(menu.SelectedColor(), QColor(0xFF, 0, 0));
        TColorPopupMenu::setNextCustomAnswer(QColor(0x12, 0x34, 0x56));
        menu.actions().at(16)->trigger();
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(menu.SelectedColor(), QColor(0x12, 0x34, 0x56));
        QCOMPARE(menu.CustomColor(), QColor(0x12, 0x34, 0x56));

        menu.setDisplayCustom(false);
        // Hiding the custom entry removes its action but not its name, which can still be asked
        // for through customTag below.
        QCOMPARE(menu.actions().size(), 16);
        menu.setLanguage(0);
        QCOMPARE(menu.nameOf(14), QStringLiteral("Aqua"));
        QCOMPARE(menu.nameOf(TColorPopupMenu::customTag), QStringLiteral("Customize..."));
    }

    void gridTakesTheFocusOnARightPress()
    {
        QWidget window;
        auto *other = new QLineEdit(&window);
        auto *grid = new TMyDBGridEh(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(grid);
        window.show();
        // hasFocus() is true only in the active window, so the checks that follow depend on this
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QVERIFY(other->hasFocus());
        // The press goes to the viewport, the part of an item view that receives the mouse, and
        // has to move the focus to the grid around it. No release is needed for that.
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(grid->hasFocus());
    }

    void noAccountSendsTheUserToTheMailSetup()
    {
        // After the message the account list opens; closed here without adding one.
        WindowDriver<TFManEmailAcount> accounts([](TFManEmailAcount *window) { window->reject(); });
        CommandOpeners::get(QStringLiteral("lvEmail/单条发送邮件"))(nullptr);
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先进行邮件设置！"));
        // The group command has to make the same check as the single one: a second message and a
        // second visit to the account list, since the first visit added nothing.
        CommandOpeners::get(QStringLiteral("lvEmail/批量发送邮件"))(nullptr);
        QCOMPARE(Prompt::history().size(), 2);
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先进行邮件设置！"));
        QCOMPARE(accounts.seen(), 2);
    }

    // An account added there lets the command go on to its composer.
    void accountAddedInTheSetupGoesOn()
    {
        WindowDriver<TFManEmailAcount> accounts([&](TFManEmailAcount *window) {
            // The account is written while the list is open and the list is then rejected. The
            // command must therefore look at the accounts again afterwards and not go by how the
            // window was closed.
            addAccount(2525);
            window->reject();
        });
        WindowDriver<TFGroupEmail> composer([](TFGroupEmail *window) { window->reject(); });
        CommandOpeners::get(QStringLiteral("lvEmail/批量发送邮件"))(nullptr);
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先进行邮件设置！"));
        QCOMPARE(accounts.seen(), 1);
        QCOMPARE(composer.seen(), 1);
    }

    void sendNowFromTheEmailListSendsTheMail()
    {
        startPeer();
        // The account must exist before the command is called, otherwise the account list would
        // open instead of the composer.
        addAccount(m_peer->port().toInt());
        MailService service;
        TFSendState sender(&service);
        QString body;
        WindowDriver<TFNewEmail> driver([&body](TFNewEmail *composer) {
            // Read before any field is filled, so it holds just what the composer put there by
            // itself: the signature of the account.
            body = composer->editor()->textEdit()->toPlainText();
            setField(composer, "msgSent", QStringLiteral("z@customer.test"));
            setField(composer, "msgSubject", QStringLiteral("报价"));
            clickButton(composer, "btnSend");
        });
        CommandOpeners::get(QStringLiteral("lvEmail/单条发送邮件"))(nullptr);
        QCOMPARE(driver.seen(), 1);
        QVERIFY2(body.contains(QStringLiteral("小店")), qPrintable(body));
        // No start is given by the test; btnSend alone must set the run going. The peer has the
        // message before the sender has finished its own work, so the end of the run and the empty
        // waiting table are awaited separately.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->messages().size(), 1, Patience::ms(60000));
        QTRY_VERIFY_WITH_TIMEOUT(!service.isRunning(), Patience::ms(60000));
        QTRY_COMPARE(count(QStringLiteral("SELECT count(*) FROM S_EmailWait")), 0);
    }

    void aGroupMailWithPicturesReachesThePeer()
    {
        startPeer();
        addAccount(m_peer->port().toInt());
        addRecipient(QStringLiteral("张三"), QStringLiteral("z@customer.test"));
        const QString one = makePicture(QStringLiteral("图 一.png"));
        const QString two = makePicture(QStringLiteral("图二.png"));

        MailService service;
        TFSendState sender(&service);
        WindowDriver<TFGroupEmail> driver([&](TFGroupEmail *composer) {
            child<GrowingTextField>(composer, "msgSubject")->setPlainText(QStringLiteral("新品"));
            QTextEdit *edit = composer->editor()->textEdit();
            // Text and pictures are added behind the signature that is already in the document.
            edit->moveCursor(QTextCursor::End);
            edit->insertPlainText(QStringLiteral("您好"));
            composer->editor()->insertPicture(one);
            composer->editor()->insertPicture(two);
            clickButton(composer, "btnOK");
        });
        CommandOpeners::get(QStringLiteral("lvEmail/批量发送邮件"))(nullptr);
        QCOMPARE(driver.seen(), 1);
        QCOMPARE(Prompt::lastText(), QStringLiteral("添加到待发送列表完成。"));
        // The CR LF inside the signature has to arrive as a line break in the HTML source.
        QVERIFY(firstText(QStringLiteral("SELECT DocSource FROM S_EmailBody")).contains(QStringLiteral("小店<br />电话")));
        // Confirming a group mail only fills the waiting table, so the run is started explicitly
        // here, unlike after btnSend of a single mail.
        sender.startSend();
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->messages().size(), 1, Patience::ms(60000));
        QTRY_VERIFY_WITH_TIMEOUT(!service.isRunning(), Patience::ms(60000));

        // The raw message is parsed back into a tree of parts, so the checks below look at what a
        // mail program would see and not at the stored rows.
        const QJsonObject parsed = readAsMailReader(m_peer->messageContent(0), m_folder->file(QStringLiteral("message.eml")));
        QVERIFY(!parsed.isEmpty());
        QString html;
        QStringList ids;
        // A std::function, because the lambda calls itself and needs a name it can capture by
        // reference. It goes down through nested parts and collects the HTML text and the content
        // ids of the images.
        std::function<void(const QJsonObject &)> walk = [&](const QJsonObject &node) {
            for (const QJsonValue &part : node.value(QStringLiteral("parts")).toArray())
                walk(part.toObject());
            if (node.value(QStringLiteral("type")).toString() == QLatin1String("text/html"))
                html = node.value(QStringLiteral("text")).toString();
            if (node.value(QStringLiteral("type")).toString().startsWith(QLatin1String("image/")))
                ids << node.value(QStringLiteral("content_id")).toString();
        };
        walk(parsed.value(QStringLiteral("tree")).toObject());
        QCOMPARE(ids.size(), 2);
        for (const QString &id : ids) {
            QVERIFY(id.startsWith(QLatin1Char('<')) && id.endsWith(QLatin1Char('>')));
            // As in the queue tables, the header carries the id in angle brackets and the HTML
            // refers to it without them. An image whose id is not found would not be shown in its
            // place.
            QVERIFY2(html.contains(QStringLiteral("cid:") + id.mid(1, id.size() - 2)), qPrintable(html));
        }
        QVERIFY(!html.contains(QStringLiteral("file:")));
    }

    void aComposedMailIsSentWithNoSendingWindow()
    {
        startPeer();
        addAccount(m_peer->port().toInt());
        MailService service;
        // With no TFSendState around, the composer can reach the service only through this
        // instance, so it has to be set before the command runs.
        MailService::setInstance(&service);
        // Both spies are connected before the command, because the run starts while the command is
        // still being carried out.
        QSignalSpy started(&service, &MailService::runStarted);
        QSignalSpy finished(&service, &MailService::runFinished);
        WindowDriver<TFNewEmail> driver([](TFNewEmail *composer) {
            setField(composer, "msgSent", QStringLiteral("z@customer.test"));
            setField(composer, "msgSubject", QStringLiteral("报价"));
            clickButton(composer, "btnSend");
        });
        CommandOpeners::get(QStringLiteral("lvEmail/单条发送邮件"))(nullptr);
        QCOMPARE(driver.seen(), 1);
        // Checked without waiting: by the time the command returns, the run must already have
        // started. Its end is then awaited.
        QCOMPARE(started.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Patience::ms(60000));
        QCOMPARE(m_peer->messages().size(), 1);
        QCOMPARE(m_peer->messages().first().toObject().value(QStringLiteral("to")).toArray().first().toString(),
                 QStringLiteral("z@customer.test"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_EmailWait")), 0);
        QCOMPARE(TFSendState::instance(), nullptr);
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Looks through the top-level widgets too, so that a sending window which is not
        // registered as the instance would also be noticed.
        QVERIFY(std::none_of(windows.begin(), windows.end(), [](QWidget *w) { return qobject_cast<TFSendState *>(w); }));
        // The service is a local object; its run must be completely over before it is destroyed at
        // the end of the test.
        QVERIFY(service.waitForRun(10000));
    }
};

// The moc output is included after this line because the test class, with its Q_OBJECT, exists
// only in this .cpp file.
QTEST_MAIN(TestMailComposer)
#include "test_mail_composer.moc"
