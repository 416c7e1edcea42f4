/*
 * Copies the device settings from S_ComSetup and the default sort from an ini file into members
 * behind one read-write lock. Each loader fills a local value first and takes the write lock only
 * to assign it, so slow reading holds up no reader and nobody sees half-filled settings.
 * dealLastDate() works on the database alone and leaves the cache as it is.
 */
#include "SettingsCache.h"

#include "Database.h"
#include "Sql.h"
#include "common/AppPaths.h"

#include <QSettings>
#include <QSqlRecord>

bool SettingsCache::loadComSetup(QString *error)
{
    const auto found = Sql::record(Database::connection(), QStringLiteral("SELECT * FROM S_ComSetup"));
    if (!found) {
        if (error)
            *error = found.error();
        return false;
    }
    const QSqlRecord &r = found.value();
    // A column the record lacks reads as an invalid value: empty text here, 0 or false for the
    // others.
    auto text = [&](const char *column) { return r.value(QLatin1String(column)).toString(); };
    DeviceSettings s;
    s.comPort = text("Comport");
    s.comRate = r.value(QStringLiteral("ComRate")).toInt();
    s.autoAddCaller = DbValue::toBool(r.value(QStringLiteral("IsAutoRecieve")));
    s.beepError = DbValue::toBool(r.value(QStringLiteral("IsBeepError")));
    s.telPort = text("TelPort");
    s.telRate = text("TelRate");
    s.showTelFrom = DbValue::toBool(r.value(QStringLiteral("IsShowTel")));
    s.phoneType = text("userDefField2");
    s.telDevice = text("PortType3");
    s.cardPort = text("Comport2");
    s.wifiCode = text("PortType4");
    s.faceNum = r.value(QStringLiteral("faceNum")).toInt();
    s.dropFirstDigit = text("userDefField3");
    s.autoRecordWin = text("userDefField4");
    s.recordFolder = text("userDefField5");
    QWriteLocker lock(&m_lock);
    m_device = s;
    return true;
}

DeviceSettings SettingsCache::deviceSettings() const
{
    QReadLocker lock(&m_lock);
    return m_device;
}

void SettingsCache::setFaceNum(int page)
{
    // Changes the cached copy only; the next loadComSetup() replaces it with the stored number.
    QWriteLocker lock(&m_lock);
    m_device.faceNum = page;
}

void SettingsCache::loadDefaultSort()
{
    QSettings ini(AppPaths::file(QStringLiteral("defaultsort.ini")), QSettings::IniFormat);
    DefaultSort sort;
    sort.field1 = ini.value(QStringLiteral("SORT1/FIELDNAME")).toString();
    sort.type1 = ini.value(QStringLiteral("SORT1/SORTTYPE"), 0).toInt();
    sort.field2 = ini.value(QStringLiteral("SORT2/FIELDNAME")).toString();
    sort.type2 = ini.value(QStringLiteral("SORT2/SORTTYPE"), 0).toInt();
    QWriteLocker lock(&m_lock);
    m_sort = sort;
}

DefaultSort SettingsCache::defaultSort() const
{
    QReadLocker lock(&m_lock);
    return m_sort;
}

bool SettingsCache::dealLastDate(QSqlDatabase db)
{
    const auto days = Sql::value(db, QStringLiteral("SELECT userDefField1 FROM S_ComSetup"));
    // A value that could not be read is not a wrong one: leave it alone.
    if (days.isFailed())
        return false;
    if (days.isFound()) {
        bool isInteger = false;
        // Only the test matters, the number is dropped: "30" or " 30 " stays as stored, while
        // NULL, empty text or "30 days" is replaced by "60".
        days.value().toString().trimmed().toInt(&isInteger);
        if (isInteger)
            return true;
    }
    return Sql::exec(db, QStringLiteral("UPDATE S_ComSetup SET userDefField1 = ?"), {QStringLiteral("60")}).ok;
}

void SettingsCache::clear()
{
    QWriteLocker lock(&m_lock);
    m_device = {};
    m_sort = {};
}
