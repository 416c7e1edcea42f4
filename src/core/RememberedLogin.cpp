#include "RememberedLogin.h"

#include "AppIdentity.h"

#include <QFile>
#include <QSettings>

namespace RememberedLogin {

namespace {

constexpr char key = 0x2C;

QString passwordKey()
{
    return QStringLiteral("Info1");
}

QString userKey()
{
    return QStringLiteral("Info2");
}

QByteArray xorPositions(QByteArray bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ char((i + 1) & 0xFF) ^ key);
    return bytes;
}

// The password sits in this file, scrambled but not encrypted: nobody else may read it.
void restrictToOwner(QSettings &settings)
{
    settings.sync();
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QByteArray scramblePassword(const QByteArray &password)
{
    return xorPositions(password) + 'E';
}

QByteArray unscramblePassword(const QByteArray &stored)
{
    if (stored.isEmpty())
        return {};
    return xorPositions(stored.left(stored.size() - 1));
}

std::optional<Login> read()
{
    const auto registry = openRegistry();
    if (!registry->contains(passwordKey()) || !registry->contains(userKey()))
        return std::nullopt;
    Login login;
    login.userId = registry->value(userKey()).toString().toInt();
    login.password = QString::fromUtf8(unscramblePassword(registry->value(passwordKey()).toByteArray()));
    return login;
}

void write(int userId, const QString &password)
{
    const auto registry = openRegistry();
    // A QByteArray value is written as @ByteArray(...) with escapes, so a NUL byte survives.
    registry->setValue(passwordKey(), scramblePassword(password.toUtf8()));
    registry->setValue(userKey(), QString::number(userId));
    restrictToOwner(*registry);
}

void clear()
{
    const auto registry = openRegistry();
    registry->remove(passwordKey());
    registry->remove(userKey());
    restrictToOwner(*registry);
}

} // namespace RememberedLogin
