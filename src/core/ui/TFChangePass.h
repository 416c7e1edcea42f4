/*
 * Declares a dialog whose constructor builds the fields, whose showEvent places the cursor, and
 * whose BB_OKClick checks and saves the entries.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Changes the logged-in user's password (and name).
class TFChangePass : public QDialog
{
    Q_OBJECT
public:
    explicit TFChangePass(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BB_OKClick();

    QLineEdit *E_userName;
    QLineEdit *E_oldPass;
    QLineEdit *E_newPass;
    QLineEdit *E_newPass2;
    QPushButton *BB_OK;
    QPushButton *BB_exit;
};
