#include "core/Database.h"
#include "core/DatabaseSwitch.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "customers/CustomerFilter.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// A station of the shop in a process of its own, started in its own program folder.
class Station
{
public:
    Station(const QString &folder, const QString &shared = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVOLI_HOME"), folder);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(STATION_RUNNER), shared.isEmpty() ? QStringList() : QStringList{shared});
    }
    ~Station()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(30000))
                m_process.kill();
        }
    }
    // The next line it answers; empty when none comes.
    QString line(int timeoutMs = 120000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < timeoutMs) {
            if (!m_process.waitForReadyRead(200) && m_process.state() == QProcess::NotRunning)
                break;
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    bool hasLine() { return m_process.canReadLine() || (m_process.waitForReadyRead(0) && m_process.canReadLine()); }
    QString ask(const QString &command)
    {
        send(command);
        return line();
    }
    void send(const QString &command) { m_process.write((command + QLatin1Char('\n')).toUtf8()); }
    void quit()
    {
        m_process.write("quit\n");
        QVERIFY(m_process.waitForFinished(30000));
    }

private:
    QProcess m_process;
};

// A program folder with a database of its own, as an installation has.
QString installation(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("RovirUVU.mdb"));
    QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QString heldText(const QString &path)
{
    return QStringLiteral("refused ")
           + DatabaseSwitch::choiceText(DatabaseSwitch::Choice::HeldInWal, path).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

} // namespace

class TestSharedStations : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        Database::closeAll();
    }

    // The PC holding the folder runs on its own file while another PC has switched to it.
    void stationsShareOneFileInEitherOrder_data()
    {
        QTest::addColumn<bool>("switchedFirst");
        QTest::newRow("switched station first") << true;
        QTest::newRow("folder's station first") << false;
    }
    void stationsShareOneFileInEitherOrder()
    {
        QFETCH(bool, switchedFirst);
        QTemporaryDir hostFolder;
        QTemporaryDir clientFolder;
        const QString shared = installation(hostFolder);
        installation(clientFolder);
        if (!switchedFirst) {
            // Some station opened the file shared before, and has gone.
            Station earlier(clientFolder.path(), shared);
            QCOMPARE(earlier.line(), QStringLiteral("ready"));
            earlier.quit();
        }

        std::unique_ptr<Station> host;
        std::unique_ptr<Station> client;
        if (switchedFirst) {
            client = std::make_unique<Station>(clientFolder.path(), shared);
            QCOMPARE(client->line(), QStringLiteral("ready"));
            host = std::make_unique<Station>(hostFolder.path());
            QCOMPARE(host->line(), QStringLiteral("ready"));
        } else {
            host = std::make_unique<Station>(hostFolder.path());
            QCOMPARE(host->line(), QStringLiteral("ready"));
            client = std::make_unique<Station>(clientFolder.path(), shared);
            QCOMPARE(client->line(), QStringLiteral("ready"));
        }

        QCOMPARE(host->ask(QStringLiteral("mode")), QStringLiteral("delete"));
        QCOMPARE(client->ask(QStringLiteral("mode")), QStringLiteral("delete"));
        QCOMPARE(host->ask(QStringLiteral("write 主机客户")), QStringLiteral("ok"));
        QCOMPARE(client->ask(QStringLiteral("write 分机客户")), QStringLiteral("ok"));
        QCOMPARE(client->ask(QStringLiteral("count 主机客户")), QStringLiteral("1"));
        QCOMPARE(host->ask(QStringLiteral("count 分机客户")), QStringLiteral("1"));
        QCOMPARE(Database::journalOfFile(shared), Database::Journal::Rollback);
        host->quit();
        client->quit();
        QCOMPARE(Database::journalOfFile(shared), Database::Journal::Rollback);
    }

    // The folder's PC runs alone on a file never opened shared: it keeps the file in WAL, and
    // a switch to it says what to do instead of calling it no database.
    void switchMeetsAFileHeldInWal()
    {
        QTemporaryDir hostFolder;
        QTemporaryDir clientFolder;
        const QString shared = installation(hostFolder);
        installation(clientFolder);
        Station host(hostFolder.path());
        QCOMPARE(host.line(), QStringLiteral("ready"));
        QCOMPARE(host.ask(QStringLiteral("mode")), QStringLiteral("wal"));

        Station client(clientFolder.path(), shared);
        QCOMPARE(client.line(), heldText(shared));
        QCOMPARE(host.ask(QStringLiteral("write 主机客户")), QStringLiteral("ok"));
        QCOMPARE(host.ask(QStringLiteral("mode")), QStringLiteral("wal"));
    }

    void heldTextNamesThePcOfANetworkPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("where");
        QTest::newRow("backslashes") << QStringLiteral("\\\\前台电脑\\Tavoli\\RovirUVU.mdb") << QStringLiteral("共享该文件夹的电脑（前台电脑）");
        QTest::newRow("slashes") << QStringLiteral("//shop-pc/crm/RovirUVU.mdb") << QStringLiteral("共享该文件夹的电脑（shop-pc）");
        QTest::newRow("mounted folder") << QStringLiteral("/mnt/shop/RovirUVU.mdb") << QStringLiteral("共享该文件夹的电脑上");
    }
    void heldTextNamesThePcOfANetworkPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, where);
        const QString text = DatabaseSwitch::choiceText(DatabaseSwitch::Choice::HeldInWal, path);
        QVERIFY2(text.contains(where), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("不是有效的数据库")));
    }

    // A file left in WAL by a start that has ended: stations switching to it together all get in.
    void stationsSwitchingAtOnceToAFileLeftInWal()
    {
        QTemporaryDir hostFolder;
        const QString shared = installation(hostFolder);
        {
            Station host(hostFolder.path());
            QCOMPARE(host.line(), QStringLiteral("ready"));
            host.quit();
        }
        QCOMPARE(Database::journalOfFile(shared), Database::Journal::Wal);

        std::vector<std::unique_ptr<QTemporaryDir>> folders;
        std::vector<std::unique_ptr<Station>> stations;
        for (int i = 0; i < 4; ++i) {
            folders.push_back(std::make_unique<QTemporaryDir>());
            installation(*folders.back());
        }
        for (const auto &folder : folders)
            stations.push_back(std::make_unique<Station>(folder->path(), shared));
        for (const auto &station : stations)
            QCOMPARE(station->line(), QStringLiteral("ready"));
        for (const auto &station : stations)
            QCOMPARE(station->ask(QStringLiteral("mode")), QStringLiteral("delete"));
    }

    // Another station saves sales while this one reads a long customer list again and again.
    void salesGetInDuringALongListRead()
    {
        const int customers = qEnvironmentVariableIsSet("TAVOLI_TEST_LIST_ROWS")
                                  ? qEnvironmentVariableIntValue("TAVOLI_TEST_LIST_ROWS")
                                  : 100000;
        TempProgramFolder folder;
        QVERIFY(!databaseFromTemplate(folder).isEmpty());
        QTemporaryDir sharedFolder;
        QTemporaryDir otherFolder;
        const QString shared = installation(sharedFolder);
        installation(otherFolder);
        QVERIFY(DatabaseSwitch::connectShared(shared));
        QSqlDatabase db = Database::connection();
        SaleRows rows(db);
        QVERIFY(rows.goods(1, QStringLiteral("A1"), 1000, 0));
        const int category = Sql::scalar(db, QStringLiteral("SELECT min(ClassId) FROM S_ClassType")).toInt();
        {
            SqlTransaction fill(db);
            QSqlQuery insert(db);
            QVERIFY(insert.prepare(QStringLiteral("INSERT INTO S_CustomInfo (NodeId, CustomName, mobileNo, CustomCompany, "
                                                  "CompanyAddress) VALUES (?, ?, ?, '大连某某科技有限公司', ?)")));
            for (int i = 0; i < customers; ++i) {
                insert.addBindValue(category);
                insert.addBindValue(QStringLiteral("客户%1").arg(i));
                insert.addBindValue(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
                insert.addBindValue(QStringLiteral("大连市中山区人民路%1号").arg(i % 999));
                QVERIFY(insert.exec());
            }
            QVERIFY(fill.commit());
        }

        RecordTableModel list;
        const QString statement = CustomerFilter::all().listStatement();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(list.load(db, statement));
        const qint64 wholeRead = timer.elapsed();
        QCOMPARE(list.rowCount(), customers);

        Station other(otherFolder.path(), shared);
        QCOMPARE(other.line(), QStringLiteral("ready"));
        other.send(QStringLiteral("sales 20 1 1"));
        int reads = 0;
        while (!other.hasLine()) {
            const RecordTableModel::LoadResult loaded = list.load(db, statement);
            QVERIFY2(loaded, qPrintable(loaded.error));
            ++reads;
        }
        const QString result = other.line();
        QVERIFY2(result.startsWith(QStringLiteral("saved 20 failed 0 ")), qPrintable(result));
        QVERIFY(reads > 0);
        // A save waits for a slice of the read, not for the whole of it.
        const int longest = result.section(QLatin1Char(' '), 5, 5).toInt();
        QVERIFY2(longest < wholeRead / 2, qPrintable(QStringLiteral("whole read %1 ms, %2").arg(wholeRead).arg(result)));
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT count(*) FROM S_SaleMaster")).toInt(), 20);
        qInfo("whole read %lld ms, %d reads during the saves, %s", wholeRead, reads, qPrintable(result));
    }
};

QTEST_GUILESS_MAIN(TestSharedStations)
#include "test_shared_stations.moc"
