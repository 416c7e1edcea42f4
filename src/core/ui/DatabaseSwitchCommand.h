#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// The main window's "切换数据库(&G)": choose a file, connect to it, log in against its users;
// a failed or cancelled login puts the program back on its own database.
class DatabaseSwitchCommand : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseSwitchCommand(QWidget *mainWindow);

    void setSelectedDB(const QString &path) { m_selected = path; }
    QString selectedDB() const { return m_selected; }
    // Empty while the program runs on the program folder's database.
    QString currentDbPath() const { return m_current; }
    // "" or "[共享数据库]", the end of the main caption.
    QString sharedMark() const { return m_mark; }

    static QString loginCaption() { return QStringLiteral("共享数据库用户登录"); }
    // The last switch ended with a login on the database it chose: at start, that login is
    // the program's login.
    bool loggedIn() const { return m_loggedIn; }

    void run();
    // At start: back on the shared database the program was on when it stopped, with its login;
    // when it cannot be opened, the user is told why and the program stays on its own.
    void openSharedInUse();

signals:
    // The caption is to be rebuilt with the current mark.
    void markChanged(const QString &mark);
    void selectedDBChanged(const QString &path);
    // Empty again when the program went back to its own database.
    void currentDbPathChanged(const QString &path);
    // A login on the shared database succeeded: counters and the date line are refreshed.
    void switched();

private:
    void setMark(const QString &mark);
    void setCurrent(const QString &path);
    void backToLocal();
    void switchTo(const QString &path);

    QPointer<QWidget> m_mainWindow;
    QString m_selected;
    QString m_current;
    QString m_mark;
    bool m_loggedIn = false;
};
