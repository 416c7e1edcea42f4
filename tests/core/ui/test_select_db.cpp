/*
 * Tests choosing a shared database file, from the dialog alone up to the main window's switch to
 * that file and back. Each test gets a new folder and starts the data module there before opening
 * any window. The dialog tests watch the databaseChosen signal and the files ListDB.ini and
 * ChangDBFlag.ini, while the switch tests check the open path, the journal mode, the window title
 * and the prompts. Drivers answer the dialogs that open during a menu action or a window's
 * construction.
 */
#include "core/Database.h"
#include "core/DatabaseSwitch.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/DatabaseSwitchCommand.h"
#include "core/ui/FileDialog.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFLogin.h"
#include "core/ui/TFMainFrm.h"
#include "core/ui/TFSelectDB.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestSelectDB : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_folder;

    // Puts a usable database under the given name in the test's folder and returns its path.
    // QFile::copy does not overwrite, so the name must be new there.
    QString copyOfTemplate(const QString &name)
    {
        const QString path = m_folder->file(name);
        QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path);
        // The copy takes over the permissions of its source, so a read-only template would give a
        // database that cannot be written.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    // Belongs at the start of a test, inside QVERIFY, because the windows and Database calls after
    // it need the running data module.
    bool start()
    {
        return startDataModule(*m_folder);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
    }
    void cleanup()
    {
        m_folder.reset();
    }

    void refusedChoicesKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // "-": no file
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QStringLiteral("") << QByteArray("-") << QStringLiteral("请选择文件");
        // The name ends in .mdb like a database, so only the leading bytes can tell that this is
        // an archive.
        QTest::newRow("zip") << QStringLiteral("backup.mdb") << QByteArray("PK\x03\x04") << QStringLiteral("该文件已压缩，请先解压。");
        QTest::newRow("rar") << QStringLiteral("backup.rar") << QByteArray("Rar!\x1a\x07") << QStringLiteral("该文件已压缩，请先解压。");
        QTest::newRow("missing") << QStringLiteral("none.mdb") << QByteArray("-")
                                 << QStringLiteral("该文件不存在，请浏览找到正确的文件。\r\n如果是局域网共享文件，请确保能正常访问该文件夹。");
        QTest::newRow("not a database") << QStringLiteral("t.mdb") << QByteArray("just some text in a file")
                                        << QStringLiteral("该文件不是有效的数据库。\r\n如果是局域网共享文件，请确保共享文件夹有写权限。");
    }
    void refusedChoicesKeepTheDialogOpen()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QVERIFY(start());
        if (content != "-")
            m_folder->write(name, content);
        TFSelectDB dialog;
        QSignalSpy chosen(&dialog, &TFSelectDB::databaseChosen);
        dialog.show();
        // The empty row types two blanks, so a name of nothing but spaces has to count as no name.
        child<QLineEdit>(&dialog, "edtFileName")->setText(name.isEmpty() ? QStringLiteral("  ") : m_folder->file(name));
        clickButton(&dialog, "btnOK");
        QCOMPARE(Prompt::lastText(), message);
        QCOMPARE(Prompt::history().last().caption, QStringLiteral("提示"));
        QCOMPARE(Prompt::history().last().kind, Prompt::Warning);
        QVERIFY(dialog.isVisible());
        // A refusal must leave no trace: no signal, and below no history file either.
        QCOMPARE(chosen.count(), 0);
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("ListDB.ini"))));
        // SQLite creates a missing file when it opens one by default, so a check that simply
        // opened the path would leave a new file here.
        if (content == "-" && !name.isEmpty())
            QVERIFY(!QFile::exists(m_folder->file(name)));
    }

    void historyIsWrittenOnlyWhenItChanged()
    {
        QVERIFY(start());
        const QString shared = copyOfTemplate(QStringLiteral("Shared.mdb"));
        // Written with bare line feeds on purpose: the dialog writes "\r\n", so even a rewrite
        // with the same entries would show in the byte comparison.
        const QByteArray before = "/srv/old.mdb\n" + shared.toUtf8() + "\n";
        m_folder->write(QStringLiteral("ListDB.ini"), before);

        // Already in the list: nothing is rewritten.
        {
            auto *dialog = new TFSelectDB;
            QSignalSpy chosen(dialog, &TFSelectDB::databaseChosen);
            dialog->show();
            QCOMPARE(itemTexts(child<QListWidget>(dialog, "lstHis")), (QStringList{QStringLiteral("/srv/old.mdb"), shared}));
            child<QLineEdit>(dialog, "edtFileName")->setText(shared);
            clickButton(dialog, "btnOK");
            QCOMPARE(chosen.count(), 1);
            // The signal's first argument carries the chosen path.
            QCOMPARE(chosen.first().first().toString(), shared);
            QCOMPARE(m_folder->read(QStringLiteral("ListDB.ini")), before);
        }
        // Deleting and then cancelling leaves the file.
        {
            auto *dialog = new TFSelectDB;
            dialog->show();
            auto *list = child<QListWidget>(dialog, "lstHis");
            // Row 0 is /srv/old.mdb, so after the deletion only the shared path is left in the
            // list.
            list->setCurrentRow(0);
            dialog->N_deleteClick();
            QCOMPARE(list->count(), 1);
            clickButton(dialog, "btnCancel");
            // The deletion so far changed the list widget only; the file still has both lines.
            QCOMPARE(m_folder->read(QStringLiteral("ListDB.ini")), before);
        }
        // Deleting and then choosing writes the list without the deleted line.
        {
            auto *dialog = new TFSelectDB;
            dialog->show();
            auto *list = child<QListWidget>(dialog, "lstHis");
            list->setCurrentRow(0);
            dialog->N_deleteClick();
            // A click on a line copies it into the name.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            QCOMPARE(child<QLineEdit>(dialog, "edtFileName")->text(), shared);
            clickButton(dialog, "btnOK");
            // The deletion reaches the file together with the choice, although the chosen name
            // itself was already listed.
            QCOMPARE(m_folder->read(QStringLiteral("ListDB.ini")), shared.toUtf8() + "\r\n");
        }
    }

    void browseAndAutoOpen()
    {
        QVERIFY(start());
        TFSelectDB dialog;
        dialog.show();
        // The path need not exist, because browsing only fills in the name and the file is checked
        // on OK.
        FileDialog::setNextFileName(QStringLiteral("/mnt/共享/RovirUVU.mdb"));
        clickButton(&dialog, "btnBrowse");
        QCOMPARE(FileDialog::lastCaption(), QStringLiteral("请选择数据库文件"));
        QCOMPARE(child<QLineEdit>(&dialog, "edtFileName")->text(), QStringLiteral("/mnt/共享/RovirUVU.mdb"));
        FileDialog::setNextFileName(QString()); // cancelled: the name stays
        clickButton(&dialog, "btnBrowse");
        QCOMPARE(child<QLineEdit>(&dialog, "edtFileName")->text(), QStringLiteral("/mnt/共享/RovirUVU.mdb"));

        auto *autoOpen = child<QCheckBox>(&dialog, "chkAutoOpen");
        QVERIFY(!autoOpen->isChecked());
        // Clicks near the left edge, where the box is. A check box reacts only on its box and
        // text, so the centre of a wide one could miss.
        QTest::mouseClick(autoOpen, Qt::LeftButton, {}, QPoint(5, autoOpen->height() / 2));
        // The flag file appears with the click itself, without OK.
        QVERIFY(QFile::exists(m_folder->file(QStringLiteral("ChangDBFlag.ini"))));
        // A dialog created later takes its state from the file, since it shares nothing else with
        // the first one.
        TFSelectDB second;
        QVERIFY(child<QCheckBox>(&second, "chkAutoOpen")->isChecked());
        QTest::mouseClick(autoOpen, Qt::LeftButton, {}, QPoint(5, autoOpen->height() / 2));
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("ChangDBFlag.ini"))));
    }

    // The whole command from the main window's menu: choose, connect, log in; a cancelled login
    // goes back to the program folder's database.
    void switchAndBack()
    {
        QVERIFY(start());
        const QString local = Database::filePath();
        const QString shared = copyOfTemplate(QStringLiteral("shared.mdb"));
        {
            // A separate named connection, so that preparing the file leaves the program's own
            // connection alone.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prep"));
            db.setDatabaseName(shared);
            QVERIFY(db.open());
            // The new user name tells the two files apart: seeing "shop" at login proves that the
            // list came from the shared file.
            QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_User SET user_name = 'shop'")));
            db.close();
        }
        // Placed after the block because Qt warns that a connection is still in use while a
        // QSqlDatabase handle to it exists.
        QSqlDatabase::removeDatabase(QStringLiteral("prep"));

        TFMainFrm window;
        const QString caption = window.windowTitle();
        // Captured by reference, so changing it between the two triggers changes what the same
        // login driver does.
        int loginAnswer = 0; // 0 log in, 1 cancel
        QString loginCaption;
        QString loginUser;
        // Both drivers must exist before the action is triggered, as the dialogs open and are
        // answered within trigger().
        WindowDriver<TFSelectDB> chooser([&](TFSelectDB *dialog, int) {
            child<QLineEdit>(dialog, "edtFileName")->setText(shared);
            clickButton(dialog, "btnOK");
        });
        WindowDriver<TFLogin> login([&](TFLogin *dialog, int) {
            loginCaption = dialog->windowTitle();
            loginUser = dialog->findChild<QComboBox *>(QStringLiteral("DBLCB_user"))->currentText();
            clickButton(dialog, loginAnswer == 0 ? "BB_OK" : "BB_exit");
        });

        window.findChild<QAction *>(QStringLiteral("N_ChangeDB"))->trigger();
        QCOMPARE(loginCaption, QStringLiteral("共享数据库用户登录"));
        QCOMPARE(loginUser, QStringLiteral("shop")); // the users of the shared file
        QCOMPARE(Prompt::lastText(), QStringLiteral("切换数据库完成。"));
        QCOMPARE(Database::filePath(), shared);
        // The shared file uses a rollback journal and the local one WAL. SQLite's WAL needs shared
        // memory among its users, which does not work across a network file system.
        QCOMPARE(Database::journal(), Database::Journal::Rollback);
        QCOMPARE(window.windowTitle(), caption + QStringLiteral("[共享数据库]"));
        QCOMPARE(window.currentDbPath(), shared);
        QCOMPARE(window.selectedDB(), shared);
        QCOMPARE(window.getUserName(), QStringLiteral("shop"));

        // The second run starts from the shared database and picks the same file again, but the
        // cancelled login has to bring back the local path, journal mode and title.
        loginAnswer = 1;
        window.findChild<QAction *>(QStringLiteral("N_ChangeDB"))->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("共享数据库用户登录失败！\r\n系统将正常运行在本地数据库系统中。"));
        QCOMPARE(Database::filePath(), local);
        QCOMPARE(Database::journal(), Database::Journal::Wal);
        QCOMPARE(window.windowTitle(), caption);
        // An empty path means that no shared database is in use.
        QVERIFY(window.currentDbPath().isEmpty());
        QCOMPARE(chooser.seen(), 2);
    }

    void flagFileOpensTheDialogAtCreation()
    {
        QVERIFY(start());
        const QString local = Database::filePath();
        // Empty content is enough: the presence of the file is what counts.
        m_folder->write(QStringLiteral("ChangDBFlag.ini"), QByteArray());
        // Set up before the window, whose constructor already opens the dialog.
        WindowDriver<TFSelectDB> chooser([](TFSelectDB *dialog, int) { clickButton(dialog, "btnCancel"); });
        TFMainFrm window;
        QCOMPARE(chooser.seen(), 1);
        QCOMPARE(Database::filePath(), local);
        QVERIFY(!window.windowTitle().contains(QStringLiteral("[共享数据库]")));
        QVERIFY(Prompt::history().isEmpty());
    }

    // A start opens the shared file the program was on by its exact name: trimmed, or cut at
    // its line break, the name would be another file's.
    void startOpensTheFileInUseByItsExactName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("other"); // the file the name would become if changed
        // The folder stands before the name, so trimming the whole path removes just the last
        // blank, and that is the other file's name.
        QTest::newRow("blanks at both ends") << QStringLiteral(" 共享.mdb ") << QStringLiteral(" 共享.mdb");
        QTest::newRow("line break") << QStringLiteral("共享\n二.mdb") << QStringLiteral("共享");
    }
    void startOpensTheFileInUseByItsExactName()
    {
        QFETCH(QString, name);
        QFETCH(QString, other);
        QVERIFY(start());
        const QString shared = copyOfTemplate(name);
        // A real database under the altered name, so opening the wrong file would succeed and show
        // up in the path comparison.
        copyOfTemplate(other);
        // Recorded before the window is created, because its constructor reads it. The login
        // appears without any file being chosen.
        QVERIFY(DatabaseSwitch::setSharedInUse(shared));
        WindowDriver<TFLogin> login([](TFLogin *dialog, int) { clickButton(dialog, "BB_OK"); });
        TFMainFrm window;
        QCOMPARE(login.seen(), 1);
        QCOMPARE(Prompt::lastText(), QStringLiteral("切换数据库完成。"));
        QCOMPARE(Database::filePath(), shared);
        QCOMPARE(window.currentDbPath(), shared);
        // The successful start leaves the record as it was, so the next start would find the same
        // name.
        QCOMPARE(DatabaseSwitch::sharedInUse(), shared);
    }
};

QTEST_MAIN(TestSelectDB)
#include "test_select_db.moc"
