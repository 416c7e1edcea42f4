#pragma once

#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// One SMTP mailbox of s_EmailSetup, as the account editor shows it and the sender uses it.
struct MailAccount {
    int id = 0; // EMailSetupId; 0 until saved
    QString showName;
    QString address;
    QString userName;
    QString password;
    QString replyTo; // userDefField3; empty: no Reply-To line
    QString host;
    QString port;    // decimal text
    bool ssl = false;
    bool needsAuth = false; // AUTH LOGIN after EHLO; without it the server is used as it is
    bool withSign = false;
    QString signText;
    QString delay;      // userDefField1: whole seconds before (re)connecting once a mail went out
    QString limit;      // userDefField2: mails per connection; empty: no limit
    QString testResult; // userDefField4: "成功", "失败" or empty
    bool isDefault = false; // userDefField5 "是"/"否"
    // "host:port" (SmtpSession::serverKey) found to speak TLS from the first byte: a change of
    // server or port makes it stale by itself. Written by the sender, never by the editor.
    QString tlsFirstServer;
};

// The global pause of the sender in s_companyName: after afterMails mails in all, rest for
// minutes; 0 in either switches it off.
struct MailPause {
    int afterMails = 0; // StrDef2
    int minutes = 0;    // StrDef3
    bool operator==(const MailPause &) const = default;
};

// The check of an account before it is saved or tested. Warnings stop; a question stops only
// when the user wants to correct the field.
struct AccountCheck {
    enum class Kind { Warning, Question };
    enum class Field { Address, ReplyTo, UserName, Password };
    Kind kind;
    Field field;
    QString text;
};

namespace MailAccounts {

// A new mailbox: not default, port 25, five mails per connection, one second between them.
MailAccount newAccount();

// The list of the account window and the order the sender takes the accounts in: ticked
// default accounts first, then by key.
QString listStatement();
Fetched<QList<MailAccount>> sendingOrder(QSqlDatabase db);
Fetched<MailAccount> load(QSqlDatabase db, int id);
Fetched<int> count(QSqlDatabase db);

// Adds (id 0, which then gets the new key) or updates the row; every field as it is, the
// typed delay digit too.
SqlResult save(QSqlDatabase db, MailAccount &account);
SqlResult remove(QSqlDatabase db, int id);
// The sender found the account's server to speak TLS from the first byte.
SqlResult rememberTlsFirst(QSqlDatabase db, int id, const QString &server);

// The address typed into the editor: user name, server and, when empty, the sender name
// follow from it. Nothing changes for an address without "@".
void fillFromAddress(MailAccount &account);

// Empty counts as valid.
bool isValidEmail(const QString &text);
// In the order they are made; the editor stops at the first warning and at a question the
// user answers Yes.
QList<AccountCheck> checks(const MailAccount &account);

Fetched<MailPause> loadPause(QSqlDatabase db);
SqlResult savePause(QSqlDatabase db, const MailPause &pause);

} // namespace MailAccounts
