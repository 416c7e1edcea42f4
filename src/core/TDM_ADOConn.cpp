/*
 * Start-up runs in one pass: the database file is found or made from the template, checked for
 * health, opened, upgraded step by step, and then the caches are filled. Problems are collected as
 * messages in a report. Only a failed file creation, a failed open or a refusal by the health
 * handler ends the pass early. The registry values may be written on a second thread, and that
 * thread is joined before another one starts, before a reset and before the module is destroyed.
 */
#include "TDM_ADOConn.h"

#include "AppIdentity.h"
#include "CompanyData.h"
#include "Database.h"
#include "Schema.h"
#include "SchemaUpgrade.h"
#include "Sql.h"
#include "common/AppPaths.h"

#include <QDir>
#include <QFile>

TDM_ADOConn &TDM_ADOConn::instance()
{
    static TDM_ADOConn module;
    return module;
}

// Destroying a std::thread that is still joinable ends the process, so the writer is joined first.
TDM_ADOConn::~TDM_ADOConn()
{
    waitForRegistry();
}

void TDM_ADOConn::waitForRegistry()
{
    // A thread that was never started or is already joined is not joinable, so repeated calls
    // return at once.
    if (m_registryWriter.joinable())
        m_registryWriter.join();
}

QString TDM_ADOConn::getPhoneType() const
{
    const QString type = m_cache.deviceSettings().phoneType;
    return type.isEmpty() ? QStringLiteral("常规") : type;
}

void TDM_ADOConn::reset()
{
    waitForRegistry();
    m_titleName.clear();
    m_hasOldSales = false;
    m_isDiscountNumeric = true;
    m_cache.clear();
    m_rights.clear();
    Session::instance()->clear();
}

bool TDM_ADOConn::loadUserRights(int userId, QString *error)
{
    const bool found = m_rights.load(userId, error);
    // The session is set whether or not the load succeeded, so its user comes from the same
    // m_rights that answers getRightFlag().
    Session::instance()->setUser(m_rights.userId(), m_rights.userName());
    return found;
}

namespace {

// Moves the upgrade's messages not yet reported into the start-up report, in order.
void takeMessages(const SchemaUpgrade &upgrade, int &taken, StartupReport &report)
{
    // taken is the caller's count of messages already passed on. If the first call moves three,
    // the next starts at index 3 and repeats none.
    const auto &messages = upgrade.messages();
    for (; taken < messages.size(); ++taken) {
        const auto &message = messages.at(taken);
        const StartupMessage::Kind kind = message.kind == SchemaUpgrade::Message::Kind::Error
            ? StartupMessage::Error
            : message.kind == SchemaUpgrade::Message::Kind::Warning ? StartupMessage::Warning
                                                                   : StartupMessage::Information;
        report.messages.append({kind, message.text});
    }
}

} // namespace

StartupReport TDM_ADOConn::DataModuleCreate(const HealthHandler &onUnhealthy, RegistryWrite registry)
{
    StartupReport report;
    auto fail = [&](const QString &text) {
        report.messages.append({StartupMessage::Error, text});
        report.ok = false;
        return report;
    };

    Database::closeAll();
    const QString folder = AppPaths::programFolder();
    QDir::setCurrent(folder);

    const QString databasePath = AppPaths::file(databaseFileName());
    const bool fromTemplate = !QFile::exists(databasePath);
    if (fromTemplate) {
        const QString templatePath = AppPaths::file(templateFileName());
        // A missing template does not return here. The rename below then fails too and ends the
        // start, so the report carries both errors.
        if (!QFile::exists(templatePath))
            report.messages.append({StartupMessage::Error, QStringLiteral("不存在原表文件")});
        // The template itself becomes the database, so it is no longer there for a later start.
        if (!QFile::rename(templatePath, databasePath))
            return fail(QStringLiteral("建立数据库文件出错。"));
    }

    // Checked before anything writes: switching to WAL and the upgrades do. A writable file with
    // no journal waiting is checked on the connection that is kept, which saves the start a
    // second open and a second read of the schema; any other through a read-only look of its own.
    DatabaseHealth health;
    Database::OpenResult opened;
    if (DatabaseHealth::checkableInPlace(databasePath)) {
        opened = Database::open(databasePath, Database::Journal::Wal, [&](QSqlDatabase db) {
            health = DatabaseHealth::check(db, databasePath);
            return health.sound();
        });
    } else {
        health = DatabaseHealth::inspect(databasePath);
    }
    // A refusal ends the start without adding a message. With no handler, or when the handler
    // agrees, an unsound file is still opened below.
    if (!health.sound() && onUnhealthy && !onUnhealthy(health)) {
        report.ok = false;
        return report;
    }

    // Reached without a connection after the separate look, or when the open in place did not
    // succeed. A read-only file is not switched to WAL.
    if (!opened)
        opened = Database::open(databasePath, health.readOnly ? Database::Journal::ReadOnly : Database::Journal::Wal);
    if (!opened)
        return fail(QStringLiteral("连接数据库出错。") + opened.error);

    const Fetched<CompanyData> company = CompanyStore::load(Database::connection());
    if (company.isFound())
        m_titleName = company.value().companyName;
    else if (company.isFailed())
        report.messages.append({StartupMessage::Warning, QStringLiteral("读取公司名称出错。") + QStringLiteral("\r\n") + company.error()});

    SchemaUpgrade upgrade(Database::connection());
    int reported = 0;
    if (fromTemplate)
        upgrade.markScheduleImportIfFound();
    // The version is asked again before each step, so a file that this step leaves at 3.1 goes on
    // to step31to32 in the same start.
    if (upgrade.version() == QLatin1String("3.0"))
        upgrade.step30to31();
    // Read before step31to32 and acted on only further down, so the steps in between cannot change
    // the answer.
    const bool rightsMissing = upgrade.flag(QStringLiteral("UserDefField3")).isEmpty();
    if (upgrade.version() == QLatin1String("3.1"))
        upgrade.step31to32();

    const Fetched<QVariant> oldSales = Sql::value(Database::connection(), QStringLiteral("SELECT count(*) FROM s_CustomSale"));
    if (oldSales.isFailed())
        report.messages.append({StartupMessage::Warning, QStringLiteral("读取旧版服务销售记录出错。") + QStringLiteral("\r\n") + oldSales.error()});
    // A failed count falls back to 0, so the old sales count as absent and the user gets only the
    // warning.
    m_hasOldSales = oldSales.valueOr(0).toInt() > 0;
    // Assigning to a std::thread that is still joinable ends the process, so a writer from an
    // earlier start is joined first. The values are gathered on this thread and handed over as the
    // new thread's own copy.
    waitForRegistry();
    if (registry == RegistryWrite::Aside)
        m_registryWriter = std::thread(writeRegistry, currentRegistryValues());
    else
        updateRegistry();
    dealLastDate();

    if (rightsMissing)
        upgrade.addRightsColumns();
    upgrade.makeQuantitiesReal();
    m_isDiscountNumeric = upgrade.makeDiscountInteger();
    upgrade.addCallLogColumns();
    upgrade.addCompanyRemark();
    upgrade.addOutboxJournal();
    upgrade.addMailJournal();
    // Moved over now so that these messages stand before the one about the device settings, in the
    // order things happened.
    takeMessages(upgrade, reported, report);

    if (!loadComSetup())
        report.messages.append({StartupMessage::Error, QStringLiteral("请进行通讯设置。")});
    loadDefaultSort();

    if (upgrade.version() != Schema::currentVersion)
        upgrade.runChain();
    upgrade.addLookupIndexes();
    upgrade.importPendingSchedule();
    takeMessages(upgrade, reported, report);

    // ok means that the start may go on, not that nothing went wrong: missing device settings and
    // upgrade errors remain as messages only.
    report.ok = true;
    return report;
}
