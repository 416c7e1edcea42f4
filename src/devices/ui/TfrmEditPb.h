#pragma once

#include <QDialog>

class DeviceHub;
class QComboBox;
class QLineEdit;
class QPushButton;
class TFManPB;

// "编辑电话本": one phone-book entry written back to the phone. The dialog stays open after a
// save; it closes with OK once something was written.
class TfrmEditPb : public QDialog
{
    Q_OBJECT
public:
    TfrmEditPb(DeviceHub *hub, TFManPB *owner);

    void setEntry(int position, const QString &name, const QString &number);

    QLineEdit *E_position, *E_name, *E_number;
    QComboBox *CB_store;
    QPushButton *BB_save, *BB_cancel;

public slots:
    void reject() override;

private:
    void BB_saveClick();

    DeviceHub *m_hub;
    TFManPB *m_owner;
    bool m_saved = false;
};
