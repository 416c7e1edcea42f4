#pragma once

#include "SmsTextTarget.h"

#include <QDialog>

class CategoryTreeModel;
class DropDownComboBox;
class GridView;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class RecordTableModel;

// The group SMS composer ("群发短信"): the opener stages recipients in Temp_Ready_sms (or
// leaves it empty), the user adds customers from the list of those not sent to lately, and
// one text with per-customer salutation and points is queued for every staged row. Closing
// always empties the staging table.
class TFGroupSend : public QDialog, public SmsTextTarget
{
    Q_OBJECT
    Q_INTERFACES(SmsTextTarget)
public:
    explicit TFGroupSend(QWidget *owner = nullptr);

    // The text the template library hands back.
    void setSmsText(const QString &text) override;

    RecordTableModel *customers() const { return m_customers; }
    RecordTableModel *staged() const { return m_staged; }
    GridView *customerGrid() const { return DBGE_list; }
    GridView *stagedGrid() const { return DBGE_wait; }

    // The customer list again with the current filters.
    void openList();
    void openStaged();

    void done(int result) override;

private:
    void buildControls();
    void loadCategories();
    void chooseCategory(int index);
    void addCustomers(bool all);
    void removeStaged(bool all);
    void btnSearchClick();
    void viewCustomer();
    void showSalutationHints();
    void headListClosed();
    void insertAtCaret(const QString &text);
    void insertSalutation();
    void showCount();
    void btnSmsLibClick();
    void BB_SaveClick();

    CategoryTreeModel *m_tree;
    int m_categoryId = -1;
    QComboBox *DBLTV_cat;
    QRadioButton *RB_lt, *RB_yd, *RB_all;
    QSpinBox *SE_Hour;
    GridView *DBGE_list, *DBGE_wait;
    RecordTableModel *m_customers, *m_staged;
    QLabel *lblCount;
    QLineEdit *E_recCount, *edtCustomName;
    QPushButton *B_add, *B_selectAll, *B_delete, *B_deleteAll, *B_allPerson, *btnSearch, *BB_Save;
    QPlainTextEdit *M_sms;
    QLabel *ST_showNum, *ST_Header, *lbl_postion;
    DropDownComboBox *cxCB_head;
    QCheckBox *chkNick;
    QToolButton *btnSmsLib;
    QMenu *PM_sms;
    QAction *N_copy, *N_paste;
    QString m_libraryText;
};
