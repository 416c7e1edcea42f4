#pragma once

#include "messaging/AccountTest.h"
#include "messaging/MailAccounts.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QThread;

// The editor of one mail account ("邮件设置"): the entries, their checks, the save and a test
// of the login on a thread of its own. Its result is 1 after a save, else 2.
class TFEmailSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TFEmailSetup(QWidget *parent = nullptr);
    ~TFEmailSetup() override;

    void newAccount();
    // False (with the error shown) when the row cannot be read.
    bool editAccount(int emailSetupId);

    void testConnection();
    bool isTesting() const { return m_testThread != nullptr; }
    // The result of the last test, kept until the save.
    QString testResult() const { return m_account.testResult; }

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void writeForm();
    void readForm();
    void addressLeft();
    // The checks shared by save and test; false when one stopped them.
    bool passesChecks();
    void BB_saveClick();
    void startTest();
    void testFinished(const AccountTestOutcome &outcome, const QString &host, const QString &port);
    QWidget *fieldOf(AccountCheck::Field field) const;

    MailAccount m_account;
    bool m_addressEdited = false;
    bool m_saved = false;
    bool m_askingPort = false;
    QThread *m_testThread = nullptr;

    QTabWidget *m_pages;
    QLineEdit *ShowName;
    QLineEdit *EmailAddress;
    QLineEdit *UserName;
    QLineEdit *UserPassword;
    QLineEdit *userDefField3;
    QLineEdit *SMTPHost;
    QCheckBox *IsAuthor;
    QLineEdit *PortNum;
    QCheckBox *IsSSL;
    QLineEdit *userDefField1;
    QLineEdit *userDefField2;
    QPlainTextEdit *SignText;
    QCheckBox *isSign;
    QCheckBox *userDefField5;
    QPushButton *BB_save;
    QPushButton *BB_test;
    QPushButton *BB_close;
};
