#pragma once

#include "core/Sql.h"
#include "messaging/MailPicture.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// The composed mails between the composers and the sender: the queue (S_EmailWait), one body
// per mail serial number (S_EmailBody), its attachments and local pictures (S_EmailAttach,
// S_EmailImage) and the sent list (S_EmailResult). Every writer runs in one write transaction
// and draws the serial number inside it, so two stations never share one.
struct MailAttachment {
    QString fileName; // full path, read only when the mail is sent
    QString caption;  // as the composer lists it
};

struct MailBody {
    QString docSource; // the document as composed; the composer reloads it
    QString sendMsg;   // docSource with local pictures turned into "cid:" references
    QString plainMsg;
    QString innerHtml; // the body's inner HTML, to tell an edit from none
};

struct SingleMail {
    QString sendTo;
    QString cc;
    QString subject;
    MailBody body;
    QList<MailAttachment> attachments;
    QList<MailPicture> pictures;
};

struct GroupRecipient {
    QVariant customId;
    QString address;           // the customer's ContactEmail
    QString bodySalutation;    // replaces "?%?" in the body
    QString subjectSalutation; // replaces "?%?" in the subject
    QString subjectCompany;    // replaces "###" in the subject
    QString bodyCompany;       // replaces "###" in the body
};

struct GroupMail {
    QString subject;
    MailBody body;
    QList<MailAttachment> attachments;
    QList<MailPicture> pictures;
    QList<GroupRecipient> recipients;
};

// What an edit of a queued mail changed; what is not set stays as it is.
struct MailEdit {
    // Reaches every queue row of the mail.
    std::optional<QList<MailAttachment>> attachments;
    struct Body {
        MailBody body;
        QList<MailPicture> pictures;
    };
    // Reaches every queue row of the mail.
    std::optional<Body> body;
    struct Addresses {
        QString sendTo;
        QString cc;
        QString subject;
    };
    // Reaches the edited row only.
    std::optional<Addresses> addresses;

    bool isEmpty() const { return !attachments && !body && !addresses; }
};

struct MailSaved {
    bool ok = false;
    int serialNo = 0;
    int queued = 0; // queue rows written
    QString error;  // "保存邮件错误：" + line break + the database text, for the "保存错误" box
    explicit operator bool() const { return ok; }
};

// A queue row joined with its body, as the sender reads it.
struct QueuedMail {
    int emailWaitId = 0;
    int serialNo = 0;
    QVariant customId;
    QString sendTo;
    QString cc;
    QString subject;
    QString prefixWord;
    QString subjectSalutation; // userDefField1
    QString subjectCompany;    // userDefField2
    QString bodyCompany;       // userDefField3
    QString plainMsg;
    QString sendMsg;
};

// One queue or sent row with its body and attachments, as the composer shows it.
struct StoredMail {
    int id = 0; // EmailWaitID or EmailResultID
    int serialNo = 0;
    QString sendTo;
    QString cc;
    QString subject;
    bool isAttach = false;
    bool isImage = false;
    MailBody body;
    QList<MailAttachment> attachments;
};

class MailQueue
{
public:
    // Runs on db; a worker thread passes its own connection.
    explicit MailQueue(QSqlDatabase db);

    MailSaved appendSingle(const SingleMail &mail);
    // One queue row per recipient whose address holds an "@"; nothing is written when none does.
    MailSaved appendGroup(const GroupMail &mail);
    // Nothing changed or no such queue row: nothing is written, ok with queued 0.
    MailSaved editQueued(int emailWaitId, const MailEdit &edit);

    // After a successful send: the customer's LastEmailDate and alarmDate become today, the
    // result row is written and the queue row leaves with its journal entry, all or nothing.
    // Any outcome but "成功" records nothing. Inside a transaction the caller holds it joins
    // that one, and the caller tells the change once it committed.
    SqlResult recordSentMail(int emailWaitId, const QString &outcome);
    // The mail may have gone out but its success was never recorded: it moves to the sent list
    // as unknownResultText(), stamps no customer and is never sent again by itself. Only while
    // station holds the row's journal entry; otherwise nothing is written.
    SqlResult recordUnknownResult(int emailWaitId, const QString &station);
    static QString unknownResultText() { return QStringLiteral("结果未知"); }

    enum class Removal { Done, Refused, Failed };
    // The body, attachments and pictures go with the last queue or result row of their serial
    // number, whatever the row's isAttach and isImage say.
    Removal removeQueued(int emailWaitId, QString *error = nullptr);
    Removal removeSent(int emailResultId, QString *error = nullptr);
    Removal clearQueue(QString *error = nullptr);
    // Refused while mails wait.
    Removal clearSent(QString *error = nullptr);

    // The sender's reads.
    Fetched<QList<QueuedMail>> pending();
    // The queue rows that have a body, in queue order: what a run takes on at its start.
    Fetched<QList<int>> pendingIds();
    // One queue row with its body as it is now; NotFound once it left the queue.
    Fetched<QueuedMail> queued(int emailWaitId);
    Fetched<QList<MailPicture>> pictures(int serialNo);
    Fetched<QList<MailAttachment>> attachments(int serialNo);
    // Files the queued mails refer to, in queue order, for the check before a run.
    Fetched<QStringList> queuedPictureFiles();
    Fetched<QStringList> queuedAttachmentFiles();

    // The composer's reads of one row.
    Fetched<StoredMail> loadQueued(int emailWaitId);
    Fetched<StoredMail> loadSent(int emailResultId);

private:
    // The queue row into the sent list as outcome, and out of the queue and the journal; inside
    // the caller's transaction.
    static SqlResult moveToSent(QSqlDatabase db, int emailWaitId, const QString &outcome);
    MailSaved failed(const QString &databaseText) const;
    Removal removeRow(const QString &table, const QString &keyColumn, int id, QString *error);

    QSqlDatabase m_db;
};
