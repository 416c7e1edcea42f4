/*
 * Checks accounts, rights, the remembered login and the autostart entry against the database the
 * program starts with. init builds that database in a fresh folder and keeps the id of its single
 * user in m_admin; further users come from addUser. The password tests set user_Pass directly with
 * SQL and then ask the UserAccounts functions. The rights tests load a user into the shared object
 * behind DM_ADOConn() and query what it has cached. That object outlives a single test, so init
 * resets it before the data module starts again.
 */
#include "core/AppIdentity.h"
#include "core/AutoStart.h"
#include "core/Database.h"
#include "core/RememberedLogin.h"
#include "core/RightsTable.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/UserAccounts.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QtTest>

using namespace UserAccounts;

// A read of the user table: its error text, empty when it did not fail.
using UserRead = std::function<QString()>;
Q_DECLARE_METATYPE(UserRead)

namespace {

// Brings results of different types down to one text, so that a UserRead can wrap them. A result
// that is merely not found is no failure and gives an empty text too.
template<typename T>
QString failureOf(const Fetched<T> &fetched)
{
    return fetched.isFailed() ? fetched.error() : QString();
}

} // namespace

class TestUsers : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // Set by init, which Qt Test runs after the _data functions; data rows must not copy it.
    int m_admin = 0;

    // A user beside the template's, with a password and flags.
    int addUser(const QString &name, const QString &password, QList<int> setFlags = {})
    {
        UserRecord user;
        user.name = name;
        user.password = password;
        // Flags are numbered from 1 like the L codes, so {1, 11, 19} sets the indexes 0, 10 and
        // 18.
        for (int n : setFlags)
            user.flags[n - 1] = true;
        const SqlResult saved = save(user);
        if (!saved)
            qWarning() << saved.error;
        // The id is taken after the save, which puts the new id into the record. A failed save
        // just warns, and the checks of the calling test then have to fail.
        return user.id;
    }

private slots:
    // The database the program really runs on: the template brought up to date by start-up.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        DM_ADOConn().reset();
        QVERIFY(startDataModule(*m_folder));
        const QList<UserEntry> users = list().value();
        // The tests rely on a template with exactly one user; the LastUser case, for one, would
        // not come up otherwise.
        QCOMPARE(users.size(), 1);
        m_admin = users.first().id;
        // Settings from an earlier test must not remain: the remembered-login test begins by
        // expecting none.
        openRegistry()->clear();
    }
    void cleanup()
    {
        Database::closeAll();
        m_folder.reset();
    }

    void scrambling_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("stored");
        // An 'E' closes the stored bytes, so an empty password is still one byte long and differs
        // from a missing value.
        QTest::newRow("empty") << QByteArray() << QByteArray("E");
        // 'a' ^ 1 ^ 0x2C = 0x4C, 'b' ^ 2 ^ 0x2C = 0x4C
        QTest::newRow("ascii") << QByteArray("ab") << QByteArray("LLE");
        // '-' is 0x2D, and 0x2D ^ 1 ^ 0x2C = 0. The length 2 is given because a C string would end
        // at the NUL and lose the 'E'.
        QTest::newRow("scrambles to NUL") << QByteArray("-") << QByteArray("\0E", 2);
        // Scrambling counts bytes and not characters: the two characters are six bytes in UTF-8,
        // which take the positions 1 to 6.
        QTest::newRow("chinese utf-8") << QString::fromUtf8("密码").toUtf8()
                                       << [] {
                                              QByteArray out = QString::fromUtf8("密码").toUtf8();
                                              for (int i = 0; i < out.size(); ++i)
                                                  out[i] = char(out[i] ^ (i + 1) ^ 0x2C);
                                              return out + 'E';
                                          }();
        // The position is cut to one byte. The 256th byte is combined with 0 and gives 'x' ^ 0x2C
        // = 'T', and the 257th starts again at 1.
        QTest::newRow("position past 255") << QByteArray(300, 'x') << [] {
            QByteArray out(300, 'x');
            for (int i = 0; i < out.size(); ++i)
                out[i] = char(out[i] ^ char((i + 1) & 0xFF) ^ 0x2C);
            return out + 'E';
        }();
    }
    // XOR with the same position and constant undoes itself, so the stored form must lead back to
    // the very same bytes.
    void scrambling()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, stored);
        QCOMPARE(RememberedLogin::scramblePassword(password), stored);
        QCOMPARE(RememberedLogin::unscramblePassword(stored), password);
    }

    void rememberedLoginSurvivesTheSettingsFile_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("empty") << QString();
        // The first '-' becomes a NUL byte, which the settings file must carry through without
        // cutting the password short.
        QTest::newRow("NUL after scrambling") << QStringLiteral("-x-");
        QTest::newRow("blanks kept") << QStringLiteral(" pw ");
        QTest::newRow("chinese") << QStringLiteral("密码");
    }
    // Writes a login, reads it back, checks who may read the file and clears it again. Blanks must
    // survive here, although the password check ignores them at the ends.
    void rememberedLoginSurvivesTheSettingsFile()
    {
        QFETCH(QString, password);
        QVERIFY(!RememberedLogin::read());
        RememberedLogin::write(7, password);
        const auto back = RememberedLogin::read();
        QVERIFY(back);
        QCOMPARE(back->userId, 7);
        QCOMPARE(back->password, password);
        QCOMPARE(openRegistry()->value(QStringLiteral("Info2")).toString(), QStringLiteral("7"));

        const QString file = openRegistry()->fileName();
        // The mask leaves out the owner's bits, so the comparison demands that group and others
        // can neither read nor write.
        QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
        // Other values written later keep the file private.
        updateRegistry();
        // A settings file may be replaced as a whole when it is written, so the permissions are
        // looked at again after the later write.
        QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());

        RememberedLogin::clear();
        QVERIFY(!RememberedLogin::read());
        QVERIFY(!openRegistry()->contains(QStringLiteral("Info1")));
    }

    // "E" is the valid stored form of an empty password, so the value itself is in order. Without
    // the user id in Info2 it still must not count as a login.
    void onlyOneValueIsNoRememberedLogin()
    {
        openRegistry()->setValue(QStringLiteral("Info1"), QByteArray("E"));
        QVERIFY(!RememberedLogin::read());
    }

    void passwordCheck_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // A null password and an empty text both mean that the user has none. The typed text is
        // trimmed first, so mere blanks pass as empty, but other text is refused and not ignored.
        QTest::newRow("no password, empty") << QString() << QString() << true;
        QTest::newRow("no password, blanks") << QString() << QStringLiteral("   ") << true;
        QTest::newRow("no password, some text") << QString() << QStringLiteral("x") << false;
        QTest::newRow("empty text, empty") << QStringLiteral("") << QString() << true;
        QTest::newRow("right") << QStringLiteral("Secret") << QStringLiteral("Secret") << true;
        QTest::newRow("outer blanks ignored") << QStringLiteral("Secret") << QStringLiteral("  Secret ") << true;
        QTest::newRow("other case") << QStringLiteral("Secret") << QStringLiteral("secret") << false;
        QTest::newRow("empty against a password") << QStringLiteral("Secret") << QString() << false;
        // A quote in the typed text has to be compared as part of the password; if it reached the
        // SQL text, the condition would hold for everyone.
        QTest::newRow("injection") << QStringLiteral("Secret") << QStringLiteral("x' or '1'='1") << false;
        QTest::newRow("injection, no password") << QString() << QStringLiteral("' or ''='") << false;
        QTest::newRow("chinese") << QStringLiteral("密码") << QStringLiteral("密码") << true;
    }
    void passwordCheck()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // Writing the column directly controls whether it holds null or an empty text, which is
        // what the first rows differ in.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET user_Pass = ? WHERE User_Id = ?"), {stored, m_admin}));
        QCOMPARE(checkPassword(m_admin, typed).isFound(), accepted);
    }

    // The clerk's password is right for the clerk, so it fails for the administrator just because
    // the check is tied to the user id.
    void aPasswordOpensOnlyItsOwnUser()
    {
        const int other = addUser(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET user_Pass = 'adminpw' WHERE User_Id = ?"), {m_admin}));
        QVERIFY(!checkPassword(m_admin, QStringLiteral("clerkpw")));
        QVERIFY(checkPassword(other, QStringLiteral("clerkpw")));
    }

    void rights_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("value");
        QTest::newRow("L1 set") << QStringLiteral("L1") << true;
        QTest::newRow("L11 set") << QStringLiteral("L11") << true;
        QTest::newRow("L19 set") << QStringLiteral("L19") << true;
        QTest::newRow("L2 unset") << QStringLiteral("L2") << false;
        // A null flag reads as not set.
        QTest::newRow("L18 null") << QStringLiteral("L18") << false;
        // Codes are matched exactly: another case, a leading zero or a blank makes the code
        // unknown, and an unknown code answers false even though L1 itself is set for this user.
        QTest::newRow("lower case") << QStringLiteral("l1") << false;
        QTest::newRow("L20 set but not a right") << QStringLiteral("L20") << false;
        QTest::newRow("L01") << QStringLiteral("L01") << false;
        QTest::newRow("blank around") << QStringLiteral(" L1") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void rights()
    {
        QFETCH(QString, code);
        QFETCH(bool, value);
        const int clerk = addUser(QStringLiteral("clerk"), {}, {1, 11, 19});
        // L20 is set to 1 on purpose: the column exists and holds a value, yet it must not answer
        // as a right. The update comes before loadUserRights, since getRightFlag answers from what
        // was loaded then.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET L20 = 1, L18 = NULL WHERE User_Id = ?"), {clerk}));
        QVERIFY(DM_ADOConn().loadUserRights(clerk));
        QCOMPARE(DM_ADOConn().getRightFlag(code), value);
    }

    void rightsChangeAtTheNextLogin()
    {
        QVERIFY(DM_ADOConn().loadUserRights(m_admin));
        QVERIFY(!DM_ADOConn().getRightFlag(QStringLiteral("L5")));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET L5 = 1 WHERE User_Id = ?"), {m_admin}));
        // The table already says 1, but the loaded copy still rules. A change takes effect with
        // the next loadUserRights.
        QVERIFY(!DM_ADOConn().getRightFlag(QStringLiteral("L5")));
        QVERIFY(DM_ADOConn().loadUserRights(m_admin));
        QVERIFY(DM_ADOConn().getRightFlag(QStringLiteral("L5")));
        // A user that is gone leaves no rights behind.
        QVERIFY(!DM_ADOConn().loadUserRights(9999));
        QVERIFY(!DM_ADOConn().getRightFlag(QStringLiteral("L5")));
        // The failed load resets the user id as well, so the rights and the user they belong to go
        // together.
        QCOMPARE(DM_ADOConn().getUserId(), 0);
    }

    // Pins the table of rights that the program's windows draw on: the codes L1 to L19, their
    // texts, the order of the user list columns and the groups.
    void rightsTableCoversEveryRightOnce()
    {
        QCOMPARE(RightsTable::all().size(), 19);
        for (int n = 1; n <= 19; ++n) {
            const RightInfo *right = RightsTable::find(QStringLiteral("L%1").arg(n));
            QVERIFY(right);
            QVERIFY(!right->caption.isEmpty());
            QVERIFY(!right->effects.isEmpty());
            // L19 is the one flag that grants something when set; L1 to L18 forbid something. Code
            // that reads a flag has to know which kind it is.
            QCOMPARE(right->allows, n == 19);
        }
        QVERIFY(!RightsTable::find(QStringLiteral("L20")));
        QStringList order;
        for (const RightInfo *right : RightsTable::userListColumns())
            order << right->code + QLatin1Char('=') + right->listTitle;
        // Two of the 19 rights have no column in the user list, and the order is not that of the
        // numbers: L11 comes first, then L1.
        QCOMPARE(order.size(), 17);
        QCOMPARE(order.first(), QStringLiteral("L11=禁止管理用户"));
        QCOMPARE(order.at(1), QStringLiteral("L1=禁止删除客户资料"));
        QCOMPARE(order.last(), QStringLiteral("L17=禁止管理邮件"));
        QCOMPARE(RightsTable::groups(), QStringList({QStringLiteral("客户管理相关权限"), QStringLiteral("短信与邮件管理相关权限"),
                                                     QStringLiteral("进销存相关权限"), QStringLiteral("其它相关权限")}));
        // Each entry pairs a right's code with its effect on the form. The target is the full
        // caption including the (&U) shortcut mark, so the text has to match to the letter.
        const auto onMain = RightsTable::effectsOn(QStringLiteral("TFMainFrm"));
        QVERIFY(std::any_of(onMain.begin(), onMain.end(), [](const auto &e) {
            return e.first == QLatin1String("L11") && e.second.targets.contains(QStringLiteral("管理用户权限(&U)"));
        }));
    }

    void deletingKeepsAUserAndAManager()
    {
        // The single user is also the single manager, and LastUser is the answer that wins.
        QCOMPARE(remove(m_admin), DeleteOutcome::LastUser);
        // Flag 11 bars the clerk from managing users. There are now two users but still one
        // manager, so the administrator cannot be removed.
        const int barred = addUser(QStringLiteral("clerk"), {}, {11});
        QCOMPARE(remove(m_admin), DeleteOutcome::OnlyManager);
        // A null L11 reads as "may manage", as the rights cache reads it.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET L11 = NULL WHERE User_Id = ?"), {barred}));
        QCOMPARE(managerCount().value(), 2);
        QCOMPARE(remove(m_admin), DeleteOutcome::Deleted);
        // One user is left here, yet the answer is Missing and not LastUser: whether the user
        // exists is settled before the users are counted.
        QCOMPARE(remove(m_admin), DeleteOutcome::Missing);
        QCOMPARE(count().value(), 1);
    }

    // An unreadable S_User must not pass for "no users", "wrong password", "no such user" or
    // "no rights" (which would be every right).
    void unreadableUserTableIsReported_data()
    {
        QTest::addColumn<UserRead>("read");
        QTest::newRow("login list") << UserRead([] { return failureOf(list()); });
        QTest::newRow("user count") << UserRead([] { return failureOf(count()); });
        QTest::newRow("rights grid") << UserRead([] { return failureOf(records()); });
        // Capturing this instead of the id makes the lambda read m_admin when it runs, after init
        // has set it. A copy taken while the rows are built would hold an older value.
        QTest::newRow("one user") << UserRead([this] { return failureOf(load(m_admin)); });
        QTest::newRow("password") << UserRead([this] { return failureOf(checkPassword(m_admin, QStringLiteral("x"))); });
        QTest::newRow("name taken") << UserRead([] { return failureOf(nameExists(QStringLiteral("admin"))); });
        QTest::newRow("managers") << UserRead([] { return failureOf(managerCount()); });
        // The check reports its failure as the text of a problem, so the other values must be
        // acceptable: on the intact table the row has to yield no text.
        QTest::newRow("password change") << UserRead([this] {
            const auto problem = checkPasswordChange(m_admin, {QStringLiteral("admin"), {}, QStringLiteral("n"), QStringLiteral("n")});
            return problem ? problem->text : QString();
        });
        // On the intact table the answer is LastUser, so nothing is deleted and the text stays
        // empty. The error is passed on for Failed alone.
        QTest::newRow("delete") << UserRead([this] {
            QString error;
            return remove(m_admin, &error) == DeleteOutcome::Failed ? error : QString();
        });
        QTest::newRow("rights at login") << UserRead([this] {
            QString error;
            return DM_ADOConn().loadUserRights(m_admin, &error) ? QString() : error;
        });
    }
    void unreadableUserTableIsReported()
    {
        QFETCH(UserRead, read);
        // The first read, on the intact table, shows that an ordinary answer such as a wrong
        // password is not reported as an error. Without it, a read that always fails would pass
        // the test.
        QCOMPARE(read(), QString());
        // With the table renamed, the same read must fail and name S_User in its error.
        QVERIFY(Sql::exec(QStringLiteral("ALTER TABLE S_User RENAME TO S_User_old")));
        const QString error = read();
        QVERIFY2(error.contains(QLatin1String("S_User")), qPrintable(error));
    }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("field");
        // Both new fields are empty, and the first one is named.
        QTest::newRow("no new") << "mine" << "" << "" << "请填写新口令！" << "E_newPass";
        // A repeat made of blanks counts as not filled in.
        QTest::newRow("no repeat") << "mine" << "n" << " " << "请再输入一遍新口令！" << "E_newPass2";
        // The old password is one that really exists, but it is the clerk's, so it must be refused
        // for the administrator.
        QTest::newRow("other user's password") << "theirs" << "n" << "n" << "原口令错误！" << "E_oldPass";
        QTest::newRow("old in other case") << "MINE" << "n" << "n" << "原口令错误！" << "E_oldPass";
        QTest::newRow("empty old against a password") << "" << "n" << "n" << "原口令错误！" << "E_oldPass";
        QTest::newRow("differ") << "mine" << "n1" << "n2" << "两次输入的密码不同！" << "E_newPass";
        // Blanks at the ends are dropped from the old password and from the repeat, so " new"
        // agrees with "new".
        QTest::newRow("fine") << " mine " << "new" << " new" << "" << "";
    }
    void passwordChange()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, repeated);
        QFETCH(QString, problem);
        QFETCH(QString, field);
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET user_Pass = 'mine' WHERE User_Id = ?"), {m_admin}));
        const int other = addUser(QStringLiteral("clerk"), QStringLiteral("theirs"));
        const PasswordChange change{QStringLiteral("admin"), oldPassword, newPassword, repeated};
        const auto found = checkPasswordChange(m_admin, change);
        QCOMPARE(found ? found->text : QString(), problem);
        QCOMPARE(found ? found->field : QString(), field);
        // Rows that expect a problem end here. The one without goes on to make the change and
        // shows that the new password works and the clerk's is untouched.
        if (found)
            return;
        QVERIFY(changePassword(m_admin, change));
        QVERIFY(checkPassword(m_admin, QStringLiteral("new")));
        QVERIFY(checkPassword(other, QStringLiteral("theirs")));
    }

    // Each row gives the name shown, what the list holds as id and the typed password, and expects
    // the field to return to with its message; both are empty when the login may go on.
    void loginCheck_data()
    {
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("chosen"); // "admin", or how the list holds no user
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty list") << "" << "none" << "" << "DBLCB_user" << "请选择用户！";
        // A name typed without picking a user has no id behind it. The password is not judged
        // then, though it would be right for the administrator.
        QTest::newRow("typed name, no user") << "adm" << "none" << "mine" << "DBLCB_user" << "请选择用户！";
        QTest::newRow("null id") << "admin" << "null" << "mine" << "DBLCB_user" << "请选择用户！";
        // A valid id is not enough: with no name shown the login is refused as well.
        QTest::newRow("user without a name") << "" << "admin" << "mine" << "DBLCB_user" << "请选择用户！";
        QTest::newRow("wrong password") << "admin" << "admin" << "theirs" << "Epass" << "密码错误！";
        QTest::newRow("other case") << "admin" << "admin" << "MINE" << "Epass" << "密码错误！";
        QTest::newRow("empty against a password") << "admin" << "admin" << "" << "Epass" << "密码错误！";
        QTest::newRow("outer blanks") << "admin" << "admin" << " mine " << "" << "";
    }
    void loginCheck()
    {
        QFETCH(QString, shownName);
        QFETCH(QString, chosen);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, problem);
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET user_Pass = 'mine' WHERE User_Id = ?"), {m_admin}));
        addUser(QStringLiteral("clerk"), QStringLiteral("theirs"));
        // The "null" case is a variant of type int without a value, and the last case has no type
        // at all. Both must count as no user and not be turned into the id 0.
        const QVariant userId = chosen == QLatin1String("admin") ? QVariant(m_admin)
                              : chosen == QLatin1String("null")  ? QVariant(QMetaType::fromType<int>())
                                                                 : QVariant();
        const auto found = checkLogin(shownName, userId, typed);
        QCOMPARE(found ? found->field : QString(), field);
        QCOMPARE(found ? found->text : QString(), problem);
    }

    // Both users have the same password, so a change that looked for the old password instead of
    // the id would alter them both. The clerk also gets a new name here, and the administrator
    // must keep both name and password.
    void sharedOldPasswordChangesOnlyTheLoggedInUser()
    {
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET user_Pass = 'same' WHERE User_Id = ?"), {m_admin}));
        const int other = addUser(QStringLiteral("clerk"), QStringLiteral("same"));
        QVERIFY(changePassword(other, {QStringLiteral("clerk2"), QStringLiteral("same"), QStringLiteral("n"), QStringLiteral("n")}));
        QVERIFY(checkPassword(m_admin, QStringLiteral("same")));
        QCOMPARE(load(other).value().name, QStringLiteral("clerk2"));
        QCOMPARE(load(m_admin).value().name, QStringLiteral("admin"));
    }

    void installSwitch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("found");
        QTest::newRow("none") << QStringList{QStringLiteral("tavoli")} << false;
        QTest::newRow("slash") << QStringList{QStringLiteral("tavoli"), QStringLiteral("/install")} << true;
        // The switch may start with a slash or a dash, and its case does not matter; the word must
        // be complete, so /installer is not taken for it.
        QTest::newRow("dash, capitals") << QStringList{QStringLiteral("tavoli"), QStringLiteral("-INSTALL")} << true;
        QTest::newRow("no prefix") << QStringList{QStringLiteral("tavoli"), QStringLiteral("install")} << false;
        QTest::newRow("longer") << QStringList{QStringLiteral("tavoli"), QStringLiteral("/installer")} << false;
        // The first argument is the program's own name and is skipped, even if it reads like the
        // switch.
        QTest::newRow("program name only") << QStringList{QStringLiteral("/install")} << false;
    }
    void installSwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, found);
        QCOMPARE(AutoStart::hasInstallSwitch(arguments), found);
    }

    void autostartEntryIsValidAndGoesAway_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::newRow("plain") << QStringLiteral("/opt/tavoli/bin/tavoli");
        // The C++ escapes stand for the path /opt/my "tv" $x `y` 100%\dir/tavoli. In an Exec line
        // the blanks call for quoting, the quote, dollar, backtick and backslash for a backslash
        // inside the quotes, and the percent sign for doubling.
        QTest::newRow("blanks, quote, dollar, backtick, percent, backslash") << QStringLiteral("/opt/my \"tv\" $x `y` 100%\\dir/tavoli");
    }
    void autostartEntryIsValidAndGoesAway()
    {
        QFETCH(QString, executable);
        QVERIFY(AutoStart::entryPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/")));
        QFile::remove(AutoStart::entryPath());
        QVERIFY(QDir().mkpath(AutoStart::folder()));
        // An empty file stands in for an entry under the old name; switching autostart on must
        // remove it, or two entries would remain.
        QFile old(AutoStart::oldEntryPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();

        QVERIFY(AutoStart::apply(true, executable));
        QVERIFY(AutoStart::isEnabled());
        QVERIFY(!QFile::exists(AutoStart::oldEntryPath()));
        QSettings entry(AutoStart::entryPath(), QSettings::IniFormat);

        QProcess validate;
        // The outside tool judges the entry by the desktop file rules, so it has to be installed
        // where the tests run.
        validate.start(QStringLiteral("desktop-file-validate"), {AutoStart::entryPath()});
        QVERIFY2(validate.waitForFinished(), "desktop-file-validate is part of the test packages");
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
        QVERIFY2(validate.readAllStandardOutput().trimmed().isEmpty(), "no warnings");

        // Read back as a desktop reads the Exec key: unescape the string value, then split the
        // quoted arguments, where a backslash escapes ", `, $ and itself.
        QProcess parse;
        // Backslashes pass through two languages: eight in the C++ text are four in the Python
        // source and two in the string, and replace turns those two into one. optionxform keeps
        // the case of the key, which configparser would otherwise lower, and Exec would not be
        // found.
        parse.start(systemPython(), {QStringLiteral("-c"), QStringLiteral(
            "import sys, configparser\n"
            "c = configparser.RawConfigParser(); c.optionxform = str\n"
            "c.read(sys.argv[1], encoding='utf-8')\n"
            "v = c['Desktop Entry']['Exec'].replace('\\\\\\\\', '\\\\').replace('%%', '%')\n"
            "args, cur, quoted, i = [], '', False, 0\n"
            "while i < len(v):\n"
            "    ch = v[i]\n"
            "    if quoted and ch == '\\\\' and i + 1 < len(v) and v[i + 1] in '\"`$\\\\':\n"
            "        cur += v[i + 1]; i += 2; continue\n"
            "    if ch == '\"': quoted = not quoted\n"
            "    elif ch == ' ' and not quoted:\n"
            "        if cur: args.append(cur)\n"
            "        cur = ''\n"
            "    else: cur += ch\n"
            "    i += 1\n"
            "if cur: args.append(cur)\n"
            "print('\\n'.join(args))\n"), AutoStart::entryPath()});
        QVERIFY(parse.waitForFinished());
        // One argument is printed per line, so exactly two lines show that the blanks in the path
        // did not split it and that /install follows as an argument of its own.
        QCOMPARE(QString::fromUtf8(parse.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList({executable, QStringLiteral("/install")}));

        QVERIFY(AutoStart::apply(false, executable));
        QVERIFY(!AutoStart::isEnabled());
        QVERIFY(AutoStart::apply(false, executable)); // nothing there is fine
    }
};

QTEST_MAIN(TestUsers)
#include "test_users.moc"
