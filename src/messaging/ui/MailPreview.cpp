/*
 * Shows one mail of a list: recipients, subject, body and attachments. showRow empties the view,
 * fills the head from the model's row, and then reads the body from the database by the mail's
 * serialNo. The body's source goes into the hidden cxMemo1, which supplies both the browser and
 * bodySource. m_serialNo remembers the mail on show, with 0 for none, and the attachment button
 * reads its list by that number when clicked.
 */
#include "messaging/ui/MailPreview.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "messaging/MailLists.h"
#include "messaging/MailQueue.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The desktop's icon for the file's type, whether the file is there or not.
QIcon iconOfType(const QString &fileName)
{
    // Built at the first call rather than at program start, then shared by later calls.
    static QFileIconProvider provider;
    // The suffix is what follows the last dot: report.final.pdf gives pdf, and the icon is asked
    // for file.pdf.
    const QString suffix = QFileInfo(fileName).suffix();
    return provider.icon(QFileInfo(QStringLiteral("file.") + suffix));
}

} // namespace

MailPreview::MailPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MailPreview"));
    const auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    cxlbSentTo = label("cxlbSentTo");
    cxlbSubject = label("cxlbSubject");
    SB_Attach = new QToolButton(this);
    SB_Attach->setObjectName(QStringLiteral("SB_Attach"));
    SB_Attach->setToolTip(QStringLiteral("该邮件包含附件"));
    SB_Attach->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    SB_Attach->hide();
    pmAttach = new QMenu(this);
    pmAttach->setObjectName(QStringLiteral("pmAttach"));
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // Otherwise the browser would load a clicked link in place of the mail. anchorClicked is still
    // emitted, and the handler below decides what happens.
    WebBrowser1->setOpenLinks(false);
    cxMemo1 = new QPlainTextEdit(this);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->hide();

    auto *head = new QGridLayout;
    head->addWidget(new QLabel(QStringLiteral("收件人："), this), 0, 0);
    head->addWidget(cxlbSentTo, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("主题："), this), 1, 0);
    head->addWidget(cxlbSubject, 1, 1);
    head->addWidget(SB_Attach, 0, 2, 2, 1);
    head->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(head);
    layout->addWidget(WebBrowser1, 1);
    layout->addWidget(cxMemo1);

    connect(SB_Attach, &QToolButton::clicked, this, &MailPreview::SB_AttachClick);
    // A mail's links come from whoever wrote it: only web addresses go to the desktop.
    connect(WebBrowser1, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { ShellOpen::openWebLink(this, url, QStringLiteral("邮件")); });
}

void MailPreview::clear()
{
    cxlbSentTo->clear();
    cxlbSubject->clear();
    SB_Attach->hide();
    cxMemo1->clear();
    WebBrowser1->clear();
    m_serialNo = 0;
}

void MailPreview::showRow(const RecordTableModel *model, int row)
{
    // Clearing comes before the checks and the database read. An invalid row thus leaves the view
    // empty, and a failed read leaves the new head over an empty body, not over the former mail's
    // text.
    clear();
    if (!model || row < 0 || row >= model->rowCount())
        return;
    const QString sendTo = model->value(row, QStringLiteral("SendToList")).toString();
    const QString cc = model->value(row, QStringLiteral("CCList")).toString();
    m_serialNo = model->value(row, QStringLiteral("serialNo")).toInt();
    SB_Attach->setVisible(DbValue::toBool(model->value(row, QStringLiteral("isAttach"))));
    // The copy label appears just when there are copies: "a" with copies to "b" reads "a  抄送：b".
    cxlbSentTo->setText(cc.isEmpty() ? sendTo : sendTo + QStringLiteral("  抄送：") + cc);
    cxlbSubject->setText(model->value(row, QStringLiteral("EmailSubject")).toString());
    const auto source = MailLists::documentSource(Database::connection(), m_serialNo);
    if (source.isFailed()) {
        Prompt::error(this, source.error());
        return;
    }
    cxMemo1->setPlainText(source.value());
    // Taken from the memo and not from the result, so the browser renders the same text that
    // bodySource returns.
    WebBrowser1->setHtml(cxMemo1->toPlainText());
}

QString MailPreview::bodySource() const
{
    return cxMemo1->toPlainText();
}

void MailPreview::SB_AttachClick()
{
    if (m_serialNo == 0)
        return;
    const auto attachments = MailQueue(Database::connection()).attachments(m_serialNo);
    if (attachments.isFailed()) {
        Prompt::error(this, attachments.error());
        return;
    }
    // The menu is filled anew at each click; clear also deletes the actions the menu owns, and
    // their connections go with them.
    pmAttach->clear();
    for (const MailAttachment &attachment : attachments.value()) {
        QAction *item = pmAttach->addAction(iconOfType(attachment.fileName), attachment.caption);
        // Copied into the handler, because popup returns at once and the list of attachments is
        // gone by the time an item is picked.
        const QString fileName = attachment.fileName;
        connect(item, &QAction::triggered, this, [fileName] { ShellOpen::openFile(fileName); });
    }
    pmAttach->popup(SB_Attach->mapToGlobal(SB_Attach->rect().bottomRight()));
}
