/*
 * Lists sent mails and lets the user view, delete or clear them. The constructor loads the full
 * list; QueryEmail and openSentBetween then replace it with a narrower one, and all three go
 * through the base window's openStatement. Deleting and clearing ask first, work through MailQueue
 * on the shared connection, and then call reopen to show the result.
 */
#include "messaging/ui/TFAlreadyEmail.h"

#include "core/Database.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "messaging/MailQueue.h"
#include "messaging/ui/MailListModel.h"
#include "messaging/ui/TFNewEmail.h"

TFAlreadyEmail::TFAlreadyEmail(QWidget *parent)
    : MailListWindow(parent, QStringLiteral("EmailResultID"))
{
    setObjectName(QStringLiteral("TFAlreadyEmail"));
    m_model->setColumns({GridColumn::text(QStringLiteral("showAttach"), QStringLiteral("附件")).centred(),
                         GridColumn::text(QStringLiteral("SendToList"), QStringLiteral("收件人")),
                         GridColumn::text(QStringLiteral("EmailSubject"), QStringLiteral("主题")),
                         GridColumn::dateTime(QStringLiteral("SendDate"), QStringLiteral("发送时间")),
                         GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                         GridColumn::text(QStringLiteral("CustomCompany"), QStringLiteral("公司名称")),
                         GridColumn::text(QStringLiteral("isOk"), QStringLiteral("发送结果")),
                         GridColumn::text(QStringLiteral("CCList"), QStringLiteral("抄送"))});
    // One row at a time, since viewing and deleting both work on the single id from currentId.
    DBGE_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(DBGE_list, &GridView::doubleClicked, this, [this] {
        // An id of 0 means there is no mail to open.
        if (const int id = currentId())
            openMail(id, true);
    });
    openList();
}

void TFAlreadyEmail::openList()
{
    openStatement(MailLists::sent());
}

void TFAlreadyEmail::QueryEmail(const QVariant &customId)
{
    openStatement(MailLists::sentOfCustomer(customId));
}

void TFAlreadyEmail::openSentBetween(const QDate &first, const QDate &last)
{
    openStatement(MailLists::sentBetween(first, last));
}

void TFAlreadyEmail::refreshCaption()
{
    setWindowTitle(QStringLiteral("已发邮件列表(") + QString::number(rowCount()) + QLatin1Char(')'));
}

// The flag is left unnamed because this list treats its mails alike; the double click passes true.
void TFAlreadyEmail::openMail(int id, bool)
{
    TFNewEmail viewer(this);
    // The id is handed over before setDispValue is called, and both come before the modal exec().
    viewer.setEditFlag(1, QString::number(id));
    viewer.setDispValue();
    viewer.exec();
}

void TFAlreadyEmail::deleteClick()
{
    const int id = currentId();
    if (rowCount() == 0 || id == 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除该邮件吗？")) != Prompt::Yes)
        return;
    QString error;
    if (MailQueue(Database::connection()).removeSent(id, &error) == MailQueue::Removal::Failed)
        Prompt::error(this, error, QStringLiteral("删除错误"));
    // Also reached after a failure, so the list is read again whatever the removal did.
    reopen();
}

void TFAlreadyEmail::clearClick()
{
    if (rowCount() == 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所有已发邮件吗？")) != Prompt::Yes)
        return;
    QString error;
    switch (MailQueue(Database::connection()).clearSent(&error)) {
    // A refusal leaves the list as it is, so this returns without reopening; the other two
    // outcomes fall out of the switch to reopen().
    case MailQueue::Removal::Refused: Prompt::warn(this, error); return;
    case MailQueue::Removal::Failed: Prompt::error(this, error, QStringLiteral("删除错误")); break;
    case MailQueue::Removal::Done: break;
    }
    reopen();
}
