#pragma once

#include "CustomerEditorOwner.h"
#include "CustomerPickTarget.h"

#include "customers/CustomerFilter.h"
#include "customers/ui/CategoryReceivers.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>

class CategoryTreeModel;
class CountedTreeModel;
class CustomerListModel;
class GridLayoutKeeper;
class GridView;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

// The customer search window and the customer picker of the whole program: customers by any
// box or category, edited, added, deleted, printed, exported, moved, and handed to the window
// that opened it. An owner that is a CustomerPickTarget sets the role: a double click serves it,
// and the customers it collects (group mail, envelopes) are its own. Any other owner gets the
// plain search, whose group-mail and envelope queues are requests it reads after exec().
class TFSearchPerson : public QDialog, public MoveTargetOwner, public CustomerEditorOwner
{
    Q_OBJECT
public:
    enum { ResultOk = 1, ResultCancel = 2 };

    explicit TFSearchPerson(QWidget *owner = nullptr);

    // The customers of that customer number, as typed into 客户编号 and searched.
    void searchCustomNo(const QString &customNo);
    ~TFSearchPerson() override;

    // Customers were queued for group mail or envelopes for someone other than the owner that
    // collects them: the opener follows with the composer or the envelope printing.
    bool groupEmailRequested() const { return m_groupEmailRequested; }
    bool printCoversRequested() const { return m_printCoversRequested; }
    // The owner served by a double click and collecting its own queue; null for the plain search.
    CustomerPickTarget *pickTarget() const { return m_target; }
    static int currentClassId();
    static void resetUnitState();
    // The window F3 and most openers keep; null while none is open.
    static TFSearchPerson *instance();

    // A call on the line: the customer opened from the list is logged with the call and its
    // editor stays on top without blocking the picker.
    void setIncomingCall(const QString &number, const QString &kind, const QString &recordWindow);

    void setNewCustomId(int customId) override;
    void setMoveClassId(int classId) override;
    void selectCustomer(const QString &customId);
    // Lists the opener's own customers (the dashboard counters, caller ID, card swipe).
    void showCustomers(const CustomerFilter &filter, const QString &caption = {});
    void Refresh_DBTree();
    // The user-field search's filter; the default sort and the last search stay.
    void setFieldFilter(const CustomerFilter &filter);
    // The field of the first grid column (in grid order) with that title; empty when none.
    QString fieldNameOfCaption(const QString &caption) const;
    void applyDefaultSort();

    CustomerListModel *listModel() const { return m_model; }
    CategoryTreeModel *treeModel() const { return m_tree; }
    GridView *grid() const { return DBGE_list; }
    CustomerFilter lastFilter() const;
    QString nodeText(int classId) const; // the tree's text with its count

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void FormCreate();
    bool loadList(const CustomerFilter &filter);
    void loadTree();
    void countLegends();
    CustomerSearchBoxes boxes() const;
    QHash<int, QString> categoryNames() const;
    int currentRow() const;

    void BQueryClick();
    void BB_ClearClick();
    void SB_SearchFieldClick();
    void N_DefaultSortClick();
    void DBTreeView1Click();
    void quickFilter(const CustomerFilter &filter);
    void DBGE_listDblClick();
    void N_AppendClick();
    void N_editClick();
    void N_DialupClick();
    void N_PrintExpressClick();
    void N_deleteClick();
    void N_clearClick();
    void N_MoveNodeClick();
    void N_ExportMobieNoClick();
    void N_RefreshTreeClick();
    void N_ManTreeClick();
    void N_smsClick();
    void btnGroupEmailClick();
    void btnPrintCoverClick();
    void BB_printClick();
    void cxTE_MaxDaysChanged();
    void PM_listPopup();
    void showSavedCustomer(int customId);
    bool targetWants(CustomerPickTarget::Wants wants) const;

    QLineEdit *E_num, *E_customCompany, *E_companyAddress, *E_customCity, *E_CustomType, *E_ContactEmail,
        *E_customPosition, *E_whoSale, *E_customProvince, *E_nodeName, *E_name, *E_CustomNo, *E_Remark, *E_QQ,
        *E_MSN, *edtCustomNotice, *edtWangwang;
    QComboBox *E_Sex;
    QCheckBox *chkBegin, *chkEnd;
    QDateEdit *DTPicker_Begin, *DTPicker_End;
    QPushButton *BQuery, *BB_Clear, *SB_SearchField;

    QTreeView *DBTreeView1;
    CategoryTreeModel *m_tree;
    CountedTreeModel *m_counted;
    GridView *DBGE_list;
    CustomerListModel *m_model;
    GridLayoutKeeper *m_layout = nullptr;
    CustomerFilter m_listFilter;

    QLabel *ST_num, *Label4, *lblNotContact, *lblExpired;
    QLineEdit *cxTE_MaxDays;
    bool m_maxDaysEdited = false;
    QPushButton *SB_SelectAll, *btnPrintCover, *btnGroupEmail, *btnRovirUVU, *BB_report, *BB_print, *BB_exit;

    QMenu *PM_list;
    QAction *N_Append, *N_edit, *N_delete, *N_clear, *N_sms, *N_GroupEmail, *N_MoveNode, *N_hideCol, *N_notContact,
        *N_OnlyMobile, *N_OnlyEmail, *N_ExportMobieNo, *N_PrintExpress, *N_DefaultSort, *N_Dialup;
    QList<QAction *> m_rowActions;
    QSet<QAction *> m_unavailable;
    QMenu *pmTree;
    bool m_closing = false;
    QString m_callNumber;
    QString m_callKind;
    QString m_callRecordWindow;
    CustomerPickTarget *m_target;
    int m_result = ResultCancel;
    bool m_groupEmailRequested = false;
    bool m_printCoversRequested = false;
};
