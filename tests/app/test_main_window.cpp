/*
 * Qt Test cases that run the real main window, its dialogs and the start-up block against a
 * database kept in a folder of the test's own. A test first prepares files and rows, then starts
 * the data module or a whole MainBlock, builds the window, and compares label texts, list entries
 * and recorded prompts. The order matters: rights are loaded before setUserName() puts them on the
 * window, and answers for dialogs are queued before the action that asks. State shared through
 * singletons (clock, database, data module, prompts, outbox flag) outlives a window, so tests
 * reset or re-create what they depend on. Expected counts follow from a clock fixed at a Thursday
 * morning.
 */
#include "common/AppPaths.h"
#include "core/BackupArchive.h"
#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/MainWindowTexts.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "app/MainBlock.h"
#include "core/ui/FileDialog.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "core/ui/TFEditComapny.h"
#include "core/ui/TFLogin.h"
#include "core/ui/TFMainFrm.h"
#include "core/ui/TFSelectDB.h"
#include "core/ui/WindowRegistry.h"
#include "core/ui/myImage1.h"
#include "messaging/MailQueue.h"
#include "messaging/SmsQueue.h"
#include "messaging/ui/TFAlreadyEmail.h"
#include "messaging/ui/TFWaitEmail.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QMenu>
#include <QtTest>

#include <memory>

// Stands in for the outbox: it says when it is busy and stops when asked.
class OutboxStandIn : public QWidget
{
    Q_OBJECT
public:
    OutboxStandIn()
    {
        connect(DataEvents::instance(), &DataEvents::outboxStopRequested, this, [this] {
            ++stops;
            DataEvents::instance()->setOutboxBusy(false);
        });
    }
    // The flag lives in the DataEvents singleton, not in this widget. Without the reset, a row
    // that ends with a busy outbox would leave the next one asking the busy question.
    ~OutboxStandIn() override { DataEvents::instance()->setOutboxBusy(false); }
    void setBusy(bool busy) { DataEvents::instance()->setOutboxBusy(busy); }
    int stops = 0;
};

namespace {

// Qt's warnings that a connection was removed while something still used it.
QStringList connectionsInUse;
// Filled by qInstallMessageHandler() when the catcher goes in; while it is null, messages are only
// filtered and not passed on.
QtMessageHandler previousHandler = nullptr;
// Collects just the texts that hold Qt's wording for a connection removed too early, and hands
// every message to the earlier handler so the normal test output stays complete.
void catchConnectionsInUse(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("is still in use")))
        connectionsInUse << text;
    if (previousHandler)
        previousHandler(type, context, text);
}

// Thursday 2024-05-02, 09:30.
const QDateTime fixedNow(QDate(2024, 5, 2), QTime(9, 30));

// The lookup goes by object name and gives null when nothing matches. Most callers use the result
// unchecked, so a renamed widget crashes the test instead of failing a comparison.
QLabel *label(QWidget *window, const char *name)
{
    return window->findChild<QLabel *>(QLatin1String(name));
}

// Menu commands are reached by object name and triggered directly, so no menu has to be opened on
// screen.
QAction *action(QWidget *window, const char *name)
{
    return window->findChild<QAction *>(QLatin1String(name));
}

QListWidget *list(QWidget *window, const char *name)
{
    return window->findChild<QListWidget *>(QLatin1String(name));
}

} // namespace

// Qt Test runs each private slot as a test, with init() and cleanup() around it. A slot whose name
// ends in _data supplies rows, and its partner then runs once per row, each time with a fresh
// folder.
class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    // Made in init() and dropped in cleanup(). The windows and editors in the tests are locals, so
    // they are gone before the folder is.
    std::unique_ptr<WindowFixture> m_folder;

    // A started data module on a fresh database; files first, when the test needs them.
    bool start()
    {
        return startDataModule(*m_folder);
    }

    // Loads the rights of the user with the lowest id after setting the given columns to 1, which
    // means forbidden. The code is put into the SQL text because a column name can't be bound as a
    // parameter: "L12" gives UPDATE S_User SET L12 = 1. There is no WHERE, so every user gets the
    // same bar. A window made earlier shows nothing of this until setUserName() is called.
    bool loginWith(const QStringList &forbidden)
    {
        for (const QString &code : forbidden) {
            if (!Sql::exec(QStringLiteral("UPDATE S_User SET %1 = 1").arg(code)))
                return false;
        }
        const int id = Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt();
        return DM_ADOConn().loadUserRights(id);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        // Every expected date count and greeting rests on this moment. A test that needs another
        // one sets the clock again, and the next init() puts it back.
        Clock::setFixed(fixedNow);
    }
    void cleanup()
    {
        m_folder.reset();
    }

    void opensWithCaptionBannerAndCounters()
    {
        QVERIFY(start());
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_companyName SET CompanyName = ?"), {QStringLiteral("好运小店")}));
        // One customer today, one on Monday of the same week, one a month back. Monday the 29th
        // still belongs to April, so today gives 1, the week 2 and the month only 1, while the
        // total is 3. The week counter may therefore be larger than the month counter.
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO s_CustomInfo (curDate) VALUES (?), (?), (?)"),
                          {QStringLiteral("2024-05-02 00:00:00"), QStringLiteral("2024-04-29 00:00:00"),
                           QStringLiteral("2024-04-01 00:00:00")}));
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_EmailWait (EmailSubject) VALUES ('a'), ('b')")));
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_TelRecord (userDefField2, userDefField10) VALUES (?, ?)"),
                          {QStringLiteral("座机来电"), QStringLiteral("2024-05-02 08:00:00")}));

        TFMainFrm window;
        QVERIFY(!window.isVisible()); // made hidden
        window.show(); // the counters are read when the dashboard is first seen
        QCOMPARE(window.windowTitle(), QStringLiteral("Tavoli客户关系管理系统单机版3.4.3"));
        QCOMPARE(window.AALTitle->text(), QStringLiteral("好运小店"));
        QCOMPARE(label(&window, "lblTodayCustom")->text(), QStringLiteral("今天新增客户（1）"));
        QCOMPARE(label(&window, "lblWeekCustom")->text(), QStringLiteral("本周新增客户（2）"));
        QCOMPARE(label(&window, "lblMonthCustom")->text(), QStringLiteral("本月新增客户（1）"));
        QCOMPARE(label(&window, "lblTotal1")->text(), QStringLiteral("到目前总共：客户3人，交流0次，销售0笔，"));
        QCOMPARE(window.lblWaitEmail->text(), QStringLiteral("待发邮件(2)"));
        QCOMPARE(label(&window, "lblTodayTel")->text(), QStringLiteral("今日来电(1)"));
        QCOMPARE(label(&window, "SB_MainPanel0")->text(), QStringLiteral("正在初始化相关端口......"));
        QCOMPARE(window.getTitleStr(), QString());
        QCOMPARE(window.maximumSize(), QSize(807, 600));
        // The window makes itself reachable through instance(), so only one main window should
        // exist at a time in a test.
        QCOMPARE(TFMainFrm::instance(), &window);

        // The mark is put behind the plain caption. Setting an empty mark must bring the plain
        // caption back, which shows that the caption is built anew and not added to.
        window.setSharedDatabaseMark(MainWindowTexts::sharedDatabaseMark());
        QCOMPARE(window.windowTitle(), QStringLiteral("Tavoli客户关系管理系统单机版3.4.3[共享数据库]"));
        window.setSharedDatabaseMark(QString());
        QCOMPARE(window.windowTitle(), QStringLiteral("Tavoli客户关系管理系统单机版3.4.3"));
    }

    void afterLoginTheMainWindowGreetsAndHidesWhatTheRightsForbid()
    {
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), m_folder->file(QStringLiteral("RovirUVU.emp"))));
        {
            // First start makes the database; forbid backups for the template's user before the real start.
            MainBlock first({QStringLiteral("tavoli")});
            // The driver has to exist before start(), because the login window is answered while
            // that call is still running.
            WindowDriver<TFLogin> driver(pressing("BB_OK"));
            QVERIFY(first.start());
        }
        // Sets the bar for all users, so it holds for whichever one the login window offers.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET L12 = 1")));
        // Closing the connections and resetting the data module makes the second block begin like
        // a new program run, so it reads the changed rights from the file.
        Database::closeAll();
        DM_ADOConn().reset();
        MainBlock block({QStringLiteral("tavoli")});
        WindowDriver<TFLogin> driver(pressing("BB_OK"));
        QVERIFY(block.start());
        auto *window = qobject_cast<TFMainFrm *>(block.mainWindow());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->getUserName(), DM_ADOConn().getUserName());
        // 09:30 gives the morning greeting. Month and day are written without leading zeros, and a
        // full-width space stands between the two halves of the text.
        QCOMPARE(label(window, "lblToday")->text(), QStringLiteral("早上好，admin　今天是2024-5-2，星期四"));
        QCOMPARE(label(window, "lblTodayCustom")->text(), QStringLiteral("今天新增客户（0）"));
        QVERIFY(!action(window, "N_backDB")->isVisible());
    }

    void bannerShowsItsDesignTextWithoutACompanyName_data()
    {
        // A name can be absent in four ways: no row at all, an empty text, NULL, or nothing but
        // blanks. All four must end in the same banner, so the name has to be trimmed before it is
        // judged empty.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("no row") << QStringLiteral("DELETE FROM s_companyName") << QVariantList();
        QTest::newRow("empty name (a new database)") << QStringLiteral("UPDATE s_companyName SET CompanyName = ?")
                                                     << QVariantList{QStringLiteral("")};
        QTest::newRow("no name") << QStringLiteral("UPDATE s_companyName SET CompanyName = NULL") << QVariantList();
        QTest::newRow("blanks") << QStringLiteral("UPDATE s_companyName SET CompanyName = ?")
                                << QVariantList{QStringLiteral("  ")};
    }
    void bannerShowsItsDesignTextWithoutACompanyName()
    {
        QFETCH(QString, change);
        QFETCH(QVariantList, args);
        QVERIFY(start());
        QVERIFY(Sql::exec(change, args));
        // The change is made before the window exists and the window is never shown, so the banner
        // must already be settled by the constructor.
        TFMainFrm window;
        QCOMPARE(window.AALTitle->text(), QStringLiteral("您的公司名称(请在系统设置里面填写)"));
    }

    void greetingAfterLogin()
    {
        QVERIFY(start());
        QVERIFY(loginWith({}));
        TFMainFrm window;
        // The clock moves after the window is built, so the greeting must be worked out in
        // setUserName() and not in the constructor. Noon exactly already counts as afternoon, and
        // the date is a Sunday.
        Clock::setFixed(QDateTime(QDate(2024, 5, 5), QTime(12, 0)));
        window.setUserName(QStringLiteral("李四"));
        QCOMPARE(window.getUserName(), QStringLiteral("李四"));
        QCOMPARE(label(&window, "lblToday")->text(), QStringLiteral("下午好，李四　今天是2024-5-5，星期日"));
    }

    void rightsHideMenusAndLauncherItems()
    {
        QVERIFY(start());
        // Rights are loaded before the window is made, but it is setUserName() below that applies
        // them to the menus and lists.
        QVERIFY(loginWith({QStringLiteral("L12"), QStringLiteral("L11"), QStringLiteral("L5"), QStringLiteral("L15"),
                           QStringLiteral("L10"), QStringLiteral("L7"), QStringLiteral("L13")}));
        TFMainFrm window;
        window.setUserName(QStringLiteral("admin"));
        // isVisible() of an action is its own setting and doesn't depend on a shown window, so it
        // can be tested here although the window is still hidden.
        QVERIFY(!action(&window, "N_backDB")->isVisible());
        QVERIFY(!action(&window, "N_restoreDB")->isVisible());
        // The separator goes with the two backup commands, otherwise a stray line would be left in
        // the menu.
        QVERIFY(!action(&window, "N_sepBackup")->isVisible());
        QVERIFY(!action(&window, "N_UserRight")->isVisible());
        QVERIFY(action(&window, "N_changePass")->isVisible());
        QVERIFY(action(&window, "N_exit")->isVisible());
        // Forbidden entries are taken out of the launcher lists, not greyed: this list ends up
        // empty, and the stock list keeps two of its eight entries.
        QCOMPARE(list(&window, "lvSMS")->count(), 0);
        QCOMPARE(list(&window, "lvEmail")->count(), 4);
        QCOMPARE(itemTexts(list(&window, "LvJxc")), (QStringList{QStringLiteral("商品信息"), QStringLiteral("销售登记")}));
        QCOMPARE(list(&window, "lvPayout")->count(), 5);
        // The sales counters are disabled but stay in place, while the customer counter next to
        // them is untouched.
        for (const char *name : {"lblTodaySale", "lblWeekSale", "lblMonthSale"})
            QVERIFY(!label(&window, name)->isEnabled());
        QVERIFY(label(&window, "lblTodayCustom")->isEnabled());

        // The SMS button still switches to its (empty) list.
        QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("imgSms")), Qt::LeftButton);
        // isHidden() is asked because isVisible() is false for any child of a window that has not
        // been shown.
        QVERIFY(!list(&window, "lvSMS")->isHidden());

        // Another user without those rights gets everything back.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET L12 = 0, L11 = 0, L5 = 0, L15 = 0, L10 = 0, L7 = 0, L13 = 0, L16 = 1")));
        QVERIFY(DM_ADOConn().loadUserRights(Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt()));
        // The same window gets a second user, so applying rights must also bring back what an
        // earlier call took away.
        window.setUserName(QStringLiteral("clerk"));
        QVERIFY(action(&window, "N_backDB")->isVisible());
        QVERIFY(action(&window, "N_sepBackup")->isVisible());
        QVERIFY(action(&window, "N_UserRight")->isVisible());
        QCOMPARE(list(&window, "lvSMS")->count(), 7);
        QCOMPARE(list(&window, "LvJxc")->count(), 8);
        QCOMPARE(list(&window, "lvPayout")->count(), 0);
        QVERIFY(label(&window, "lblTodaySale")->isEnabled());
    }

    void launcherListsAndButtons()
    {
        QVERIFY(start());
        TFMainFrm window;
        for (const char *name : {"lvManCustom", "lvSMS", "lvEmail", "lvTools", "LvJxc", "lvPayout"})
            QVERIFY2(list(&window, name)->isHidden(), name);
        QCOMPARE(list(&window, "lvTools")->count(), 6); // no old service sales
        auto *tools = window.findChild<QLabel *>(QStringLiteral("imgOther"));
        // Clicking a button shows its list, and the next button hides that list again, so one list
        // is open at a time. The pair of clicks checks both halves.
        QTest::mouseClick(tools, Qt::LeftButton);
        QVERIFY(!list(&window, "lvTools")->isHidden());
        QTest::mouseClick(window.findChild<QLabel *>(QStringLiteral("ImgJXC")), Qt::LeftButton);
        QVERIFY(list(&window, "lvTools")->isHidden());
        QVERIFY(!list(&window, "LvJxc")->isHidden());

        // The buttons are drawn for the first show, the pressed one as pressed.
        window.show();
        // Six buttons for the six launcher lists checked above.
        const auto buttons = window.findChildren<myImage1 *>();
        QCOMPARE(buttons.size(), 6);
        for (const myImage1 *button : buttons)
            QVERIFY2(!button->pixmap().isNull(), qPrintable(button->objectName()));
        auto *sales = window.findChild<myImage1 *>(QStringLiteral("ImgJXC"));
        // The pictures are compared as QImage because it compares pixel contents, which QPixmap
        // doesn't offer. Pressing another button must redraw this one as released, and a new click
        // must give exactly the first picture again.
        const QImage pressed = sales->pixmap().toImage();
        QTest::mouseClick(tools, Qt::LeftButton);
        QVERIFY(sales->pixmap().toImage() != pressed);
        QTest::mouseClick(sales, Qt::LeftButton);
        QCOMPARE(sales->pixmap().toImage(), pressed);

        // Entries whose windows are registered open; an entry without one is greyed (the menu
        // actions test takes an opener away to show it).
        const auto item = [&](const char *view, const QString &caption) {
            // value(0) gives null when no entry has that caption, so a changed caption shows up as
            // a crash in the check that uses it.
            return list(&window, view)->findItems(caption, Qt::MatchExactly).value(0);
        };
        QVERIFY(item("LvJxc", QStringLiteral("销售明细查询"))->flags() & Qt::ItemIsEnabled);
        QVERIFY(item("lvTools", QStringLiteral("电话手机来路查询"))->flags() & Qt::ItemIsEnabled);
        QVERIFY(item("lvManCustom", QStringLiteral("按企业分类"))->flags() & Qt::ItemIsEnabled);
        QVERIFY(item("lvManCustom", QStringLiteral("客户资料维护"))->flags() & Qt::ItemIsEnabled);
        QVERIFY(item("LvJxc", QStringLiteral("销售统计"))->flags() & Qt::ItemIsEnabled);
        QVERIFY(item("LvJxc", QStringLiteral("供应商信息"))->flags() & Qt::ItemIsEnabled);

        QListWidget *toolList = list(&window, "lvTools");
        QListWidgetItem *calendar = item("lvTools", QStringLiteral("万年历"));
        QVERIFY(calendar->flags() & Qt::ItemIsEnabled);
        // The signal is sent by hand because the list may be hidden and an entry in it can't be
        // hit with the mouse. From here on the path is the one a real double click takes.
        emit toolList->itemDoubleClicked(calendar);
        QWidget *opened = WindowRegistry::findTopLevel(QStringLiteral("TFCnCal"));
        QVERIFY(opened);
        QVERIFY(opened->isVisible());
    }

    void oldSaleItemsOnlyWithOldSales()
    {
        // The database is made by hand so the old sale can be in it before the data module first
        // opens the file. An empty result would mean that no file was made.
        QVERIFY(databaseFromTemplate(*m_folder).size());
        QVERIFY(Database::open(m_folder->file(QStringLiteral("RovirUVU.mdb"))));
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_CustomSale (CustomId) VALUES (1)")));
        // Ends the hand-made connection so that DataModuleCreate() opens the file itself, as a
        // normal start does.
        Database::closeAll();
        QVERIFY(DM_ADOConn().DataModuleCreate().ok);
        TFMainFrm window;
        // One old sale row is enough: the list grows from the usual 6 entries to 9.
        QCOMPARE(list(&window, "lvTools")->count(), 9);
    }

    // The whole program switched to a shared file and back to its own: every counter reads the
    // file in use, the own file is local again, and no connection is pulled from under a user.
    void switchingToASharedFileAndBack()
    {
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), m_folder->file(QStringLiteral("RovirUVU.emp"))));
        const QString shared = m_folder->file(QStringLiteral("shared.mdb"));
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), shared));
        // QFile::copy() carries the permissions over as well, so a copy of a read-only template
        // could not be written to.
        QVERIFY(QFile(shared).setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        {
            // The inner block makes the handle go away before removeDatabase() below. A handle
            // still alive at that point would bring up the very warning this test looks for.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prep"));
            db.setDatabaseName(shared);
            QVERIFY(db.open());
            // Three mails and one customer of today exist only in the shared file. The program's
            // own file has none, so each counter tells which file it was read from.
            QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_EmailWait (EmailSubject) VALUES ('a'), ('b'), ('c')")));
            QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO s_CustomInfo (curDate) VALUES (?)"), {QStringLiteral("2024-05-02 00:00:00")}));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("prep"));

        MainBlock block({QStringLiteral("tavoli")});
        WindowDriver<TFLogin> login(pressing("BB_OK"));
        QVERIFY(block.start());
        auto *window = qobject_cast<TFMainFrm *>(block.mainWindow());
        QVERIFY(window);
        // Path and caption are noted before the switch, so the way back can be compared with the
        // real starting state.
        const QString local = Database::filePath();
        const QString caption = window->windowTitle();
        QCOMPARE(window->lblWaitEmail->text(), QStringLiteral("待发邮件(0)"));

        QString chosen = shared;
        // The driver answers every file chooser that opens. It holds chosen by reference, so
        // changing that variable is all the second switch needs.
        WindowDriver<TFSelectDB> chooser([&](TFSelectDB *dialog, int) {
            child<QLineEdit>(dialog, "edtFileName")->setText(chosen);
            clickButton(dialog, "btnOK");
        });
        connectionsInUse.clear();
        // The handler goes in only after start-up, so just the warnings raised by the two switches
        // are collected.
        previousHandler = qInstallMessageHandler(catchConnectionsInUse);
        action(window, "N_ChangeDB")->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("切换数据库完成。"));
        QCOMPARE(Database::filePath(), shared);
        // The shared file is marked in the caption, and the counters are re-read without the test
        // asking for it.
        QCOMPARE(window->windowTitle(), caption + QStringLiteral("[共享数据库]"));
        QCOMPARE(window->lblWaitEmail->text(), QStringLiteral("待发邮件(3)"));
        QCOMPARE(label(window, "lblTodayCustom")->text(), QStringLiteral("今天新增客户（1）"));

        chosen = local;
        action(window, "N_ChangeDB")->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("切换数据库完成。"));
        QCOMPARE(Database::filePath(), local);
        // The own file must return to write-ahead logging and lose its shared mark. Were either
        // left over from the switch, the file would go on being treated as shared.
        QCOMPARE(Database::journal(), Database::Journal::Wal);
        QVERIFY(!Database::isMarkedShared(Database::connection()));
        QCOMPARE(window->windowTitle(), caption);
        QVERIFY(window->currentDbPath().isEmpty());
        QCOMPARE(window->lblWaitEmail->text(), QStringLiteral("待发邮件(0)"));
        QCOMPARE(label(window, "lblTodayCustom")->text(), QStringLiteral("今天新增客户（0）"));
        // The earlier handler is put back before the list is compared, so a failing comparison
        // doesn't leave the catcher installed.
        qInstallMessageHandler(previousHandler);
        QCOMPARE(connectionsInUse, QStringList());
    }

    // After a restore into the shared file the program asks to be started again: the next start
    // is on that shared file, with its mark in the caption; a shared file that is gone is said,
    // and that start stays on the program's own.
    void theNextStartOpensTheSharedFileInUse()
    {
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), m_folder->file(QStringLiteral("RovirUVU.emp"))));
        const QString shared = m_folder->file(QStringLiteral("shared.mdb"));
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), shared));
        QVERIFY(QFile(shared).setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QDir().mkpath(m_folder->file(QStringLiteral("Data"))));
        WindowDriver<TFLogin> login(pressing("BB_OK"));
        // Stands for ending the program and starting it again in the same process. It must run
        // after the MainBlock has left its scope, since it closes the connections. It first waits,
        // with events running, until the TFLogo window is gone.
        const auto restart = [] {
            QTRY_VERIFY(!WindowRegistry::exists(QStringLiteral("TFLogo")));
            Database::closeAll();
            DM_ADOConn().reset();
        };
        // Kept outside the blocks because the last start is compared with what the first one saw.
        QString local, caption;
        {
            MainBlock block({QStringLiteral("tavoli")});
            QVERIFY(block.start());
            auto *window = qobject_cast<TFMainFrm *>(block.mainWindow());
            QVERIFY(window);
            local = Database::filePath();
            caption = window->windowTitle();
            WindowDriver<TFSelectDB> chooser([&](TFSelectDB *dialog, int) {
                child<QLineEdit>(dialog, "edtFileName")->setText(shared);
                clickButton(dialog, "btnOK");
            });
            action(window, "N_ChangeDB")->trigger();
            QCOMPARE(Database::filePath(), shared);
            const QString archive = m_folder->file(QStringLiteral("shared-backup"));
            // The backup is taken from the shared file itself, so restoring it puts back the same
            // data and the test can look at the file in use alone.
            QVERIFY(BackupArchive::writeBackup(archive, shared, m_folder->file(QStringLiteral("Data"))));
            // The answer and the file name are both set beforehand, because the restore asks for
            // them while trigger() is still running.
            Prompt::setNextAnswer(Prompt::Yes);
            FileDialog::setNextFileName(archive);
            action(window, "N_restoreDB")->trigger();
            QCOMPARE(Prompt::lastText(), QStringLiteral("恢复数据库完成。请重新运行软件。"));
            // The window closes itself after the message, possibly only when events run, so this
            // waits instead of testing once.
            QTRY_VERIFY(window->closedForGood());
        }
        restart();
        {
            MainBlock block({QStringLiteral("tavoli")});
            QVERIFY(block.start());
            auto *window = qobject_cast<TFMainFrm *>(block.mainWindow());
            // Nobody chooses a file in this run. The path must have been remembered from the run
            // before, although that run ended with a restore.
            QCOMPARE(Database::filePath(), shared);
            // A shared file runs with the rollback journal, while the program's own file uses
            // write-ahead logging.
            QCOMPARE(Database::journal(), Database::Journal::Rollback);
            QCOMPARE(window->currentDbPath(), shared);
            QCOMPARE(window->windowTitle(), caption + QStringLiteral("[共享数据库]"));
        }
        restart();
        // With the file gone, the next start can't open it and has to fall back to the local one.
        QVERIFY(QFile::remove(shared));
        // Cleared so that the first entry of the history below belongs to the coming start.
        Prompt::clearHistory();
        {
            MainBlock block({QStringLiteral("tavoli")});
            QVERIFY(block.start());
            auto *window = qobject_cast<TFMainFrm *>(block.mainWindow());
            QCOMPARE(Database::filePath(), local);
            QCOMPARE(window->windowTitle(), caption);
            QVERIFY(!Prompt::history().isEmpty());
            // Only the beginning is compared, up to the path written with the platform's
            // separators; what follows may vary.
            QVERIFY2(Prompt::history().first().text.startsWith(QStringLiteral("无法打开上次使用的共享数据库：") + QDir::toNativeSeparators(shared)),
                     qPrintable(Prompt::history().first().text));
        }
    }

    void countersFromAnyThread()
    {
        QVERIFY(start());
        TFMainFrm window;
        QCOMPARE(label(&window, "lblTodaySms")->text(), QStringLiteral("今天已发短信（0）"));
        // The row is added after the window was made and nothing announces it, so the label stays
        // at 0 until a counter method runs.
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_smsLog (CurTime) VALUES (?)"), {QStringLiteral("2024-05-02 09:00:00")}));
        // The worker needs a ThreadConnection because a Qt SQL connection may be used only in the
        // thread that made it. Capturing by reference holds because the test waits for the thread
        // before any of these locals go away.
        QThread *worker = QThread::create([&] {
            ThreadConnection connection;
            window.statSms();
            window.statTotal();
            window.setStatusText(QStringLiteral("短信猫已连接"));
            window.setWaitSmsText(QStringLiteral("待发短信(3)"));
        });
        worker->start();
        // wait() blocks this thread without running its event loop, so whatever the worker handed
        // over is still pending when it returns.
        QVERIFY(worker->wait(10000));
        delete worker;
        // Handed over, not done on the worker: nothing has changed until the interface thread runs.
        QCOMPARE(label(&window, "lblTodaySms")->text(), QStringLiteral("今天已发短信（0）"));
        // QTRY_COMPARE runs the event loop while it waits, and only then do the pending calls
        // reach the labels.
        QTRY_COMPARE(label(&window, "lblTodaySms")->text(), QStringLiteral("今天已发短信（1）"));
        QTRY_COMPARE(label(&window, "lblTotal2")->text(), QStringLiteral("发送邮件0封，发送短信1条。"));
        QTRY_COMPARE(label(&window, "SB_MainPanel0")->text(), QStringLiteral("短信猫已连接"));
        // Compared without waiting, so the tooltip must have been set together with the panel
        // text.
        QCOMPARE(window.SB_Main->toolTip(), QStringLiteral("短信猫已连接"));
        QTRY_COMPARE(window.lblWaitSms->text(), QStringLiteral("待发短信(3)"));
    }

    // The counters re-read when the code that changed the data says so: an SMS queued through
    // the single composer's queue on a worker's own connection, a mail queue change.
    void countersHearWhatWorkersChanged()
    {
        QVERIFY(start());
        TFMainFrm window;
        // Both inserts bypass the queue classes and announce nothing. The labels can change only
        // through the signals the worker causes below.
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_smsLog (CurTime) VALUES (?)"), {QStringLiteral("2024-05-02 09:00:00")}));
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_EmailWait (EmailSubject) VALUES ('a'), ('b')")));
        bool queued = false;
        QThread *worker = QThread::create([&] {
            ThreadConnection connection;
            // Written on the worker and read here after wait(), which orders the two accesses, so
            // a plain bool is enough.
            queued = SmsQueue(connection.db())
                         .queueNumbers(QStringLiteral("你好"), {{QStringLiteral("13812345678"), QStringLiteral("未知"),
                                                                  QStringLiteral("未知"), QStringLiteral("移动")}})
                         .ok;
            // Sent from the worker, while the window lives in this thread. It therefore arrives as
            // a queued call and has no effect until events run.
            emit DataEvents::instance()->mailQueueChanged();
        });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        QVERIFY(queued);
        QCOMPARE(label(&window, "lblTodaySms")->text(), QStringLiteral("今天已发短信（0）"));
        QTRY_COMPARE(label(&window, "lblTodaySms")->text(), QStringLiteral("今天已发短信（1）"));
        QTRY_COMPARE(window.lblWaitEmail->text(), QStringLiteral("待发邮件(2)"));
        // The two mails are only waiting, so the number of sent mails stays at 0 while the waiting
        // label says 2.
        QCOMPARE(label(&window, "lblTotal2")->text(), QStringLiteral("发送邮件0封，发送短信1条。"));
    }

    // A mail that may have left without a confirmation is not counted as sent, and the dashboard
    // says so in plain sight, not only in a tooltip.
    void mailsOfUnknownResultShowOnTheDashboard()
    {
        QVERIFY(start());
        // One confirmed mail and one with the unknown result, both from today: the total must say
        // 1 sent and the extra label 1 unknown, not 2 sent.
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_EmailResult (isOk, SendDate) VALUES (?, ?), (?, ?)"),
                          {QStringLiteral("成功"), QStringLiteral("2024-05-02 09:00:00"), MailQueue::unknownResultText(),
                           QStringLiteral("2024-05-02 09:01:00")}));
        TFMainFrm window;
        // Showing the window is needed here because isVisible() is false for a label in a window
        // that was never shown.
        window.show();
        QLabel *unknown = label(&window, "lblUnknownEmail");
        QVERIFY(unknown);
        QCOMPARE(label(&window, "lblTotal2")->text(), QStringLiteral("发送邮件1封，发送短信0条。"));
        QVERIFY(unknown->isVisible());
        QCOMPARE(unknown->text(), QStringLiteral("另有1封邮件发送结果未知（可能已发出），未计入发送邮件数。"));

        QVERIFY(Sql::exec(QStringLiteral("DELETE FROM S_EmailResult WHERE isOk <> ?"), {QStringLiteral("成功")}));
        // Called on the interface thread, so the label must be hidden again as soon as the call
        // returns.
        window.statTotal();
        QVERIFY(!unknown->isVisible());
    }

    void rewardIconsFollowTheMonthsSales()
    {
        QVERIFY(start());
        // The day is padded to two digits: i = 0 gives 2024-05-01 and i = 12 gives 2024-05-13.
        // Most of these days lie after the fixed date, yet all 13 count, so the month counter
        // covers the whole calendar month.
        for (int i = 0; i < 13; ++i)
            QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate) VALUES (?, ?)"),
                              {QStringLiteral("S%1").arg(i), QStringLiteral("2024-05-%1 00:00:00").arg(1 + i, 2, 10, QLatin1Char('0'))}));
        TFMainFrm window;
        window.show();
        QCOMPARE(label(&window, "lblMonthSale")->text(), QStringLiteral("本月销售记录（13）"));
        QVERIFY(!label(&window, "lblGuerdon")->isHidden());
        QStringList rewards;
        // Each picture label carries a "reward" property naming what it shows, so the test needn't
        // compare pixels. A label without a reward gives an empty text.
        for (int i = 1; i <= 18; ++i)
            rewards << window.findChild<QLabel *>(QStringLiteral("Image%1").arg(i))->property("reward").toString();
        // 13 sales turn into two diamonds followed by three purses, and the sixth place stays
        // empty.
        QCOMPARE(rewards.mid(0, 6), (QStringList{QStringLiteral("diamond"), QStringLiteral("diamond"), QStringLiteral("purse"),
                                                 QStringLiteral("purse"), QStringLiteral("purse"), QString()}));
        QVERIFY(!window.findChild<QLabel *>(QStringLiteral("Image3"))->pixmap().isNull());
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("Image6"))->pixmap().isNull());

        QVERIFY(Sql::exec(QStringLiteral("DELETE FROM S_SaleMaster")));
        // With no sales left, the recount must also remove pictures drawn earlier and hide the
        // heading, not just stop adding new ones.
        window.statSale();
        QVERIFY(label(&window, "lblGuerdon")->isHidden());
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull());
    }

    void mailLabelsOpenTheMailLists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        // From the six mails below, today takes only 05-02. The week runs from 04-29 00:00:00 to
        // 05-05 and takes five, leaving out 04-28 23:59:59. The month takes the three of May:
        // 05-01, 05-02 and 05-03.
        QTest::newRow("today") << QStringLiteral("lblTodayEmail") << 1;
        QTest::newRow("this week, Monday to Sunday") << QStringLiteral("lblWeekEmail") << 5;
        QTest::newRow("this month") << QStringLiteral("lblMonthEmail") << 3;
    }
    void mailLabelsOpenTheMailLists()
    {
        QFETCH(QString, name);
        QFETCH(int, rows);
        QVERIFY(start());
        // 2024-05-02 is a Thursday.
        for (const char *when : {"2024-05-02 08:00:00", "2024-04-29 00:00:00", "2024-05-01 12:00:00", "2024-04-30 23:59:59",
                                 "2024-04-28 23:59:59", "2024-05-03 00:00:00"}) {
            QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_EmailResult"),
                                {{QStringLiteral("isOk"), QStringLiteral("成功")}, {QStringLiteral("SendDate"), QString::fromLatin1(when)}}));
        }
        TFMainFrm window;
        // The temporary byte array lives until the end of the whole call, so the pointer stays
        // valid while the label is looked up.
        QTest::mouseClick(label(&window, name.toLatin1().constData()), Qt::LeftButton);
        TFAlreadyEmail *sent = window.findChild<TFAlreadyEmail *>();
        QVERIFY(sent);
        QCOMPARE(sent->rowCount(), rows);
        sent->close();

        int waiting = 0;
        // Set up before the click so the waiting list is closed as soon as it appears. The counter
        // then shows that one click opened it exactly once.
        WindowDriver<TFWaitEmail> closer([&waiting](TFWaitEmail *list) {
            ++waiting;
            list->close();
        });
        QTest::mouseClick(window.lblWaitEmail, Qt::LeftButton);
        QCOMPARE(waiting, 1);
    }

    void hoverColours_data()
    {
        QTest::addColumn<QString>("name");
        // The colour a label returns to differs by kind, yellow for counters and white for the
        // others, while the hover colour is the same for all three.
        QTest::addColumn<QColor>("rest");
        QTest::newRow("counter") << QStringLiteral("lblWeekHis") << QColor(Qt::yellow);
        QTest::newRow("top label") << QStringLiteral("lblShutDown") << QColor(Qt::white);
        QTest::newRow("call label") << QStringLiteral("lblTodayCall") << QColor(Qt::white);
    }
    void hoverColours()
    {
        QFETCH(QString, name);
        QFETCH(QColor, rest);
        QVERIFY(start());
        TFMainFrm window;
        QLabel *target = window.findChild<QLabel *>(name);
        QEvent enter(QEvent::Enter);
        // The events are sent by hand, so the test doesn't depend on where the pointer is.
        // sendEvent() doesn't take ownership, which is why events on the stack are fine.
        QApplication::sendEvent(target, &enter);
        QCOMPARE(target->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x00));
        QVERIFY(target->font().bold());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(target, &leave);
        QCOMPARE(target->palette().color(QPalette::WindowText), rest);
        QVERIFY(!target->font().bold());
    }

    void closeRules_data()
    {
        QTest::addColumn<bool>("viaExit");      // the exit command, else the close box
        QTest::addColumn<bool>("dataChanged");
        QTest::addColumn<bool>("backupForbidden");
        QTest::addColumn<bool>("outboxBusy");
        // Answers are used up in the order given, one for each question expected in the next
        // column.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("stops");
        const QString exit = TFMainFrm::exitQuestion();
        const QString backup = TFMainFrm::backupQuestion();
        const QString busy = TFMainFrm::busyQuestion();
        using A = Prompt::Answer;
        // The data is marked as changed on purpose: hiding the window doesn't end the program, so
        // even then no backup is offered.
        QTest::newRow("close box only hides") << false << true << false << false << QList<int>{} << QStringList{} << false << 0;
        QTest::newRow("exit, No") << true << false << false << false << QList<int>{A::No} << QStringList{exit} << false << 0;
        QTest::newRow("exit, Yes") << true << false << false << false << QList<int>{A::Yes} << QStringList{exit} << true << 0;
        // The backup question comes only after Yes to leaving. Its No refuses the backup, not the
        // exit, so the window still closes.
        QTest::newRow("changed data offers a backup") << true << true << false << false << QList<int>{A::Yes, A::No}
                                                      << QStringList{exit, backup} << true << 0;
        // Same changed data as the row above, but with L12 forbidden, so the second question must
        // not appear.
        QTest::newRow("no backup offer without the right") << true << true << true << false << QList<int>{A::Yes}
                                                           << QStringList{exit} << true << 0;
        // No to the busy question calls off the exit although leaving was already confirmed, and
        // the outbox isn't asked to stop.
        QTest::newRow("busy outbox, No keeps running") << true << false << false << true << QList<int>{A::Yes, A::No}
                                                       << QStringList{exit, busy} << false << 0;
        QTest::newRow("busy outbox, Yes stops and ends") << true << false << false << true << QList<int>{A::Yes, A::Yes}
                                                         << QStringList{exit, busy} << true << 1;
        // Yes here stops the outbox once, but the close box still doesn't end the program.
        QTest::newRow("close box while busy stops, still only hides") << false << false << false << true
                                                                      << QList<int>{A::Yes} << QStringList{busy} << false << 1;
    }
    void closeRules()
    {
        QFETCH(bool, viaExit);
        QFETCH(bool, dataChanged);
        QFETCH(bool, backupForbidden);
        QFETCH(bool, outboxBusy);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, questions);
        QFETCH(bool, closed);
        QFETCH(int, stops);
        QVERIFY(start());
        // Rights first, then setUserName(), as after a real login; the backup right decides
        // whether the backup question may come.
        QVERIFY(loginWith(backupForbidden ? QStringList{QStringLiteral("L12")} : QStringList{}));
        TFMainFrm window;
        window.setUserName(QStringLiteral("admin"));
        window.show();
        window.setDataChanged(dataChanged);
        // Declared after the window, so it is destroyed first and clears the busy flag before the
        // window goes.
        OutboxStandIn outbox;
        outbox.setBusy(outboxBusy);
        // Queued before the close, because the questions are asked while trigger() or close() is
        // still running.
        for (int answer : answers)
            Prompt::setNextAnswer(Prompt::Answer(answer));

        if (viaExit)
            action(&window, "N_exit")->trigger();
        else
            window.close();

        QStringList asked;
        for (const auto &shown : Prompt::history())
            asked << shown.text;
        // Compares texts, number and order at once, so an extra question fails as well as a
        // missing one.
        QCOMPARE(asked, questions);
        // A leftover answer would mean that an expected question never came.
        QCOMPARE(Prompt::pendingAnswers(), 0);
        QCOMPARE(window.closedForGood(), closed);
        QCOMPARE(outbox.stops, stops);
        // Picks the rows that used the close box: startsWith() compares the first list entry and
        // is false for an empty list. After a refused exit command the window simply stays as it
        // was, so those rows are left out.
        if (!closed && !questions.startsWith(TFMainFrm::exitQuestion())) {
            // A refused close leaves the program reachable: hidden to the tray, or minimised without one.
            if (QSystemTrayIcon::isSystemTrayAvailable())
                QVERIFY(!window.isVisible());
            else
                QVERIFY(window.isMinimized());
        }
    }

    void lockCommandsStayReachable()
    {
        QVERIFY(start());
        TFMainFrm window;
        auto *settings = window.findChild<QMenu *>(QStringLiteral("N_system"));
        // Both lock commands must be in the settings menu for this to be true. Finding only one
        // counts as not there.
        const bool inSettings = settings->actions().contains(action(&window, "N_LockMain"))
            && settings->actions().contains(action(&window, "N_LockSetup"));
        // The tray menu holds them; without a tray the settings menu does.
        QCOMPARE(inSettings, !QSystemTrayIcon::isSystemTrayAvailable());
    }

    void endOfSessionClosesForGood()
    {
        QVERIFY(start());
        TFMainFrm window;
        window.show();
        // The end of the session can't wait for answers, so the window must close for good without
        // any prompt.
        window.endSession();
        QVERIFY(window.closedForGood());
        QVERIFY(!window.isVisible());
        QVERIFY(Prompt::history().isEmpty());
    }

    void hotkeys_data()
    {
        QTest::addColumn<bool>("noF3");
        QTest::newRow("all five") << false;
        QTest::newRow("f3no.txt leaves F3 alone") << true;
    }
    void hotkeys()
    {
        QFETCH(bool, noF3);
        // The file is empty, so its presence alone is the switch. It is written before start() so
        // that it is there whenever it is looked for.
        if (noF3)
            m_folder->write(QStringLiteral("f3no.txt"), "");
        QVERIFY(start());
        TFMainFrm window;
        QStringList names;
        for (QShortcut *shortcut : window.findChildren<QShortcut *>()) {
            // With application-wide context a key works whichever window of the program is active,
            // not just the main one.
            QCOMPARE(shortcut->context(), Qt::ApplicationShortcut);
            names << shortcut->objectName() + QLatin1Char('=') + shortcut->key().toString();
        }
        // Both lists are sorted so the comparison doesn't depend on the order in which the
        // shortcuts were created.
        names.sort();
        QStringList expected{QStringLiteral("kwqctrlF2=Ctrl+F2"), QStringLiteral("kwqctrlF9=Ctrl+F9"),
                             QStringLiteral("kwqhotkeyF2=F2"), QStringLiteral("kwqhotkeyF6=F6")};
        if (!noF3)
            expected << QStringLiteral("kwqhotkeyF3=F3");
        expected.sort();
        QCOMPARE(names, expected);
        QCOMPARE(window.f3Registered(), !noF3);
    }

    void unreadableDefaultNodeFile()
    {
        m_folder->write(QStringLiteral("nodeid.ini"), "first\r\n");
        QVERIFY(start());
        TFMainFrm window;
        // A value the call has no reason to produce; finding it unchanged afterwards shows that a
        // failed read leaves the caller's id alone.
        int id = 7;
        QString name;
        QVERIFY(!window.getDefaultNode(id, name));
        QCOMPARE(Prompt::lastText(), QStringLiteral("error code:006"));
        QCOMPARE(id, 7);
    }

    void companyEditorRenamesTheBannerAtOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("banner");
        QTest::newRow("a name") << QStringLiteral("新兴贸易") << QStringLiteral("新兴贸易");
        // An empty name may be saved, and the banner then falls back to its design text.
        QTest::newRow("empty") << QString() << QStringLiteral("您的公司名称(请在系统设置里面填写)");
    }
    void companyEditorRenamesTheBannerAtOnce()
    {
        QFETCH(QString, name);
        QFETCH(QString, banner);
        QVERIFY(start());
        // A known old name is stored first, so both the banner and the editor can be seen to
        // change from it.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_companyName SET CompanyName = ?"), {QStringLiteral("旧名")}));
        TFMainFrm window;
        QCOMPARE(window.AALTitle->text(), QStringLiteral("旧名"));
        TFEditComapny editor;
        auto *edit = editor.findChild<QLineEdit *>(QStringLiteral("DBE_CompanyName"));
        QCOMPARE(edit->text(), QStringLiteral("旧名"));
        edit->setText(name);
        editor.findChild<QLineEdit *>(QStringLiteral("DBE_Email"))->setText(QStringLiteral("bak@example.org"));
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("BB_Save")), Qt::LeftButton);
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // The window was made before the save and is not touched here, so the new name must reach
        // it from the editor's save.
        QCOMPARE(window.AALTitle->text(), banner);
        // The data module keeps the name exactly as saved, even when empty. Only the banner
        // replaces an empty name with the design text.
        QCOMPARE(DM_ADOConn().getTitleName(), name);
        // The mail address typed into the editor ends up in the column StrDef1.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT StrDef1 FROM s_companyName")).toString(), QStringLiteral("bak@example.org"));
    }

    void companyEditorStoresTheRemark()
    {
        QVERIFY(start());
        {
            // This editor goes out of scope before the second one is made, so the remark read
            // later can come only from the database.
            TFEditComapny editor;
            editor.show();
            auto *remark = editor.findChild<QLineEdit *>(QStringLiteral("DBE_CompanyRemark"));
            QVERIFY(remark->isVisible());
            remark->setText(QStringLiteral("周一休息"));
            QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("BB_Save")), Qt::LeftButton);
            QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        }
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT CompanyRemark FROM s_companyName")).toString(), QStringLiteral("周一休息"));
        TFEditComapny again;
        QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("DBE_CompanyRemark"))->text(), QStringLiteral("周一休息"));
    }

    void companyEditorKeepsItsEditsWhenTheSaveFails()
    {
        QVERIFY(start());
        TFMainFrm window;
        TFEditComapny editor;
        editor.show();
        // The trigger aborts every UPDATE on the table, which makes the save fail inside the
        // database. It is made after the editor has loaded its row, so only the saving is
        // disturbed.
        QVERIFY(Sql::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON s_companyName BEGIN SELECT RAISE(ABORT, 'no'); END")));
        editor.findChild<QLineEdit *>(QStringLiteral("DBE_CompanyName"))->setText(QStringLiteral("不会保存"));
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("BB_Save")), Qt::LeftButton);
        QCOMPARE(Prompt::lastText(), QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        QCOMPARE(Prompt::history().last().kind, Prompt::Error);
        // A failed save leaves the dialog open with what was typed, and the banner must not take
        // over a name that was never stored.
        QVERIFY(editor.isVisible());
        QVERIFY(window.AALTitle->text() != QStringLiteral("不会保存"));
    }

    void helpTopicsOpenTheHelpPageInTheBrowser()
    {
        QVERIFY(start());
        TFMainFrm window;
        // The test's folder has no help page yet, so the first try must end in a warning and not
        // open anything.
        action(&window, "N_helpTopic")->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("帮助文件 Help.html 不存在。"));
        QCOMPARE(Prompt::history().last().kind, Prompt::Warning);

        // The page the build puts beside the program.
        const QString shipped = QStringLiteral(TAVOLI_PROGRAM_DIR "/Help.html");
        QVERIFY2(QFile::exists(shipped), qPrintable(shipped));
        QVERIFY(QFile::copy(shipped, AppPaths::file(QStringLiteral("Help.html"))));
        // Recording is on only around the command, and the list can still be read after it is
        // switched off. Clearing it first keeps earlier entries out of the comparison.
        ShellOpen::setRecording(true);
        ShellOpen::clear();
        action(&window, "N_helpTopic")->trigger();
        ShellOpen::setRecording(false);
        QCOMPARE(ShellOpen::opened(), QList<QUrl>({QUrl::fromLocalFile(AppPaths::file(QStringLiteral("Help.html")))}));
    }

    // TAVOLI_SCREENSHOT=/path.png writes a picture of the logged-in main window.
    void screenshot()
    {
        const QString path = qEnvironmentVariable("TAVOLI_SCREENSHOT");
        // Without the variable the test is reported as skipped, so ordinary runs write no picture.
        if (path.isEmpty())
            QSKIP("TAVOLI_SCREENSHOT not set");
        QVERIFY(start());
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_companyName SET CompanyName = ?"), {QStringLiteral("好运来商贸有限公司")}));
        // The sales and the mail of unknown result are there to bring up the reward pictures and
        // the extra mail label, which an empty database would leave hidden.
        for (int i = 0; i < 13; ++i)
            QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate) VALUES (?, ?)"),
                              {QStringLiteral("S%1").arg(i), QStringLiteral("2024-05-01 00:00:00")}));
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_EmailResult (isOk, SendDate) VALUES (?, ?)"),
                          {MailQueue::unknownResultText(), QStringLiteral("2024-05-02 09:01:00")}));
        QVERIFY(loginWith({}));
        TFMainFrm window;
        window.setUserName(QStringLiteral("admin"));
        window.show();
        window.showListView(1);
        // Waits until the window system has really put the window on screen, so the picture is
        // taken of a window that has been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.grab().save(path));
    }
};

// Makes the QApplication that the widgets need and runs the test class. The moc output is included
// below because classes with Q_OBJECT are declared in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
