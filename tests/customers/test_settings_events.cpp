/*
 * Runs one settings save per data row and counts how often DataEvents::settingsChanged is emitted
 * meanwhile. Each row names the save and says whether it should succeed; that one flag decides
 * both the expected result and the expected count. Each row starts with a fresh folder and data
 * module, so a stored setting or a refusing trigger does not reach the next one.
 */
#include "core/DataEvents.h"
#include "core/Database.h"
#include "customers/AreaFiles.h"
#include "customers/CustomerGridSettings.h"
#include "customers/CustomerList.h"
#include "customers/MyFields.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QtTest>

#include <memory>

// The customer windows' settings announce themselves once stored, so every open window that
// shows them can follow; a save that failed says nothing.
class TestCustomerSettingsEvents : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
    }
    // Connections are closed before the folder they depend on is released.
    void cleanup()
    {
        Database::closeAll();
        m_folder.reset();
    }

    void savesAnnounceTheirSettings_data()
    {
        QTest::addColumn<QString>("save");
        QTest::addColumn<bool>("ok");
        QTest::newRow("custom field captions") << QStringLiteral("fields") << true;
        QTest::newRow("custom field captions refused") << QStringLiteral("fields refused") << false;
        QTest::newRow("hidden columns") << QStringLiteral("hidden") << true;
        QTest::newRow("default sort") << QStringLiteral("sort") << true;
        QTest::newRow("default area") << QStringLiteral("area") << true;
        QTest::newRow("default area with a character GBK lacks") << QStringLiteral("area refused") << false;
        QTest::newRow("days without contact") << QStringLiteral("days") << true;
    }
    void savesAnnounceTheirSettings()
    {
        QFETCH(QString, save);
        QFETCH(bool, ok);
        QSqlDatabase db = Database::connection();
        int heard = 0;
        // As the connection's context object, it ends the connection when the function returns. It
        // is declared after the counter and so destroyed before it, which keeps the captured
        // reference valid.
        QObject listener;
        connect(DataEvents::instance(), &DataEvents::settingsChanged, &listener, [&] { ++heard; });

        bool saved = false;
        if (save.startsWith(QLatin1String("fields"))) {
            QList<MyFieldRow> rows = MyFields::load(db).value();
            QVERIFY(!rows.isEmpty());
            rows.first().caption = QStringLiteral("爱好");
            // Created after the load, the trigger blocks only the update. Being temporary, it goes
            // away with the connection.
            if (save.endsWith(QLatin1String("refused")))
                QVERIFY(Sql::exec(db, QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON S_MyField "
                                                     "BEGIN SELECT RAISE(ABORT, 'no'); END")));
            saved = MyFields::save(db, rows);
        } else if (save == QLatin1String("hidden")) {
            saved = CustomerGridSettings::writeHiddenTitles({QStringLiteral("传真")});
        } else if (save == QLatin1String("sort")) {
            // The second sort key is the "no sort" title with an empty column, so only the first
            // one takes effect.
            saved = CustomerGridSettings::writeSort({QStringLiteral("姓名"), QStringLiteral("CustomName"), false},
                                                    {CustomerGridSettings::noSortTitle(), QString(), false});
        } else if (save.startsWith(QLatin1String("area"))) {
            DefaultArea area;
            // The emoji has no GBK encoding, so this save must fail instead of storing a damaged
            // city name.
            area.city = save == QLatin1String("area") ? QStringLiteral("大连") : QStringLiteral("\U0001F600");
            saved = saveDefaultArea(area, nullptr);
        } else {
            // Only "days" is meant to get here, but any unmatched name would too, so a new data
            // row needs its own branch above.
            saved = CustomerList::writeMaxDays(db, QStringLiteral("30")).ok;
        }
        QCOMPARE(saved, ok);
        // Exactly one signal is expected for a stored setting; a second one would fail the test
        // just as a missing one does.
        QCOMPARE(heard, ok ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestCustomerSettingsEvents)
#include "test_settings_events.moc"
