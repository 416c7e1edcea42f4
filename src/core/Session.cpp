/*
 * Keeps the logged-in user in one object made at first use; setting a name signals only when it
 * differs from the current one.
 */
#include "Session.h"

Session *Session::instance()
{
    static Session *session = new Session;
    return session;
}

void Session::setUser(int id, const QString &name)
{
    m_userId = id;
    setUserName(name);
}

void Session::setUserName(const QString &name)
{
    if (m_userName == name)
        return;
    m_userName = name;
    emit userChanged(name);
}

void Session::clear()
{
    m_userId = 0;
    m_userName.clear();
    m_dataChanged = false;
}
