#pragma once

#include "core/VersionCheck.h"

#include <QDialog>

#include <functional>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Looks for a new version on the update server and hands over to the external updater.
// It starts the check as soon as it runs.
class TFCheckVer : public QDialog
{
    Q_OBJECT
public:
    explicit TFCheckVer(QWidget *parent = nullptr);

    static QString caption() { return QStringLiteral("下载升级包"); }

    void btnBeginClick();
    void btnStopClick();

    // The version reminder at start-up; Yes opens the check.
    static void versionReminder(QWidget *parent, const std::function<void()> &endProgram);
    // The menu command "检测新版本(&C)"; endProgram runs when the updater has started.
    static void runCheck(QWidget *parent, const std::function<void()> &endProgram);

signals:
    // The updater runs: the program is to end.
    void programEnding();

private:
    void appendLine(const QString &line);
    void checkFinished(VersionCheck::Outcome outcome);
    void startUpdater();

    QPlainTextEdit *UpdtMessage;
    QProgressBar *PB_Down;
    QPushButton *btnBegin;
    QPushButton *btnStop;
    VersionCheck *HTTPGetFile;
};
