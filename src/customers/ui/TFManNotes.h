#pragma once

#include "customers/Notebook.h"

#include <QDialog>

class GridView;
class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RecordTableModel;

// "记事本": the notebook's folders as a tree and the notes of the chosen folder as a list, with a
// search of every folder and the export of the list. Every node carries its folder's id.
class TFManNotes : public QDialog
{
    Q_OBJECT
public:
    explicit TFManNotes(QWidget *parent = nullptr);
    ~TFManNotes() override;

    int currentFolderId() const { return m_folderId; }

private:
    void buildTree(int selectId = -1);
    void treeClicked();
    void openList(const Notebook::NotesQuery &query);
    QTreeWidgetItem *rootItem() const;
    int selectedFolderId() const; // -1 for the root or nothing

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnExportClick();
    void btnQueryClick();
    void N_AddTypeClick();
    void N_DeleteTypeClick();
    void N_EditTypeClick();
    void updateActions();

    int m_folderId = -1;
    Notebook::NotesQuery m_query;
    RecordTableModel *m_model;
    QTreeWidget *tvNotes;
    QMenu *pmTree, *pmList;
    QAction *N_AddType, *N_DeleteType, *N_EditType;
    QAction *N_Add, *N_Edit, *N_Delete, *N_Export;
    QLineEdit *edSearch;
    QCheckBox *chkFrom, *chkTo;
    QDateEdit *deFrom, *deTo;
    QPushButton *btnQuery;
    GridView *DBGE_Notes;
    QLabel *lblCount;
    QPushButton *btnAdd, *btnEdit, *btnDelete, *btnExport, *btnClose;
};
