/*
 * Shows a mail's attachments as captioned icons, while m_paths holds each item's path at the same
 * index as its row. Picked files and stored attachments both go in through append, and
 * removeSelected takes the row out of both lists, so the two stay in step. The list hides itself
 * while it is empty and otherwise sets its height to fit its items.
 */
#include "AttachmentList.h"

#include "core/ui/FileDialog.h"
#include "messaging/AttachmentCaption.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>

AttachmentList::AttachmentList(QWidget *parent)
    : QListWidget(parent)
    , m_add(new QAction(QStringLiteral("添加(&A)"), this))
    , m_remove(new QAction(QStringLiteral("删除(&D)"), this))
{
    setObjectName(QStringLiteral("lvAttach"));
    // Each file on one line with its icon, side by side as room allows: under an icon in a
    // grid cell a long name was cut.
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setSpacing(4);
    setIconSize(QSize(16, 16));
    // Items cannot be dragged about, which would part the rows from m_paths.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    m_add->setObjectName(QStringLiteral("N_addAttach"));
    m_remove->setObjectName(QStringLiteral("N_delAttach"));
    // Nothing is selected yet; the selection handler below enables it.
    m_remove->setEnabled(false);
    addAction(m_add);
    addAction(m_remove);
    connect(m_add, &QAction::triggered, this, &AttachmentList::chooseAndAdd);
    connect(m_remove, &QAction::triggered, this, &AttachmentList::removeSelected);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { m_remove->setEnabled(!selectedItems().isEmpty()); });
    hide();
}

void AttachmentList::chooseAndAdd()
{
    const QString path = FileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("所有文件 (*)"));
    if (!path.isEmpty())
        addAttachment(path);
}

void AttachmentList::addAttachment(const QString &path)
{
    // QFileInfo gives size 0 for a file that does not exist, so such a path is still added.
    append(path, attachmentCaption(path, QFileInfo(path).size()));
    emit attachmentsChanged();
}

void AttachmentList::addStored(const MailAttachment &attachment)
{
    // Emits no attachmentsChanged, unlike addAttachment.
    append(attachment.fileName, attachment.caption);
}

void AttachmentList::append(const QString &path, const QString &caption)
{
    static QFileIconProvider icons;
    m_paths.append(path);
    auto *item = new QListWidgetItem(icons.icon(QFileInfo(path)), caption, this);
    item->setToolTip(path);
    setVisible(true);
    setFixedHeight(fittedHeight());
}

void AttachmentList::removeSelected()
{
    const int row = currentRow();
    if (row < 0 || selectedItems().isEmpty())
        return;
    // takeItem hands ownership to the caller, so the item is deleted here.
    delete takeItem(row);
    m_paths.removeAt(row);
    setVisible(count() > 0);
    if (count() > 0)
        setFixedHeight(fittedHeight());
    emit attachmentsChanged();
}

QList<MailAttachment> AttachmentList::attachments() const
{
    QList<MailAttachment> out;
    for (int i = 0; i < count(); ++i)
        out.append({m_paths.value(i), item(i)->text()});
    return out;
}

int AttachmentList::fittedHeight() const
{
    if (count() == 0)
        return 0;
    // Item positions may be out of date after an insert or removal, so the layout is forced before
    // the last item is measured.
    const_cast<AttachmentList *>(this)->doItemsLayout();
    // With a frame width of 1, a last item ending at 23 gives 23 + 2 + 6 = 31; one ending at 90 is
    // held to 75.
    return qMin(visualItemRect(item(count() - 1)).bottom() + 2 * frameWidth() + 6, 75);
}
