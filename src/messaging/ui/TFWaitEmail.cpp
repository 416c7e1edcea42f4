/*
 * Lists the mails waiting to be sent and lets the user edit, delete or send them. The base class
 * supplies the list, the button row and the reading of the statement; this class adds the columns,
 * the send button and the actions. After an edit or a deletion the list is read again. Whether
 * something was deleted is remembered and becomes the dialog result.
 */
#include "messaging/ui/TFWaitEmail.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/TfrmShowProgress.h"
#include "core/ui/WaitCursor.h"
#include "messaging/MailQueue.h"
#include "messaging/ui/MailComposerOpeners.h"
#include "messaging/ui/MailListModel.h"
#include "messaging/ui/TFNewEmail.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>

TFWaitEmail::TFWaitEmail(QWidget *parent)
    : MailListWindow(parent, QStringLiteral("EmailWaitID"))
{
    setObjectName(QStringLiteral("TFWaitEmail"));
    m_model->setColumns({GridColumn::text(QStringLiteral("showAttach"), QStringLiteral("附件")).centred(),
                         GridColumn::text(QStringLiteral("SendToList"), QStringLiteral("收件人")),
                         GridColumn::text(QStringLiteral("EmailSubject"), QStringLiteral("主题")),
                         GridColumn::dateTime(QStringLiteral("WriteTime"), QStringLiteral("撰写时间")),
                         GridColumn::text(QStringLiteral("prefixWord"), QStringLiteral("称呼")),
                         GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                         GridColumn::text(QStringLiteral("CustomCompany"), QStringLiteral("公司名称")),
                         GridColumn::text(QStringLiteral("CCList"), QStringLiteral("抄送"))});
    // Lets several rows be marked at once, which deleteClick relies on to remove them in one go.
    DBGE_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BB_send = FormKit::button(this, "BB_send", QStringLiteral("立即发送"));
    BB_send->setAutoDefault(false);
    m_buttons->insertWidget(0, BB_send);

    connect(BB_send, &QPushButton::clicked, this, &TFWaitEmail::BB_sendClick);
    connect(DBGE_list, &GridView::doubleClicked, this, [this] {
        // An id of 0 stands for no current row, so a double click then opens nothing.
        if (const int id = currentId())
            openMail(id, false);
    });
    openStatement(MailLists::waiting());
}

void TFWaitEmail::refreshCaption()
{
    setWindowTitle(QStringLiteral("待发邮件列表(") + QString::number(rowCount()) + QLatin1Char(')'));
}

// The composer is told which mail it edits before setEditValue is called; both have to happen
// before it is shown. The second parameter plays no part here.
void TFWaitEmail::openMail(int id, bool)
{
    TFNewEmail composer(this);
    composer.setEditFlag(1, QString::number(id));
    composer.setEditValue();
    composer.exec();
    // A saved edit may change the recipients or subject shown; the row stays selected.
    reopen();
}

// Starts the sender first and then closes this list, which goes through done() like any other
// close.
void TFWaitEmail::BB_sendClick()
{
    MailComposerOpeners::startSender(this);
    close();
}

void TFWaitEmail::deleteClick()
{
    if (rowCount() == 0 || currentId() == 0)
        return;
    if (Prompt::ask(this, QStringLiteral("选定的邮件还没有发送，确定要删除吗？")) != Prompt::Yes)
        return;
    // The ids are collected before anything is removed, because row numbers mean nothing once the
    // list has changed. With no row marked, the current one is taken.
    QList<int> ids;
    const QList<int> rows = DBGE_list->selectedRecordRows();
    for (const int row : rows)
        ids.append(m_model->keyOf(row).toInt());
    if (ids.isEmpty())
        ids.append(currentId());

    {
        WaitCursor wait;
        // The progress window is handed to the removal along with a callback, so errors are shown
        // while the removal runs.
        TfrmShowProgress progress(this);
        progress.setTitle(QStringLiteral("正在删除待发邮件，请稍候......"));
        progress.show();
        progress.setCancelEnabled(true);
        MailLists::removeQueued(Database::connection(), ids, progress, [this](const QString &error) {
            Prompt::error(this, error, QStringLiteral("删除错误"));
        });
        progress.hide();
    }
    m_deleted = true;
    reopen();
    // The marks belonged to the rows before the deletion; clearing them keeps a second delete from
    // taking rows the user did not pick.
    DBGE_list->clearSelection();
}

// Empties the whole queue in one call, whatever is marked. Only a removal that did not fail counts
// as a deletion for the result, but the list is read again either way.
void TFWaitEmail::clearClick()
{
    if (rowCount() == 0)
        return;
    if (Prompt::ask(this, QStringLiteral("邮件还没有发送，确定要全部删除吗？")) != Prompt::Yes)
        return;
    QString error;
    if (MailQueue(Database::connection()).clearQueue(&error) == MailQueue::Removal::Failed)
        Prompt::error(this, error, QStringLiteral("删除错误"));
    else
        m_deleted = true;
    reopen();
}

// The code handed in is ignored: the opener gets Accepted if mails were deleted, however the
// window was closed.
void TFWaitEmail::done(int)
{
    QDialog::done(m_deleted ? Accepted : Rejected);
}
