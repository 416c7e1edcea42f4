/*
 * Drives one save per data row through its store and counts how often DataEvents::settingsChanged
 * fires. A listener is connected before the save and reads the company name back from the database
 * when the signal arrives, so the count shows that the save was announced and the text shows that
 * the new value was already readable. Each row starts from a newly built, upgraded database in its
 * own temporary folder.
 */
#include "core/CompanyData.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/ScheduledBackup.h"
#include "core/ScreenLock.h"
#include "core/Sql.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QtTest>

#include <memory>

// The saves of settings that windows show or cache announce themselves once written; the
// stamp a backup leaves and a refused save do not.
class TestSettingsEvents : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;

private slots:
    void init()
    {
        // The old connection is closed before its folder is replaced, so that no open connection
        // is left on a folder that goes away.
        Database::closeAll();
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(openUpgradedDatabase(*m_folder).isOpen());
    }
    void cleanup()
    {
        Database::closeAll();
        m_folder.reset();
    }

    void savesAnnounceTheirSettings_data()
    {
        QTest::addColumn<QString>("save");
        QTest::addColumn<bool>("announced");
        QTest::newRow("company") << QStringLiteral("company") << true;
        QTest::newRow("company refused") << QStringLiteral("company refused") << false;
        QTest::newRow("screen lock") << QStringLiteral("lock") << true;
        QTest::newRow("backup schedule on") << QStringLiteral("backup on") << true;
        QTest::newRow("backup schedule off") << QStringLiteral("backup off") << true;
        QTest::newRow("last backup stamp") << QStringLiteral("backup stamp") << false;
    }
    void savesAnnounceTheirSettings()
    {
        QFETCH(QString, save);
        QFETCH(bool, announced);
        QSqlDatabase db = Database::connection();
        // The trigger aborts the update inside SQLite, so the save fails while writing and not on
        // some earlier check. Being TEMP, it belongs to this connection and ends when cleanup
        // closes it.
        if (save == QLatin1String("company refused"))
            QVERIFY(Sql::exec(db, QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON s_companyName "
                                                 "BEGIN SELECT RAISE(ABORT, 'no'); END")));

        // What a listener reads when it hears: the saved value, not the one before.
        QStringList heard;
        // As the context object of the connection, the listener cuts it when the function ends.
        // The lambda refers to locals, and a later signal must not reach them.
        QObject listener;
        connect(DataEvents::instance(), &DataEvents::settingsChanged, &listener,
                [&] { heard << CompanyStore::load(db).value().companyName; });

        bool saved = false;
        // Both company rows take this branch with the same data; the trigger alone makes one of
        // them fail.
        if (save.startsWith(QLatin1String("company"))) {
            CompanyData company;
            company.companyName = QStringLiteral("新兴贸易");
            saved = CompanyStore::save(db, company);
        } else if (save == QLatin1String("lock")) {
            saved = LockSettings::save(true, 5);
        } else if (save == QLatin1String("backup on")) {
            saved = AutoBackupSettings::writeOn(true, 2, 4);
        } else if (save == QLatin1String("backup off")) {
            saved = AutoBackupSettings::writeOff();
        } else {
            saved = AutoBackupSettings::writeLastTime(QDateTime(QDate(2025, 3, 1), QTime(4, 0)));
        }
        // Success is checked apart from the signal: the backup stamp must be written and still
        // stay silent.
        QCOMPARE(saved, save != QLatin1String("company refused"));
        // Exactly one signal is wanted, so a save that announces itself twice fails too.
        QCOMPARE(heard.size(), announced ? 1 : 0);
        if (save == QLatin1String("company"))
            QCOMPARE(heard.first(), QStringLiteral("新兴贸易"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsEvents)
#include "test_settings_events.moc"
