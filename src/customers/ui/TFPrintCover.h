#pragma once

#include "customers/ui/CustomerPickTarget.h"

#include <QDialog>

class GridView;
class QComboBox;
class QMenu;
class QPushButton;
class RecordTableModel;

// "打印信封": the customers queued for envelopes, printed one envelope a page from the envelope
// form beside the program. The queue is emptied whenever the window closes.
class TFPrintCover : public QDialog, public CustomerPickTarget
{
    Q_OBJECT
public:
    explicit TFPrintCover(QWidget *parent = nullptr);
    ~TFPrintCover() override;

    Wants pickWants() const override { return Wants::PrintCoverQueue; }
    void takePickedCustomer(const QString &) override {}

    void printCovers(bool firstOnly);
    void done(int result) override;

private:
    void reopen();
    void btnEditClick();
    void btnAddCustomClick();
    void N_DeleteClick();
    void N_ClearInvalidClick();

    RecordTableModel *m_model;
    GridView *DBGE_Wait;
    QMenu *pmWait;
    QComboBox *cxCB_head;
    QPushButton *btnEdit, *btnAddCustom, *btnPrintTest, *btnPrintCover, *btnExit;
};
