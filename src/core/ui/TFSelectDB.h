#pragma once

#include "core/DatabaseSwitch.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

// Chooses the database file to switch to, with the list of files chosen before.
class TFSelectDB : public QDialog
{
    Q_OBJECT
public:
    explicit TFSelectDB(QWidget *parent = nullptr);

    static QString caption() { return QStringLiteral("切换数据库"); }

    void btnOKClick();
    void btnBrowseClick();
    void N_deleteClick();

signals:
    // A file passed every check; the dialog closes with OK after this.
    void databaseChosen(const QString &path);

private:
    void chkAutoOpenClick(bool checked);

    QLineEdit *edtFileName;
    QPushButton *btnBrowse;
    QListWidget *lstHis;
    QMenu *PopupMenu1;
    QAction *N_delete;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QCheckBox *chkAutoOpen;
    DatabaseHistory m_history;
};
