#pragma once

#include <QDialog>

class GridView;
class QPushButton;
class RecordTableModel;

// The login users and their rights. Keeps at least one user, and at least one who may manage
// users. Its result is Accepted when a user was added, changed or deleted.
class TFManUserRight : public QDialog
{
    Q_OBJECT
public:
    explicit TFManUserRight(QWidget *parent = nullptr);

    void done(int result) override;

    static QString onlyManagerText() { return QStringLiteral("该用户目前唯一具有管理用户权限，\n\r请不要删出！"); }
    static QString noManagerText()
    {
        return QStringLiteral("不存在具有管理用户权限的用户，请选定\n\r一用户，取消其“禁止管理用户”！");
    }

private:
    void loadList(int selectUserId = 0);
    int currentUserId() const;
    void BB_addClick();
    void BB_editClick();
    void BB_delClick();

    GridView *DBGrid1;
    RecordTableModel *m_model;
    QPushButton *BB_add;
    QPushButton *BB_edit;
    QPushButton *BB_del;
    QPushButton *BB_close;
    bool m_changed = false;
};
