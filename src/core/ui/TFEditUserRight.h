#pragma once

#include "core/UserAccounts.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Edits one login user: name, password and the nineteen right flags. Opens on a new user;
// EditState switches it to an existing one. Its result is Accepted when it saved at least once.
class TFEditUserRight : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditUserRight(QWidget *parent = nullptr);
    ~TFEditUserRight() override;

    void EditState(int userId);
    bool isNewMode() const { return m_user.id == 0; }
    int userId() const { return m_user.id; }

    void done(int result) override;

private:
    void newRecord();
    void BB_newClick();
    void showRecord();
    void readForm();
    void setAllFlags(bool value);
    void nameLeft();
    void BB_saveClick();

    QLineEdit *DBEdit1;
    QLineEdit *DBEdit2;
    QList<QCheckBox *> m_flags; // L1 … L19
    QPushButton *BB_all;
    QPushButton *BB_none;
    QPushButton *BB_new;
    QPushButton *BB_save;
    QPushButton *BB_close;

    UserAccounts::UserRecord m_user;
    // New users entered before 新增 was pressed again; the next save writes them with the current one.
    QList<UserAccounts::UserRecord> m_pending;
    bool m_saved = false;
};
