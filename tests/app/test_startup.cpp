/*
 * Starts the program inside a temporary program folder and checks what the user is shown, which
 * files are left and which exit code results. A test prepares files first, queues answers with
 * Prompt and FileDialog, and sets up a WindowDriver before calling MainBlock::start(), because the
 * login and the questions come up inside that call. The database connection, DM_ADOConn() and the
 * Prompt history are reached through global access, so tests close the database before they hash,
 * damage or replace its file. The remaining tests cover the single-instance lock, the registry
 * values and the caches of DM_ADOConn() without a full start.
 */
#include "common/AppPaths.h"
#include "core/AppIdentity.h"
#include "core/Database.h"
#include "core/DatabaseHealth.h"
#include "core/DatabaseSwitch.h"
#include "core/SingleInstance.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/FileDialog.h"
#include "app/MainBlock.h"
#include "core/ui/TFLogin.h"
#include "core/ui/TFMainFrm.h"
#include "core/ui/Prompt.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QMessageBox>
#include <QWindow>
#include <QThread>

#include <atomic>
#include <QSettings>
#include <QProcess>
#include <QtTest>


namespace {

// The title the window manager receives: on X11 Qt appends the application's display name,
// when one was set, to every window title.
QString titleForWindowManager(QWidget *window)
{
    // A widget has no window handle until its native window exists, so callers ask while the
    // window is on screen; without one the title counts as empty.
    const QString title = window->windowHandle() ? window->windowHandle()->title() : QString();
    const QString name = QCoreApplication::applicationName();
    // An unset display name follows the application name.
    QCoreApplication::setApplicationName(name + QLatin1Char('~'));
    // The name was changed just before this so that the two cases differ: with the name "app" now
    // "app~", an unset display name also reads "app~", while one that was set keeps its own text.
    const bool displayNameSet = QGuiApplication::applicationDisplayName() != QCoreApplication::applicationName();
    // Put back before the display name is read below, so that an unset one gives the real name and
    // later tests do not see the changed one.
    QCoreApplication::setApplicationName(name);
    const QString displayName = QGuiApplication::applicationDisplayName();
    // A title that already ends with the display name does not get it a second time.
    if (displayNameSet && !title.endsWith(displayName))
        return title.isEmpty() ? displayName : title + QStringLiteral(" — ") + displayName;
    // Without a display name the title goes out as it is, and an untitled window falls back to the
    // application name.
    return title.isEmpty() ? name : title;
}

// Gives an empty array when the file cannot be opened, which never equals the 32 bytes of a real
// SHA-256 digest. Two unreadable files do compare equal, so a comparison means something only
// where one of the files is known to be readable.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A database as a run of the program leaves it: upgraded, in WAL mode, closed cleanly.
QString usedDatabase(const TempProgramFolder &folder)
{
    // The result is kept rather than returned at once, so that the connection and the cached
    // settings are cleared after a failed start too.
    const bool started = startDataModule(folder);
    // When the last connection to a WAL database closes, SQLite moves the log into the main file
    // and removes the log. Only then does the file alone hold all the data, so that it can be
    // copied or hashed.
    Database::closeAll();
    DM_ADOConn().reset();
    // An empty path stands for a failed start. Callers that pass it straight to QFile::copy stop
    // as well, because that copy fails.
    return started ? folder.file(QStringLiteral("RovirUVU.mdb")) : QString();
}

// Overwrites the page that holds S_User's rows, as a bad disk sector would.
bool damageUserPage(const QString &path)
{
    if (!Database::open(path))
        return false;
    // The root page is where the table's tree begins, and it holds the rows themselves as long as
    // they fit on one page. A missing table gives 0, which is turned down below.
    const int page = Sql::scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'S_User'")).toInt();
    const int pageSize = Sql::scalar(QStringLiteral("PRAGMA page_size")).toInt();
    // Closed before the raw write, so that no open connection keeps the old page in its cache or
    // writes it back.
    Database::closeAll();
    QFile file(path);
    // SQLite numbers its pages from 1, so with 4096-byte pages page 3 starts at byte 8192. Page 1
    // is refused along with 0, since it carries the file header and the schema; with those gone
    // the file would no longer open as a database, which is a different case.
    if (page < 2 || !file.open(QIODevice::ReadWrite) || !file.seek(qint64(page - 1) * pageSize))
        return false;
    // Exactly one page is replaced and the file keeps its size, so the header and the schema can
    // still be read.
    return file.write(QByteArray(pageSize, '\xa5')) == pageSize;
}

bool journalFilesBeside(const QString &path)
{
    // SQLite keeps these two files next to a WAL database while it is in use and deletes them when
    // the last connection closes cleanly. One that is left over shows an open connection or an
    // unclean end.
    return QFile::exists(path + QStringLiteral("-wal")) || QFile::exists(path + QStringLiteral("-shm"));
}

} // namespace

// The fixture lives in a member, not in each test, so that it outlasts the test's own locals:
// MainBlock, drivers and program folder are destroyed when the test function returns, and
// cleanup() drops the fixture after that.
class TestStartup : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row works
    // with the fixture of the row before.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
    }
    // Runs after a failed test too, where QVERIFY or QCOMPARE has returned early.
    void cleanup()
    {
        m_fixture.reset();
    }

    void firstStartMakesTheDatabaseFromTheTemplate()
    {
        TempProgramFolder folder;
        // Only the template is put in place, so the database checked below can come only from the
        // start itself.
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), folder.file(QStringLiteral("RovirUVU.emp"))));
        MainBlock block;
        // Must exist before start(), which does not return until the login is answered.
        WindowDriver<TFLogin> login(pressing("BB_OK"));
        QVERIFY(block.start());
        QVERIFY(block.mainWindow());
        QVERIFY(block.mainWindow()->isVisible());
        QVERIFY(QFile::exists(folder.file(QStringLiteral("RovirUVU.mdb"))));
        // The template is used up by the first start; leaving a copy behind would fail here.
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("RovirUVU.emp"))));
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT DBVersion FROM s_DBInfo")).toString(), QStringLiteral("3.9"));
        QCOMPARE(QDir::currentPath(), QDir(folder.path()).absolutePath());
        const auto shown = Prompt::history();
        // Fails with the text of the first message, which says more than a wrong count would.
        for (const auto &message : shown)
            QFAIL(qPrintable(QStringLiteral("unexpected message: ") + message.text));
        const auto registry = openRegistry();
        QCOMPARE(registry->value(QStringLiteral("path")).toString(), getApplicationPath());
        QCOMPARE(DM_ADOConn().getPhoneType(), QStringLiteral("常规"));
    }

    // Captions are read while each window is open, through titleForWindowManager(), because
    // windowTitle() alone would not show a display name that Qt appends.
    void windowsShowExactlyTheirOwnCaptions()
    {
        TempProgramFolder folder;
        QVERIFY(!databaseFromTemplate(folder).isEmpty());
        MainBlock block;
        QString loginTitle;
        WindowDriver<TFLogin> login([&loginTitle](TFLogin *dialog, int) {
            // Read before the click, since the button ends the dialog.
            loginTitle = titleForWindowManager(dialog);
            clickButton(dialog, "BB_OK");
        });
        QVERIFY(block.start());
        QCOMPARE(loginTitle, QStringLiteral("系统登录"));
        QWidget *window = block.mainWindow();
        QCOMPARE(titleForWindowManager(window), window->windowTitle());

        QString boxTitle;
        WindowDriver<QMessageBox> box([&boxTitle](QMessageBox *shown, int) {
            boxTitle = titleForWindowManager(shown);
            shown->accept();
        });
        // With recording on, Prompt only notes the message. It is switched off for this one call
        // so that a real QMessageBox appears for the driver to read and accept, and switched on
        // again for the tests that rely on the history.
        Prompt::setRecording(false);
        Prompt::info(window, QStringLiteral("保存完成！"));
        Prompt::setRecording(true);
        QCOMPARE(boxTitle, QStringLiteral("提示"));
    }

    // The start after a restore into a shared file opens that file with its own login, the only
    // login on screen; a cancelled one leaves the program on its own database with its login.
    void aRestartOnASharedFileAsksOneLogin_data()
    {
        QTest::addColumn<bool>("sharedLoginCancelled");
        QTest::addColumn<QStringList>("logins");
        QTest::newRow("logged in") << false << QStringList{QStringLiteral("共享数据库用户登录")};
        // The cancelled shared login is followed by the program's own, so two captions are
        // expected, in this order.
        QTest::newRow("cancelled") << true << QStringList{QStringLiteral("共享数据库用户登录"), QStringLiteral("系统登录")};
    }
    void aRestartOnASharedFileAsksOneLogin()
    {
        QFETCH(bool, sharedLoginCancelled);
        QFETCH(QStringList, logins);
        TempProgramFolder folder;
        QVERIFY(!databaseFromTemplate(folder).isEmpty());
        const QString shared = folder.file(QStringLiteral("shared.mdb"));
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), shared));
        // QFile::copy carries over the permissions of its source, so a write-protected template
        // would give a read-only shared file and with it another course of the start.
        QFile(shared).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // Stored before the MainBlock starts, because the start has to find the choice already
        // made.
        QVERIFY(DatabaseSwitch::setSharedInUse(shared));

        MainBlock block;
        QStringList captions;
        int mostAtOnce = 0;
        // The index counts the logins from 0, so in the cancelled row only the shared login is
        // left with BB_exit and the one after it is confirmed.
        WindowDriver<TFLogin> login([&](TFLogin *dialog, int index) {
            captions << dialog->windowTitle();
            int open = 0;
            // The top-level list also contains hidden windows, so visibility is checked as well.
            // Each visible login adds 1, and a second one opened over the first would raise
            // mostAtOnce to 2.
            for (QWidget *window : QApplication::topLevelWidgets())
                open += qobject_cast<TFLogin *>(window) && window->isVisible();
            mostAtOnce = qMax(mostAtOnce, open);
            clickButton(dialog, sharedLoginCancelled && index == 0 ? "BB_exit" : "BB_OK");
        });
        QVERIFY(block.start());
        QCOMPARE(captions, logins);
        QCOMPARE(mostAtOnce, 1);
        auto *window = qobject_cast<TFMainFrm *>(block.mainWindow());
        QVERIFY(window && window->isVisible());
        QCOMPARE(Database::filePath(), sharedLoginCancelled ? folder.file(QStringLiteral("RovirUVU.mdb")) : shared);
        // An empty path stands for the program's own database; only a shared file is named here.
        QCOMPARE(window->currentDbPath(), sharedLoginCancelled ? QString() : shared);
        QCOMPARE(window->windowTitle().endsWith(QStringLiteral("[共享数据库]")), !sharedLoginCancelled);
        QVERIFY(!window->getUserName().isEmpty());
    }

    void daysWithoutContactBecomeAnInteger_data()
    {
        // The column is a QVariant so that a row can also hand a null to the UPDATE below, which a
        // QString column could not tell apart from text.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("after");
        QTest::newRow("text") << QVariant(QStringLiteral("abc")) << QStringLiteral("60");
        QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("60");
        QTest::newRow("null") << QVariant(QMetaType::fromType<QString>()) << QStringLiteral("60");
        // A stored zero is a valid number of days and is kept, although "abc" also converts to 0.
        // A check for the value 0 alone would therefore turn this row into 60.
        QTest::newRow("zero stays") << QVariant(QStringLiteral("0")) << QStringLiteral("0");
        QTest::newRow("a year stays") << QVariant(QStringLiteral("365")) << QStringLiteral("365");
    }
    void daysWithoutContactBecomeAnInteger()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, after);
        TempProgramFolder folder;
        const QString path = databaseFromTemplate(folder);
        QVERIFY(Database::open(path));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_ComSetup SET userDefField1 = ?"), {stored}));
        // Closed so that the start opens the file itself and finds the value as a finished run
        // would have left it.
        Database::closeAll();

        MainBlock block;
        WindowDriver<TFLogin> login(pressing("BB_OK"));
        QVERIFY(block.start());
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT userDefField1 FROM S_ComSetup")).toString(), after);
    }

    // With the row of S_ComSetup gone, the start asks for the communication settings and goes on:
    // port and rate stay empty and 0, while the phone type still has its default.
    void withoutDeviceSettingsTheProgramStillStarts()
    {
        TempProgramFolder folder;
        const QString path = databaseFromTemplate(folder);
        QVERIFY(Database::open(path));
        QVERIFY(Sql::exec(QStringLiteral("DELETE FROM S_ComSetup")));
        Database::closeAll();

        MainBlock block;
        WindowDriver<TFLogin> login(pressing("BB_OK"));
        QVERIFY(block.start());
        QCOMPARE(Prompt::lastText(), QStringLiteral("请进行通讯设置。"));
        QVERIFY(DM_ADOConn().getComPort().isEmpty());
        QCOMPARE(DM_ADOConn().getComRate(), 0);
        QCOMPARE(DM_ADOConn().getPhoneType(), QStringLiteral("常规"));
    }

    // One thread empties and reloads the cached settings 200 times while another keeps taking
    // copies of them. A copy with a port but no rate, or the reverse, was taken halfway through a
    // change and is counted.
    void deviceSettingsReloadWhileAWorkerReads()
    {
        TempProgramFolder folder;
        QVERIFY(Database::open(databaseFromTemplate(folder)));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_ComSetup SET Comport = ?, ComRate = ?, userDefField2 = ?"),
                          {QStringLiteral("COM3"), 115200, QStringLiteral("安卓(Wifi)")}));
        // Both threads use these two without a lock of their own, so they have to be atomic.
        std::atomic<bool> stop = false;
        std::atomic<int> torn = 0;
        QThread *reader = QThread::create([&] {
            while (!stop) {
                // Port and rate must come from one call. Two separate getters could fall on either
                // side of a reset() and report a torn pair where the cache itself was consistent.
                const DeviceSettings s = DM_ADOConn().deviceSettings();
                // Either the empty cache or the loaded row, never half of each.
                if (s.comPort.isEmpty() != (s.comRate == 0))
                    ++torn;
            }
        });
        reader->start();
        for (int i = 0; i < 200; ++i) {
            DM_ADOConn().reset();
            QVERIFY(DM_ADOConn().loadComSetup());
        }
        stop = true;
        // The thread has to be finished before it is deleted and before the count is final.
        reader->wait();
        delete reader;
        QCOMPARE(torn.load(), 0);
        QCOMPARE(DM_ADOConn().getComPort(), QStringLiteral("COM3"));
        QCOMPARE(DM_ADOConn().getPhoneType(), QStringLiteral("安卓(Wifi)"));
    }

    void withoutDatabaseOrTemplateTheProgramEnds()
    {
        TempProgramFolder folder;
        MainBlock block;
        QVERIFY(!block.start());
        QVERIFY(block.exitCode() != 0);
        QVERIFY(!block.mainWindow());
        const auto shown = Prompt::history();
        // Checked first, because a failing QCOMPARE leaves the test and so keeps the indexes below
        // within the list.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QStringLiteral("不存在原表文件"));
        QCOMPARE(shown[1].text, QStringLiteral("建立数据库文件出错。"));
        QCOMPARE(shown[1].kind, Prompt::Error);
        // SQLite creates a missing file when it opens one for writing, so this also shows that the
        // failed start left no empty database for the next start to take for a real one.
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("RovirUVU.mdb"))));
    }

    // A file the program cannot read at all, or one that is no database: the question says what
    // is wrong with which file and offers the restore; without it the start ends there.
    void anUnusableDatabaseFileIsNamedAndCanBeRestored_data()
    {
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<bool>("restore");
        QTest::newRow("not a database, kept") << true << false;
        QTest::newRow("not a database, restored") << true << true;
        QTest::newRow("no read permission, kept") << false << false;
        QTest::newRow("no read permission, restored") << false << true;
    }
    void anUnusableDatabaseFileIsNamedAndCanBeRestored()
    {
        QFETCH(bool, foreign);
        QFETCH(bool, restore);
        TempProgramFolder folder;
        const QString backup = folder.file(QStringLiteral("good.mdb"));
        // The copy is taken while the file is still good; it is what a restore puts back and is
        // compared with at the end.
        QVERIFY(QFile::copy(usedDatabase(folder), backup));
        const QString path = folder.file(QStringLiteral("RovirUVU.mdb"));
        if (foreign) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // These bytes do not begin with the header that SQLite expects, so the file is there
            // and can be read but is no database.
            file.write(QByteArray(8192, '\x7f'));
        } else {
            // The owner may write but not read. This needs a user who is bound by permission bits;
            // root would read the file all the same.
            QVERIFY(QFile(path).setPermissions(QFile::WriteOwner));
        }
        const QString question = foreign ? MainBlock::notADatabaseText(path) : MainBlock::unreadableDatabaseText(path);
        QVERIFY(question.contains(path));

        // Answers are used in the order they are queued: the first is for the question about the
        // file, the second for overwriting it.
        Prompt::setNextAnswer(restore ? Prompt::Yes : Prompt::No);
        if (restore) {
            Prompt::setNextAnswer(Prompt::Yes); // overwrite the current database
            FileDialog::setNextFileName(backup);
        }
        MainBlock block;
        // No login is expected. The driver is there to close one that comes up anyway, so that the
        // test fails on the count below and does not hang.
        WindowDriver<TFLogin> login(pressing("BB_exit"));
        QVERIFY(!block.start());
        QCOMPARE(login.seen(), 0);
        QVERIFY(!block.mainWindow());
        const auto shown = Prompt::history();
        QCOMPARE(shown.first().text, question);
        QCOMPARE(shown.first().kind, Prompt::Question);
        // The messages must not blame write protection (只读) or pass on SQLite's own English text
        // "file is not a database".
        for (const auto &message : shown)
            QVERIFY2(!message.text.contains(QStringLiteral("只读")) && !message.text.contains(QStringLiteral("file is not")),
                     qPrintable(message.text));
        Database::closeAll();
        if (restore) {
            QCOMPARE(Prompt::lastText(), QStringLiteral("恢复数据库完成。请重新运行软件。"));
            // A finished restore is a normal end with code 0, although start() returns false
            // because the program has to be run again. Declining it ends with 1.
            QCOMPARE(block.exitCode(), 0);
            QVERIFY(DatabaseHealth::inspect(path).sound());
            QCOMPARE(fileHash(path), fileHash(backup));
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(block.exitCode(), 1);
        }
    }

    // The user is told plainly before anything writes to the file.
    void aBadDatabaseIsReportedAndLeftAsItWas_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("damaged page") << true << false << QStringList{MainBlock::damagedDatabaseText()};
        QTest::newRow("read-only file") << false << true << QStringList{MainBlock::readOnlyDatabaseText()};
        // The order matters, as the texts are compared as a list: the damage is reported before
        // the write protection.
        QTest::newRow("both") << true << true
                              << QStringList{MainBlock::damagedDatabaseText(), MainBlock::readOnlyDatabaseText()};
    }
    void aBadDatabaseIsReportedAndLeftAsItWas()
    {
        QFETCH(bool, damaged);
        QFETCH(bool, readOnly);
        QFETCH(QStringList, shown);
        TempProgramFolder folder;
        const QString path = usedDatabase(folder);
        QVERIFY(!path.isEmpty());
        // Damage comes before the write protection, because damageUserPage() needs to write; the
        // other way round the row "both" could not be set up.
        if (damaged)
            QVERIFY(damageUserPage(path));
        if (readOnly)
            QVERIFY(QFile(path).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Taken after the file has been prepared, so that the comparison at the end covers only
        // what the start does.
        const QByteArray before = fileHash(path);

        Prompt::setNextAnswer(Prompt::No); // no restore
        MainBlock block;
        WindowDriver<TFLogin> login(pressing("BB_exit"));
        QVERIFY(!block.start());
        // Unlike a file that cannot be used at all, this one still leads to the login.
        QCOMPARE(login.seen(), 1);
        if (readOnly) {
            // Checked while the database is still open. An ordinary connection to a WAL file
            // creates both files even for reading, so their absence shows that the file was opened
            // without them.
            QVERIFY(!journalFilesBeside(path));
            if (!damaged) // still read, only not written
                QVERIFY(Sql::scalar(QStringLiteral("SELECT count(*) FROM S_User")).toInt() > 0);
        }
        Database::closeAll();

        QList<Prompt::Shown> history = Prompt::history();
        // Kept on a damaged file, the login then says it cannot read the user list.
        if (damaged) {
            // The login's error has a caption of its own and is not part of the expected list, so
            // it is checked here and taken off before the comparison.
            QVERIFY(!history.isEmpty());
            QCOMPARE(history.last().kind, Prompt::Error);
            QVERIFY(history.last().text.startsWith(QStringLiteral("读取用户列表出错。")));
            history.removeLast();
        }
        QStringList texts;
        for (const auto &message : std::as_const(history)) {
            texts << message.text;
            QCOMPARE(message.caption, QStringLiteral("警告"));
        }
        QCOMPARE(texts, shown);
        // Damage offers a restore and so needs an answer, while write protection is only
        // announced. With both, the question comes first.
        QCOMPARE(Prompt::history().first().kind, damaged ? Prompt::Question : Prompt::Warning);
        // A damaged file the user chose to keep using is written to from here on, as any other.
        if (readOnly)
            QCOMPARE(fileHash(path), before);
        QVERIFY(!journalFilesBeside(path));
    }

    // The full path of a restore: the question at the start, the consent to overwrite, the choice
    // of file, the replacement and the end of the program, with the damaged file kept in BackLast.
    void aDamagedDatabaseCanBeRestoredAtStart()
    {
        TempProgramFolder folder;
        const QString backup = folder.file(QStringLiteral("good.mdb"));
        QVERIFY(QFile::copy(usedDatabase(folder), backup));
        const QString path = folder.file(QStringLiteral("RovirUVU.mdb"));
        QVERIFY(damageUserPage(path));

        Prompt::setNextAnswer(Prompt::Yes); // restore now
        Prompt::setNextAnswer(Prompt::Yes); // overwrite the current database
        FileDialog::setNextFileName(backup);
        MainBlock block;
        WindowDriver<TFLogin> login(pressing("BB_exit")); // reached only if the restore failed
        QVERIFY(!block.start());
        // The code is 0 even though start() is false, because the restore succeeded and only a new
        // run is needed.
        QCOMPARE(block.exitCode(), 0);
        QVERIFY(!block.mainWindow());
        QCOMPARE(Prompt::history().first().text, MainBlock::damagedDatabaseText());
        QCOMPARE(Prompt::lastText(), QStringLiteral("恢复数据库完成。请重新运行软件。"));
        Database::closeAll();
        QVERIFY(DatabaseHealth::inspect(path).sound());
        // The restored file is the backup byte for byte, so nothing wrote to it after the copy.
        QCOMPARE(fileHash(path), fileHash(backup));
        // The damaged file was kept before it was replaced.
        QCOMPARE(QDir(folder.file(QStringLiteral("BackLast"))).entryList(QDir::Files).size(), 1);
    }

    void aSecondCopyEndsAndLeavesTheFirstAlone()
    {
        TempProgramFolder folder;
        // A crashed copy leaves its lock file behind, but no lock on it.
        QFile left(SingleInstance::lockPath());
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        // Held by pointer so that the lock can be given up in the middle of the test.
        auto first = std::make_unique<SingleInstance>();
        QVERIFY(first->isFirst());
        {
            MainBlock second;
            QVERIFY(!second.start());
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(Prompt::lastText(), QStringLiteral("系统 已经启动！\r\r系统 已经运行！"));
        }
        // Asked once more after the second copy is gone, because its end must not release the lock
        // that the first still holds. This temporary is destroyed with the statement, so it does
        // not disturb the next check.
        QVERIFY(!SingleInstance().isFirst());
        first.reset();
        // Once the first copy lets go, the next one counts as first, though the lock file may
        // still be there.
        QVERIFY(SingleInstance().isFirst());
    }

    // The second copy asks the first one to the front before it ends.
    void aSecondCopySummonsTheFirst()
    {
        TempProgramFolder folder;
        SingleInstance first;
        QVERIFY(first.isFirst());
        QSignalSpy summoned(&first, &SingleInstance::summoned);
        {
            MainBlock second;
            QVERIFY(!second.start());
        }
        // The request arrives through the event loop, so the count is still allowed to be 0 right
        // after start() returns. The macro keeps processing events until it is 1 or the time is
        // up.
        QTRY_COMPARE_WITH_TIMEOUT(summoned.count(), 1, Patience::ms(10000));
        // Asked again, it hears again.
        SingleInstance other;
        QVERIFY(!other.isFirst());
        QVERIFY(other.summonFirst());
        QTRY_COMPARE_WITH_TIMEOUT(summoned.count(), 2, Patience::ms(10000));

        // An id that is another program's is never signalled.
        QProcess stranger;
        // A live process with a valid id that is not this program.
        stranger.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(stranger.waitForStarted());
        QFile lock(SingleInstance::lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The lock file now names the stranger, and summonFirst() has to notice that and refuse
        // instead of signalling that id.
        lock.write(QByteArray::number(stranger.processId()));
        lock.close();
        QVERIFY(!other.summonFirst());
        // The wait is meant to run out: a signal that ends a process by default would have stopped
        // sleep within it.
        QVERIFY(!stranger.waitForFinished(200));
        QCOMPARE(stranger.state(), QProcess::Running);
        stranger.kill();
        // Waits for the killed process to end before its QProcess object is destroyed.
        stranger.waitForFinished();
    }

    // The shipped template is already what a first start makes of it: the start writes nothing,
    // and its health check reads the file through the connection it keeps.
    void aFirstStartLeavesTheTemplateAsShipped()
    {
        TempProgramFolder folder;
        // Hashed at its source, not from a copy in the folder, so it is the template as shipped.
        const QByteArray shipped = fileHash(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"));
        const QString path = usedDatabase(folder);
        QVERIFY(!path.isEmpty());
        QCOMPARE(fileHash(path), shipped);
        QVERIFY(!journalFilesBeside(path));
        // WAL mode is recorded in the database file and outlives the connection. As the hashes are
        // equal, the template must already carry it.
        QCOMPARE(Database::journalOfFile(path), Database::Journal::Wal);
    }

    void registryHoldsTheCurrentValues()
    {
        TempProgramFolder folder;
        {
            // The block ends the life of this object before updateRegistry() runs, so the old
            // values are written out and not still held in memory.
            const auto registry = openRegistry();
            registry->setValue(QStringLiteral("ver"), QStringLiteral("3.0.1"));
            registry->setValue(QStringLiteral("dbver"), QStringLiteral("3.9"));
        }
        updateRegistry();
        const auto registry = openRegistry();
        QCOMPARE(registry->value(QStringLiteral("ver")).toString(), QStringLiteral("3.4.3"));
        // The value is replaced, not raised to the higher of the two: 3.9 becomes 3.1. It is
        // separate from DBVersion in s_DBInfo, which a first start leaves at 3.9.
        QCOMPARE(registry->value(QStringLiteral("dbver")).toString(), QStringLiteral("3.1"));
        QCOMPARE(registry->value(QStringLiteral("path")).toString(), getApplicationPath());
        QVERIFY(registry->fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    }

    // Loads twice on the same object: without the file the field is empty and the type 0, then the
    // values come from the file.
    void defaultSortCache()
    {
        TempProgramFolder folder;
        DM_ADOConn().loadDefaultSort();
        QVERIFY(DM_ADOConn().getSortField1().isEmpty());
        QCOMPARE(DM_ADOConn().getSortType1(), 0);
        folder.write(QStringLiteral("defaultsort.ini"),
                     "[SORT1]\r\nFIELDNAME=customName\r\nSORTTYPE=1\r\nFIELDHZ=客户名称\r\n"
                     "[SORT2]\r\nFIELDNAME=alarmDate\r\n");
        DM_ADOConn().loadDefaultSort();
        QCOMPARE(DM_ADOConn().getSortField1(), QStringLiteral("customName"));
        QCOMPARE(DM_ADOConn().getSortType1(), 1);
        QCOMPARE(DM_ADOConn().getSortField2(), QStringLiteral("alarmDate"));
        // SORT2 has no SORTTYPE line, so its type falls back to 0.
        QCOMPARE(DM_ADOConn().getSortType2(), 0);
    }
};

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
