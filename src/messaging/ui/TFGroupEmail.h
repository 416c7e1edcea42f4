#pragma once

#include "customers/ui/CustomerPickTarget.h"

#include <QDialog>

class AttachmentList;
class GrowingTextField;
class MailEditor;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class RecordTableModel;
class TMyDBGridEh;

// The group mail composer ("批量发送邮件"): one HTML mail queued once per customer of
// S_GroupEmailTemp, each copy with its own salutation and company. Every close empties the
// recipient table; the result is always 2.
class TFGroupEmail : public QDialog, public CustomerPickTarget
{
    Q_OBJECT
public:
    explicit TFGroupEmail(QWidget *parent = nullptr);

    void setDegignMode();
    void setSign(const QString &html);
    // Reads S_GroupEmailTemp again.
    void openRecipients();
    bool GroupSaveEmail();

    MailEditor *editor() const { return m_editor; }
    RecordTableModel *recipients() const { return m_model; }

    void done(int result) override;

    // The picker queues the customers chosen there into S_GroupEmailTemp.
    Wants pickWants() const override { return Wants::GroupEmailQueue; }
    void takePickedCustomer(const QString &) override {}

private:
    void btnOKClick();
    void addCustomers();
    void btnLoadHtmlClick();
    void deleteRecipient();
    void clearInvalid();
    void updateSalutationLabels();
    int usableRecipients() const;

    TMyDBGridEh *DBGE_Wait;
    RecordTableModel *m_model;
    GrowingTextField *msgSubject;
    QComboBox *cxCB_SubHead;
    QCheckBox *chkSubCom;
    QLabel *lblSubHeader;
    AttachmentList *lvAttach;
    MailEditor *m_editor;
    QComboBox *cxCB_head;
    QLabel *ST_Header;
    QCheckBox *chkBodyCom;
    QPushButton *btnLoadHtml;
    QPushButton *btnAttach;
    QPushButton *btnAddCustom;
    QPushButton *btnOK;
    QAction *N_add;
    QAction *N_delete;
    QAction *N_clearInvalid;
};
