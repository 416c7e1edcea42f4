#pragma once

#include "SchemaFixture.h"
#include "TestSupport.h"

#include "core/AppIdentity.h"
#include "core/Database.h"

#include <QDir>
#include <QSettings>
#include <QVariantMap>

#include <memory>

// The program folder of a phone-exchange test: the data module started on it, the simulated
// phone's folder "phone" inside it, the fake adb logging to adb.log there without a script.
// Null when the data module did not start.
inline std::unique_ptr<TempProgramFolder> startPhoneExchangeFolder(QString &phone)
{
    auto folder = std::make_unique<TempProgramFolder>();
    phone = folder->file(QStringLiteral("phone"));
    if (!startDataModule(*folder) || !QDir().mkpath(phone))
        return nullptr;
    qputenv("FAKE_ADB_LOG", folder->file(QStringLiteral("adb.log")).toUtf8());
    qunsetenv("FAKE_ADB_SCRIPT");
    return folder;
}

inline void stopPhoneExchangeFolder(std::unique_ptr<TempProgramFolder> &folder)
{
    openRegistry()->remove(QStringLiteral("simulatedPhoneFolder"));
    Database::closeAll();
    folder.reset();
}

// The simulated phones (bridge and remote device) live in phone from now on.
inline void useSimulatedPhone(const QString &phone)
{
    openRegistry()->setValue(QStringLiteral("simulatedPhoneFolder"), phone);
}

// Keys of the simulated phone's phone.ini in group ("bridge", "remote").
inline void scriptPhone(const QString &phone, const QString &group, const QVariantMap &values)
{
    QSettings ini(phone + QStringLiteral("/phone.ini"), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        ini.setValue(group + QLatin1Char('/') + it.key(), it.value());
}
