/*
 * Runs the customer list: a category tree chooses which customers a grid shows, and buttons, popup
 * menus and clickable labels act on them. Two filters are kept apart: m_listFilter is what the
 * grid shows and is used for reloading, while the batch filter in the shared state follows the
 * category last clicked. That shared state belongs to the process, not to one dialog, and dialogs
 * pass ids back through it. The constructor builds the controls before FormCreate loads data, and
 * done() offers to save a changed grid layout.
 */
#include "customers/ui/TFManPerson.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/CustomerOpeners.h"

#include "common/AppPaths.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/ui/CharacterFilter.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/RightsApplier.h"
#include "core/ui/WaitCursor.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerCarrier.h"
#include "customers/CustomerDeletion.h"
#include "customers/CustomerList.h"
#include "customers/ui/CategoryTreeEditor.h"
#include "customers/ui/CustomerGrid.h"
#include "customers/ui/CustomerListModel.h"
#include "customers/ui/TFBatchBirth.h"
#include "customers/ui/TFManContact.h"
#include "customers/ui/TFNewImport.h"
#include "customers/ui/TFSaveAsNode.h"
#include "customers/ui/TFBatchEdit.h"
#include "customers/ui/TFViewRepeat.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Values shared by every instance of the dialog and reachable through its static functions. They
// survive the closing of a dialog until resetUnitState is called or they are overwritten.
struct UnitState
{
    // -1 together with an empty className means that no category has been chosen.
    int classId = -1;
    QString className;
    // Days without contact after which a customer counts as not contacted; 0 or less turns the
    // not-contacted list off.
    int maxDays = 0;
    QList<int> repeated;
    // What the batch dialogs work on. It can differ from the grid, because opening the
    // not-contacted list leaves it alone.
    CustomerFilter batch = CustomerFilter::all();
    // Filled through setNewCustomId and read once the editor for a new customer reports a save.
    int newCustomId = 0;
    // Target category for N_MoveNodeClick, filled through setMoveClassId.
    int moveClassId = 0;
};

UnitState &unit()
{
    // Created on first use and kept until the program ends, so the references handed out stay
    // valid.
    static UnitState state;
    return state;
}

QString layoutFile()
{
    return AppPaths::file(QStringLiteral("GLCustomInfo.ini"));
}

} // namespace

int TFManPerson::currentClassId()
{
    return unit().classId;
}

QString TFManPerson::currentClassName()
{
    return unit().className;
}

CustomerFilter TFManPerson::batchSelection()
{
    return unit().batch;
}

void TFManPerson::resetUnitState()
{
    // Replaces the whole state with the defaults. Opening a new dialog does not do this:
    // FormCreate leaves classId and className as they were.
    unit() = UnitState();
}

TFManPerson::TFManPerson(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManPerson"));
    setWindowTitle(QStringLiteral("客户资料维护"));
    resize(1000, 620);
    buildControls();
    FormCreate();
}

TFManPerson::~TFManPerson()
{
    // The last point at which this class's members still exist; Qt deletes the child widgets
    // later, in the base class destructor.
    FormKit::detachChildren(this);
}

void TFManPerson::buildControls()
{
    m_tree = new CategoryTreeModel(this);
    DBTreeView1 = new QTreeView(this);
    DBTreeView1->setObjectName(QStringLiteral("DBTreeView1"));
    m_treeEditor = new CategoryTreeEditor(DBTreeView1, m_tree, this);

    m_model = new CustomerListModel(this);
    // Names are looked up when asked for and not copied into the rows, so a renamed category needs
    // no reload of the customers.
    m_model->setCategoryNames([this](int id) { return m_tree->nameOf(id); });
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    DBGE_list->setItemDelegate(new CustomerGrid::MarkDelegate(DBGE_list));
    DBGE_list->setToolTip(QStringLiteral("按住CTRL键点击鼠标左键可以非连续批量选中记录"));

    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    ST_num = label("ST_num", QStringLiteral("0"));
    lblRepeat = label("lblRepeat", QStringLiteral("红色标识为手机号码重复的客户"));
    lblRepeat->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    Label4 = label("Label4", QStringLiteral("绿色标识为超过"));
    lblNotContact = label("lblNotContact", CustomerList::notContactedText(0));
    for (QLabel *green : {Label4, lblNotContact})
        green->setStyleSheet(QStringLiteral("color: rgb(0, 128, 0)"));
    for (QLabel *clickable : {lblRepeat, Label4, lblNotContact}) {
        clickable->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so eventFilter turns mouse releases on these three into
        // actions.
        clickable->installEventFilter(this);
    }
    cxTE_MaxDays = new QLineEdit(this);
    cxTE_MaxDays->setObjectName(QStringLiteral("cxTE_MaxDays"));
    // Three characters, so a typed decimal number cannot exceed 999.
    cxTE_MaxDays->setMaxLength(3);
    cxTE_MaxDays->setFixedWidth(40);
    CharacterFilter::install(cxTE_MaxDays, &CustomerMarks::isDaysCharacter);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Lets Enter in the days field finish the edit without also pressing one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    BManDir = button("BManDir", QStringLiteral("目录管理"));
    B_add = button("B_add", QStringLiteral("新增(&A)"));
    BB_delete = button("BB_delete", QStringLiteral("删除(&D)"));
    BB_edit = button("BB_edit", QStringLiteral("修改(&E)"));
    btnImport = button("btnImport", QStringLiteral("导入(&I)"));
    BB_report = button("BB_report", QStringLiteral("导出(&E)"));
    BB_close = button("BB_close", QStringLiteral("关闭(&X)"));

    PM_list = new QMenu(this);
    PM_list->setObjectName(QStringLiteral("PM_list"));
    auto item = [this](const char *name, const QString &text, auto slot) {
        QAction *action = PM_list->addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    // click() does nothing on a disabled button, so this item, like the delete item, is blocked
    // along with its button.
    N_AddCustom = item("N_AddCustom", QStringLiteral("新增(&A)"), [this] { B_add->click(); });
    N_EditCustom = item("N_EditCustom", QStringLiteral("修改(&E)"), [this] { BB_editClick(); });
    PM_list->addSeparator();
    N_delete = item("N_delete", QStringLiteral("删除(&D)"), [this] { BB_delete->click(); });
    N_clear = item("N_clear", QStringLiteral("清空(&C)"), &TFManPerson::N_clearClick);
    PM_list->addSeparator();
    N_sms = item("N_sms", QStringLiteral("发短信(&S)"), &TFManPerson::N_smsClick);
    N_viewRepeat = item("N_viewRepeat", QStringLiteral("查看重复行(&R)"), &TFManPerson::N_viewRepeatClick);
    N_FillMobieType = item("N_FillMobieType", QStringLiteral("填充号码类型(&T)"), &TFManPerson::N_FillMobieTypeClick);
    N_MoveNode = item("N_MoveNode", QStringLiteral("移入其它目录(&M)"), &TFManPerson::N_MoveNodeClick);
    N_hideCol = item("N_hideCol", QStringLiteral("显示/隐藏列(&H)"),
                     [this] { CustomerGrid::chooseHiddenColumns(this, DBGE_list); });
    N_batchEdit = item("N_batchEdit", QStringLiteral("批量修改(&B)"), &TFManPerson::N_batchEditClick);
    N_BatchBirth = item("N_BatchBirth", QStringLiteral("批量添加生日提醒(&N)"), &TFManPerson::N_BatchBirthClick);
    // Actions that need rows in the list. N_AddCustom and N_hideCol are left out because they also
    // make sense when it is empty.
    m_rowActions = {N_delete, N_clear, N_sms, N_viewRepeat, N_FillMobieType, N_MoveNode, N_batchEdit, N_BatchBirth,
                    N_EditCustom};
    // Without a registered composer the SMS item has nothing to call. Listing it here keeps
    // PM_listPopup from enabling it again.
    if (!CustomerOpeners::instance().composeSms)
        m_unavailable = {N_sms};
    for (QAction *action : std::as_const(m_unavailable))
        action->setEnabled(false);
    connect(PM_list, &QMenu::aboutToShow, this, &TFManPerson::PM_listPopup);
    DBGE_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGE_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(DBGE_list->viewport()->mapToGlobal(at)); });

    pmTreeview = new QMenu(this);
    pmTreeview->setObjectName(QStringLiteral("pmTreeview"));
    auto treeItem = [this](const char *name, const QString &text, void (CategoryTreeEditor::*slot)()) {
        QAction *action = pmTreeview->addAction(text, m_treeEditor, slot);
        action->setObjectName(QString::fromLatin1(name));
        m_treeActions << action;
    };
    treeItem("N_AddLevel", QStringLiteral("增加同级目录"), &CategoryTreeEditor::addSibling);
    treeItem("N_AddSubLevel", QStringLiteral("增加子级目录"), &CategoryTreeEditor::addChild);
    treeItem("N_ModiLevel", QStringLiteral("修改所选目录"), &CategoryTreeEditor::renameSelected);
    treeItem("N_deleteLevel", QStringLiteral("删除所选目录"), &CategoryTreeEditor::deleteSelected);
    connect(pmTreeview, &QMenu::aboutToShow, this, &TFManPerson::pmTreeviewPopup);
    DBTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBTreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmTreeview->popup(DBTreeView1->viewport()->mapToGlobal(at)); });

    auto *splitter = new QSplitter(this);
    splitter->addWidget(DBTreeView1);
    splitter->addWidget(DBGE_list);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 800});
    auto *legend = new QHBoxLayout;
    legend->addWidget(ST_num);
    legend->addSpacing(12);
    legend->addWidget(lblRepeat);
    legend->addSpacing(12);
    legend->addWidget(Label4);
    legend->addWidget(cxTE_MaxDays);
    legend->addWidget(lblNotContact);
    legend->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BManDir);
    buttons->addStretch();
    for (QPushButton *b : {B_add, BB_delete, BB_edit, btnImport, BB_report, BB_close})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(legend);
    layout->addLayout(buttons);

    connect(DBTreeView1, &QTreeView::clicked, this, &TFManPerson::DBTreeView1Click);
    connect(B_add, &QPushButton::clicked, this, &TFManPerson::B_addClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManPerson::BB_editClick);
    connect(btnImport, &QPushButton::clicked, this, &TFManPerson::btnImportClick);
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFManPerson::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManPerson::BB_deleteClick);
    connect(BB_report, &QPushButton::clicked, this, &TFManPerson::BB_reportClick);
    connect(BManDir, &QPushButton::clicked, this, &TFManPerson::BManDirClick);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);
    // textEdited is sent for typing but not for setText, so filling the field from code does not
    // count as an edit.
    connect(cxTE_MaxDays, &QLineEdit::textEdited, this, [this] { m_maxDaysEdited = true; });
    connect(cxTE_MaxDays, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Enter and again when focus leaves. Typing 30 and pressing Enter
        // commits once; the Tab that follows finds the flag cleared and does nothing.
        if (std::exchange(m_maxDaysEdited, false))
            cxTE_MaxDaysChanged();
    });
    // Runs after each load that resets the model, so the selection is gone by then; code that
    // needs the chosen customers must read them before reloading.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        ST_num->setText(QString::number(m_model->rowCount()));
        DBGE_list->clearSelection();
    });
    // The grid shows category names taken from the tree, so its cells are repainted when the tree
    // is reloaded, although no customer row changed.
    connect(m_tree, &QAbstractItemModel::modelReset, DBGE_list->viewport(), qOverload<>(&QWidget::update));
}

// Loads the data in an order the steps depend on: the day limit before the count that uses it,
// columns and marks before the rows, and the saved layout before rights and default sort.
void TFManPerson::FormCreate()
{
    WaitCursor wait;
    QSqlDatabase db = Database::connection();
    if (!m_tree->reload(db))
        Prompt::error(this, m_tree->lastError());
    DBTreeView1->collapseAll();

    const Fetched<int> days = CustomerList::readMaxDays(db);
    if (days.isFailed())
        Prompt::error(this, days.error());
    // After a failed read the limit is 0, which also makes lblNotContactClick do nothing.
    unit().maxDays = days.valueOr(0);
    cxTE_MaxDays->setText(QString::number(unit().maxDays));
    countNotContacted();
    loadRepeatMobiles();

    CustomerGrid::setColumns(this, m_model);
    m_model->setMaxDays(unit().maxDays, Clock::today());
    loadList(CustomerFilter::all());

    m_layout = new GridLayoutKeeper(DBGE_list, layoutFile(), QStringLiteral("Sec_kwq"));
    // Without a saved file the grid keeps the columns as just set up.
    if (QFile::exists(layoutFile()))
        m_layout->restore();
    unit().batch = CustomerFilter::all();
    // After the layout, so a saved layout cannot show the columns a right hides.
    RightsApplier::apply(this);
    applyDefaultSort();
    // Restoring, rights and sorting have altered the grid by now. Making this the starting point
    // means done() asks about saving only for later changes.
    m_layout->markUnchanged();
}

void TFManPerson::loadList(const CustomerFilter &filter)
{
    // Stored before loading, so later reloads repeat this filter even if it fails now. Callers
    // that want a plain refresh pass m_listFilter itself.
    m_listFilter = filter;
    const RecordTableModel::LoadResult loaded = m_model->load(filter.listStatement(), filter.args());
    if (!loaded)
        Prompt::error(this, loaded.error);
}

void TFManPerson::applyDefaultSort()
{
    CustomerGrid::applyDefaultSort(m_model);
}

void TFManPerson::loadRepeatMobiles()
{
    const Fetched<QList<int>> ids = CustomerList::repeatIds(Database::connection());
    if (ids.isFailed()) {
        // After a failure the earlier marks stay in place.
        Prompt::error(this, ids.error());
        return;
    }
    unit().repeated = ids.value();
    m_model->setRepeated(ids.value());
    if (!ids.value().isEmpty())
        lblRepeat->setText(CustomerList::repeatText(int(ids.value().size())));
}

// Counts with the limit in the shared state, so maxDays has to be set first. If the query fails,
// the label keeps its old text.
void TFManPerson::countNotContacted()
{
    const Fetched<int> count = CustomerList::notContactedCount(Database::connection(), unit().maxDays, Clock::today());
    if (count.isFailed()) {
        Prompt::error(this, count.error());
        return;
    }
    lblNotContact->setText(CustomerList::notContactedText(count.value()));
}

void TFManPerson::setNewCustomId(int customId)
{
    unit().newCustomId = customId;
}

void TFManPerson::setMoveClassId(int classId)
{
    unit().moveClassId = classId;
}

void TFManPerson::Refresh_DBTree()
{
    m_treeEditor->reload();
    DBTreeView1->setFocus();
}

void TFManPerson::DBTreeView1Click()
{
    const int id = m_tree->idOf(DBTreeView1->currentIndex());
    // 0 means that the click did not land on a category.
    if (id == 0)
        return;
    unit().classId = id;
    unit().className = m_tree->nameOf(id);
    // The filter covers the clicked category and those below it, so a click on a parent also lists
    // customers filed deeper.
    const CustomerFilter filter = CustomerFilter::category(id, m_tree->withDescendants(id));
    // Set even if the grid is not reloaded, so the batch commands follow the click in any case.
    unit().batch = filter;
    // A second click on the category already shown skips the query. After the not-contacted list
    // the filters differ, so the same click brings the category back.
    if (!(filter == m_listFilter)) {
        // Painting is held back during the load so that half-filled states are not drawn.
        DBGE_list->setUpdatesEnabled(false);
        loadList(filter);
        DBGE_list->setUpdatesEnabled(true);
    }
    // Runs on a repeated click too, which puts back the default order after the user has sorted
    // otherwise.
    applyDefaultSort();
}

void TFManPerson::B_addClick()
{
    // Also true after BManDirClick has cleared the choice, so a category must be clicked again
    // before a customer can be added.
    if (unit().classId == -1 && unit().className.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请从左边树中选择目录。"));
        return;
    }
    openNewCustomerEditor();
}

void TFManPerson::BB_editClick()
{
    DBGE_list->setFocus();
    const int row = currentRow();
    if (row < 0)
        return;
    openCustomerEditor(m_model->value(row, QStringLiteral("CustomId")).toInt());
}

void TFManPerson::btnImportClick()
{
    TFNewImport wizard(this);
    TFNewImport::setCurrent(&wizard);
    if (wizard.exec() != QDialog::Accepted)
        return;
    WaitCursor wait;
    DBGE_list->setUpdatesEnabled(false);
    loadList(m_listFilter);
    DBGE_list->setUpdatesEnabled(true);
}

void TFManPerson::openNewCustomerEditor()
{
    // Owned by the list, so the editor hands the new customer's id back through setNewCustomId.
    TFEditPerson editor(this);
    editor.setWindowTitle(QStringLiteral("新增客户资料"));
    editor.startNewCustomer(unit().classId);
    // ResultSaved is the editor's own result code, so it is compared with that and not with
    // Accepted.
    if (editor.exec() == TFEditPerson::ResultSaved)
        showSavedCustomer(unit().newCustomId);
}

void TFManPerson::openCustomerEditor(int customId)
{
    TFEditPerson editor;
    editor.setWindowTitle(QStringLiteral("编辑客户资料"));
    // If the customer cannot be loaded, the editor is not opened.
    if (!editor.EditState(QString::number(customId)))
        return;
    if (editor.exec() == TFEditPerson::ResultSaved)
        showSavedCustomer(customId);
}

void TFManPerson::showSavedCustomer(int customId)
{
    WaitCursor wait;
    loadList(m_listFilter);
    // Reloading can shift rows, so the customer is found again by key and not by its former row
    // number.
    DBGE_list->selectRecordRow(m_model->rowOfKey(customId));
}

int TFManPerson::currentRow() const
{
    return CustomerGrid::currentRow(DBGE_list, m_model);
}

QList<int> TFManPerson::chosenCustomIds()
{
    return CustomerGrid::chosenCustomIds(DBGE_list, m_model);
}

void TFManPerson::BB_deleteClick()
{
    DBGE_list->setFocus();
    if (currentRow() < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？\n\r\n\r删除后将不可恢复！"), QStringLiteral("警告"))
        != Prompt::Yes)
        return;
    // Deletion can succeed in part. If 5 customers are chosen, 3 deleted and 2 refused with a
    // reason each, two warnings appear and the list is then reloaded because something was
    // deleted.
    const CustomerDeletion::Outcome outcome = CustomerDeletion::remove(Database::connection(), chosenCustomIds());
    for (const QString &refusal : outcome.refusals)
        Prompt::warn(this, refusal);
    if (!outcome.error.isEmpty())
        Prompt::error(this, outcome.error);
    if (!outcome.deleted.isEmpty())
        loadList(m_listFilter);
    // Repeats are worked out again because a deleted customer may have been the other half of a
    // pair.
    loadRepeatMobiles();
}

// The selected rows' mobiles in selection order, empty ones too: the composer sorts them out.
void TFManPerson::N_smsClick()
{
    const QList<int> rows = DBGE_list->selectedRecordRows();
    const auto &compose = CustomerOpeners::instance().composeSms;
    if (rows.isEmpty() || !DBGE_list->currentIndex().isValid() || !compose)
        return;
    QStringList numbers;
    for (int row : rows)
        numbers << m_model->value(row, QStringLiteral("mobileNo")).toString();
    // Mobiles are joined with semicolons and empty ones keep their place: A, an empty one and B
    // give "A;;B".
    compose(this, {numbers.join(QLatin1Char(';')), {}, {}});
}

void TFManPerson::N_viewRepeatClick()
{
    TFViewRepeat repeats;
    if (repeats.exec() != QDialog::Accepted)
        return;
    WaitCursor wait;
    loadList(m_listFilter);
    loadRepeatMobiles();
}

void TFManPerson::N_batchEditClick()
{
    TFBatchEdit batch;
    // Passes the category last clicked, or all customers if none was clicked since the dialog
    // opened; neither the selected rows nor the grid's own filter matters here.
    batch.setQuerySql(unit().batch);
    if (batch.exec() != QDialog::Accepted)
        return;
    WaitCursor wait;
    loadList(m_listFilter);
    loadRepeatMobiles();
}

void TFManPerson::N_clearClick()
{
    // "All" means the rows now in the grid. BB_deleteClick asks for confirmation, and after a
    // refusal the rows simply stay selected.
    DBGE_list->selectAll();
    BB_deleteClick();
}

void TFManPerson::N_MoveNodeClick()
{
    DBGE_list->setFocus();
    if (currentRow() < 0) {
        Prompt::warn(this, QStringLiteral("请选择要移动的客户。"));
        return;
    }
    TFSaveAsNode dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WaitCursor wait;
    // Read before loadList, since the model reset clears the selection.
    const QList<int> ids = chosenCustomIds();
    const SqlResult moved = CustomerList::moveTo(Database::connection(), ids, unit().moveClassId);
    if (!moved) {
        Prompt::error(this, moved.error);
        return;
    }
    DBGE_list->setUpdatesEnabled(false);
    loadList(m_listFilter);
    DBGE_list->setUpdatesEnabled(true);
    DBGE_list->clearSelection();
    // The number is that of the chosen customers, not of the rows the database reports as changed.
    Prompt::info(this, QStringLiteral("操作完成。\n\r\n\r共移动了%1条记录。").arg(ids.size()));
}

void TFManPerson::N_BatchBirthClick()
{
    // The category's customers, whatever the list shows at the moment (the not-contacted list).
    TFBatchBirth batch(this);
    if (!batch.loadCustomers(unit().batch))
        return;
    if (batch.exec() == TFBatchBirth::ResultSaved)
        loadList(m_listFilter);
}

void TFManPerson::N_FillMobieTypeClick()
{
    if (Prompt::ask(this, QStringLiteral("确定要填充手机号码类型吗？\n\r例如，139开头的手机号码类型为移动，"
                                         "130开头的手机号码类型为联通，等等。"))
        != Prompt::Yes)
        return;
    QList<CustomerCarrier::Row> rows;
    {
        // The inner block ends the wait cursor before the closing message appears.
        WaitCursor wait;
        rows.reserve(m_model->rowCount());
        // Takes every row in the grid, selected or not, so the result depends on the list now
        // shown.
        for (int row = 0; row < m_model->rowCount(); ++row)
            rows.append({m_model->value(row, QStringLiteral("CustomId")).toInt(),
                         m_model->value(row, QStringLiteral("mobileNo")).toString(),
                         m_model->value(row, QStringLiteral("MobileType")).toString()});
        const SqlResult filled = CustomerCarrier::fill(Database::connection(), rows);
        if (!filled) {
            Prompt::error(this, filled.error);
            return;
        }
        // The list is read again only if a carrier type was really written.
        if (filled.rowsAffected > 0) {
            DBGE_list->setUpdatesEnabled(false);
            m_model->reload();
            DBGE_list->setUpdatesEnabled(true);
        }
    }
    Prompt::info(this, QStringLiteral("填充完成。"));
}

void TFManPerson::BB_reportClick()
{
    CustomerGrid::exportRows(this, DBGE_list, m_model);
}

void TFManPerson::BManDirClick()
{
    TFManContact manager;
    // Accepted means that a category was written; otherwise the tree and the choice stay as they
    // are.
    if (manager.exec() != QDialog::Accepted)
        return;
    m_treeEditor->reload();
    // The chosen category may have been renamed or deleted, so the choice is dropped and
    // B_addClick asks for a new one. The grid and the batch filter are not touched.
    unit().classId = -1;
    unit().className.clear();
}

void TFManPerson::lblNotContactClick()
{
    if (unit().maxDays <= 0)
        return;
    WaitCursor wait;
    loadRepeatMobiles();
    DBGE_list->setUpdatesEnabled(false);
    // Replaces the grid's filter but not the batch filter, so batch editing and birthday reminders
    // still apply to the category.
    loadList(CustomerFilter::notContactedFor(unit().maxDays, Clock::today()));
    DBGE_list->setUpdatesEnabled(true);
}

void TFManPerson::cxTE_MaxDaysChanged()
{
    const std::optional<int> days = CustomerGrid::commitMaxDays(this, cxTE_MaxDays, m_model);
    // Without a usable number the limit becomes 0, which switches the not-contacted list off, and
    // the label keeps its last count.
    unit().maxDays = days.value_or(0);
    if (days)
        countNotContacted();
}

void TFManPerson::PM_listPopup()
{
    const bool rows = m_model->rowCount() > 0;
    // With 12 rows and no SMS composer, everything here is enabled except N_sms; with 0 rows
    // nothing is.
    for (QAction *action : std::as_const(m_rowActions))
        action->setEnabled(rows && !m_unavailable.contains(action));
}

void TFManPerson::pmTreeviewPopup()
{
    // Even the two add commands need a selected category, because they place the new one relative
    // to it.
    const bool selected = m_treeEditor->selectedId() != 0;
    for (QAction *action : std::as_const(m_treeActions))
        action->setEnabled(selected);
}

bool TFManPerson::eventFilter(QObject *watched, QEvent *event)
{
    // Any mouse button counts. Returning true ends the handling of the release; other events go on
    // to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblNotContact || watched == Label4) {
            lblNotContactClick();
            return true;
        }
        if (watched == lblRepeat) {
            N_viewRepeatClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFManPerson::done(int result)
{
    // askToSave can show a dialog of its own, and a second close request may arrive meanwhile. The
    // exchange lets only the first call ask.
    if (!std::exchange(m_closing, true) && m_layout->isChanged())
        m_layout->askToSave(this, GridLayoutKeeper::customerListChangedText());
    QDialog::done(result);
    // Cleared so that the question can come up again if the same dialog object is reopened.
    m_closing = false;
}
