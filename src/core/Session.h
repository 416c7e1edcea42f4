#pragma once

#include <QObject>
#include <QString>

// The logged-in user and whether data changed since the last backup, kept in one place for
// every window and for the logic that stamps records with the user.
class Session : public QObject
{
    Q_OBJECT
public:
    static Session *instance();

    int userId() const { return m_userId; }
    QString userName() const { return m_userName; }
    void setUser(int id, const QString &name);
    void setUserName(const QString &name);

    // Set by every save; cleared by a backup. The exit offers a backup while it is set.
    bool isDataChanged() const { return m_dataChanged; }
    void setDataChanged(bool changed) { m_dataChanged = changed; }

    // Back to nobody logged in (tests start the program more than once).
    void clear();

signals:
    void userChanged(const QString &name);

private:
    Session() = default;
    int m_userId = 0;
    QString m_userName;
    bool m_dataChanged = false;
};
