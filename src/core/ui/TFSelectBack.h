#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

// How to back up: into a folder (target 1) or by mail (target 2). OK hands the choice to the
// owner through backupTargetChosen; "高级..." opens the scheduled-backup settings.
class TFSelectBack : public QDialog
{
    Q_OBJECT
public:
    enum Target { None = 0, Disk = 1, Mail = 2 };

    explicit TFSelectBack(QWidget *parent = nullptr);

signals:
    void backupTargetChosen(int target, const QString &folder);
    // The scheduled-backup settings were saved from "高级...".
    void scheduleChanged();

public slots:
    void reject() override;

private:
    void updateMailbox();
    void btnSetupClick();
    void btnAdvancedClick();
    void btnOKClick();
    void saveMailbox();

    QRadioButton *m_rbDisk;
    QRadioButton *m_rbEmail;
    QLineEdit *m_mailbox;
    QLineEdit *m_folder;
    QPushButton *m_setup;
    QPushButton *m_advanced;
    QPushButton *m_ok;
    QPushButton *m_close;
    QString m_loadedMailbox;
};
