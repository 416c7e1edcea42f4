/*
 * Drives the backup and restore windows, the scheduled backup timer and the mailing of backups
 * against real files in a temporary program folder. Program lays out that folder, its database and
 * BackDir.ini. A test then queues answers for Prompt and FileDialog and sets up its WindowDriver
 * objects before it triggers a command, because the dialogs open and are answered inside that
 * call. Results are read back from the archive, the database tables, Autoback.ini and the prompt
 * history. Tests whose archive names, subjects or due times depend on the date fix Clock first.
 */
#include "messaging/ui/MessagingCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "core/ui/CoreCommands.h"
#include "common/Clock.h"
#include "core/AppIdentity.h"
#include "core/BackupArchive.h"
#include "core/BackupFiles.h"
#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "core/ui/BackupCommands.h"
#include "core/ui/FileDialog.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScheduledBackupTimer.h"
#include "core/ui/TFAutoBackup.h"
#include "core/ui/TFMainFrm.h"
#include "core/ui/TFSelectBack.h"
#include "core/TDM_ADOConn.h"
#include "devices/TimingProfile.h"
#include "messaging/MailService.h"
#include "messaging/ui/MailBackup.h"
#include "messaging/ui/TFNewEmail.h"
#include "messaging/ui/TFSendState.h"

#include "DiskFixture.h"
#include "SchemaFixture.h"
#include "SmtpPeer.h"
#include "WindowDriver.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

namespace {

// The company name is the marker that tells which copy of the database is open: tests write one
// name before a backup and another after it, then read it back once the restore is done.
QString companyName()
{
    return Sql::scalar(QStringLiteral("SELECT CompanyName FROM s_companyName ORDER BY CompanyNameID LIMIT 1")).toString();
}

void setCompanyName(const QString &name)
{
    // The count decides between insert and update, because an UPDATE on an empty table succeeds
    // without changing a row and the marker would silently not be set.
    if (Sql::scalar(QStringLiteral("SELECT count(*) FROM s_companyName")).toInt() == 0)
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO s_companyName (CompanyName, StrDef1) VALUES (?, ?)"),
                          {name, QStringLiteral("box@example.com")}));
    else
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_companyName SET CompanyName = ?"), {name}));
}

// StrDef1 of s_companyName holds the address that backups are mailed to. The row is shared with
// the company name, so an insert needs a filler name, while an update leaves the name as it was.
void setBackupMailbox(const QString &mailbox)
{
    if (Sql::scalar(QStringLiteral("SELECT count(*) FROM s_companyName")).toInt() == 0)
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO s_companyName (CompanyName, StrDef1) VALUES ('店', ?)"), {mailbox}));
    else
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_companyName SET StrDef1 = ?"), {mailbox}));
}

// Adds an account that is good enough for composing and queueing mail. The test that really sends
// inserts its own row instead, with the port its local SMTP peer listens on.
void addMailAccount(const QString &address)
{
    QVERIFY(Sql::exec(QStringLiteral("INSERT INTO s_EmailSetup (EmailAddress, UserName, SMTPHost, PortNum, userDefField5) "
                                     "VALUES (?, 'me', '127.0.0.1', 25, '否')"),
                      {address}));
}

// A mail stays in S_EmailWait until it has been sent, so this count tells a queued mail from one
// that was refused or has already gone out.
int queuedMails()
{
    return Sql::scalar(QStringLiteral("SELECT count(*) FROM S_EmailWait")).toInt();
}

QStringList shownTexts()
{
    QStringList texts;
    for (const auto &shown : Prompt::history())
        texts.append(shown.text);
    return texts;
}

// Every row of a table but the columns that differ between two saves of the same mail.
QStringList tableRows(const QString &table, const QStringList &skipped)
{
    // Each value is kept with its column name, as in EmailSubject=2024-5-8备份, so that a failed
    // comparison shows which column differs. Skipped names match in any case.
    QStringList out;
    for (const QSqlRecord &row : Sql::rows(Database::connection(), QStringLiteral("SELECT * FROM ") + table)) {
        QStringList values;
        for (int i = 0; i < row.count(); ++i) {
            if (!skipped.contains(row.fieldName(i), Qt::CaseInsensitive))
                values << row.fieldName(i) + QLatin1Char('=') + row.value(i).toString();
        }
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// Counts the composers that ever got an event (made, shown, polished) while it lives.
class ComposerWatch : public QObject
{
public:
    // A filter on the application object sees the events of every object in the main thread, so no
    // composer has to be known beforehand.
    ComposerWatch() { qApp->installEventFilter(this); }
    ~ComposerWatch() override { qApp->removeEventFilter(this); }
    int seen() const { return int(m_seen.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(event);
        // Objects are told apart by address alone and the stored pointers are never followed, so a
        // composer that has since been deleted does no harm here. The tests only ask whether the
        // count is zero.
        if (watched->inherits("TFNewEmail") && !m_seen.contains(watched))
            m_seen.append(watched);
        // Returning false passes the event on; the watch observes without changing how windows
        // behave.
        return false;
    }

private:
    QList<QObject *> m_seen;
};

// A program folder with its database open, a Data file and a backup folder in BackDir.ini.
struct Program {
    TempProgramFolder folder;
    QString db;
    QString backups;
    // The first function supplies the name 张三 that turns up in the expected archive names, for
    // example 客户资料备份(张三2024-5-6).
    BackupContext context{[] { return QStringLiteral("张三"); }, [] { return QString(); }};

    Program()
    {
        db = databaseFromTemplate(folder);
        // Brought up to date as at start-up: the backup dialog reads a column the upgrade adds.
        Database::open(db);
        SchemaUpgrade::run(Database::connection());
        QDir().mkpath(folder.file(QStringLiteral("Data")));
        // This small file stands for the user's Data folder: archives are expected to list it, and
        // a restore is expected to bring back the content "card".
        folder.write(QStringLiteral("Data/名片.txt"), "card");
        backups = folder.file(QStringLiteral("备份"));
        QDir().mkpath(backups);
        // BackDir.ini holds nothing but the path, encoded as UTF-8, with no section or key around
        // it.
        folder.write(QStringLiteral("BackDir.ini"), backups.toUtf8());
    }
};

} // namespace

class TestBackupWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

private slots:
    // The program registers every window library's openers before its first window.
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
    }

    void init()
    {
        // Qt Test calls init and cleanup around every test function and every data row, so each
        // row starts with a fixture of its own.
        m_fixture = std::make_unique<WindowFixture>();
    }
    void cleanup()
    {
        // Spins the event loop until the last modal window is gone, so that the fixture is not
        // torn down underneath a dialog that is still closing.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        m_fixture.reset();
    }

    // Covers both sources of the path shown in the dialog: getDefaultBackDir() when BackDir.ini
    // does not exist, and the content of that file when it does.
    void backupDialogShowsTheFolder()
    {
        Program program;
        QFile::remove(program.folder.file(QStringLiteral("BackDir.ini")));
        // Made on the heap and deleted by hand, so that the second dialog below is built after
        // BackDir.ini has been written again and has to read it afresh.
        auto *dialog = new TFSelectBack;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("请选择数据库备份方式"));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), getDefaultBackDir());
        QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("rbDisk"))->isChecked());
        QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("rbEmail"))->isEnabled());
        QVERIFY(!dialog->findChild<QLineEdit *>(QStringLiteral("DBEdit3"))->isEnabled());
        delete dialog;

        // Two blanks before the path and a line end after it: the comparison below is with the
        // bare path, so the dialog has to trim what it reads.
        program.folder.write(QStringLiteral("BackDir.ini"), "  " + program.backups.toUtf8() + "\r\n");
        TFSelectBack second;
        // The dialog lives on the stack. With WA_DeleteOnClose set, Qt would delete it on closing
        // and the end of the scope would destroy it a second time.
        second.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(second.findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), program.backups);
    }

    // Choosing a folder is expected to update the edit field and rewrite BackDir.ini at once; OK
    // is never pressed in this test. The folder chooser is answered by the file name queued before
    // the click.
    void setupWritesBackDir()
    {
        Program program;
        TFSelectBack dialog;
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        const QString chosen = program.folder.file(QStringLiteral("新目录"));
        QDir().mkpath(chosen);
        FileDialog::setNextFileName(chosen);
        clickButton(&dialog, "btnSetup");
        QCOMPARE(FileDialog::lastCaption(), QStringLiteral("选择路径："));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), chosen);
        QCOMPARE(program.folder.read(QStringLiteral("BackDir.ini")), chosen.toUtf8());
    }

    // Presses OK twice in the same dialog, first with a folder that does not exist and then after
    // it has been made. The refusal has to leave the dialog open and the signal unsent, so that
    // the user can correct the path.
    void okNeedsAnExistingFolder()
    {
        Program program;
        const QString missing = program.folder.file(QStringLiteral("没有"));
        program.folder.write(QStringLiteral("BackDir.ini"), missing.toUtf8());
        TFSelectBack dialog;
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        QSignalSpy chosen(&dialog, &TFSelectBack::backupTargetChosen);
        dialog.show();
        clickButton(&dialog, "btnOK");
        QCOMPARE(Prompt::lastText(), QStringLiteral("默认的备份路径不存在：") + missing + QStringLiteral("\r\n请重新设置。"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(chosen.count(), 0);

        // Only the disk changes between the two presses. The second one can succeed only if the
        // folder is looked up at each press and not just when the dialog opens.
        QDir().mkpath(missing);
        clickButton(&dialog, "btnOK");
        QCOMPARE(chosen.count(), 1);
        // The signal carries the kind of target first and the folder second.
        QCOMPARE(chosen.first().at(0).toInt(), int(TFSelectBack::Disk));
        QCOMPARE(chosen.first().at(1).toString(), missing);
        QVERIFY(!dialog.isVisible());
    }

    void theDefaultFolderIsMadeOnFirstUse()
    {
        Program program;
        QFile::remove(program.folder.file(QStringLiteral("BackDir.ini")));
        QTemporaryDir home;
        const QByteArray previousHome = qgetenv("HOME");
        // HOME has to point at the temporary directory before the dialog is built, because the
        // default folder is derived from it. Otherwise the test would create a backup folder in
        // the real home directory.
        qputenv("HOME", home.path().toUtf8());
        TFSelectBack dialog;
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        QSignalSpy chosen(&dialog, &TFSelectBack::backupTargetChosen);
        dialog.show();
        clickButton(&dialog, "btnOK");
        // Put back before the first check: a failing QCOMPARE returns from the function at once
        // and would leave the later tests running with the wrong HOME.
        qputenv("HOME", previousHome);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(1).toString(), home.path() + QStringLiteral("/Tavoli客户系统备份"));
        QVERIFY(QFileInfo(home.path() + QStringLiteral("/Tavoli客户系统备份")).isDir());
    }

    // Follows a backup to disk from the menu command to the finished archive: the select dialog
    // gives target and folder, the file dialog gives the name, and then the archive is written and
    // backupDone sent.
    void backupCommandWritesTheArchive()
    {
        Program program;
        Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
        BackupCommands commands(nullptr, program.context);
        QSignalSpy done(&commands, &BackupCommands::backupDone);
        // The name queued here has no .zip ending although the dialog is offered one with it. The
        // archive is later read under this very name, so the user's answer is taken as given.
        const QString archive = program.backups + QStringLiteral("/客户资料备份(张三2024-5-6)");
        FileDialog::setNextFileName(archive);
        // The driver has to be in place before the click. The command opens the dialog itself and
        // returns only after it has been answered, so nothing after the call could press the
        // button.
        WindowDriver<TFSelectBack> select(pressing("btnOK"));
        commands.N_backDBClick();

        QCOMPARE(select.seen(), 1);
        QCOMPARE(commands.backupTarget(), int(TFSelectBack::Disk));
        QCOMPARE(commands.backupFolder(), program.backups);
        // Offered as what it is, a Zip archive.
        QCOMPARE(FileDialog::lastDirectory(), program.backups + QStringLiteral("/客户资料备份(张三2024-5-6).zip"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("备份数据库完成。\r\n\r\n建议定期刻录成光盘、保存到邮箱等。"));
        QCOMPARE(done.count(), 1);
        QStringList names = BackupArchive::entryNames(archive);
        // Sorted because the order of the entries in the archive is not part of what is checked.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Data/名片.txt"), QStringLiteral("RovirUVU.mdb")}));
    }

    // Makes one good backup, then a second one under the same name that runs out of room. The user
    // has to see the reason, and the first archive has to stay readable and complete.
    void failedBackupKeepsTheOldOneAndSaysWhy()
    {
        Program program;
        Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
        BackupCommands commands(nullptr, program.context);
        QSignalSpy done(&commands, &BackupCommands::backupDone);
        const QString archive = program.backups + QStringLiteral("/客户资料备份(张三2024-5-6)");
        FileDialog::setNextFileName(archive);
        WindowDriver<TFSelectBack> select(pressing("btnOK"));
        commands.N_backDBClick();
        QCOMPARE(select.seen(), 1);
        QCOMPARE(done.count(), 1);

        // The second backup of the day, under the same name, no longer fits on the disk.
        QByteArray noise(1024 * 1024, Qt::Uninitialized);
        // Random bytes hardly compress, so this 1 MiB file stays about 1 MiB in the archive; a
        // file of equal bytes would shrink below the limit. The fixed seed 3 gives the same bytes
        // in each run. The count is in 32-bit words, 1048576 / 4 = 262144.
        QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        program.folder.write(QStringLiteral("Data/扫描件.bin"), noise);
        {
            // The limit is the size of the database plus 256 KiB: enough for the database by
            // itself, but not with the 1 MiB of noise on top. The block ends the limit before the
            // checks run.
            FileSizeLimit limit(QFileInfo(program.db).size() + 256 * 1024);
            QVERIFY(limit.isSet());
            FileDialog::setNextFileName(archive);
            commands.N_backDBClick();
        }
        // One driver answers every select dialog that opens while it lives, so its count is now
        // two while backupDone still stands at one.
        QCOMPARE(select.seen(), 2);
        QVERIFY2(Prompt::lastText().startsWith(QStringLiteral("压缩失败！\r\n")), qPrintable(Prompt::lastText()));
        QVERIFY(Prompt::lastText().contains(FileSizeLimit::errorText()));
        QCOMPARE(done.count(), 1);
        // The listing still shows the two entries of the first backup and no 扫描件.bin, which proves
        // that the failed run did not replace or damage the old archive.
        QStringList names = BackupArchive::entryNames(archive);
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Data/名片.txt"), QStringLiteral("RovirUVU.mdb")}));
    }

    // Closing the select dialog ends the command quietly: no file dialog answer is queued, no
    // signal is expected and no message may appear.
    void closedBackupDialogDoesNothing()
    {
        Program program;
        BackupCommands commands(nullptr, program.context);
        QSignalSpy done(&commands, &BackupCommands::backupDone);
        WindowDriver<TFSelectBack> select(pressing("btnClose"));
        commands.N_backDBClick();
        QCOMPARE(select.seen(), 1);
        QCOMPARE(commands.backupTarget(), 0);
        QCOMPARE(done.count(), 0);
        QVERIFY(Prompt::history().isEmpty());
    }

    // With a shared database in use, the backup has to contain that file and not the one in the
    // program folder. The company name is set only after the copy was made, so just the shared
    // file carries 共享库.
    void backupOfASharedDatabaseTakesThatFile()
    {
        Program program;
        const QString shared = program.folder.file(QStringLiteral("shared.mdb"));
        QVERIFY(QFile::copy(program.db, shared));
        QVERIFY(Database::open(shared, Database::Journal::Rollback));
        setCompanyName(QStringLiteral("共享库"));
        // The context is asked for the path when it is needed. The lambda holds its own copy of
        // the string, so it does not depend on the local variable.
        program.context.currentDatabase = [shared] { return shared; };
        BackupCommands commands(nullptr, program.context);
        const QString archive = program.backups + QStringLiteral("/shared-backup");
        FileDialog::setNextFileName(archive);
        WindowDriver<TFSelectBack> select(pressing("btnOK"));
        commands.N_backDBClick();
        QCOMPARE(select.seen(), 1);

        // The archive is unpacked beside the live data and opened under a connection name of its
        // own, which leaves the default connection alone. The shared file is found there as
        // RovirUVU.mdb, the fixed name used inside archives, and not as shared.mdb.
        const QString out = program.folder.file(QStringLiteral("out"));
        QVERIFY(BackupArchive::unzipTo(out, archive, true, true));
        QVERIFY(Database::openNamed(QStringLiteral("peek"), out + QStringLiteral("/RovirUVU.mdb"), Database::Journal::Wal));
        // Passing false fetches the connection as it is, without trying to open it again.
        QCOMPARE(Sql::scalar(QSqlDatabase::database(QStringLiteral("peek"), false),
                             QStringLiteral("SELECT CompanyName FROM s_companyName")).toString(),
                 QStringLiteral("共享库"));
        Database::closeNamed(QStringLiteral("peek"));
    }

    // Backs up a known state, changes both the database and the Data file, restores, and expects
    // both to be back. A second restore then starts with leftovers of an unfinished one in the
    // unzip folder.
    void restoreFromABackup()
    {
        Program program;
        setCompanyName(QStringLiteral("备份时"));
        const QString archive = program.backups + QStringLiteral("/backup");
        QVERIFY(BackupArchive::writeBackup(archive, program.db, program.folder.file(QStringLiteral("Data"))));
        // Database and Data are both altered after the archive was written. Without this, a
        // restore that did nothing would pass the checks below.
        setCompanyName(QStringLiteral("备份后"));
        program.folder.write(QStringLiteral("Data/名片.txt"), "changed");

        BackupCommands commands(nullptr, program.context);
        QSignalSpy done(&commands, &BackupCommands::restoreDone);
        // The warning is answered first and the file chosen after it, so both answers have to be
        // waiting before the command starts.
        Prompt::setNextAnswer(Prompt::Yes);
        FileDialog::setNextFileName(archive);
        commands.N_restoreDBClick();

        // The first message has to name the very file that is about to be overwritten, in the path
        // style of the platform.
        QCOMPARE(Prompt::history().first().text, QStringLiteral("恢复数据操作将覆盖目前的数据库，确定吗？\r\n\r\n")
                                                      + QDir::toNativeSeparators(program.db));
        QCOMPARE(Prompt::history().first().caption, QStringLiteral("警告"));
        QCOMPARE(FileDialog::lastCaption(), QStringLiteral("请选择文件"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("恢复数据库完成。请重新运行软件。"));
        QCOMPARE(done.count(), 1);
        // Read through the default connection, so this also shows that the database is open again
        // after its file was replaced.
        QCOMPARE(companyName(), QStringLiteral("备份时"));
        QCOMPARE(Sql::scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(program.folder.read(QStringLiteral("Data/名片.txt")), QByteArray("card"));
        // Exactly one file in BackLast: the state that was overwritten is kept once per restore.
        const QStringList safety = QDir(program.folder.file(QStringLiteral("BackLast"))).entryList(QDir::Files);
        QCOMPARE(safety.size(), 1);

        QVERIFY(!QFileInfo::exists(BackupFiles::unzipFolder()));

        // A restore that died midway left its files in tempUnzip: the next one says so.
        QVERIFY(BackupArchive::unzipTo(BackupFiles::unzipFolder(), archive, true, true));
        // Cleared so that the texts checked below can only come from the second restore.
        Prompt::clearHistory();
        Prompt::setNextAnswer(Prompt::Yes);
        FileDialog::setNextFileName(archive);
        commands.N_restoreDBClick();
        QVERIFY(shownTexts().contains(QStringLiteral("存在data目录")));
        QCOMPARE(Prompt::lastText(), QStringLiteral("恢复数据库完成。请重新运行软件。"));
    }

    // With a shared file open, that file is replaced (and keeps its permissions and its
    // rollback journal); the program folder's own database is left alone.
    void restoreReplacesTheSharedFileThatIsOpen()
    {
        Program program;
        // Three names keep the states apart: 本机 stays in the program folder's database, 备份时 is in
        // the shared file when it is archived, and 备份后 is what the restore has to undo.
        setCompanyName(QStringLiteral("本机"));
        const QString shared = program.folder.file(QStringLiteral("shared.mdb"));
        QVERIFY(QFile::copy(program.db, shared));
        // Read and write for owner and group, read for others, which is 0664. A new file under the
        // common umask 022 would get 0644, so a replacement that loses the permissions shows up in
        // the comparison below.
        QVERIFY(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                                  | QFile::ReadOther));
        QVERIFY(Database::open(shared, Database::Journal::Rollback));
        setCompanyName(QStringLiteral("备份时"));
        const QString archive = program.backups + QStringLiteral("/shared");
        QVERIFY(BackupArchive::writeBackup(archive, shared, program.folder.file(QStringLiteral("Data"))));
        setCompanyName(QStringLiteral("备份后"));

        BackupCommands commands(nullptr, program.context);
        Prompt::setNextAnswer(Prompt::Yes);
        FileDialog::setNextFileName(archive);
        commands.N_restoreDBClick();
        QVERIFY(Prompt::history().first().text.endsWith(QDir::toNativeSeparators(shared)));
        QCOMPARE(Prompt::lastText(), QStringLiteral("恢复数据库完成。请重新运行软件。"));
        QCOMPARE(Database::filePath(), shared);
        QCOMPARE(Database::journal(), Database::Journal::Rollback);
        QCOMPARE(companyName(), QStringLiteral("备份时"));
        const QFileDevice::Permissions sharedBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                    | QFile::WriteGroup | QFile::ReadOther;
        // Qt also reports the rights of the current user, and these depend on who runs the test.
        // They are masked out so that only the owner, group and other bits are compared.
        QCOMPARE(QFile::permissions(shared) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), sharedBits);
        // The safety copy holds the replaced shared file.
        const QDir safety(program.folder.file(QStringLiteral("BackLast")));
        QCOMPARE(safety.entryList(QDir::Files).size(), 1);

        // Opening the program folder's database again and finding 本机 shows that the restore wrote
        // to the shared file only.
        QVERIFY(Database::open(program.db));
        QCOMPARE(companyName(), QStringLiteral("本机"));
    }

    // Each row names a kind of unusable file and the message it leads to. The first column is both
    // the file name and the key by which the test body decides what to write.
    void restoreRefusals_data()
    {
        QTest::addColumn<QString>("file");   // written in the program folder by the test
        QTest::addColumn<QString>("message");
        QTest::newRow("archive without the database") << QStringLiteral("nodb") << QStringLiteral("该压缩文件不存在RovirUvu.mdb文件！");
        QTest::newRow("entry outside the folder") << QStringLiteral("slip") << QStringLiteral("该压缩文件无效！");
        QTest::newRow("rar") << QStringLiteral("rar") << QStringLiteral("该压缩文件无效！");
        QTest::newRow("not a database") << QStringLiteral("text") << QStringLiteral("该数据库无效！");
    }
    void restoreRefusals()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        Program program;
        setCompanyName(QStringLiteral("原样"));
        const QString path = program.folder.file(file);
        if (file == QLatin1String("rar")) {
            // The RAR signature at the start is enough for this row; no real RAR archive is
            // needed.
            program.folder.write(file, "Rar!\x1a\x07\x00 rest");
        } else if (file == QLatin1String("text")) {
            program.folder.write(file, "plain words, not a database");
        } else {
            // The slip row gets an entry whose path climbs out of the folder it is unpacked in.
            // The other row gets a second ordinary Data file, so that its only defect is having no
            // database.
            const QString second = file == QLatin1String("slip") ? QStringLiteral("../evil.txt") : QStringLiteral("Data/a.txt");
            QProcess python;
            // The archive is built by Python's zipfile because it stores the entry name just as
            // given, ".." included. An ordinary entry, Data/b.txt, is written before the one under
            // test.
            python.start(systemPython(), {QStringLiteral("-c"), QStringLiteral(
                "import sys, zipfile\n"
                "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                "    z.writestr(zipfile.ZipInfo('Data/b.txt'), 'b')\n"
                "    z.writestr(zipfile.ZipInfo(sys.argv[2]), 'x')\n"), path, second});
            QVERIFY(python.waitForFinished(Patience::ms(30000)) && python.exitCode() == 0);
        }
        BackupCommands commands(nullptr, program.context);
        QSignalSpy done(&commands, &BackupCommands::restoreDone);
        Prompt::setNextAnswer(Prompt::Yes);
        FileDialog::setNextFileName(path);
        commands.N_restoreDBClick();
        QCOMPARE(Prompt::lastText(), message);
        QCOMPARE(Prompt::history().last().caption, QStringLiteral("警告"));
        QCOMPARE(done.count(), 0);
        // The name written at the start is still there, so a refused file never reaches the live
        // database.
        QCOMPARE(companyName(), QStringLiteral("原样"));
        // Unpacked in tempUnzip, ../evil.txt would land directly in the program folder, which is
        // why it is looked for there.
        QVERIFY(!QFile::exists(program.folder.file(QStringLiteral("evil.txt"))));
    }

    void restoreThatDoesNotFitIsRefused()
    {
        Program program;
        setCompanyName(QStringLiteral("原样"));
        const QString archive = program.backups + QStringLiteral("/bomb");
        // The entry declares 2^50 bytes but carries only 1024. Divided by 2^20 that is 2^30, hence
        // the 1073741824.0 MB in the message: the room needed is worked out from the declared
        // size, before anything is unpacked.
        QVERIFY(writeZipDeclaring(archive, QStringLiteral("RovirUVU.mdb"), qint64(1) << 50, 1024));
        BackupCommands commands(nullptr, program.context);
        QSignalSpy done(&commands, &BackupCommands::restoreDone);
        Prompt::setNextAnswer(Prompt::Yes);
        FileDialog::setNextFileName(archive);
        commands.N_restoreDBClick();
        // Only the start of the text is compared; the amount needed is fixed by the archive, and
        // whatever follows it is left open.
        QVERIFY2(Prompt::lastText().startsWith(QStringLiteral("磁盘空间不足，无法恢复：需要 1073741824.0 MB")),
                 qPrintable(Prompt::lastText()));
        QCOMPARE(Prompt::history().last().caption, QStringLiteral("警告"));
        QCOMPARE(done.count(), 0);
        QCOMPARE(companyName(), QStringLiteral("原样"));
        QVERIFY(QDir(program.folder.file(QStringLiteral("tempUnzip"))).isEmpty());
    }

    // The chosen file may also be a plain database and not an archive. Then the database alone is
    // replaced, and the Data folder keeps what it has.
    void restoreFromABareDatabaseLeavesData()
    {
        Program program;
        const QString other = program.folder.file(QStringLiteral("other.mdb"));
        QVERIFY(QFile::copy(program.db, other));
        QVERIFY(Database::openNamed(QStringLiteral("other"), other, Database::Journal::Rollback));
        {
            // The handle lives in a block of its own because Qt expects no QSqlDatabase copy to be
            // in use when a connection is removed, and closeNamed follows right after.
            const QSqlDatabase otherDb = QSqlDatabase::database(QStringLiteral("other"), false);
            const QString name = QStringLiteral("别的库");
            // No affected row means that the table is empty, so the name is inserted instead.
            if (Sql::exec(otherDb, QStringLiteral("UPDATE s_companyName SET CompanyName = ?"), {name}).rowsAffected == 0)
                QVERIFY(Sql::exec(otherDb, QStringLiteral("INSERT INTO s_companyName (CompanyName) VALUES (?)"), {name}));
        }
        Database::closeNamed(QStringLiteral("other"));
        program.folder.write(QStringLiteral("Data/名片.txt"), "stays");

        BackupCommands commands(nullptr, program.context);
        Prompt::setNextAnswer(Prompt::Yes);
        FileDialog::setNextFileName(other);
        commands.N_restoreDBClick();
        QCOMPARE(Prompt::lastText(), QStringLiteral("恢复数据库完成。请重新运行软件。"));
        QCOMPARE(companyName(), QStringLiteral("别的库"));
        QCOMPARE(program.folder.read(QStringLiteral("Data/名片.txt")), QByteArray("stays"));
        QVERIFY(QFile::exists(other)); // the chosen file is copied, not moved
    }

    // Answering No has to stop the command at the warning. One message in the history shows that
    // nothing was asked afterwards, and the absent BackLast folder shows that the safety copy is
    // made only after a Yes.
    void restoreAnsweredNoDoesNothing()
    {
        Program program;
        BackupCommands commands(nullptr, program.context);
        Prompt::setNextAnswer(Prompt::No);
        commands.N_restoreDBClick();
        QCOMPARE(Prompt::history().size(), 1);
        QVERIFY(!QDir(program.folder.file(QStringLiteral("BackLast"))).exists());
    }

    // Rows give the content of Autoback.ini, the radio button it has to select, and whether the
    // day and time boxes can be used.
    void autoBackupDialogOpensOnTheFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("boxesEnabled");
        QTest::newRow("no file") << QByteArray() << QStringLiteral("rbNotAuto") << false;
        // AutoDay=3 has to appear as 每星期三 and AutoTime=4 as 4:00; the test body checks these two
        // texts for this row only.
        QTest::newRow("to folder") << QByteArray("[IsAuto]\nIsNeedAuto=1\nIsNeedAutoHD=1\n[AutoBackup]\nAutoDay=3\nAutoTime=4\n")
                                   << QStringLiteral("rbAutoHD") << true;
        QTest::newRow("by mail") << QByteArray("[IsAuto]\nIsNeedAuto=1\nIsNeedAutoHD=0\n") << QStringLiteral("rbAuto") << true;
        // IsNeedAuto decides first: at 0 the dialog shows rbNotAuto even though IsNeedAutoHD is
        // still 1. Only when IsNeedAuto is 1 does IsNeedAutoHD choose between folder and mail.
        QTest::newRow("off after to folder") << QByteArray("[IsAuto]\nIsNeedAuto=0\nIsNeedAutoHD=1\n")
                                             << QStringLiteral("rbNotAuto") << false;
    }
    void autoBackupDialogOpensOnTheFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, selected);
        QFETCH(bool, boxesEnabled);
        TempProgramFolder folder;
        // In the first row the file is not written at all, which is different from writing an
        // empty one.
        if (!file.isEmpty())
            folder.write(QStringLiteral("Autoback.ini"), file);
        TFAutoBackup dialog;
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("定时备份设置"));
        QVERIFY(dialog.findChild<QRadioButton *>(selected)->isChecked());
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("cbbDay"))->isEnabled(), boxesEnabled);
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("cbbTime"))->isEnabled(), boxesEnabled);
        if (selected == QLatin1String("rbAutoHD")) {
            QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("cbbDay"))->currentText(), QStringLiteral("每星期三"));
            QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("cbbTime"))->currentText(), QStringLiteral("4:00"));
        }
    }

    // Follows a new schedule from the settings dialog to the running timer. The dialog writes
    // Autoback.ini, scheduleChanged makes the scheduler load the file again, and loading starts
    // the timer.
    void advancedSavesTheScheduleAndReloadsIt()
    {
        Program program;
        ScheduledBackupTimer scheduler(nullptr, program.context);
        // No Autoback.ini exists yet, so loading has to leave the timer stopped. This makes the
        // active timer further down a result of the dialog.
        scheduler.loadBackupSettings();
        QVERIFY(!scheduler.timer()->isActive());

        BackupCommands commands(nullptr, program.context);
        connect(&commands, &BackupCommands::scheduleChanged, &scheduler, &ScheduledBackupTimer::loadBackupSettings);
        // Both drivers are set up front because the settings dialog opens from inside the select
        // dialog: the second driver's click on btnAdvanced is still running while this one works.
        WindowDriver<TFAutoBackup> settings([](TFAutoBackup *dialog) {
            dialog->findChild<QRadioButton *>(QStringLiteral("rbAutoHD"))->setChecked(true);
            // List positions and stored values agree: position 7 comes back as day() 7, and
            // position 22 in the time box as hour() 22, after the trip through the file.
            dialog->findChild<QComboBox *>(QStringLiteral("cbbDay"))->setCurrentIndex(7);
            dialog->findChild<QComboBox *>(QStringLiteral("cbbTime"))->setCurrentIndex(22);
            clickButton(dialog, "btnOK");
        });
        WindowDriver<TFSelectBack> select([](TFSelectBack *dialog) {
            clickButton(dialog, "btnAdvanced"); // returns once the settings are answered
            clickButton(dialog, "btnClose");
        });
        commands.N_backDBClick();
        QCOMPARE(select.seen(), 1);
        QCOMPARE(settings.seen(), 1);

        QCOMPARE(Prompt::lastText(), QStringLiteral("设置完成！"));
        QVERIFY(scheduler.timer()->isActive());
        // 600000 ms is ten minutes, the pace at which the schedule is checked.
        QCOMPARE(scheduler.timer()->interval(), 600000);
        QCOMPARE(scheduler.schedule().day(), 7);
        QCOMPARE(scheduler.schedule().hour(), 22);
        const QByteArray ini = program.folder.read(QStringLiteral("Autoback.ini"));
        QVERIFY(ini.contains("IsNeedAuto=1"));
        QVERIFY(ini.contains("IsNeedAutoHD=1"));
        // Saving the settings must not claim that a backup was made; LastTime is written after a
        // backup, as the next test shows.
        QVERIFY(!ini.contains("LastTime"));
    }

    // Calls the timer's check directly with a fixed clock, once before the backup is due and once
    // when it is, so that no real time has to pass.
    void timerRunsTheBackupWhenDue()
    {
        Program program;
        // Due on Wednesdays from 3:00. The last backup was on Wednesday 1 May 2024 at 3:10, so the
        // next one falls on 8 May.
        program.folder.write(QStringLiteral("Autoback.ini"),
                             "[IsAuto]\nIsNeedAuto=1\nIsNeedAutoHD=1\n[AutoBackup]\nAutoDay=3\nAutoTime=3\n"
                             "[LastBackup]\nLastTime=2024-5-1 3:10:00\n");
        ScheduledBackupTimer scheduler(nullptr, program.context);
        scheduler.loadBackupSettings();
        QVERIFY(scheduler.timer()->isActive());

        Clock::setFixed(QDateTime(QDate(2024, 5, 7), QTime(9, 10))); // a Tuesday
        scheduler.checkScheduledBackup();
        QVERIFY(scheduler.timer()->isActive());
        // On Tuesday 7 May nothing may be written, although the hour has passed and six days have
        // gone by.
        QVERIFY(QDir(program.backups).isEmpty());

        // Wednesday, six hours after the set time: a backup whose hour has passed is still made
        // later on the same day.
        Clock::setFixed(QDateTime(QDate(2024, 5, 8), QTime(9, 10)));
        scheduler.checkScheduledBackup();
        QVERIFY(scheduler.timer()->isActive());
        // The scheduled name has a padded time stamp down to the second, 20240508091000, while the
        // LastTime entry writes the same moment without padding as 2024-5-8 9:10:00.
        QVERIFY(QFile::exists(program.backups + QStringLiteral("/客户资料备份(张三20240508091000)")));
        QVERIFY(program.folder.read(QStringLiteral("Autoback.ini")).contains("LastTime=2024-5-8 9:10:00"));
        QVERIFY(Prompt::history().isEmpty());
    }

    void mainWindowRunsTheBackupCommands()
    {
        Program program;
        // Program has already opened the database. That connection is dropped here so that
        // DataModuleCreate can open it in the way the main window relies on.
        DM_ADOConn().reset();
        Database::closeAll();
        QVERIFY(DM_ADOConn().DataModuleCreate().ok);
        // Written before the window is made, since its backup timer has to be running as soon as
        // it is constructed.
        program.folder.write(QStringLiteral("Autoback.ini"), "[IsAuto]\nIsNeedAuto=1\nIsNeedAutoHD=1\n");
        Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
        TFMainFrm window;
        auto *timer = window.findChild<QTimer *>(QStringLiteral("tmrAutoBackup"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 600000);

        // The exit command's offer runs the backup first.
        window.show();
        // Marks the data as changed, which is what makes the exit command offer a backup.
        window.setDataChanged(true);
        const QString archive = program.backups + QStringLiteral("/on-exit");
        FileDialog::setNextFileName(archive);
        // Both answers have to be queued before trigger(), because the questions, the backup and
        // the closing all run inside that one call.
        Prompt::setNextAnswer(Prompt::Yes);
        Prompt::setNextAnswer(Prompt::Yes);
        WindowDriver<TFSelectBack> select(pressing("btnOK"));
        window.findChild<QAction *>(QStringLiteral("N_exit"))->trigger();
        QCOMPARE(select.seen(), 1);
        QVERIFY(QFile::exists(archive));
        // The backup made on the way out clears the changed mark, so nothing is left to offer.
        QVERIFY(!window.isDataChanged());
        QCOMPARE(window.backupTarget(), int(TFSelectBack::Disk));
        QCOMPARE(window.backupFolder(), program.backups);
        QVERIFY(window.closedForGood());
    }

    // After a restore the running program must not go on with what it has loaded, so the main
    // window closes itself once the message has been shown.
    void restoreFromTheMenuEndsTheProgram()
    {
        Program program;
        DM_ADOConn().reset();
        Database::closeAll();
        QVERIFY(DM_ADOConn().DataModuleCreate().ok);
        const QString archive = program.backups + QStringLiteral("/backup");
        QVERIFY(BackupArchive::writeBackup(archive, program.db, program.folder.file(QStringLiteral("Data"))));
        TFMainFrm window;
        window.show();
        QVERIFY(window.findChild<QAction *>(QStringLiteral("N_restoreDB"))->isEnabled());
        Prompt::setNextAnswer(Prompt::Yes);
        FileDialog::setNextFileName(archive);
        window.findChild<QAction *>(QStringLiteral("N_restoreDB"))->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("恢复数据库完成。请重新运行软件。"));
        // Waits with the event loop running, so the window may also close shortly after the menu
        // action has returned.
        QTRY_VERIFY(window.closedForGood());
    }

    void failedScheduledBackupIsRetried()
    {
        Program program;
        // Points at a folder that is never created, so the finished archive has nowhere to go.
        program.folder.write(QStringLiteral("BackDir.ini"), program.folder.file(QStringLiteral("gone")).toUtf8());
        program.folder.write(QStringLiteral("Autoback.ini"), "[IsAuto]\nIsNeedAuto=1\nIsNeedAutoHD=1\n");
        ScheduledBackupTimer scheduler(nullptr, program.context);
        scheduler.loadBackupSettings();
        Clock::setFixed(QDateTime(QDate(2024, 5, 8), QTime(9, 10)));
        scheduler.checkScheduledBackup();
        // The timer keeps running and the last backup time is left alone in both the file and the
        // loaded schedule, so the next check finds the backup still due and tries again.
        QVERIFY(scheduler.timer()->isActive());
        QVERIFY(Prompt::history().isEmpty()); // a failed move shows nothing
        QVERIFY(!program.folder.read(QStringLiteral("Autoback.ini")).contains("LastTime"));
        QCOMPARE(scheduler.schedule().lastTime(), AutoBackupSettings::defaultLastTime());
    }

    // Follows a backup by mail started from the menu: the archive is made in TEMP, the composer
    // opens with subject, recipient and attachment filled in, and the user's click puts the mail
    // in the queue.
    void backupCommandByMailComposesTheMail()
    {
        Program program;
        Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
        addMailAccount(QStringLiteral("me@shop.test"));
        setBackupMailbox(QStringLiteral("box@example.com"));
        BackupCommands commands(nullptr, program.context);
        WindowDriver<TFSelectBack> select([](TFSelectBack *dialog) {
            dialog->findChild<QRadioButton *>(QStringLiteral("rbEmail"))->setChecked(true);
            clickButton(dialog, "btnOK");
        });
        QString subject;
        QString sendTo;
        QStringList attachments;
        // The texts are copied out while the composer is open, since it may be gone when the
        // command returns. The click on btnWaitSend comes last because it ends the dialog.
        WindowDriver<TFNewEmail> composer([&](TFNewEmail *mail) {
            subject = mail->findChild<QPlainTextEdit *>(QStringLiteral("msgSubject"))->toPlainText();
            sendTo = mail->findChild<QPlainTextEdit *>(QStringLiteral("msgSent"))->toPlainText();
            attachments = itemTexts(mail->findChild<QListWidget *>(QStringLiteral("lvAttach")));
            clickButton(mail, "btnWaitSend");
        });
        commands.N_backDBClick();
        QCOMPARE(select.seen(), 1);
        QCOMPARE(composer.seen(), 1);
        QCOMPARE(subject, QStringLiteral("2024-5-6备份"));
        QCOMPARE(sendTo, QStringLiteral("box@example.com"));
        QCOMPARE(attachments.size(), 1);
        // The list shows the file name followed by more text in brackets, so only the beginning is
        // compared.
        QVERIFY(attachments.first().startsWith(QStringLiteral("张三客户数据压缩备份2024-5-6.zip  (")));
        QCOMPARE(queuedMails(), 1);
        const QString archive = Sql::scalar(QStringLiteral("SELECT FileName FROM S_EmailAttach")).toString();
        // The attachment row stores the path of the archive in the TEMP folder. A backup started
        // by hand has only the date in its name, unlike the scheduled one.
        QCOMPARE(archive, program.folder.file(QStringLiteral("TEMP/张三客户数据压缩备份2024-5-6.zip")));
        QStringList names = BackupArchive::entryNames(archive);
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Data/名片.txt"), QStringLiteral("RovirUVU.mdb")}));
    }

    // When sender and backup mailbox are the same address, a question comes before the composer.
    // Answering No has to end the command with nothing composed and nothing queued.
    void backupByMailToTheSenderAsksFirst()
    {
        Program program;
        addMailAccount(QStringLiteral("me@shop.test"));
        setBackupMailbox(QStringLiteral("me@shop.test"));
        BackupCommands commands(nullptr, program.context);
        WindowDriver<TFSelectBack> select([](TFSelectBack *dialog) {
            dialog->findChild<QRadioButton *>(QStringLiteral("rbEmail"))->setChecked(true);
            clickButton(dialog, "btnOK");
        });
        // Not expected to run. Should a composer open after all, it is rejected so that the test
        // fails on the count and does not hang in an open dialog.
        WindowDriver<TFNewEmail> composer([](TFNewEmail *mail) { mail->reject(); });
        Prompt::setNextAnswer(Prompt::No);
        commands.N_backDBClick();
        QCOMPARE(Prompt::lastText(), QStringLiteral("发信人和收信人地址相同，可能无法成功发送。\n\r\n\r继续吗？"));
        QCOMPARE(composer.seen(), 0);
        QCOMPARE(queuedMails(), 0);
    }

    void scheduledBackupByMail()
    {
        // Installed before anything else, so that a composer made at any point of the test would
        // be noticed.
        ComposerWatch composers;
        Program program;
        // No day or hour is set, so the defaults apply. Wednesday 8 May at 9:10 is due under them,
        // as the mail queued further down shows.
        program.folder.write(QStringLiteral("Autoback.ini"), "[IsAuto]\nIsNeedAuto=1\nIsNeedAutoHD=0\n");
        ScheduledBackupTimer scheduler(nullptr, program.context);
        scheduler.loadBackupSettings();
        Clock::setFixed(QDateTime(QDate(2024, 5, 8), QTime(9, 10)));

        // Each missing piece is said and retried at the next tick.
        scheduler.checkScheduledBackup();
        QCOMPARE(Prompt::lastText(), QStringLiteral("定时备份需要先进行邮件设置！"));
        QVERIFY(scheduler.timer()->isActive());
        addMailAccount(QStringLiteral("me@shop.test"));
        setBackupMailbox(QString());
        scheduler.checkScheduledBackup();
        QCOMPARE(Prompt::lastText(), QStringLiteral("您没有填写备份邮箱！"));
        QVERIFY(scheduler.timer()->isActive());
        QCOMPARE(queuedMails(), 0);

        setBackupMailbox(QStringLiteral("box@example.com"));
        // The two earlier refusals are still in the history and would fail the check that the
        // successful run shows no message.
        Prompt::clearHistory();
        scheduler.checkScheduledBackup();
        QVERIFY2(Prompt::history().isEmpty(), qPrintable(Prompt::lastText()));
        QCOMPARE(queuedMails(), 1);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT EmailSubject FROM S_EmailWait")).toString(), QStringLiteral("2024-5-8备份"));
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT FileName FROM S_EmailAttach")).toString(),
                 program.folder.file(QStringLiteral("TEMP/张三客户数据压缩备份20240508091000.zip")));
        QVERIFY(program.folder.read(QStringLiteral("Autoback.ini")).contains("LastTime=2024-5-8 9:10:00"));
        // No composer is made for it: none left, none ever seen.
        QCoreApplication::processEvents();
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(windows.begin(), windows.end(), [](QWidget *w) { return qobject_cast<TFNewEmail *>(w); }));
        QCOMPARE(composers.seen(), 0);
    }

    // Takes a scheduled backup all the way to a local SMTP peer, then reads the received message
    // as a mail program would and compares the attachment with the archive on disk.
    void scheduledBackupMailsTheArchiveWithNoWindow()
    {
        // Socket time-outs of 1 s, which a loaded machine still meets.
        const double scale = TimingProfile::scale();
        TimingProfile::setScale(0.1);
        // The scale is global to the process. The guard puts it back however the function ends,
        // also when a failed check returns early.
        const auto restoreScale = qScopeGuard([scale] { TimingProfile::setScale(scale); });
        ComposerWatch composers;
        Program program;
        SmtpPeer peer(program.folder.file(QStringLiteral("record.json")),
                      {QStringLiteral("--tls"), QStringLiteral("none"), QStringLiteral("--account"), QStringLiteral("me:pw")});
        QVERIFY2(peer.waitUntilListening(), qPrintable(peer.errors()));
        // Inserted only after the peer is listening, because its port goes into the row. User and
        // password have to match the account the peer was started with.
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO s_EmailSetup (EmailAddress, UserName, UserPassword, SMTPHost, PortNum, "
                                         "IsSSL, userDefField1, userDefField2, userDefField5) "
                                         "VALUES ('me@shop.test', 'me', 'pw', '127.0.0.1', ?, 0, '0', '', '否')"),
                          {peer.port().toInt()}));
        setBackupMailbox(QStringLiteral("box@example.com"));
        program.folder.write(QStringLiteral("Autoback.ini"), "[IsAuto]\nIsNeedAuto=1\nIsNeedAutoHD=0\n");
        MailService service;
        // The queued mail is sent by the registered service, so it has to be in place before the
        // check runs. scheduledBackupByMail registers none, and its mail stays in the queue.
        MailService::setInstance(&service);
        QSignalSpy finished(&service, &MailService::runFinished);
        ScheduledBackupTimer scheduler(nullptr, program.context);
        scheduler.loadBackupSettings();
        Clock::setFixed(QDateTime(QDate(2024, 5, 8), QTime(9, 10)));

        scheduler.checkScheduledBackup();
        QVERIFY2(Prompt::history().isEmpty(), qPrintable(Prompt::lastText()));
        // Sending goes on after checkScheduledBackup has returned, so the test waits for the
        // signal that the run has finished, and then for the run itself, before it reads the
        // tables.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Patience::ms(60000));
        QVERIFY(service.waitForRun(10000));
        QCOMPARE(peer.messages().size(), 1);
        // A mail that was sent leaves S_EmailWait and gets a row in S_EmailResult, so the counts
        // have to be 0 and 1.
        QCOMPARE(queuedMails(), 0);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM S_EmailResult")).toInt(), 1);

        const QString archive = program.folder.file(QStringLiteral("TEMP/张三客户数据压缩备份20240508091000.zip"));
        QFile zip(archive);
        QVERIFY(zip.open(QIODevice::ReadOnly));
        const QByteArray zipHash = QCryptographicHash::hash(zip.readAll(), QCryptographicHash::Sha256).toHex();
        const QJsonObject read = readAsMailReader(peer.messageContent(0), program.folder.file(QStringLiteral("backup.eml")));
        QVERIFY(!read.isEmpty());
        QCOMPARE(read[QStringLiteral("subject")].toString(), QStringLiteral("2024-5-8备份"));
        QCOMPARE(read[QStringLiteral("to")].toArray().first().toObject()[QStringLiteral("address")].toString(),
                 QStringLiteral("box@example.com"));
        QList<QJsonObject> files;
        // A std::function, since a lambda cannot call itself by name while its type is still being
        // deduced. It visits the parts of a node before the node itself; a part without children
        // ends the recursion because its loop has nothing to do.
        std::function<void(const QJsonObject &)> walk = [&](const QJsonObject &node) {
            for (const QJsonValue &part : node[QStringLiteral("parts")].toArray())
                walk(part.toObject());
            if (node[QStringLiteral("disposition")].toString() == QLatin1String("attachment"))
                files << node;
        };
        walk(read[QStringLiteral("tree")].toObject());
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first()[QStringLiteral("filename")].toString(), QStringLiteral("张三客户数据压缩备份20240508091000.zip"));
        // Equal SHA-256 values show that the archive came through the mail encoding byte for byte.
        QCOMPARE(files.first()[QStringLiteral("sha256")].toString().toLatin1(), zipHash);

        QCOMPARE(composers.seen(), 0);
        QCOMPARE(TFSendState::instance(), nullptr);
    }

    // The backup's mail is the mail the composer's "立即发送" queued for it, row for row.
    void theBackupMailIsWhatTheComposerQueues()
    {
        Program program;
        Clock::setFixed(QDateTime(QDate(2024, 5, 8), QTime(9, 10)));
        addMailAccount(QStringLiteral("me@shop.test"));
        setBackupMailbox(QStringLiteral("box@example.com"));
        const QString archive = program.folder.file(QStringLiteral("备份 2024.zip"));
        // The content is never unpacked here, so 3000 equal bytes under a .zip name will do.
        program.folder.write(QStringLiteral("备份 2024.zip"), QByteArray(3000, 'z'));
        const QStringList skipped{QStringLiteral("EmailWaitID"), QStringLiteral("SerialNo"), QStringLiteral("WriteTime"),
                                  QStringLiteral("ID"), QStringLiteral("EmailBodyID"), QStringLiteral("EmailAttachID"),
                                  QStringLiteral("EmailImageID")};
        const QStringList tables{QStringLiteral("S_EmailWait"), QStringLiteral("S_EmailBody"), QStringLiteral("S_EmailAttach"),
                                 QStringLiteral("S_EmailImage")};

        {
            // The block destroys the composer before its rows are read, so whatever it does on
            // closing is already done.
            TFNewEmail composer;
            composer.setEditFlag(0, QStringLiteral("-1"));
            composer.setDegignMode();
            composer.setSubject(QStringLiteral("2024-5-8备份"));
            composer.setSendTo(QStringLiteral("box@example.com"));
            composer.addAttachment(archive);
            composer.show();
            clickButton(&composer, "btnSend");
            // 1 is QDialog::Accepted, so the click was taken as a send and not refused.
            QCOMPARE(composer.result(), 1);
        }
        QMap<QString, QStringList> byComposer;
        // The composer's rows are copied before the tables are emptied; the second mail then
        // starts from clean tables and can be compared without sorting the two apart.
        for (const QString &table : tables)
            byComposer[table] = tableRows(table, skipped);
        QVERIFY(Sql::exec(QStringLiteral("DELETE FROM S_EmailWait")));
        // S_EmailWait is the first table in the list and was emptied just above, so mid(1) covers
        // the other three.
        for (const QString &table : tables.mid(1))
            QVERIFY(Sql::exec(QStringLiteral("DELETE FROM ") + table));

        QVERIFY(MailBackup::sendScheduled(nullptr, archive));
        QVERIFY2(Prompt::history().isEmpty(), qPrintable(Prompt::lastText()));
        for (const QString &table : tables)
            QCOMPARE(tableRows(table, skipped), byComposer[table]);
        // Two empty lists would also compare equal. These counts make sure that there was a mail
        // with an attachment to compare.
        QCOMPARE(byComposer[QStringLiteral("S_EmailWait")].size(), 1);
        QCOMPARE(byComposer[QStringLiteral("S_EmailAttach")].size(), 1);
    }

    void aBackupMailboxTheComposerRefusesIsSaid_data()
    {
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<QString>("text");
        QTest::newRow("not an address") << QStringLiteral("box@example") << QStringLiteral("box@example不是有效的Email地址。");
        // The list is split at the comma and its parts are trimmed: the first address is accepted,
        // and the message names only x y, without the blank before it.
        QTest::newRow("second of two") << QStringLiteral("a@b.cn, x y") << QStringLiteral("x y不是有效的Email地址。");
        // Blanks alone count as no recipient, which gives the request to fill one in and not the
        // message about an invalid address.
        QTest::newRow("blanks only") << QStringLiteral("  ") << QStringLiteral("请填写收件人Email地址。");
    }
    void aBackupMailboxTheComposerRefusesIsSaid()
    {
        QFETCH(QString, mailbox);
        QFETCH(QString, text);
        Program program;
        addMailAccount(QStringLiteral("me@shop.test"));
        setBackupMailbox(mailbox);
        // The attachment really exists, so the mailbox is the only reason left for the refusal.
        const QString archive = program.folder.file(QStringLiteral("b.zip"));
        program.folder.write(QStringLiteral("b.zip"), "zip");
        QVERIFY(!MailBackup::sendScheduled(nullptr, archive));
        // The whole history is compared, so exactly one message may appear for each refused
        // mailbox.
        QCOMPARE(shownTexts(), QStringList{text});
        QCOMPARE(queuedMails(), 0);
    }
};

// QTEST_MAIN creates a QApplication here, which the windows need before the first of them is
// built.
QTEST_MAIN(TestBackupWindows)
#include "test_backup_windows.moc"
