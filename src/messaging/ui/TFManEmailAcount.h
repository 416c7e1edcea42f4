#pragma once

#include "messaging/MailAccounts.h"

#include <QDialog>

class GridView;
class QPushButton;
class QSpinBox;
class RecordTableModel;

// The mail accounts ("邮件账户") and the sender's global pause. Its result is 1 when an account
// was added, changed or deleted, else 2.
class TFManEmailAcount : public QDialog
{
    Q_OBJECT
public:
    explicit TFManEmailAcount(QWidget *parent = nullptr);

    void done(int result) override;

private:
    void loadList(int selectId = 0);
    int currentId() const;
    void BB_addClick();
    void BB_editClick();
    void BB_delClick();

    GridView *DBGE_list;
    RecordTableModel *m_model;
    QSpinBox *StrDef2;
    QSpinBox *StrDef3;
    QPushButton *BB_add;
    QPushButton *BB_edit;
    QPushButton *BB_del;
    QPushButton *BB_close;
    MailPause m_pause;
    bool m_pauseChanged = false;
    bool m_changed = false;
};
