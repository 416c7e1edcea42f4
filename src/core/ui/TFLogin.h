#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login: chooses the user the program runs as, remembers the login when asked, puts the
// program into the session's autostart, and logs in by itself when started from there.
class TFLogin : public QDialog
{
    Q_OBJECT
public:
    // arguments: the program's command line (program name first), for the "/install" switch.
    explicit TFLogin(const QStringList &arguments, QWidget *parent = nullptr);
    ~TFLogin() override;

    static QString caption() { return QStringLiteral("系统登录"); }

    int userId() const { return m_userId; }
    QString userName() const { return m_userName; }

    // How long an automatic login waits before it presses OK.
    static constexpr int autoLoginDelayMs = 880;

signals:
    void loggedIn(int userId, const QString &userName);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BB_OKClick();
    void selectUser(int userId);
    void autoLogin();

    QComboBox *DBLCB_user;
    QLineEdit *Epass;
    QCheckBox *cbAutoRun;
    QCheckBox *cbAutoLog;
    QLabel *L_passShow;
    QPushButton *BB_OK;
    QPushButton *BB_exit;

    QStringList m_arguments;
    bool m_autoRunChanged = false;
    bool m_loginChanged = false;
    bool m_autoLoginPending = false;
    int m_userId = 0;
    QString m_userName;
};
