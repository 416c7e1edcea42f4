#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;

// The scheduled-backup settings (Autoback.ini). After a save it emits settingsSaved so the
// owner reloads its schedule.
class TFAutoBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TFAutoBackup(QWidget *parent = nullptr);

signals:
    void settingsSaved();

private:
    void updateBoxes();
    void btnOKClick();

    QRadioButton *m_rbAuto;
    QRadioButton *m_rbAutoHD;
    QRadioButton *m_rbNotAuto;
    QComboBox *m_cbbDay;
    QComboBox *m_cbbTime;
    QPushButton *m_ok;
    QPushButton *m_close;
};
