#pragma once

#include "DatabaseHealth.h"
#include "Session.h"
#include "SettingsCache.h"
#include "UserRights.h"

#include <QList>
#include <QString>

#include <functional>
#include <thread>

// What start-up has to tell the user, in order.
struct StartupMessage {
    enum Kind { Information, Warning, Error };
    Kind kind;
    QString text;
};

struct StartupReport {
    bool ok = false; // false: the program ends after showing the messages
    QList<StartupMessage> messages;
};

// The data module: the program's database connection on the interface thread, the schema
// upgrade at start-up, and the caches the rest of the program reads.
class TDM_ADOConn
{
public:
    static TDM_ADOConn &instance();

    // Told of a damaged or read-only file before anything is written to it; false ends the
    // start-up there.
    using HealthHandler = std::function<bool(const DatabaseHealth &)>;

    // Where the start writes the registry values: in place, or on a thread of its own that
    // waitForRegistry() waits for. A new user's first start syncs that file to disk twice.
    enum class RegistryWrite { InPlace, Aside };

    // Opens (or makes from the template) RovirUVU.mdb in the program folder, brings its
    // schema up to date and fills the caches.
    StartupReport DataModuleCreate(const HealthHandler &onUnhealthy = {},
                                   RegistryWrite registry = RegistryWrite::InPlace);
    // Returns once registry values written aside are on disk (at once when none are pending).
    void waitForRegistry();

    QString getTitleName() const { return m_titleName; }
    void setTitleName(const QString &name) { m_titleName = name; }

    bool hasOldSales() const { return m_hasOldSales; }
    bool isDiscountNumeric() const { return m_isDiscountNumeric; }

    // Device settings; false when S_ComSetup has no row ("请进行通讯设置。") or cannot be read
    // (error then says why).
    bool loadComSetup(QString *error = nullptr) { return m_cache.loadComSetup(error); }
    QString getComPort() const { return m_cache.deviceSettings().comPort; }
    int getComRate() const { return m_cache.deviceSettings().comRate; }
    bool getAutoAddCaller() const { return m_cache.deviceSettings().autoAddCaller; }
    bool getBeepError() const { return m_cache.deviceSettings().beepError; }
    QString getTelPort() const { return m_cache.deviceSettings().telPort; }
    QString getTelRate() const { return m_cache.deviceSettings().telRate; }
    bool getShowTelFrom() const { return m_cache.deviceSettings().showTelFrom; }
    QString getPhoneType() const;
    QString getTelDevice() const { return m_cache.deviceSettings().telDevice; }
    QString getCardPort() const { return m_cache.deviceSettings().cardPort; }
    QString getWifiCode() const { return m_cache.deviceSettings().wifiCode; }
    int getFaceNum() const { return m_cache.deviceSettings().faceNum; }
    void setFaceNum(int page) { m_cache.setFaceNum(page); }
    QString getDropFirstDigit() const { return m_cache.deviceSettings().dropFirstDigit; }
    QString getAutoRecordWin() const { return m_cache.deviceSettings().autoRecordWin; }
    QString getRecordFolder() const { return m_cache.deviceSettings().recordFolder; }
    DeviceSettings deviceSettings() const { return m_cache.deviceSettings(); }

    void loadDefaultSort() { m_cache.loadDefaultSort(); }
    QString getSortField1() const { return m_cache.defaultSort().field1; }
    int getSortType1() const { return m_cache.defaultSort().type1; }
    QString getSortField2() const { return m_cache.defaultSort().field2; }
    int getSortType2() const { return m_cache.defaultSort().type2; }

    static bool dealLastDate() { return SettingsCache::dealLastDate(); }

    // The rights of the user who logs in, kept until the next login; the user becomes the
    // session's. False when the user is gone (the session then has nobody) or unreadable.
    bool loadUserRights(int userId, QString *error = nullptr);
    // "L1" … "L19" exactly; true forbids, except "L19", which allows. Any other code: false.
    bool getRightFlag(const QString &code) const { return m_rights.flag(code); }
    // The user of the last successful login (0 and empty before any), kept by the Session.
    int getUserId() const { return Session::instance()->userId(); }
    QString getUserName() const { return Session::instance()->userName(); }
    void setUserName(const QString &name) { Session::instance()->setUserName(name); }

    static QString databaseFileName() { return QStringLiteral("RovirUVU.mdb"); }
    static QString templateFileName() { return QStringLiteral("RovirUVU.emp"); }

    // Back to the state before DataModuleCreate (tests start the program more than once).
    void reset();

private:
    TDM_ADOConn() = default;
    ~TDM_ADOConn();

    QString m_titleName;
    bool m_hasOldSales = false;
    bool m_isDiscountNumeric = true;
    SettingsCache m_cache;
    UserRights m_rights;
    std::thread m_registryWriter;
};

inline TDM_ADOConn &DM_ADOConn()
{
    return TDM_ADOConn::instance();
}
