#pragma once

#include "messaging/MailDraft.h"
#include "messaging/MailQueue.h"

#include <QDialog>
#include <QString>

class AttachmentList;
class GrowingTextField;
class MailEditor;
class QLabel;
class QPushButton;

// The mail composer ("新邮件"): writes one HTML mail with copies, attachments and local
// pictures and queues it, edits a queued mail, or shows a sent one. It never sends: its result
// (1 after a save that queued something new, else 2) tells the opener to start the sender.
class TFNewEmail : public QDialog
{
    Q_OBJECT
public:
    explicit TFNewEmail(QWidget *parent = nullptr);

    // mode 0 with "-1": a new mail; mode 1 with an EmailWaitID (then setEditValue) or an
    // EmailResultID (then setDispValue).
    void setEditFlag(int mode, const QString &rowId);
    void setDegignMode();
    void setSign(const QString &html);
    void setSendTo(const QString &text);
    void setSubject(const QString &text);
    void addAttachment(const QString &path);

    void setEditValue();
    void setDispValue();

    // False after a warning; the failing item is selected in its field.
    bool checkAddresses();
    bool AppendSaveEmail();
    enum class EditOutcome { Unchanged, Saved, Failed };
    EditOutcome EditSaveEmail();

    MailEditor *editor() const { return m_editor; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnSendClick();
    void btnWaitSendClick();
    // The fields, the document and the files as they stand.
    MailDraft draft() const;
    void clearChangeFlags();
    // False when there is no such row; a failed read has been shown.
    bool fill(const Fetched<StoredMail> &stored);

    GrowingTextField *msgSent;
    GrowingTextField *msgCC;
    GrowingTextField *msgSubject;
    AttachmentList *lvAttach;
    MailEditor *m_editor;
    QPushButton *btnAttach;
    QPushButton *btnSend;
    QPushButton *btnWaitSend;
    QLabel *m_attachLabel;

    int m_mode = 0;
    QString m_rowId = QStringLiteral("-1");
    bool m_attachChanged = false;
    bool m_addressChanged = false;
    bool m_loading = false;
    QString MOldDocSrc; // the body as the editor serialises it right after loading
};
