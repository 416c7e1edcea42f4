#pragma once

#include "core/ui/TFLogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Answers the modal login the main block shows: once a TFLogin is visible, types the password
// (when one is given) and presses the button.
class LoginDriver : public QObject
{
public:
    enum Action { Login, Cancel, Watch };

    explicit LoginDriver(Action action, const QString &password = {})
        : m_action(action)
        , m_password(password)
    {
        connect(&m_timer, &QTimer::timeout, this, &LoginDriver::poll);
        m_timer.start(10);
    }

    QPointer<TFLogin> seen;
    QString seenCaption; // kept after the dialog freed itself

private:
    void poll()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *login = qobject_cast<TFLogin *>(w);
            if (!login || !login->isVisible())
                continue;
            seen = login;
            seenCaption = login->windowTitle();
            m_timer.stop();
            if (m_action == Watch)
                return;
            if (!m_password.isNull())
                login->findChild<QLineEdit *>(QStringLiteral("Epass"))->setText(m_password);
            const auto name = m_action == Login ? QStringLiteral("BB_OK") : QStringLiteral("BB_exit");
            QTest::mouseClick(login->findChild<QPushButton *>(name), Qt::LeftButton);
            return;
        }
    }

    Action m_action;
    QString m_password;
    QTimer m_timer;
};
