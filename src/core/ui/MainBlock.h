#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class SingleInstance;
class TFLogo;

// The program's start, up to the message loop: single instance, data module, splash, the
// long-lived windows and the login.
class MainBlock
{
public:
    // arguments: the program's command line, program name first ("/install" logs in by itself).
    explicit MainBlock(const QStringList &arguments = {});
    ~MainBlock();

    // False when the program must end now; exitCode() says with which code.
    bool start();
    int exitCode() const { return m_exitCode; }
    QWidget *mainWindow() const { return m_mainWindow.data(); }

    static QString alreadyRunningText() { return QStringLiteral("系统 已经启动！\r\r系统 已经运行！"); }

private:
    QStringList m_arguments;
    std::unique_ptr<SingleInstance> m_instance;
    QPointer<QWidget> m_mainWindow;
    int m_exitCode = 0;
};
