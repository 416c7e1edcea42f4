#pragma once

#include "CustomerEditorOwner.h"

#include "customers/CustomerFilter.h"
#include "customers/ui/CategoryReceivers.h"

#include <QDialog>
#include <QList>
#include <QSet>

class CategoryTreeEditor;
class CategoryTreeModel;
class CustomerListModel;
class GridLayoutKeeper;
class GridView;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

// The customer list: the category tree, the customers of the clicked category with their
// marks, and what is done to them (delete, move, carrier fill, export, tree editing).
class TFManPerson : public QDialog, public MoveTargetOwner, public CustomerEditorOwner
{
    Q_OBJECT
public:
    explicit TFManPerson(QWidget *parent = nullptr);
    ~TFManPerson() override;

    void setNewCustomId(int customId) override;
    void setMoveClassId(int classId) override;
    void Refresh_DBTree();

    // State shared by every list window for the whole run of the program.
    static int currentClassId();
    static QString currentClassName();
    static CustomerFilter batchSelection();
    static void resetUnitState();

    CustomerListModel *listModel() const { return m_model; }
    CategoryTreeModel *treeModel() const { return m_tree; }
    GridLayoutKeeper *layoutKeeper() const { return m_layout; }

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void FormCreate();
    void loadList(const CustomerFilter &filter);
    void applyDefaultSort();
    void loadRepeatMobiles();
    void countNotContacted();
    void applyMyFieldTitles();
    int currentRow() const; // -1 for an empty list
    QList<int> chosenCustomIds();

    void DBTreeView1Click();
    void B_addClick();
    void btnImportClick();
    void BB_editClick();
    void BB_deleteClick();
    void N_clearClick();
    void N_viewRepeatClick();
    void N_smsClick();
    void N_batchEditClick();
    void N_MoveNodeClick();
    void N_FillMobieTypeClick();
    void N_BatchBirthClick();
    void BB_reportClick();
    void BManDirClick();
    void lblNotContactClick();
    void cxTE_MaxDaysChanged();
    void PM_listPopup();
    void pmTreeviewPopup();

    // The customer editor opens here for a new customer in the current category and for the
    // customer of the current row; on OK the editor's owner shows the saved customer.
    void openNewCustomerEditor();
    void openCustomerEditor(int customId);
    void showSavedCustomer(int customId);

    QTreeView *DBTreeView1;
    CategoryTreeModel *m_tree;
    CategoryTreeEditor *m_treeEditor;
    GridView *DBGE_list;
    CustomerListModel *m_model;
    GridLayoutKeeper *m_layout;
    CustomerFilter m_listFilter;

    QLabel *ST_num;
    QLabel *lblRepeat;
    QLabel *Label4;
    QLabel *lblNotContact;
    QLineEdit *cxTE_MaxDays;
    bool m_maxDaysEdited = false;
    QPushButton *BManDir;
    QPushButton *B_add;
    QPushButton *BB_delete;
    QPushButton *BB_edit;
    QPushButton *btnImport;
    QPushButton *BB_report;
    QPushButton *BB_close;

    QMenu *PM_list;
    QAction *N_AddCustom;
    QAction *N_EditCustom;
    QAction *N_delete;
    QAction *N_clear;
    QAction *N_sms;
    QAction *N_viewRepeat;
    QAction *N_FillMobieType;
    QAction *N_MoveNode;
    QAction *N_hideCol;
    QAction *N_batchEdit;
    QAction *N_BatchBirth;
    QList<QAction *> m_rowActions;        // enabled while the list has rows
    QSet<QAction *> m_unavailable;        // their windows are not in the program yet

    QMenu *pmTreeview;
    QList<QAction *> m_treeActions;
    bool m_closing = false;
};
