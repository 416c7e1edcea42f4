/*
 * Shows the SMS templates of the category chosen in a tree and maintains both templates and
 * categories. m_classId ties the two halves together: TV_ClassLevelClick() takes it from the tree,
 * openList() loads by it and BB_appendClick() files new templates under it. Template changes end
 * in openList(). Category changes rebuild the tree through afterClassesChanged(), except a
 * deletion from the tree menu, which removes just its node. For an owner that is an SmsTextTarget,
 * a double click hands over the text and closes the window.
 */
#include "TFManSmsLib.h"

#include "SmsTextTarget.h"
#include "TFEditSmsLib.h"
#include "TFManSMSType.h"
#include "TFSmsImport.h"
#include "core/Database.h"
#include "core/GridExporter.h"
#include "core/RecordTableModel.h"
#include "core/ui/CategoryTreeKit.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "messaging/SmsTemplates.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

TFManSmsLib::TFManSmsLib(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFManSmsLib"));
    setWindowTitle(QStringLiteral("短信库管理"));
    resize(760, 500);

    // The order matters. Filling the tree can change its current item, and the handler for that
    // calls updateClassMenu(), which needs the actions made in buildMenus().
    buildWindow();
    buildMenus();
    loadClassTree();
    // The first load is explicit because the tree's handler skips a category whose id already
    // equals m_classId, and m_classId starts at -1, which stands for all.
    TV_ClassLevelClick();
}

void TFManSmsLib::buildWindow()
{
    TV_ClassLevel = new QTreeWidget(this);
    TV_ClassLevel->setObjectName(QStringLiteral("TV_ClassLevel"));
    TV_ClassLevel->setHeaderHidden(true);
    TV_ClassLevel->setToolTip(QStringLiteral("右键可添加、修改、删除分类"));
    TV_ClassLevel->setContextMenuPolicy(Qt::CustomContextMenu);
    SB_ManType = FormKit::button(this, "SB_ManType", QStringLiteral("管理短信类别"));
    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(TV_ClassLevel);
    left->addWidget(SB_ManType);
    auto *leftPanel = new QWidget(this);
    leftPanel->setLayout(left);

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::text(QStringLiteral("SmsContent"), QStringLiteral("短信内容"))});
    // currentSmsId() and BB_deleteClick() get template ids from rows through this key.
    m_model->setKeyField(QStringLiteral("SmsId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    DBGE_list->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGE_list->horizontalHeader()->setStretchLastSection(true);
    lblCount = new QLabel(QStringLiteral("记录数：0"), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    btnImport = FormKit::button(this, "btnImport", QStringLiteral("导入(&I)"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCount);
    buttons->addStretch();
    // Turns off auto-default, which QDialog gives its push buttons, so that Enter in the tree or
    // list does not press one of them.
    for (QPushButton *b : {BB_edit, BB_append, BB_delete, btnImport, BB_export, BB_exit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    SB_ManType->setAutoDefault(false);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(DBGE_list, 1);
    right->addLayout(buttons);
    auto *rightPanel = new QWidget(this);
    rightPanel->setLayout(right);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(leftPanel);
    splitter->addWidget(rightPanel);
    // Only the right panel has a stretch factor, so the list takes the extra width when the window
    // grows. The starting sizes 200 and 560 add up to the window's width of 760.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 560});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    // The list follows the current category however it was chosen: mouse, arrow keys, typing.
    connect(TV_ClassLevel, &QTreeWidget::currentItemChanged, this, [this] {
        updateClassMenu();
        // Reloads only when the category really differs. Code that needs fresh rows for the same
        // category must therefore call TV_ClassLevelClick() itself.
        if (CategoryTreeKit::idOf(TV_ClassLevel->currentItem()) != m_classId)
            TV_ClassLevelClick();
    });
    connect(SB_ManType, &QPushButton::clicked, this, &TFManSmsLib::SB_ManTypeClick);
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFManSmsLib::DBGE_listDblClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManSmsLib::BB_editClick);
    connect(BB_append, &QPushButton::clicked, this, &TFManSmsLib::BB_appendClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManSmsLib::BB_deleteClick);
    connect(btnImport, &QPushButton::clicked, this, &TFManSmsLib::btnImportClick);
    connect(BB_export, &QPushButton::clicked, this, &TFManSmsLib::BB_exportClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

void TFManSmsLib::buildMenus()
{
    PM_list = FormKit::menu(this, "PM_list");
    N_Add = FormKit::action(PM_list, "N_Add", QStringLiteral("新增"));
    N_Edit = FormKit::action(PM_list, "N_Edit", QStringLiteral("修改"));
    N_Delete = FormKit::action(PM_list, "N_Delete", QStringLiteral("删除"));
    PM_class = FormKit::menu(this, "PM_class");
    N_AddType = FormKit::action(PM_class, "N_AddType", QStringLiteral("添加短信类别"));
    N_DelType = FormKit::action(PM_class, "N_DelType", QStringLiteral("删除短信类别"));
    N_EditType = FormKit::action(PM_class, "N_EditType", QStringLiteral("修改短信类别"));

    // The list's menu actions use the same handlers as the buttons, so their checks have to live
    // in the handlers.
    connect(N_Add, &QAction::triggered, this, &TFManSmsLib::BB_appendClick);
    connect(N_Edit, &QAction::triggered, this, &TFManSmsLib::BB_editClick);
    connect(N_Delete, &QAction::triggered, this, &TFManSmsLib::BB_deleteClick);
    connect(N_AddType, &QAction::triggered, this, &TFManSmsLib::N_AddTypeClick);
    connect(N_DelType, &QAction::triggered, this, &TFManSmsLib::N_DelTypeClick);
    connect(N_EditType, &QAction::triggered, this, &TFManSmsLib::N_EditTypeClick);
    // Enabled states are worked out again just before a menu appears, so they match the rows and
    // the tree item of that moment.
    connect(PM_list, &QMenu::aboutToShow, this, &TFManSmsLib::updateListMenu);
    connect(PM_class, &QMenu::aboutToShow, this, &TFManSmsLib::updateClassMenu);
    // For scrolling views Qt reports the position in viewport coordinates. Mapping from the view
    // itself would shift the menu by the header and frame.
    connect(DBGE_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(DBGE_list->viewport()->mapToGlobal(at)); });
    connect(TV_ClassLevel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_class->popup(TV_ClassLevel->viewport()->mapToGlobal(at)); });
}

void TFManSmsLib::updateListMenu()
{
    const bool rows = m_model->rowCount() > 0;
    N_Edit->setEnabled(rows);
    N_Delete->setEnabled(rows);
}

// Adding needs no chosen category, so N_AddType is left alone here.
void TFManSmsLib::updateClassMenu()
{
    const bool category = CategoryTreeKit::categoryChosen(TV_ClassLevel);
    N_EditType->setEnabled(category);
    N_DelType->setEnabled(category);
}

void TFManSmsLib::loadClassTree()
{
    const auto categories = SmsTemplates::categories(Database::connection());
    if (categories.isFailed())
        Prompt::error(this, categories.error());
    QList<std::pair<int, QString>> nodes;
    for (const SmsCategory &category : categories.value())
        nodes.append({category.classId, category.className});
    // The fixed text is the root above all categories. selectNode() relies on it being the first
    // top-level item.
    CategoryTreeKit::fill(TV_ClassLevel, QStringLiteral("所有短信类别"), nodes);
}

// Id and name together win at once; the first node with only the name is kept as a fallback.
// Looking for 5 "节日" among 3 "节日" and 5 "节日" remembers 3 but picks 5; if 5 is gone, 3 is picked.
// An empty name matches no named category and so leads to the root.
void TFManSmsLib::selectNode(int classId, const QString &name)
{
    QTreeWidgetItem *root = TV_ClassLevel->topLevelItem(0);
    QTreeWidgetItem *byName = nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *item = root->child(i);
        if (item->text(0) != name)
            continue;
        if (item->data(0, Qt::UserRole).toInt() == classId) {
            TV_ClassLevel->setCurrentItem(item);
            return;
        }
        if (!byName)
            byName = item;
    }
    TV_ClassLevel->setCurrentItem(byName ? byName : root);
}

// Reloads the templates of m_classId and brings the count label and menu into line. The first row
// is selected only if no row is current after the load.
void TFManSmsLib::openList()
{
    const RecordTableModel::LoadResult loaded = m_model->load(Database::connection(), SmsTemplates::listStatement(m_classId),
                                                              SmsTemplates::listArgs(m_classId));
    if (!loaded)
        Prompt::error(this, loaded.error);
    if (m_model->rowCount() > 0 && DBGE_list->currentRecordRow() < 0)
        DBGE_list->selectRecordRow(0);
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
    updateListMenu();
}

// Returns 0 for no current row, which BB_editClick() takes as nothing to edit.
int TFManSmsLib::currentSmsId() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? 0 : m_model->keyOf(row).toInt();
}

// Not only for clicks: the constructor, the tree's change handler and the category commands call
// it to take over the current item and load its list.
void TFManSmsLib::TV_ClassLevelClick()
{
    m_classId = CategoryTreeKit::idOf(TV_ClassLevel->currentItem());
    openList();
}

void TFManSmsLib::DBGE_listDblClick()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    // Gives null when there is no owner or the owner is not a text target; the double click then
    // edits the template instead.
    auto *target = qobject_cast<SmsTextTarget *>(parent());
    if (!target) {
        BB_editClick();
        return;
    }
    target->setSmsText(m_model->value(row, QStringLiteral("SmsContent")).toString());
    // Must be set before done(), which ignores its argument and returns m_resultCode.
    m_resultCode = HandedOver;
    done(HandedOver);
}

void TFManSmsLib::BB_appendClick()
{
    // With all categories showing there is none to file a new template under, so the user is sent
    // to the tree.
    if (m_classId == SmsTemplates::allCategories) {
        Prompt::warn(this, QStringLiteral("请先选择短信类别！"));
        TV_ClassLevel->setFocus();
        return;
    }
    TFEditSmsLib editor(this);
    editor.setClassId(m_classId);
    editor.startNew();
    if (editor.exec() == TFEditSmsLib::Saved)
        openList();
}

void TFManSmsLib::BB_editClick()
{
    DBGE_list->setFocus();
    const int id = currentSmsId();
    if (id == 0)
        return;
    TFEditSmsLib editor(this);
    editor.EditState(QString::number(id));
    if (editor.exec() == TFEditSmsLib::Saved)
        openList();
}

void TFManSmsLib::BB_deleteClick()
{
    DBGE_list->setFocus();
    if (DBGE_list->currentRecordRow() < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    // Row numbers hold only for the list as loaded, so they are turned into ids before anything is
    // removed. The check above needs a current row, while the deletion covers each row in
    // rowsToActOn().
    QList<int> rows = DBGE_list->rowsToActOn();
    QList<int> ids;
    for (int row : std::as_const(rows))
        ids << m_model->keyOf(row).toInt();
    const SqlResult removed = SmsTemplates::remove(Database::connection(), ids);
    if (!removed)
        Prompt::error(this, QStringLiteral("删除出错。\r\n\r\n") + removed.error);
    // Also runs after an error, so the list is read again in either case.
    openList();
}

void TFManSmsLib::btnImportClick()
{
    TFSmsImport import(this);
    if (import.exec() == TFSmsImport::Imported)
        openList();
}

void TFManSmsLib::BB_exportClick()
{
    // Exports the model as loaded, thus the templates of the chosen category, limited to the
    // columns shown.
    GridExportFlow::run(this, *m_model, DBGE_list->shownColumns(), {GridExporter::Kind::Workbook, GridExporter::Kind::Text},
                        {}, GridExportFlow::Then::OpenWorkbookAndReport);
}

// Takes id and name instead of a tree item, so nothing depends on items from before the tree was
// filled again.
void TFManSmsLib::afterClassesChanged(int classId, const QString &name)
{
    loadClassTree();
    selectNode(classId, name);
    TV_ClassLevel->setFocus();
    // Needed even though the tree's change handler loads lists: that handler does nothing if the
    // same category is selected again.
    TV_ClassLevelClick();
}

void TFManSmsLib::SB_ManTypeClick()
{
    QTreeWidgetItem *current = TV_ClassLevel->currentItem();
    // Copied before the category window opens, so the name is the one the node had before any
    // change made there.
    const QString name = current ? current->text(0) : QString();
    TFManSMSType types(this);
    if (types.exec() == TFManSMSType::Changed)
        afterClassesChanged(CategoryTreeKit::idOf(current), name);
}

// The root id with an empty name sends selectNode() to the root, so the list shows all templates
// after a category was added.
void TFManSmsLib::N_AddTypeClick()
{
    if (TFManSMSType::editCategory(this, 0) != 0)
        afterClassesChanged(CategoryTreeKit::rootId, QString());
}

void TFManSmsLib::N_EditTypeClick()
{
    QTreeWidgetItem *item = TV_ClassLevel->currentItem();
    // The root has no parent and is not a category, so it can be neither edited nor, in
    // N_DelTypeClick(), deleted.
    if (!item || !item->parent())
        return;
    const QString name = item->text(0);
    const int id = CategoryTreeKit::idOf(item);
    if (TFManSMSType::editCategory(this, id) != 0)
        afterClassesChanged(id, name);
}

void TFManSmsLib::N_DelTypeClick()
{
    QTreeWidgetItem *item = TV_ClassLevel->currentItem();
    if (!item || !item->parent())
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除类别：") + item->text(0) + QStringLiteral("　吗？")) != Prompt::Yes)
        return;
    // The database comes first. On false the node stays, and deleteCategory() has already told the
    // user why.
    if (!TFManSMSType::deleteCategory(this, CategoryTreeKit::idOf(item)))
        return;
    // Deleting a QTreeWidgetItem also takes it out of its tree. The list is then loaded for
    // whichever item is current afterwards.
    delete item;
    TV_ClassLevel->setFocus();
    TV_ClassLevelClick();
    Prompt::info(this, QStringLiteral("删除完成。"));
}

// Esc and the close button arrive with QDialog's own code 0, but the caller gets 2 unless a
// template was handed over.
void TFManSmsLib::done(int)
{
    QDialog::done(m_resultCode);
}
