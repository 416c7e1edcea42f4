/*
 * Checks the addresses of a single new mail and turns the draft into one queue row. checkAddresses
 * works on the caller's draft and may rewrite its fields, so it belongs before queue, which copies
 * them as they stand. backupMail only fills a draft; queue still has to store it.
 */
#include "messaging/MailDraft.h"

#include "core/BackupFiles.h"
#include "messaging/AttachmentCaption.h"
#include "messaging/MailBodyBuilder.h"

#include <QFileInfo>

namespace MailDrafts {

namespace {

std::optional<AddressProblem> checkField(QString &field, AddressProblem::Field which)
{
    const QString trimmed = field.trimmed();
    if (trimmed.contains(QLatin1Char(',')))
        field = MailAddresses::commasToSemicolons(trimmed);
    // The search runs after the commas were replaced, so start and length count in the field as it
    // now stands, not as it was typed.
    const auto problem = MailAddresses::findInvalid(field);
    if (!problem)
        return std::nullopt;
    return AddressProblem{which, problem->start, int(problem->item.size()), problem->text};
}

} // namespace

std::optional<AddressProblem> checkAddresses(MailDraft &draft)
{
    if (draft.sendTo.trimmed().isEmpty())
        return AddressProblem{AddressProblem::SendTo, -1, 0, QStringLiteral("请填写收件人Email地址。")};
    if (auto problem = checkField(draft.sendTo, AddressProblem::SendTo))
        return problem;
    if (draft.cc.trimmed().isEmpty())
        return std::nullopt;
    return checkField(draft.cc, AddressProblem::Cc);
}

MailSaved queue(QSqlDatabase db, const MailDraft &draft)
{
    const BuiltMailBody built = MailBodyBuilder().build(draft.documentHtml, draft.plainText);
    SingleMail mail;
    mail.sendTo = draft.sendTo;
    mail.cc = draft.cc;
    mail.subject = draft.subject;
    mail.body = built.body;
    mail.attachments = draft.attachments;
    mail.pictures = built.pictures;
    return MailQueue(db).appendSingle(mail);
}

MailDraft backupMail(const QString &mailbox, const QString &archive, const QDate &today, const QString &blankDocument)
{
    MailDraft draft;
    draft.sendTo = mailbox;
    draft.subject = BackupFiles::shortDate(today) + QStringLiteral("备份");
    draft.documentHtml = blankDocument;
    // The size in the caption is read from the disk here, so the archive must be completely
    // written by now; a missing file counts as 0 bytes.
    draft.attachments.append({archive, attachmentCaption(archive, QFileInfo(archive).size())});
    return draft;
}

} // namespace MailDrafts
