#pragma once

#include "messaging/MailLists.h"

#include <QDialog>

class GridView;
class MailListModel;
class MailPreview;
class QAction;
class QHBoxLayout;
class QPushButton;

// What the waiting and the sent mail list share: the grid, the preview of the current mail,
// the popup with 删除 and 清空, and 关闭.
class MailListWindow : public QDialog
{
    Q_OBJECT
public:
    // The rows shown now.
    int rowCount() const;

protected:
    MailListWindow(QWidget *parent, const QString &keyField);

    // Runs the statement, keeps the selection's key where it can, refreshes the caption and the
    // preview. False (with the error shown) when it failed.
    bool openStatement(const MailLists::Statement &statement);
    bool reopen();
    int currentId() const;
    virtual void refreshCaption() = 0;
    virtual void deleteClick() = 0;
    virtual void clearClick() = 0;

    GridView *DBGE_list;
    MailListModel *m_model;
    MailPreview *m_preview;
    QAction *N_del;
    QAction *N_clear;
    QPushButton *BB_close;
    QHBoxLayout *m_buttons;

private:
    void currentRowChanged();
    MailLists::Statement m_statement;
};
