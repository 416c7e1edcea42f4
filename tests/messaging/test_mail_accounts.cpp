/*
 * Checks the mail accounts: filling in fields from an address, the complaints raised before
 * saving, and the way accounts and the sending pause are stored. The tests of rules work on a
 * MailAccount in memory. The storage tests save one, read it back through MailAccounts, and where
 * the stored form matters look at or change the row by SQL. Each test starts from a new copy of
 * the template database, upgraded in init().
 */
#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "messaging/MailAccounts.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(AccountCheck::Field)

namespace {

// Starts from the defaults and adds what an account needs to send. It is not stored yet: save()
// gives it its id, so the tests pass their own copy and go on using that.
MailAccount filledAccount()
{
    MailAccount account = MailAccounts::newAccount();
    account.address = QStringLiteral("sales@shop.cn");
    account.userName = QStringLiteral("sales@shop.cn");
    account.password = QStringLiteral("secret");
    account.host = QStringLiteral("smtp.shop.cn");
    return account;
}

} // namespace

class TestMailAccounts : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;

    QSqlDatabase db() { return Database::connection(); }

private slots:
    // There is no cleanup(), so the previous test's database is still open on entry. It has to be
    // closed before its folder goes, and the schema upgrade must run before MailAccounts touches
    // the tables.
    void init()
    {
        Database::closeAll();
        m_folder.reset();
        m_folder = std::make_unique<TempProgramFolder>();
        const QString path = databaseFromTemplate(*m_folder);
        QVERIFY(!path.isEmpty());
        QVERIFY(Database::open(path));
        QVERIFY(SchemaUpgrade::run(db()).ok);
    }

    void fillFromAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("showName");
        QTest::addColumn<QString>("wantUser");
        QTest::addColumn<QString>("wantHost");
        QTest::addColumn<QString>("wantName");

        QTest::newRow("empty name filled") << "sales@shop.cn" << "" << "sales@shop.cn" << "smtp.shop.cn" << "收件人看到的姓名";
        QTest::newRow("typed name kept") << "sales@shop.cn" << "小王" << "sales@shop.cn" << "smtp.shop.cn" << "小王";
        QTest::newRow("sub-domain") << "a@mail.big.com.cn" << "" << "a@mail.big.com.cn" << "smtp.mail.big.com.cn"
                                    << "收件人看到的姓名";
        // Without an @ there is no domain to build a host from, so even the empty display name
        // stays empty.
        QTest::newRow("no @: nothing changes") << "sales" << "" << "old" << "old.host" << "";
    }
    // User name and host start with old values, so the rows show that a usable address overwrites
    // them and an unusable one leaves them alone.
    void fillFromAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, showName);
        QFETCH(QString, wantUser);
        QFETCH(QString, wantHost);
        QFETCH(QString, wantName);
        MailAccount account = MailAccounts::newAccount();
        account.userName = QStringLiteral("old");
        account.host = QStringLiteral("old.host");
        account.address = address;
        account.showName = showName;
        MailAccounts::fillFromAddress(account);
        QCOMPARE(account.userName, wantUser);
        QCOMPARE(account.host, wantHost);
        QCOMPARE(account.showName, wantName);
    }

    // Each row gives the complaints in the order they must appear: address, reply address, user
    // name, password. An empty reply address raises none, since the field is optional.
    void checks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("replyTo");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("texts");

        const QString noAddress = QStringLiteral("请填写Email地址");
        const QString verify = QStringLiteral("您输入的Email地址可能有误，现在核对吗？");
        const QString verifyUser = QStringLiteral("您输入的邮件账户名可能有误，现在核对吗？");
        const QString noPassword = QStringLiteral("请填写密码");
        QTest::newRow("all good, user is the whole address")
            << "sales@shop.cn" << "sales@shop.cn" << "" << "x" << QStringList();
        QTest::newRow("user is the part before @") << "sales@shop.cn" << "sales" << "" << "x" << QStringList();
        QTest::newRow("user is something else") << "sales@shop.cn" << "shop" << "" << "x" << QStringList{verifyUser};
        QTest::newRow("empty address") << "" << "sales" << "" << "x" << QStringList{noAddress};
        QTest::newRow("address without domain dot") << "sales@shop" << "sales" << "" << "x" << QStringList{verify};
        QTest::newRow("bad reply address") << "sales@shop.cn" << "sales" << "re ply@shop" << "x" << QStringList{verify};
        // In Qt's regular expressions a closing $ also matches just before a final line feed. This
        // row and the next demand a check that takes in the true end of the text.
        QTest::newRow("address ending in a line feed") << "sales@shop.cn\n" << "sales" << "" << "x" << QStringList{verify};
        QTest::newRow("reply address ending in a line feed")
            << "sales@shop.cn" << "sales" << "back@shop.cn\n" << "x" << QStringList{verify};
        QTest::newRow("good reply address") << "sales@shop.cn" << "sales" << "re-ply_1@shop.cn" << "x" << QStringList();
        QTest::newRow("empty password") << "sales@shop.cn" << "sales" << "" << "" << QStringList{noPassword};
        // "a@b" has no dot after the @, "d" is no address, "c" is neither "a@b" nor "a", and the
        // password is empty. The first two complaints read the same, which is why each check also
        // carries its field.
        QTest::newRow("all wrong, in order")
            << "a@b" << "c" << "d" << "" << QStringList{verify, verify, verifyUser, noPassword};
    }
    void checks()
    {
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, replyTo);
        QFETCH(QString, password);
        QFETCH(QStringList, texts);
        MailAccount account = MailAccounts::newAccount();
        account.address = address;
        account.userName = user;
        account.replyTo = replyTo;
        account.password = password;
        QStringList found;
        for (const AccountCheck &check : MailAccounts::checks(account))
            found << check.text;
        QCOMPARE(found, texts);
    }

    // Uses the same four faults as the last row of checks_data(), and looks at what a caller needs
    // besides the text: the field concerned and the kind of message.
    void checksSayWhichFieldAndHowTheyStop()
    {
        MailAccount account = MailAccounts::newAccount();
        account.address = QStringLiteral("a@b");
        account.userName = QStringLiteral("c");
        account.replyTo = QStringLiteral("d");
        const QList<AccountCheck> found = MailAccounts::checks(account);
        QCOMPARE(found.size(), 4);
        const QList<AccountCheck::Field> fields{AccountCheck::Field::Address, AccountCheck::Field::ReplyTo,
                                                AccountCheck::Field::UserName, AccountCheck::Field::Password};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(found[i].field, fields[i]);
            // The three doubtful entries are questions the user may wave through. The missing
            // password, last in the list, is a warning.
            QCOMPARE(found[i].kind, i == 3 ? AccountCheck::Kind::Warning : AccountCheck::Kind::Question);
        }
    }

    // Port, limit and delay are held as text, as typed, so they are compared as strings.
    void aNewAccountHasTheDefaults()
    {
        const MailAccount account = MailAccounts::newAccount();
        QCOMPARE(account.port, QStringLiteral("25"));
        QCOMPARE(account.limit, QStringLiteral("5"));
        QCOMPARE(account.delay, QStringLiteral("1"));
        QVERIFY(!account.isDefault);
        QVERIFY(account.testResult.isEmpty());
    }

    // Gives the optional fields values other than their defaults, so that a column forgotten in
    // save() or load() shows up as a difference.
    void saveKeepsEveryFieldAndTheTypedDelay()
    {
        MailAccount account = filledAccount();
        account.delay = QStringLiteral("5");
        account.limit = QStringLiteral("12");
        account.replyTo = QStringLiteral("back@shop.cn");
        account.ssl = true;
        account.withSign = true;
        account.signText = QStringLiteral("王记\n电话");
        account.isDefault = true;
        account.testResult = QStringLiteral("成功");
        QVERIFY(MailAccounts::save(db(), account).ok);
        // save() writes the new row's id into the account passed to it. That id is what makes the
        // second save below an update.
        QVERIFY(account.id > 0);

        // Looks at the raw columns: the delay is in userDefField1, the default flag is the word 是
        // in userDefField5, and the port typed as text reads back as the number 25.
        const auto row = Sql::record(db(), QStringLiteral("SELECT userDefField1, userDefField5, PortNum FROM s_EmailSetup"));
        QCOMPARE(row.value().value(0).toString(), QStringLiteral("5"));
        QCOMPARE(row.value().value(1).toString(), QStringLiteral("是"));
        QCOMPARE(row.value().value(2).toInt(), 25);

        const auto loaded = MailAccounts::load(db(), account.id);
        QVERIFY(loaded.isFound());
        const MailAccount &back = loaded.value();
        QCOMPARE(back.delay, QStringLiteral("5"));
        QCOMPARE(back.limit, QStringLiteral("12"));
        QCOMPARE(back.replyTo, account.replyTo);
        QCOMPARE(back.signText, account.signText);
        QVERIFY(back.ssl && back.withSign && back.isDefault);
        QCOMPARE(back.testResult, QStringLiteral("成功"));

        // A second save changes the row instead of adding one.
        account.delay = QStringLiteral("3");
        QVERIFY(MailAccounts::save(db(), account).ok);
        QCOMPARE(MailAccounts::count(db()).value(), 1);
        QCOMPARE(MailAccounts::load(db(), account.id).value().delay, QStringLiteral("3"));
    }

    // What the box reads back: accounts stored before it counted keep logging in when they have a
    // user name; an unticked box saved now stays unticked.
    void loginFlagAsStored_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("login");
        QTest::newRow("ticked") << QVariant(1) << "sales" << true;
        // Any non-zero number counts as ticked, with or without a user name.
        QTest::newRow("ticked as Jet wrote it") << QVariant(-1) << "" << true;
        QTest::newRow("older 0 with a user name") << QVariant(0) << "sales" << true;
        // NULL is treated like the older 0: the user name decides.
        QTest::newRow("older empty with a user name") << QVariant() << "sales" << true;
        QTest::newRow("older 0 without a user name") << QVariant(0) << "" << false;
        // The word 否 marks a box that was unticked on purpose. Unlike 0 it wins over the user
        // name.
        QTest::newRow("unticked since") << QVariant(QStringLiteral("否")) << "sales" << false;
    }
    // The row is saved first and its flag then overwritten by SQL, because save() would not write
    // the older forms by itself.
    void loginFlagAsStored()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, user);
        QFETCH(bool, login);
        MailAccount account = filledAccount();
        account.userName = user;
        QVERIFY(MailAccounts::save(db(), account).ok);
        QVERIFY(Sql::exec(db(), QStringLiteral("UPDATE s_EmailSetup SET IsAuthor = ? WHERE EMailSetupId = ?"),
                          {stored, account.id}).ok);
        QCOMPARE(MailAccounts::load(db(), account.id).value().needsAuth, login);
    }
    // The account has a user name, so a plain 0 in the column would read back as ticked. The
    // unticked state must therefore be stored in a form that load() and sendingOrder() can both
    // tell from an older 0.
    void untickedLoginSurvivesASave()
    {
        MailAccount account = filledAccount();
        QVERIFY(account.needsAuth);
        account.needsAuth = false;
        QVERIFY(MailAccounts::save(db(), account).ok);
        QVERIFY(!MailAccounts::load(db(), account.id).value().needsAuth);
        QVERIFY(!MailAccounts::sendingOrder(db()).value().first().needsAuth);
        account.needsAuth = true;
        QVERIFY(MailAccounts::save(db(), account).ok);
        QVERIFY(MailAccounts::load(db(), account.id).value().needsAuth);
        // Without a login no password is asked for.
        account.needsAuth = false;
        account.password.clear();
        account.userName = QStringLiteral("someone");
        // The user name does not match the address and the password is empty, but neither matters
        // when no login takes place.
        QVERIFY(MailAccounts::checks(account).isEmpty());
    }

    // Default accounts go first, and within each group the order of saving is kept: b and d, then
    // a and c.
    void defaultAccountsComeFirst()
    {
        // The first pair names its type so that the compiler can deduce the type of the whole
        // list; the others are converted to it.
        for (const auto &[address, isDefault] : {std::pair{"a@x.cn", false}, {"b@x.cn", true}, {"c@x.cn", false}, {"d@x.cn", true}}) {
            MailAccount account = filledAccount();
            account.address = QString::fromLatin1(address);
            account.isDefault = isDefault;
            QVERIFY(MailAccounts::save(db(), account).ok);
        }
        QStringList order;
        for (const MailAccount &account : MailAccounts::sendingOrder(db()).value())
            order << account.address;
        QCOMPARE(order.join(QLatin1Char(' ')), QStringLiteral("b@x.cn d@x.cn a@x.cn c@x.cn"));
    }

    // Having no account is reported as not found, not as an empty list, both before the first save
    // and after the last removal.
    void noAccountIsNotFound()
    {
        QVERIFY(MailAccounts::sendingOrder(db()).isNotFound());
        MailAccount account = filledAccount();
        QVERIFY(MailAccounts::save(db(), account).ok);
        QVERIFY(MailAccounts::remove(db(), account.id).ok);
        QVERIFY(MailAccounts::sendingOrder(db()).isNotFound());
        QVERIFY(MailAccounts::load(db(), account.id).isNotFound());
    }

    void pauseIsWrittenToTheCompanyRow()
    {
        QVERIFY(MailAccounts::savePause(db(), {100, 10}).ok);
        // The extra parentheses keep the macro from taking the comma inside the braces as a
        // separator between its arguments.
        QCOMPARE(MailAccounts::loadPause(db()).value(), (MailPause{100, 10}));
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM s_companyName")).value().toInt(), 1);
        // Text that is no number and NULL both have to read as 0, so a damaged setting means no
        // pause instead of an error.
        QVERIFY(Sql::exec(db(), QStringLiteral("UPDATE s_companyName SET StrDef2 = 'x', StrDef3 = NULL")).ok);
        QCOMPARE(MailAccounts::loadPause(db()).value(), (MailPause{0, 0}));
    }
};

QTEST_GUILESS_MAIN(TestMailAccounts)
#include "test_mail_accounts.moc"
