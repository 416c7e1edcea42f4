#pragma once

#include "messaging/MailAddresses.h"
#include "messaging/MailQueue.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// A new single mail as the composer holds it when it is saved: the three fields, the document
// as the rich-text editor writes it with its plain text, and the listed files.
struct MailDraft {
    QString sendTo;
    QString cc;
    QString subject;
    QString documentHtml;
    QString plainText;
    QList<MailAttachment> attachments;
};

// What the composer and the program's own mails do with a draft before and when it is queued.
namespace MailDrafts {

struct AddressProblem {
    enum Field { SendTo, Cc };
    Field field = SendTo;
    // The offending item in the field's text; start -1 when the field is empty.
    int start = -1;
    int length = 0;
    QString text; // the warning
};

// Commas in a field become ";" (the field is changed) before it is checked; the copies are not
// touched while the recipients fail, and an empty copy field is not checked.
std::optional<AddressProblem> checkAddresses(MailDraft &draft);

// The draft's body as the composer stores it, then one queue row; the error text is for a
// "保存错误" box.
MailSaved queue(QSqlDatabase db, const MailDraft &draft);

// The scheduled backup's mail: subject "yyyy-M-d备份", to the backup mailbox, the archive listed
// as the composer lists a file; blankDocument is the composer's empty document.
MailDraft backupMail(const QString &mailbox, const QString &archive, const QDate &today, const QString &blankDocument);

} // namespace MailDrafts
