/*
 * Drives the phone book and SMS download windows against a scripted modem on a pseudo terminal. A
 * test writes the modem's contents as JSON, starts the modem, lets the device service probe it,
 * and then runs a registered command or clicks in a window. Window drivers are set up first and
 * answer the dialogs as they open. Results are checked in three places: the commands the modem
 * logged, the database rows, and the last prompt. Tests that need no phone fill the book table
 * directly and give the list window a null hub.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "messaging/ui/TFRecieveSms.h"
#include "core/DataEvents.h"
#include "core/RecordTableModel.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/FileDialog.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/TfrmShowProgress.h"
#include "customers/CategoryTree.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFselectNode.h"
#include "devices/ComPortMap.h"
#include "devices/DeviceHub.h"
#include "devices/PhoneBook.h"
#include "devices/TimingProfile.h"
#include "devices/ui/TFDownFlexPB.h"
#include "devices/ui/TFDownFlexSms.h"
#include "devices/ui/TFDownPBDLG.h"
#include "devices/ui/TFManPB.h"
#include "devices/DeviceService.h"
#include "devices/ui/DevicePromptHost.h"
#include "devices/ui/TFSmsState.h"
#include "devices/ui/TfrmEditPb.h"
#include "messaging/ui/TFSendOneSms.h"

#include "SchemaFixture.h"
#include "SerialPeers.h"
#include "WindowDriver.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// The keys of entries are positions in the SIM memory as text; refuse lists positions as numbers
// whose changes the modem turns down. Leaving it out refuses nothing.
QJsonObject simBook(const QJsonObject &entries, const QJsonArray &refuse = {})
{
    return {{QStringLiteral("SM"), QJsonObject{{QStringLiteral("total"), 20}, {QStringLiteral("entries"), entries}}},
            {QStringLiteral("refuse"), refuse}};
}

QJsonArray entry(const QString &number, const QString &name)
{
    // The order matters to the modem script: number first, then name.
    return {number, name};
}

// The column name is put into the SQL text itself, so pass only a literal column name. Rows come
// in MobilePBID order, which lets tests compare whole lists.
QStringList bookColumn(const char *column)
{
    QStringList out;
    for (const QSqlRecord &r : Sql::rows(Database::connection(),
                                         QStringLiteral("SELECT %1 FROM S_MobilePB ORDER BY MobilePBID").arg(QLatin1String(column))))
        out << r.value(0).toString();
    return out;
}

} // namespace

// Each test gets its own folder, database and pseudo terminal; the registered commands and the
// time scale are shared by all of them.
class TestPhoneBookWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    // The modem opens the peer end of this pair, so the pair must exist before the modem starts
    // and outlive it.
    std::unique_ptr<PtyPair> m_com3;
    std::unique_ptr<SerialPeer> m_modem;

    // Call this before hub(), because the probe needs both the stored port settings and a modem
    // that already answers.
    void startModem(const QStringList &arguments)
    {
        // The condition 1 = 1 updates whatever setup row exists. COM3 matches the port number that
        // init maps to the pseudo terminal; the other two ports are set to closed.
        QVERIFY(Sql::update(Database::connection(), QStringLiteral("S_ComSetup"),
                            {{QStringLiteral("Comport"), QStringLiteral("COM3")}, {QStringLiteral("ComRate"), 115200},
                             {QStringLiteral("TelPort"), QStringLiteral("关闭")}, {QStringLiteral("Comport2"), QStringLiteral("关闭")},
                             {QStringLiteral("userDefField2"), QStringLiteral("常规")}},
                            QStringLiteral("1 = 1")));
        // The settings were changed behind the data module's back, so it has to load them again.
        QVERIFY(DM_ADOConn().loadComSetup());
        m_modem = std::make_unique<SerialPeer>(QStringLiteral("fake_modem.py"), m_com3->peerPath(), arguments,
                                               m_folder->file(QStringLiteral("modem.log")));
        // The modem is a separate process, and the test waits until it reports that it is ready.
        QTRY_VERIFY_WITH_TIMEOUT(m_modem->ready(), Patience::ms(5000));
    }
    // The file name is fixed, so a second call in the same test overwrites the first book.
    QString bookFile(const QJsonObject &books)
    {
        m_folder->write(QStringLiteral("book.json"), QJsonDocument(books).toJson());
        return m_folder->file(QStringLiteral("book.json"));
    }
    // The hub window after its probe.
    DeviceHub *hub()
    {
        // The host is set and the instance published before start, so that windows and commands
        // which ask for the service find this one.
        m_devices = std::make_unique<DeviceService>();
        m_devices->setHost(&m_host);
        DeviceService::setInstance(m_devices.get());
        m_devices->start(false);
        // The pointer is not kept; a later check reaches this window through
        // TFSmsState::instance().
        new TFSmsState(*m_devices);
        // The spy must be connected before the restart, or an early result would be missed.
        QSignalSpy done(&m_devices->hub(), &DeviceHub::probeFinished);
        m_devices->restartDevices();
        // A timeout only warns here; the checks of the calling test then show what is missing.
        if (!done.wait(Patience::ms(30000)))
            qWarning("no probe result");
        return &m_devices->hub();
    }
    // The service holds a pointer to this host. It is declared first, so it is destroyed after the
    // service.
    DevicePromptHost m_host;
    std::unique_ptr<DeviceService> m_devices;
    // Returns whole log lines in the order sent. A prefix that ends in an equals sign, as in
    // AT+CPBS=, leaves out queries that use a question mark.
    QStringList modemCommands(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : m_modem->log()) {
            if (line.startsWith(prefix))
                out << line;
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        // Set once, before any device service is built, so that all tests run with shortened
        // device timings.
        TimingProfile::setScale(0.1);
        // The tests look up openers by name in CommandOpeners, which stays filled for the whole
        // run.
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
    }
    void init()
    {
        // The folder comes first because the data module and the pseudo terminal both live in it.
        m_folder = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_folder));
        m_com3 = std::make_unique<PtyPair>(m_folder->path(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(m_com3->ready(), Patience::ms(5000));
        // Links port number 3, the COM3 that startModem stores, to the near end of the pair.
        ComPortMap::setDevicePath(3, m_com3->path());
    }
    void cleanup()
    {
        // The service goes before the modem it talks to, and the modem before the terminal pair it
        // has open.
        m_folder.reset();
        m_devices.reset();
        m_modem.reset();
        m_com3.reset();
    }

    // Runs the whole way from the menu command through two dialogs and the modem to the stored
    // rows and the list window.
    void phoneBookCommandReadsAndLists()
    {
        // Two entries at positions 1 and 2; the record count and the column lists further down
        // follow from them.
        startModem({QStringLiteral("--book"), bookFile(simBook({{QStringLiteral("1"), entry(QStringLiteral("13800138000"), QStringLiteral("张三"))},
                                                                 {QStringLiteral("2"), entry(QStringLiteral("13900139000"), QStringLiteral("李四"))}}))});
        hub();
        QString caption, total;
        {
            // The generic phone: the smartphone window hands over to the AT download.
            WindowDriver<TFDownFlexPB> kind(pressing("btnBeginDown"));
            WindowDriver<TFDownPBDLG> memory(pressing("OKBtn"));
            // The window is closed inside the handler, so its title and total are copied out for
            // the checks below.
            WindowDriver<TFManPB> list([&](TFManPB *window) {
                caption = window->windowTitle();
                total = window->lblTotalNum->text();
                window->close();
            });
            CommandOpeners::get(QStringLiteral("N_SimBook"))(nullptr);
            // The counts can be read at once, because the command returns only after its windows
            // have been handled.
            QCOMPARE(kind.seen(), 1);
            QCOMPARE(memory.seen(), 1);
            QCOMPARE(list.seen(), 1);
        }
        // Only the start of the title is fixed; whatever follows it is left open.
        QVERIFY(caption.startsWith(QStringLiteral("管理手机电话薄")));
        QCOMPARE(total, QStringLiteral("记录数：2"));
        QCOMPARE(bookColumn("SaveEquip"), QStringList(2, QStringLiteral("SIM卡")));
        // Exactly one selection command is expected, so the SIM memory is chosen once for the
        // whole download.
        QCOMPARE(modemCommands(QStringLiteral("AT+CPBS=")), QStringList{QStringLiteral("AT+CPBS=\"SM\"")});
        // The link switched the phone to UCS2; the names were read in that form.
        QCOMPARE(bookColumn("CustomName"), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    }

    // Ctrl+1 in the memory dialog switches the hub to trying UTF-8 first. No modem is needed,
    // since only the hub's flag and the dialog are looked at.
    void memoryDialogFallbackKey()
    {
        DeviceHub hub;
        TFDownPBDLG dialog(&hub);
        dialog.show();
        // The answer has to be queued before the key, because the prompt is raised while the key
        // is handled.
        Prompt::setNextAnswer(Prompt::Yes);
        QTest::keyClick(&dialog, Qt::Key_1, Qt::ControlModifier);
        QVERIFY(hub.pbUtf8First());
        QCOMPARE(Prompt::lastText(), QStringLiteral("设置完成，请重新下载电话号码簿！"));
        // Ctrl+Shift+1 must not count as Ctrl+1, and an unchanged prompt count shows that nothing
        // was asked.
        const int shown = int(Prompt::history().size());
        QTest::keyClick(&dialog, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Prompt::history().size(), shown);
        clickButton(&dialog, "OKBtn");
        // Nothing was chosen in the dialog, so OK reports the preset source, 1.
        QCOMPARE(dialog.source(), 1);
    }

    // Starts with all four rows selected, so a find that merely added its hits would leave four
    // selected rather than two.
    void findClearsEarlierSelections()
    {
        QVERIFY(PhoneBook::replaceRows(Database::connection(),
                                       {{1, QStringLiteral("13800000001"), QStringLiteral("李四")},
                                        {2, QStringLiteral("13800000002"), QStringLiteral("王五")},
                                        {3, QStringLiteral("13800000003"), QStringLiteral("张三")},
                                        {4, QStringLiteral("13800000004"), QStringLiteral("张飞")}},
                                       QStringLiteral("SIM卡")));
        TFManPB list(nullptr);
        list.show();
        list.DBGE_PB->selectAll();
        // The type list is set to its first entry, which searches by name, as the message at the
        // end confirms.
        list.CB_Type->setCurrentIndex(0);
        // The spaces around the name must be ignored. 张三 and 张飞 match, in rows 2 and 3 counted
        // from 0, and the first hit becomes the current row.
        list.E_find->setText(QStringLiteral(" 张 "));
        clickButton(&list, "BB_find");
        QCOMPARE(list.DBGE_PB->currentRecordRow(), 2);
        QList<int> selected = list.DBGE_PB->selectedRecordRows();
        // Sorting keeps the check independent of the order in which the selection is reported.
        std::sort(selected.begin(), selected.end());
        QCOMPARE(selected, (QList<int>{2, 3}));

        // None of the four names contains this character, so the search ends in the message.
        list.E_find->setText(QStringLiteral("赵"));
        clickButton(&list, "BB_find");
        QCOMPARE(Prompt::lastText(), QStringLiteral("没有找到符合姓名的记录。"));
    }

    // A saved edit must reach the phone, the table and the open list alike; each of the three is
    // checked separately.
    void editWritesTheEntryAndTheRow()
    {
        startModem({QStringLiteral("--book"), bookFile(simBook({{QStringLiteral("1"), entry(QStringLiteral("13800138000"), QStringLiteral("Old"))}}))});
        DeviceHub *phone = hub();
        // The link is opened explicitly, so that the character set can be checked before the book
        // is read. The expected bytes of the name depend on UCS2.
        QVERIFY(phone->LinkCom());
        QVERIFY(phone->ucs2Charset());
        QVERIFY(phone->readPhoneBook(QStringLiteral("\"SM\"")));
        TFManPB list(phone);
        list.show();
        // The edit button works on the current row, so one must be chosen first.
        list.DBGE_PB->selectRecordRow(0);
        {
            WindowDriver<TfrmEditPb> editor([](TfrmEditPb *window) {
                window->E_name->setText(QStringLiteral("张三"));
                clickButton(window, "BB_save");
                // Saving switches the button off while the window is still open, so the state is
                // read before closing.
                QVERIFY(!window->BB_save->isEnabled());
                window->close();
            });
            clickButton(&list, "BB_edit");
            QCOMPARE(editor.seen(), 1);
        }
        // In UCS2 each character becomes four hex digits: 张 is 5F20 and 三 is 4E09, which gives
        // 5F204E09. The leading 1 is the entry's position in the phone.
        QCOMPARE(modemCommands(QStringLiteral("AT+CPBW")), QStringList{QStringLiteral("AT+CPBW=1,\"13800138000\",129,\"5F204E09\"")});
        QVERIFY(Prompt::history().size() >= 1);
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存到SIM卡完成。"));
        QCOMPARE(bookColumn("CustomName"), QStringList{QStringLiteral("张三")});
        // The list was not reloaded by the test, so the new name shows that the window updates its
        // own model.
        QCOMPARE(list.DBGE_PB->recordModel()->value(0, QStringLiteral("CustomName")).toString(), QStringLiteral("张三"));
    }

    // When the phone turns the write down, the stored row must keep the old name.
    void editRefusedKeepsTheRow()
    {
        // The entry sits at position 2, the one refused, while it is row 0 of the list; position
        // and row are separate numbers.
        startModem({QStringLiteral("--book"), bookFile(simBook({{QStringLiteral("2"), entry(QStringLiteral("13800138000"), QStringLiteral("Old"))}},
                                                                QJsonArray{2}))});
        DeviceHub *phone = hub();
        QVERIFY(phone->readPhoneBook(QStringLiteral("\"SM\"")));
        TFManPB list(phone);
        list.show();
        list.DBGE_PB->selectRecordRow(0);
        {
            WindowDriver<TfrmEditPb> editor([](TfrmEditPb *window) {
                window->E_name->setText(QStringLiteral("New"));
                clickButton(window, "BB_save");
                window->close();
            });
            clickButton(&list, "BB_edit");
        }
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存电话本错误。\n\r\n\r请检查电话号码是否是数字，姓名长度是否太长。"));
        QCOMPARE(bookColumn("CustomName"), QStringList{QStringLiteral("Old")});
    }

    // One refusal must not stop the others: positions 1 and 3 go, and position 2 stays in both
    // phone and table.
    void deleteKeepsWhatThePhoneRefused()
    {
        startModem({QStringLiteral("--book"), bookFile(simBook({{QStringLiteral("1"), entry(QStringLiteral("13800000001"), QStringLiteral("A"))},
                                                                {QStringLiteral("2"), entry(QStringLiteral("13800000002"), QStringLiteral("B"))},
                                                                {QStringLiteral("3"), entry(QStringLiteral("13800000003"), QStringLiteral("C"))}},
                                                               QJsonArray{2}))});
        DeviceHub *phone = hub();
        QVERIFY(phone->readPhoneBook(QStringLiteral("\"SM\"")));
        TFManPB list(phone);
        list.show();
        list.DBGE_PB->selectRecordRow(0);
        list.DBGE_PB->selectAll();
        // Yes answers the question that the delete button asks before it starts.
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&list, "BB_delete");
        // Without a number and name the write command erases the entry. All three are sent, so the
        // refusal of 2 did not end the loop.
        QCOMPARE(modemCommands(QStringLiteral("AT+CPBW")),
                 (QStringList{QStringLiteral("AT+CPBW=1"), QStringLiteral("AT+CPBW=2"), QStringLiteral("AT+CPBW=3")}));
        QCOMPARE(bookColumn("Position"), QStringList{QStringLiteral("2")});
        QCOMPARE(list.lblTotalNum->text(), QStringLiteral("记录数：1"));
        // The closing message is the same although one entry was refused; the remaining record
        // count tells the difference.
        QCOMPARE(Prompt::lastText(), QStringLiteral("删除完成。"));
    }

    // Covers all outcomes of saving the book as customers: two saved, one repeated, one blank and
    // skipped.
    void saveAllCountsRepeats()
    {
        QVERIFY(PhoneBook::replaceRows(Database::connection(),
                                       {{1, QStringLiteral("13800000001"), QStringLiteral("O'Neil")},
                                        {2, QStringLiteral("13800000002"), QStringLiteral("王五")},
                                        {3, QStringLiteral("13800000003"), QStringLiteral("张三")},
                                        {4, QString(), QStringLiteral(" ")}},
                                       QStringLiteral("SIM卡")));
        // Takes an existing category from the new database rather than relying on a fixed id.
        const int node = Sql::scalar(QStringLiteral("SELECT min(ClassId) FROM S_ClassType")).toInt();
        // This customer shares the number of the second entry but not its name, so the repeat is
        // recognised by the number.
        QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"),
                            {{QStringLiteral("NodeId"), node}, {QStringLiteral("CustomName"), QStringLiteral("老客户")},
                             {QStringLiteral("mobileNo"), QStringLiteral("13800000002")}}));
        TFManPB list(nullptr);
        list.show();
        {
            // The picker opens while the click is being handled, so the driver must exist first.
            // It chooses the category by id and confirms.
            WindowDriver<TFselectNode> picker([node](TFselectNode *window) {
                window->treeView()->setCurrentIndex(window->treeModel()->indexOfId(node));
                clickButton(window, "BB_import");
            });
            clickButton(&list, "SB_saveAll");
            QCOMPARE(picker.seen(), 1);
        }
        // The fourth, without a number or a name, makes no customer.
        QCOMPARE(Prompt::lastText(), QStringLiteral("一共操作3条记录，其中：\r\n保存2条，重复1条未保存。"));
        // The customer that was already there plus the two saved ones make 3.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE NodeId = ?"), {node}).toInt(), 3);
        // Checks the two new names as bound values; the apostrophe in O'Neil has to survive the
        // saving.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE NodeId = ? AND CustomName IN (?, ?)"),
                             {node, QStringLiteral("O'Neil"), QStringLiteral("张三")})
                     .toInt(),
                 2);
    }

    // Takes the list's two menu actions in turn: a message to the selected numbers, then a new
    // customer from the current row.
    void smsAndCopyOpenTheirWindows()
    {
        QVERIFY(PhoneBook::replaceRows(Database::connection(),
                                       {{1, QStringLiteral("+8613012345678"), QStringLiteral("张三")},
                                        {2, QStringLiteral("13800000002"), QStringLiteral("李四")},
                                        {3, QStringLiteral("13800000003"), QStringLiteral("王五")}},
                                       QStringLiteral("SIM卡")));
        TFManPB list(nullptr);
        list.show();
        list.N_sms->trigger(); // no current row: nothing opens
        list.DBGE_PB->selectRecordRow(2);
        // Select without Clear adds row 0 to the selection and leaves row 2 chosen.
        list.DBGE_PB->selectionModel()->select(list.DBGE_PB->recordModel()->index(0, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QString numbers;
        {
            WindowDriver<TFSendOneSms> composer([&](TFSendOneSms *window) {
                numbers = child<QLineEdit>(window, "E_num")->text();
                window->close();
            });
            list.N_sms->trigger();
            // Here the composer is waited for, as it need not have been handled when the trigger
            // returns.
            QTRY_COMPARE_WITH_TIMEOUT(composer.seen(), 1, Patience::ms(5000));
        }
        // Row 2 was chosen first and its number leads, so the order is not that of the table. Row
        // 1 was not selected and is missing.
        QCOMPARE(numbers, QStringLiteral("13800000003;+8613012345678"));

        list.DBGE_PB->selectRecordRow(0);
        QString mobile;
        // Starts as true, so the final check passes only if the handler really found the field
        // disabled.
        bool mobileEnabled = true;
        {
            WindowDriver<TFEditPerson> editor([&](TFEditPerson *window) {
                auto *box = child<QLineEdit>(window, "DBE_mobilenum");
                mobile = box->text();
                mobileEnabled = box->isEnabled();
                // Queued inside the handler, because closing the editor is what raises the
                // question.
                Prompt::setNextAnswer(Prompt::No); // the prefilled record is not kept
                window->close();
            });
            list.N_copyPerson->trigger();
            QCOMPARE(editor.seen(), 1);
        }
        QCOMPARE(mobile, QStringLiteral("+8613012345678"));
        QVERIFY(!mobileEnabled);
    }

    // The filter alone tells the export which kind to write; the file column holds the name that
    // must result.
    void exportWritesTheChosenKind_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("file");
        QTest::newRow("Excel") << QStringLiteral("Excel文件(*.xlsx)") << QStringLiteral("book.xlsx");
        QTest::newRow("text") << QStringLiteral("文本文件(*.txt)") << QStringLiteral("book.txt");
    }
    void exportWritesTheChosenKind()
    {
        QFETCH(QString, filter);
        QFETCH(QString, file);
        QVERIFY(PhoneBook::replaceRows(Database::connection(), {{1, QStringLiteral("13800000001"), QStringLiteral("张三")}},
                                       QStringLiteral("SIM卡")));
        TFManPB list(nullptr);
        list.show();
        list.DBGE_PB->selectRecordRow(0);
        // The chosen name has no extension, so the export has to add .xlsx or .txt according to
        // the filter.
        FileDialog::setNextFileName(m_folder->file(QStringLiteral("book")));
        FileDialog::setNextFilter(filter);
        clickButton(&list, "BB_export");
        QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成"));
        QVERIFY(QFile::exists(m_folder->file(file)));
        // Only the text file is read back, as UTF-8; for the workbook its existence is enough
        // here.
        if (file.endsWith(QLatin1String(".txt")))
            QVERIFY(QString::fromUtf8(m_folder->read(file)).contains(QStringLiteral("张三")));
    }

    // Follows one message from the phone into the table and the inbox window, and checks that it
    // is then deleted from the phone.
    void smsCommandReportsTheDownload()
    {
        // Index 4 returns in the delete command below. The country code is part of the number here
        // but not of the one stored.
        const QJsonObject message{{QStringLiteral("index"), 4}, {QStringLiteral("number"), QStringLiteral("+8613800138000")},
                                  {QStringLiteral("name"), QString()}, {QStringLiteral("time"), QStringLiteral("24/01/02,03:04:05+32")},
                                  {QStringLiteral("text"), QStringLiteral("你好")}};
        m_folder->write(QStringLiteral("sms.json"),
                        QJsonDocument(QJsonObject{{QStringLiteral("mode"), 1},
                                                  {QStringLiteral("stores"), QJsonObject{{QStringLiteral("SM"), QJsonArray{message}}}}})
                            .toJson());
        startModem({QStringLiteral("--sms"), m_folder->file(QStringLiteral("sms.json"))});
        hub();
        // Queued before the command, which asks its question during the download. Compare
        // smsCommandCancelled, where Cancel stops it.
        Prompt::setNextAnswer(Prompt::Yes);
        // The phone type asked first: the generic AT phone.
        WindowDriver<TFDownFlexSms> choice([](TFDownFlexSms *window) { clickButton(window, "btnDownSms"); });
        // The empty handler only counts the progress window and leaves closing it to the download.
        WindowDriver<TfrmShowProgress> progress([](TfrmShowProgress *) {});
        // A download that brought messages shows them.
        QString inboxShown;
        WindowDriver<TFRecieveSms> inbox([&](TFRecieveSms *window) {
            // The first eight characters are the fixed part of the title; the row count follows
            // the bar, giving 1 for the single message.
            inboxShown = window->windowTitle().left(8) + QLatin1Char('|') + QString::number(window->rowCount());
            window->close();
        });
        CommandOpeners::get(QStringLiteral("lvSMS/下载短信息"))(nullptr);
        QVERIFY(progress.seen() >= 1);
        QCOMPARE(inbox.seen(), 1);
        QCOMPARE(inboxShown, QStringLiteral("查询接收到的短信|1"));
        const QString summary = QStringLiteral("已下载短消息：1条，已从手机中删除。");
        QCOMPARE(Prompt::lastText(), summary);
        // The summary must appear in the status window as well as in the prompt.
        QVERIFY(TFSmsState::instance()->M_result->toPlainText().contains(summary));
        QCOMPARE(modemCommands(QStringLiteral("AT+CMGD")), QStringList{QStringLiteral("AT+CMGD=4")});
        // The lookup uses 13800138000, so the row is found only if +86 was taken off on storing.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT sms_content FROM Receive_sms WHERE MobileNo = ?"), {QStringLiteral("13800138000")}).toString(),
                 QStringLiteral("你好"));
    }

    // Cancelling after the phone type was chosen must end the command before it touches the
    // messages.
    void smsCommandCancelled()
    {
        // The answer waits through the modem start and the probe, so neither of these may raise a
        // prompt that uses it up.
        Prompt::setNextAnswer(Prompt::Cancel);
        startModem({});
        hub();
        WindowDriver<TFDownFlexSms> choice([](TFDownFlexSms *window) { clickButton(window, "btnDownSms"); });
        CommandOpeners::get(QStringLiteral("lvSMS/下载短信息"))(nullptr);
        QCOMPARE(choice.seen(), 1);
        // The log also covers the probe, so the message format command must not have been sent
        // there either.
        QCOMPARE(modemCommands(QStringLiteral("AT+CMGF")), QStringList());
    }
};

// The macro supplies main with an application object; the moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPhoneBookWindows)
#include "test_phone_book_windows.moc"
