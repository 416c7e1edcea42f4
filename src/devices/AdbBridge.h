#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Companion apps on an Android phone on USB, through the Android Debug Bridge: install and
// start an app, forward the PC's port 2000 to the app's port, remove it again. adb runs as a
// console program (found on PATH), never through a shell.
class AdbBridge
{
public:
    struct App {
        int phonePort = 0;   // the app's port on the phone
        QString apkFile;     // in the program folder
        QString activity;
        QString package;
    };
    // The apps of the phone exchanges; the PC side is always 127.0.0.1:2000.
    static App smsSending() { return {2003, QStringLiteral("TSendMySms.apk"), QStringLiteral("ttt.tmyandroid.tsendsms/.TSendMySmsAct"), QStringLiteral("ttt.tmyandroid.tsendsms")}; }
    static App smsList() { return {2001, QStringLiteral("TGetMySms.apk"), QStringLiteral("ttt.tgetsms/.TGetSmsAct"), QStringLiteral("ttt.tgetsms")}; }
    static App phoneBook() { return {2002, QStringLiteral("TGetc.apk"), QStringLiteral("ttt.getc/.TGetcAct"), QStringLiteral("ttt.getc")}; }
    static App phoneBookUpload() { return {2004, QStringLiteral("TSetPB.apk"), QStringLiteral("ttt.tmyandroid.setpb/.TSetPBAct"), QStringLiteral("ttt.tmyandroid.setpb")}; }
    static constexpr int localPort = 2000;

    explicit AdbBridge(QString program = QStringLiteral("adb"));

    // Run between the install and the start: the caller drops its connection to the app.
    void setBeforeStart(std::function<void()> beforeStart) { m_beforeStart = std::move(beforeStart); }

    // Installs, starts and forwards; false with the failed step's text in errorCode. An app
    // missing in the program folder is named before adb is asked anything.
    bool adbStartApp(const App &app, QString &errorCode);
    static QString missingAppText(const QString &path) { return QStringLiteral("程序文件夹中缺少手机端程序：") + path; }
    // False with missingAppText in errorCode when the app's file is not in the program folder.
    static bool appPresent(const App &app, QString &errorCode);
    // True when adb said "Success"; its output otherwise, for errorCode.
    bool adbUninstall(const QString &package, QString &errorCode);

    static bool matchesPattern(const QString &pattern, const QString &text);

private:
    QString run(const QStringList &arguments) const;

    QString m_program;
    std::function<void()> m_beforeStart;
};
