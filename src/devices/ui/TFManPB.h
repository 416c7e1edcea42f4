#pragma once

#include "customers/ui/CategoryReceivers.h"

#include <QDialog>

class DeviceHub;
class GridView;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class RecordTableModel;

// "手机电话薄管理": the phone book as the last download left it in S_MobilePB. Entries are found,
// corrected or deleted on the phone itself, exported, sent an SMS or added to the customers.
class TFManPB : public QDialog, public NodeIdReceiver
{
    Q_OBJECT
public:
    explicit TFManPB(DeviceHub *hub, QWidget *parent = nullptr);
    ~TFManPB() override;

    // The category "全部保存..." saves into, as the category picker hands it over.
    void setNodeId(const QString &classId) override { m_nodeId = classId; }
    // What the entry editor wrote to the phone.
    void setChangeData(int position, const QString &name, const QString &number);

    QLineEdit *E_find;
    QComboBox *CB_Type;
    QPushButton *BB_find, *BB_edit, *BB_delete, *BB_export, *SB_saveAll, *BB_close;
    GridView *DBGE_PB;
    QLabel *lblTotalNum;
    QMenu *PM_PB;
    QAction *N_edit, *N_delete, *N_export, *N_sms, *N_copyPerson;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    void PM_PBPopup();
    void BB_findClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_exportClick();
    void N_smsClick();
    void N_copyPersonClick();
    void SB_saveAllClick();

    DeviceHub *m_hub;
    RecordTableModel *m_model;
    QString m_nodeId;
    int m_changedPosition = 0;
    QString m_changedName, m_changedNumber;
};
