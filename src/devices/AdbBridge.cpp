/*
 * Drives adb as a console program and judges each step by the text it prints, since run() hands
 * back nothing else. Starting an app is a fixed chain: check the file, look for a device, install,
 * call the caller's hook, start the activity, forward the port. The first step that fails ends the
 * chain with its text in errorCode, and the steps already done are not undone here.
 */
#include "devices/AdbBridge.h"

#include "common/AppPaths.h"
#include "core/ConsoleCommand.h"
#include "devices/AtSession.h"
#include "devices/TimingProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

AdbBridge::AdbBridge(QString program)
    : m_program(std::move(program))
{
}

QString AdbBridge::run(const QStringList &arguments) const
{
    return runConsoleCommand(m_program, arguments).trimmed();
}

bool AdbBridge::matchesPattern(const QString &pattern, const QString &text)
{
    // The patterns span lines: "." takes line breaks too.
    const QRegularExpression expression(pattern, QRegularExpression::DotMatchesEverythingOption);
    return expression.isValid() && expression.match(text).hasMatch();
}

bool AdbBridge::appPresent(const App &app, QString &errorCode)
{
    // The apps are not shipped with the program: the user puts them beside it.
    const QString apk = QDir::toNativeSeparators(AppPaths::file(app.apkFile));
    if (QFileInfo(apk).isFile())
        return true;
    errorCode = missingAppText(apk);
    return false;
}

bool AdbBridge::adbStartApp(const App &app, QString &errorCode)
{
    if (!appPresent(app, errorCode))
        return false;
    const QString apk = QDir::toNativeSeparators(AppPaths::file(app.apkFile));
    const QString devices = run({QStringLiteral("devices")});
    // Something must stand between the heading and the word "device": "List of devices attached",
    // a line break and "abc123 device" match, while the heading alone or an "offline" entry does
    // not.
    if (!matchesPattern(QStringLiteral("List of devices attached\r*\n*.+device"), devices)) {
        errorCode = QStringLiteral("请检查手机数据线是否正常连接，USB调试模式是否已打开。\r\n错误信息：\r\n") + devices
            + QStringLiteral("\r\n") + QStringLiteral("ErrorCode:001");
        return false;
    }
    run({QStringLiteral("shell"), QStringLiteral("pm"), QStringLiteral("setInstallLocation"), QStringLiteral("1")});
    AtSession::pause(TimingProfile::usbSettle);

    // With -r an app already on the phone is replaced instead of refused.
    if (!run({QStringLiteral("install"), QStringLiteral("-r"), apk}).contains(QLatin1String("Success"))) {
        errorCode = QStringLiteral("ErrorCode:002");
        return false;
    }
    // Runs only after a successful install, while the caller may still hold a connection to the
    // earlier instance of the app.
    if (m_beforeStart)
        m_beforeStart();

    const QString started = run({QStringLiteral("shell"), QStringLiteral("am"), QStringLiteral("start"), QStringLiteral("-n"), app.activity});
    // Silence counts as started. Any output must contain "Starting:" and no "Error", so a
    // "Starting:" line followed by an error line fails.
    if (!started.isEmpty() && !(started.contains(QLatin1String("Starting:")) && !started.contains(QLatin1String("Error")))) {
        errorCode = QStringLiteral("ErrorCode:004");
        return false;
    }
    const QString forwarded = run({QStringLiteral("forward"), QStringLiteral("tcp:") + QString::number(localPort),
                                   QStringLiteral("tcp:") + QString::number(app.phonePort)});
    // Here silence alone is success. For smsSending() the request is tcp:2000 to tcp:2003.
    if (!forwarded.isEmpty()) {
        errorCode = QStringLiteral("ErrorCode:003");
        return false;
    }
    return true;
}

bool AdbBridge::adbUninstall(const QString &package, QString &errorCode)
{
    const QString output = run({QStringLiteral("uninstall"), package});
    if (output.contains(QLatin1String("Success")))
        return true;
    errorCode = output;
    return false;
}
