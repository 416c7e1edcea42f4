#pragma once

#include "messaging/MailQueue.h"

#include <QListWidget>
#include <QStringList>

class QAction;

// The composers' attachment list: small icons by file type, the caption with the size, and
// the menu "添加(&A)" / "删除(&D)". The full paths are kept in list order.
class AttachmentList : public QListWidget
{
    Q_OBJECT
public:
    explicit AttachmentList(QWidget *parent = nullptr);

    // A file from disk: its caption is made from its size now.
    void addAttachment(const QString &path);
    // A stored attachment with its caption.
    void addStored(const MailAttachment &attachment);
    void removeSelected();
    // Asks for a file as the attach buttons do.
    void chooseAndAdd();

    QList<MailAttachment> attachments() const;
    QStringList paths() const { return m_paths; }
    int fittedHeight() const;

signals:
    void attachmentsChanged();

private:
    void append(const QString &path, const QString &caption);

    QStringList m_paths;
    QAction *m_add;
    QAction *m_remove;
};
