#pragma once

#include <QDialog>

class GridView;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RecordTableModel;

// "短信库管理": the SMS templates in their categories, and the template picker of both SMS
// composers. An owner that implements SmsTextTarget gets the template picked by a double
// click and the window closes with 1; any other owner gets the template editor. The modal
// result is 1 after a hand-over, else 2.
class TFManSmsLib : public QDialog
{
    Q_OBJECT
public:
    enum Result { HandedOver = 1, Unchanged = 2 };

    explicit TFManSmsLib(QWidget *owner = nullptr);

    RecordTableModel *listModel() const { return m_model; }
    // The category whose templates show; -1 for all.
    int chosenClassId() const { return m_classId; }

public slots:
    void done(int result) override;

private:
    void buildWindow();
    void buildMenus();
    void loadClassTree();
    // The node of that category while it still bears the name, else the first node of the
    // name, else the root.
    void selectNode(int classId, const QString &name);
    void openList();
    int currentSmsId() const;
    void updateListMenu();
    void updateClassMenu();
    void afterClassesChanged(int classId, const QString &name);

    void TV_ClassLevelClick();
    void DBGE_listDblClick();
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void btnImportClick();
    void BB_exportClick();
    void SB_ManTypeClick();
    void N_AddTypeClick();
    void N_EditTypeClick();
    void N_DelTypeClick();

    QTreeWidget *TV_ClassLevel;
    QPushButton *SB_ManType;
    GridView *DBGE_list;
    QLabel *lblCount;
    QPushButton *BB_edit;
    QPushButton *BB_append;
    QPushButton *BB_delete;
    QPushButton *BB_exit;
    QPushButton *btnImport;
    QPushButton *BB_export;
    QMenu *PM_list;
    QMenu *PM_class;
    QAction *N_Add;
    QAction *N_Edit;
    QAction *N_Delete;
    QAction *N_AddType;
    QAction *N_DelType;
    QAction *N_EditType;

    RecordTableModel *m_model;
    int m_classId = -1;
    int m_resultCode = Unchanged;
};
