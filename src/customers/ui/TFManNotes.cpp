/*
 * Shows notebook folders in a tree beside a list of notes, and lets the user add, change, delete,
 * search and export. A click in the tree stores the folder id and opens that folder's notes; a
 * search replaces the list but leaves the stored folder alone. Both go through openList, which
 * remembers the query so that the list can be run again after a note is added or deleted. Folder
 * changes update the tree first and then call treeClicked to bring the stored folder and the list
 * back in line with it.
 */
#include "TFManNotes.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/GridExporter.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "customers/ui/TFEditNotesDes.h"
#include "customers/ui/TFEditNotesType.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int FolderIdRole = Qt::UserRole;

} // namespace

TFManNotes::TFManNotes(QWidget *parent)
    : QDialog(parent), m_model(new RecordTableModel(this))
{
    setObjectName(QStringLiteral("TFManNotes"));
    setWindowTitle(QStringLiteral("记事本"));
    resize(960, 600);

    tvNotes = new QTreeWidget(this);
    tvNotes->setObjectName(QStringLiteral("tvNotes"));
    tvNotes->setHeaderHidden(true);
    // Keeps names from being typed over in the tree, where nothing would write them to the
    // database; renaming goes through N_EditTypeClick.
    tvNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pmTree = new QMenu(this);
    N_AddType = pmTree->addAction(QStringLiteral("添加文件夹"), this, &TFManNotes::N_AddTypeClick);
    N_DeleteType = pmTree->addAction(QStringLiteral("删除文件夹"), this, &TFManNotes::N_DeleteTypeClick);
    N_EditType = pmTree->addAction(QStringLiteral("修改文件夹"), this, &TFManNotes::N_EditTypeClick);
    N_AddType->setObjectName(QStringLiteral("N_AddType"));
    N_DeleteType->setObjectName(QStringLiteral("N_DeleteType"));
    N_EditType->setObjectName(QStringLiteral("N_EditType"));
    tvNotes->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvNotes, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A right-click moves the tree's current item without sending itemClicked, so the actions
        // are worked out afresh for the item under the menu.
        updateActions();
        pmTree->popup(tvNotes->viewport()->mapToGlobal(at));
    });
    auto *hint = new QLabel(QStringLiteral("提示：右键可以管理记事本文件夹"), this);

    edSearch = FormKit::edit(this, "edSearch");
    chkFrom = FormKit::checkBox(this, "chkFrom", QStringLiteral("日期自"));
    chkTo = FormKit::checkBox(this, "chkTo", QStringLiteral("至"));
    deFrom = new QDateEdit(Clock::today(), this);
    deFrom->setObjectName(QStringLiteral("deFrom"));
    deTo = new QDateEdit(Clock::today(), this);
    deTo->setObjectName(QStringLiteral("deTo"));
    for (QDateEdit *date : {deFrom, deTo}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    btnQuery = FormKit::button(this, "btnQuery", QStringLiteral("查询(&F)"));
    // Enter in the search field then runs the query.
    btnQuery->setDefault(true);

    m_model->setColumns({GridColumn::date(QStringLiteral("NotesDate"), QStringLiteral("记事日期")),
                         GridColumn::text(QStringLiteral("NotesSubject"), QStringLiteral("摘要描述")),
                         GridColumn::text(QStringLiteral("NotesDes"), QStringLiteral("记事内容"))});
    // The key is not one of the displayed columns; editing and deleting read it from the record by
    // this field name.
    m_model->setKeyField(QStringLiteral("NotesDesId"));
    DBGE_Notes = new GridView(this);
    DBGE_Notes->setObjectName(QStringLiteral("DBGE_Notes"));
    DBGE_Notes->setRecordModel(m_model);
    DBGE_Notes->setSelectionMode(QAbstractItemView::SingleSelection);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    btnAdd = FormKit::button(this, "btnAdd", QStringLiteral("新增(&A)"));
    btnEdit = FormKit::button(this, "btnEdit", QStringLiteral("修改(&E)"));
    btnDelete = FormKit::button(this, "btnDelete", QStringLiteral("删除(&D)"));
    btnExport = FormKit::button(this, "btnExport", QStringLiteral("导出(&E)"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&X)"));
    pmList = new QMenu(this);
    // The menu items press the buttons, so both share one handler. updateActions disables menu
    // items but not the buttons, which is why the edit and delete handlers check for a row
    // themselves.
    N_Add = pmList->addAction(btnAdd->text(), btnAdd, &QPushButton::click);
    N_Edit = pmList->addAction(btnEdit->text(), btnEdit, &QPushButton::click);
    N_Delete = pmList->addAction(btnDelete->text(), btnDelete, &QPushButton::click);
    N_Export = pmList->addAction(btnExport->text(), btnExport, &QPushButton::click);
    DBGE_Notes->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGE_Notes, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        updateActions();
        pmList->popup(DBGE_Notes->viewport()->mapToGlobal(at));
    });

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tvNotes);
    leftLayout->addWidget(hint);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("标题或正文"), this));
    filters->addWidget(edSearch, 1);
    filters->addWidget(chkFrom);
    filters->addWidget(deFrom);
    filters->addWidget(chkTo);
    filters->addWidget(deTo);
    filters->addWidget(btnQuery);
    rightLayout->addLayout(filters);
    rightLayout->addWidget(DBGE_Notes, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCount);
    buttons->addStretch();
    for (QPushButton *b : {btnAdd, btnEdit, btnDelete, btnExport, btnClose})
        buttons->addWidget(b);
    rightLayout->addLayout(buttons);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 740});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(tvNotes, &QTreeWidget::itemClicked, this, &TFManNotes::treeClicked);
    // Moves the open-folder icon along with the current item, while the root keeps its home icon.
    // buildTree gives folders the closed icon and relies on this handler to open the selected one.
    // Either pointer can be null, for instance when the tree is cleared or first filled.
    connect(tvNotes, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *now, QTreeWidgetItem *before) {
        const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
        const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
        if (before && before != rootItem())
            before->setIcon(0, closed);
        if (now && now != rootItem())
            now->setIcon(0, open);
    });
    connect(DBGE_Notes, &GridView::doubleClicked, this, &TFManNotes::btnEditClick);
    connect(btnQuery, &QPushButton::clicked, this, &TFManNotes::btnQueryClick);
    connect(btnAdd, &QPushButton::clicked, this, &TFManNotes::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TFManNotes::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFManNotes::btnDeleteClick);
    connect(btnExport, &QPushButton::clicked, this, &TFManNotes::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    // Connected before the first openList below, so the count is right from the start and follows
    // later loads and reloads too.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        lblCount->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
    });

    buildTree();
    // The same query that a click on the root opens, matching the initial m_folderId of -1.
    openList(Notebook::notesOf(-1));
}

TFManNotes::~TFManNotes() = default;

// Null while the tree is empty, so callers that may run then have to check it.
QTreeWidgetItem *TFManNotes::rootItem() const
{
    return tvNotes->topLevelItem(0);
}

// Follows the tree's current item, which arrow keys and right-clicks also move. m_folderId changes
// only in treeClicked, so the two can differ: folder menu commands use this value, while new notes
// go to m_folderId.
int TFManNotes::selectedFolderId() const
{
    const QTreeWidgetItem *item = tvNotes->currentItem();
    if (!item || item == rootItem())
        return -1;
    return item->data(0, FolderIdRole).toInt();
}

// Refills the tree from the database and selects the folder with the given id, or the root if no
// folder has it. Old item pointers are invalid afterwards.
void TFManNotes::buildTree(int selectId)
{
    tvNotes->clear();
    auto *root = new QTreeWidgetItem(tvNotes, {QStringLiteral("我的记事本")});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
    root->setData(0, FolderIdRole, -1);
    QTreeWidgetItem *selected = root;
    const auto folders = Notebook::folders(Database::connection());
    if (folders.isFailed())
        Prompt::error(this, folders.error());
    for (const Notebook::Folder &folder : folders.value()) {
        auto *item = new QTreeWidgetItem(root, {folder.name});
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
        item->setData(0, FolderIdRole, folder.id);
        if (folder.id == selectId)
            selected = item;
    }
    tvNotes->expandAll();
    // This updates the icons through currentItemChanged but sends no itemClicked, so m_folderId
    // and the list stay as they were until the caller runs treeClicked.
    tvNotes->setCurrentItem(selected);
}

void TFManNotes::treeClicked()
{
    m_folderId = selectedFolderId();
    openList(Notebook::notesOf(m_folderId));
}

void TFManNotes::openList(const Notebook::NotesQuery &query)
{
    // Remembered before loading, so a later refresh repeats this query even if it fails now.
    // Callers may pass m_query itself, in which case query and the member are the same object.
    m_query = query;
    const RecordTableModel::LoadResult loaded = m_model->load(Database::connection(), query.sql, query.args);
    if (!loaded)
        Prompt::error(this, loaded.error);
    updateActions();
}

void TFManNotes::updateActions()
{
    const bool rows = m_model->rowCount() > 0;
    for (QAction *action : {N_Edit, N_Delete, N_Export})
        action->setEnabled(rows);
    // The root carries -1, so it can be neither deleted nor renamed.
    const bool folderChosen = rootItem() && rootItem()->childCount() > 0 && selectedFolderId() >= 0;
    N_DeleteType->setEnabled(folderChosen);
    N_EditType->setEnabled(folderChosen);
}

void TFManNotes::btnAddClick()
{
    if (!rootItem() || rootItem()->childCount() == 0) {
        Prompt::warn(this, QStringLiteral("请先建立记事文件夹！"));
        tvNotes->setFocus();
        return;
    }
    // Tests the folder last clicked, not the list's content. After a click on folder 3 and then a
    // search, a new note still goes to folder 3.
    if (m_folderId == -1) {
        Prompt::warn(this, QStringLiteral("请选择记事文件夹！"));
        tvNotes->setFocus();
        return;
    }
    TFEditNotesDes editor(this);
    editor.setWindowTitle(QStringLiteral("编辑记事内容"));
    editor.setFolder(m_folderId);
    editor.startNew();
    // Repeats the query behind the list, so after a search the new note appears only if it
    // matches.
    if (editor.exec() == QDialog::Accepted)
        openList(m_query);
}

void TFManNotes::btnEditClick()
{
    const int row = DBGE_Notes->currentRecordRow();
    if (row < 0)
        return;
    TFEditNotesDes editor(this);
    editor.setWindowTitle(QStringLiteral("编辑记事内容"));
    // If the note cannot be loaded for editing, the editor is not opened.
    if (!editor.EditState(m_model->value(row, QStringLiteral("NotesDesId")).toString()))
        return;
    // A note moved to another folder stays in the list until it is opened again.
    if (editor.exec() == QDialog::Accepted)
        m_model->reload();
}

void TFManNotes::btnDeleteClick()
{
    const int row = DBGE_Notes->currentRecordRow();
    if (row < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    const SqlResult deleted = Notebook::deleteNote(Database::connection(), m_model->value(row, QStringLiteral("NotesDesId")).toInt());
    if (!deleted)
        Prompt::error(this, deleted.error);
    // Runs after a failed deletion as well, so the list shows what the database really holds.
    openList(m_query);
}

void TFManNotes::btnExportClick()
{
    GridExportFlow::run(this, *m_model, m_model->columns(), {GridExporter::Kind::Workbook, GridExporter::Kind::Text});
}

void TFManNotes::btnQueryClick()
{
    // A QDateEdit always holds a date, so an unticked box is passed as a null QDate. With the
    // first box ticked at 2024-03-01 and the second clear, the range is 2024-03-01 to null. The
    // folder is not part of the query.
    openList(Notebook::search(chkFrom->isChecked() ? deFrom->date() : QDate(),
                              chkTo->isChecked() ? deTo->date() : QDate(), edSearch->text()));
}

void TFManNotes::N_AddTypeClick()
{
    TFEditNotesType editor(this);
    editor.setWindowTitle(QStringLiteral("编辑记事本文件夹"));
    if (editor.exec() != QDialog::Accepted)
        return;
    // With no id given the root becomes current, so treeClicked sets m_folderId to -1. The user
    // has to click the new folder before adding a note to it.
    buildTree();
    tvNotes->setFocus();
    treeClicked();
}

void TFManNotes::N_DeleteTypeClick()
{
    QTreeWidgetItem *item = tvNotes->currentItem();
    const int id = selectedFolderId();
    // Also covers a missing current item, for which the id is -1, so item can be used below.
    if (id < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除类别：") + item->text(0) + QStringLiteral("　吗？")) != Prompt::Yes)
        return;
    const Notebook::FolderDeletion deleted = Notebook::deleteFolder(Database::connection(), id);
    switch (deleted.outcome) {
    case Notebook::Deletion::HoldsNotes:
        Prompt::warn(this, QStringLiteral("该文件夹下已经有内容，不能删除！"));
        return;
    case Notebook::Deletion::Failed:
        Prompt::error(this, deleted.error);
        return;
    case Notebook::Deletion::Deleted:
        break;
    }
    // Done only once the database has dropped the folder. Deleting the item takes it out of the
    // tree, which then settles on another current item; treeClicked reads that one, since
    // m_folderId may still hold the deleted id.
    delete item;
    tvNotes->setFocus();
    treeClicked();
    Prompt::info(this, QStringLiteral("删除完成。"));
}

void TFManNotes::N_EditTypeClick()
{
    const int id = selectedFolderId();
    if (id < 0)
        return;
    TFEditNotesType editor(this);
    editor.setWindowTitle(QStringLiteral("编辑记事本文件夹"));
    // The order matters: EditState loads the folder first, and if that fails the dialog is not
    // shown.
    if (!editor.EditState(QString::number(id)) || editor.exec() != QDialog::Accepted)
        return;
    // The folder stays chosen under its new name: nodes are found by id.
    buildTree(id);
    tvNotes->setFocus();
    treeClicked();
}
