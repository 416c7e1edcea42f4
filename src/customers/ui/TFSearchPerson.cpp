/*
 * Runs the customer search window: a category tree beside a grid of customers, filled by a filter
 * built from the search boxes, the tree, a legend label or a menu command. Row loads go through
 * loadList(), which remembers its filter so that a save, deletion or move can reload the same
 * list. State that outlives the window, such as the chosen category and the last real search, sits
 * in one static UnitState shared by successive windows. The constructor builds the widgets first,
 * then loads data, restores the column layout, applies rights and sorts, in that order. An owner
 * that implements CustomerPickTarget turns a double click into a pick or a queueing step instead
 * of an edit.
 */
#include "customers/ui/TFSearchPerson.h"

#include "CustomerOpeners.h"
#include "RecorderDocking.h"
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/ui/FileDialog.h"
#include "core/ui/CharacterFilter.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/RightsApplier.h"
#include "core/ui/WaitCursor.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerDeletion.h"
#include "customers/CustomerList.h"
#include "customers/CustomerSearch.h"
#include "customers/CustomerUpload.h"
#include "customers/ui/CustomerGrid.h"
#include "customers/ui/TFDefaultCol.h"
#include "customers/ui/TFSearchField.h"
#include "customers/ui/CustomerListModel.h"
#include "customers/ui/CustomerPickTarget.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFManContact.h"
#include "customers/ui/TFSaveAsNode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

// The category tree with each node's customer count behind its name.
class CountedTreeModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Replaces all counts at once. The full model reset makes an attached tree view lose its
    // expanded nodes and current item, so a caller that needs those must restore them afterwards.
    void setCounts(const QHash<int, int> &counts)
    {
        beginResetModel();
        m_counts = counts;
        endResetModel();
    }
    // Changes the display text alone; other roles pass straight through, so IdRole still yields
    // the plain id.
    QVariant data(const QModelIndex &index, int role) const override
    {
        QVariant value = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole)
            return value;
        // The id is fetched through the base class, which forwards to the source model. A node "A"
        // whose id maps to 12 reads "A(12)"; an id missing from the hash reads "A(0)".
        const int id = QIdentityProxyModel::data(index, CategoryTreeModel::IdRole).toInt();
        return value.toString() + QStringLiteral("(%1)").arg(m_counts.value(id));
    }

private:
    // Keyed by category id, not by row, so the order of the nodes does not matter.
    QHash<int, int> m_counts;
};

namespace {

// Values that survive closing the window: a category picked or a days limit read in one window is
// still here when the next one opens, until resetUnitState() runs.
struct UnitState
{
    // -1 together with an empty className means that no category has been chosen; N_AppendClick()
    // tests both.
    int classId = -1;
    QString className;
    // Days without contact before a customer counts as neglected. 0 turns the related quick
    // filters off.
    int maxDays = 0;
    // The last search or category click, which the menu's quick filters narrow. Quick filters do
    // not store themselves here.
    CustomerFilter last = CustomerFilter::all();
    // Filled through setNewCustomId() while the editor is open and read once that editor reports a
    // save.
    int newCustomId = 0;
    // The destination of a move, filled through setMoveClassId() and read after the category
    // dialog is accepted.
    int moveClassId = 0;
};

// A function-local static is built on first use, so the order in which other statics are
// initialised does not matter.
UnitState &unit()
{
    static UnitState state;
    return state;
}

// QPointer falls back to null by itself when the window is destroyed, so instance() cannot return
// a dangling pointer.
QPointer<TFSearchPerson> &openWindow()
{
    static QPointer<TFSearchPerson> window;
    return window;
}

QString layoutFile()
{
    return AppPaths::file(QStringLiteral("GLCustomInfo.ini"));
}

} // namespace

// Describes the call on the line. With the kind and the record window both empty, N_editClick()
// takes its ordinary modal path; setting either one switches it to the call path.
void TFSearchPerson::setIncomingCall(const QString &number, const QString &kind, const QString &recordWindow)
{
    m_callNumber = number;
    m_callKind = kind;
    m_callRecordWindow = recordWindow;
}

int TFSearchPerson::currentClassId()
{
    return unit().classId;
}

// Assigning a fresh object restores every default at once, so a field added to UnitState is
// covered without touching this method.
void TFSearchPerson::resetUnitState()
{
    unit() = UnitState();
}

// Null when no window exists; otherwise the one constructed last.
TFSearchPerson *TFSearchPerson::instance()
{
    return openWindow();
}

// Returns the shared search, which can differ from what the grid shows after a quick filter or a
// field search.
CustomerFilter TFSearchPerson::lastFilter() const
{
    return unit().last;
}

// The dynamic_cast leaves m_target null for an owner that is not a pick target, and the window
// then works as a plain search window. buildControls() must come before FormCreate(), which writes
// to the widgets and the model.
TFSearchPerson::TFSearchPerson(QWidget *owner)
    : QDialog(owner)
    , m_target(dynamic_cast<CustomerPickTarget *>(owner))
{
    setObjectName(QStringLiteral("TFSearchPerson"));
    setWindowTitle(QStringLiteral("查询客户信息"));
    resize(1000, 700);
    openWindow() = this;
    buildControls();
    FormCreate();
}

TFSearchPerson::~TFSearchPerson()
{
    FormKit::detachChildren(this);
    // A newer window may have registered itself meanwhile; its entry must not be wiped when an
    // older one is destroyed.
    if (openWindow() == this)
        openWindow() = nullptr;
}

// Creates the widgets, menus and connections without querying customers. Object names are set on
// the controls so that they can be found by name.
void TFSearchPerson::buildControls()
{
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    E_num = edit("E_num");
    E_customCompany = edit("E_customCompany");
    E_companyAddress = edit("E_companyAddress");
    E_customCity = edit("E_customCity");
    E_CustomType = edit("E_CustomType");
    E_ContactEmail = edit("E_ContactEmail");
    E_customPosition = edit("E_customPosition");
    E_whoSale = edit("E_whoSale");
    E_customProvince = edit("E_customProvince");
    E_nodeName = edit("E_nodeName");
    E_name = edit("E_name");
    E_CustomNo = edit("E_CustomNo");
    E_Remark = edit("E_Remark");
    E_QQ = edit("E_QQ");
    E_MSN = edit("E_MSN");
    // Hidden but still live: boxes() reads it and BB_ClearClick() empties it along with the
    // visible boxes.
    E_MSN->hide();
    edtCustomNotice = edit("edtCustomNotice");
    edtWangwang = edit("edtWangwang");
    E_Sex = new QComboBox(this);
    E_Sex->setObjectName(QStringLiteral("E_Sex"));
    // Editable, so boxes() takes the current text rather than an index, and text outside the list
    // is accepted.
    E_Sex->setEditable(true);
    E_Sex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    chkBegin = new QCheckBox(QStringLiteral("登记日期自"), this);
    chkBegin->setObjectName(QStringLiteral("chkBegin"));
    chkEnd = new QCheckBox(QStringLiteral("至"), this);
    chkEnd->setObjectName(QStringLiteral("chkEnd"));
    DTPicker_Begin = new QDateEdit(this);
    DTPicker_Begin->setObjectName(QStringLiteral("DTPicker_Begin"));
    DTPicker_End = new QDateEdit(this);
    DTPicker_End->setObjectName(QStringLiteral("DTPicker_End"));
    for (QDateEdit *picker : {DTPicker_Begin, DTPicker_End})
        picker->setCalendarPopup(true);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this, a focused button in a QDialog would take over as the default. Turning it
        // off keeps Enter in a search box bound to BQuery.
        b->setAutoDefault(false);
        return b;
    };
    BQuery = button("BQuery", QStringLiteral("查找"));
    BQuery->setDefault(true);
    BB_Clear = button("BB_Clear", QStringLiteral("清除"));
    SB_SearchField = button("SB_SearchField", QStringLiteral("自定义字段"));

    auto *filters = new QGridLayout;
    const QList<std::pair<QString, QWidget *>> boxes{
        {QStringLiteral("姓名"), E_name},           {QStringLiteral("手机或者电话"), E_num},
        {QStringLiteral("单位名称"), E_customCompany}, {QStringLiteral("单位地址"), E_companyAddress},
        {QStringLiteral("城市"), E_customCity},     {QStringLiteral("省份"), E_customProvince},
        {QStringLiteral("客户类型"), E_CustomType},   {QStringLiteral("电子邮件地址"), E_ContactEmail},
        {QStringLiteral("职务"), E_customPosition},  {QStringLiteral("归属业务员"), E_whoSale},
        {QStringLiteral("所属目录"), E_nodeName},     {QStringLiteral("客户编号"), E_CustomNo},
        {QStringLiteral("备注"), E_Remark},          {QStringLiteral("QQ"), E_QQ},
        {QStringLiteral("性别"), E_Sex},             {QStringLiteral("客户关注"), edtCustomNotice},
        {QStringLiteral("淘宝旺旺"), edtWangwang}};
    // Five label and box pairs go on a row. Box number 7, counted from 0, lands in row 7 / 5 = 1
    // with its label in column (7 % 5) * 2 = 4 and its box in column 5.
    int at = 0;
    for (const auto &[text, box] : boxes) {
        auto *label = new QLabel(text, this);
        label->setBuddy(box);
        filters->addWidget(label, at / 5, (at % 5) * 2);
        filters->addWidget(box, at / 5, (at % 5) * 2 + 1);
        ++at;
    }
    auto *dates = new QHBoxLayout;
    dates->addWidget(chkBegin);
    dates->addWidget(DTPicker_Begin);
    dates->addWidget(chkEnd);
    dates->addWidget(DTPicker_End);
    dates->addStretch();
    dates->addWidget(BQuery);
    dates->addWidget(BB_Clear);
    dates->addWidget(SB_SearchField);

    m_tree = new CategoryTreeModel(this);
    // The view sits on the counting proxy, not on m_tree. An index from the view belongs to the
    // proxy and must be read through m_counted or mapped first.
    m_counted = new CountedTreeModel(this);
    m_counted->setSourceModel(m_tree);
    DBTreeView1 = new QTreeView(this);
    DBTreeView1->setObjectName(QStringLiteral("DBTreeView1"));
    DBTreeView1->setModel(m_counted);
    DBTreeView1->setHeaderHidden(true);
    DBTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_model = new CustomerListModel(this);
    // The name is looked up in the tree at the time of each call, so names follow a reload of the
    // tree without being handed over again.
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
    Label4 = label("Label4", QStringLiteral("绿色标识为超过"));
    lblNotContact = label("lblNotContact", CustomerList::notContactedText(0));
    for (QLabel *green : {Label4, lblNotContact})
        green->setStyleSheet(QStringLiteral("color: rgb(0, 128, 0)"));
    lblExpired = label("lblExpired", QStringLiteral("蓝色标示为已经过期的客户(0)"));
    lblExpired->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255)"));
    lblExpired->setToolTip(QStringLiteral("点击后只显示蓝色标识的记录"));
    // QLabel has no clicked signal, so eventFilter() watches these three for a mouse release.
    for (QLabel *clickable : {Label4, lblNotContact, lblExpired}) {
        clickable->setCursor(Qt::PointingHandCursor);
        clickable->installEventFilter(this);
    }
    cxTE_MaxDays = new QLineEdit(this);
    cxTE_MaxDays->setObjectName(QStringLiteral("cxTE_MaxDays"));
    // Three characters at most, so a whole number typed here cannot exceed 999.
    cxTE_MaxDays->setMaxLength(3);
    cxTE_MaxDays->setFixedWidth(40);
    CharacterFilter::install(cxTE_MaxDays, &CustomerMarks::isDaysCharacter);

    SB_SelectAll = button("SB_SelectAll", QStringLiteral("全选"));
    btnPrintCover = button("btnPrintCover", QStringLiteral("打印信封(&C)"));
    btnGroupEmail = button("btnGroupEmail", QStringLiteral("群发邮件(&E)"));
    btnRovirUVU = button("btnRovirUVU", QStringLiteral("群发短信(&S)"));
    BB_report = button("BB_report", QStringLiteral("导出(&E)"));
    BB_print = button("BB_print", QStringLiteral("打印(&P)"));
    BB_exit = button("BB_exit", QStringLiteral("关闭(&X)"));
    connect(btnPrintCover, &QPushButton::clicked, this, &TFSearchPerson::btnPrintCoverClick);

    PM_list = new QMenu(this);
    PM_list->setObjectName(QStringLiteral("PM_list"));
    // The slot parameter is generic so that entries can bind either a member function or a lambda,
    // as the upload entries do to pass their kind.
    auto item = [this](QMenu *menu, const char *name, const QString &text, auto slot) {
        QAction *action = menu->addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    N_Append = item(PM_list, "N_Append", QStringLiteral("新增(&A)"), &TFSearchPerson::N_AppendClick);
    N_edit = item(PM_list, "N_edit", QStringLiteral("修改(&E)"), &TFSearchPerson::N_editClick);
    N_delete = item(PM_list, "N_delete", QStringLiteral("删除(&D)"), &TFSearchPerson::N_deleteClick);
    N_clear = item(PM_list, "N_clear", QStringLiteral("清空(&C)"), &TFSearchPerson::N_clearClick);
    PM_list->addSeparator();
    N_sms = item(PM_list, "N_sms", QStringLiteral("群发短信(&S)"), &TFSearchPerson::N_smsClick);
    N_GroupEmail = item(PM_list, "N_GroupEmail", QStringLiteral("群发邮件(&E)"), &TFSearchPerson::btnGroupEmailClick);
    N_MoveNode = item(PM_list, "N_MoveNode", QStringLiteral("移入其它目录(&M)"), &TFSearchPerson::N_MoveNodeClick);
    N_hideCol = item(PM_list, "N_hideCol", QStringLiteral("显示/隐藏列(&H)"),
                     [this] { CustomerGrid::chooseHiddenColumns(this, DBGE_list); });
    PM_list->addSeparator();
    // Narrows the last search to neglected customers. A click on the green label looks similar but
    // ignores the last search and covers all customers.
    N_notContact = item(PM_list, "N_notContact", QStringLiteral("只显示绿色标识客户"), [this] {
        if (unit().maxDays > 0)
            quickFilter(unit().last.both(CustomerFilter::notContactedFor(unit().maxDays, Clock::today())));
    });
    N_OnlyMobile = item(PM_list, "N_OnlyMobile", QStringLiteral("只显示有手机号码客户"),
                        [this] { quickFilter(unit().last.withMobile()); });
    N_OnlyEmail = item(PM_list, "N_OnlyEmail", QStringLiteral("只显示有电子邮件客户"),
                       [this] { quickFilter(unit().last.withEmail()); });
    PM_list->addSeparator();
    N_ExportMobieNo = item(PM_list, "N_ExportMobieNo", QStringLiteral("导出手机号码"), &TFSearchPerson::N_ExportMobieNoClick);
    N_PrintExpress = item(PM_list, "N_PrintExpress", QStringLiteral("打印快递单(&P)"), &TFSearchPerson::N_PrintExpressClick);
    N_DefaultSort = item(PM_list, "N_DefaultSort", QStringLiteral("设置默认排序列"), &TFSearchPerson::N_DefaultSortClick);
    QMenu *upload = PM_list->addMenu(QStringLiteral("将客户资料上传至手机"));
    upload->setObjectName(QStringLiteral("N_Upload"));
    N_UploadNokia = item(upload, "N_UploadNokia", QStringLiteral("NOKIA"), [this] { uploadCustomers(CustomerUpload::Nokia); });
    N_UploadWin = item(upload, "N_UploadWin", QStringLiteral("Windows Mobile"),
                       [this] { uploadCustomers(CustomerUpload::WindowsMobile); });
    N_upAndroid = item(upload, "N_upAndroid", QStringLiteral("安卓手机(USB连接)"),
                       [this] { uploadCustomers(CustomerUpload::AndroidUsb); });
    N_upWifi = item(upload, "N_upWifi", QStringLiteral("安卓手机(Wifi连接)"),
                    [this] { uploadCustomers(CustomerUpload::AndroidWifi); });
    N_Dialup = item(PM_list, "N_Dialup", QStringLiteral("拨打客户电话"), &TFSearchPerson::N_DialupClick);
    // These need a row to work on. PM_listPopup() switches them on and off as the list fills and
    // empties.
    m_rowActions = {N_delete, N_clear, N_sms, N_edit, N_MoveNode, N_PrintExpress};
    // An opener that was not registered has nothing to call, so its menu entry is put in
    // m_unavailable. The click handlers for dialling and waybills call their opener without a test
    // and rely on this.
    if (!CustomerOpeners::instance().dialCustomer)
        m_unavailable.insert(N_Dialup);
    if (!CustomerOpeners::instance().printWaybill)
        m_unavailable.insert(N_PrintExpress);
    // The SMS composer's own picker sends nothing itself.
    if (targetWants(CustomerPickTarget::Wants::Mobile))
        m_unavailable.insert(N_sms);
    // Needed besides PM_listPopup(), because that method only touches m_rowActions: N_Dialup is
    // not among them and keeps the state set here.
    for (QAction *action : std::as_const(m_unavailable))
        action->setEnabled(false);
    connect(PM_list, &QMenu::aboutToShow, this, &TFSearchPerson::PM_listPopup);
    // The position arrives in viewport coordinates for a scroll area, hence the mapping through
    // the viewport rather than the grid itself.
    DBGE_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGE_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PM_list->popup(DBGE_list->viewport()->mapToGlobal(pos)); });

    pmTree = new QMenu(this);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    item(pmTree, "N_RefreshTree", QStringLiteral("统计全目录"), &TFSearchPerson::N_RefreshTreeClick);
    item(pmTree, "N_ManTree", QStringLiteral("管理目录"), &TFSearchPerson::N_ManTreeClick);
    DBTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBTreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmTree->popup(DBTreeView1->viewport()->mapToGlobal(pos)); });

    auto *splitter = new QSplitter(this);
    splitter->addWidget(DBTreeView1);
    splitter->addWidget(DBGE_list);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 900});
    auto *legend = new QHBoxLayout;
    legend->addWidget(ST_num);
    legend->addWidget(SB_SelectAll);
    legend->addSpacing(12);
    legend->addWidget(Label4);
    legend->addWidget(cxTE_MaxDays);
    legend->addWidget(lblNotContact);
    legend->addSpacing(12);
    legend->addWidget(lblExpired);
    legend->addStretch();
    // The buttons under the legend: beside it the window would not fit a 1024-pixel screen.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnPrintCover, btnGroupEmail, btnRovirUVU, BB_report, BB_print, BB_exit})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(dates);
    layout->addWidget(splitter, 1);
    layout->addLayout(legend);
    layout->addLayout(buttons);

    connect(BQuery, &QPushButton::clicked, this, &TFSearchPerson::BQueryClick);
    connect(BB_Clear, &QPushButton::clicked, this, &TFSearchPerson::BB_ClearClick);
    connect(SB_SearchField, &QPushButton::clicked, this, &TFSearchPerson::SB_SearchFieldClick);
    connect(DBTreeView1, &QTreeView::clicked, this, &TFSearchPerson::DBTreeView1Click);
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFSearchPerson::DBGE_listDblClick);
    connect(SB_SelectAll, &QPushButton::clicked, this, [this] {
        if (m_model->rowCount() > 0)
            DBGE_list->selectAll();
    });
    connect(BB_report, &QPushButton::clicked, this, [this] { CustomerGrid::exportRows(this, DBGE_list, m_model, true); });
    connect(btnGroupEmail, &QPushButton::clicked, this, &TFSearchPerson::btnGroupEmailClick);
    connect(BB_print, &QPushButton::clicked, this, &TFSearchPerson::BB_printClick);
    // N_smsClick() returns silently when no row is selected, so an empty list is reported here
    // first. The ids returned by chosenCustomIds() are dropped; N_smsClick() reads the grid's
    // selection itself.
    connect(btnRovirUVU, &QPushButton::clicked, this, [this] {
        DBGE_list->setFocus();
        if (m_model->rowCount() == 0) {
            Prompt::warn(this, QStringLiteral("没有客户记录。"));
            return;
        }
        CustomerGrid::chosenCustomIds(DBGE_list, m_model); // the current row when none is selected
        N_smsClick();
    });
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
    // textEdited fires for typing but not for setText(), so the value written by FormCreate() does
    // not count as an edit.
    connect(cxTE_MaxDays, &QLineEdit::textEdited, this, [this] { m_maxDaysEdited = true; });
    // editingFinished also fires on Enter and on a plain loss of focus. The flag is cleared before
    // the commit runs, so a message box that takes the focus away cannot start a second commit.
    connect(cxTE_MaxDays, &QLineEdit::editingFinished, this, [this] {
        if (std::exchange(m_maxDaysEdited, false))
            cxTE_MaxDaysChanged();
    });
    // Tied to the reset signal, so the row count and the cleared selection follow a reset
    // whichever path caused it.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        ST_num->setText(QString::number(m_model->rowCount()));
        DBGE_list->clearSelection();
    });
}

// Loads the data in a fixed order: tree, days limit, columns, marks, rows, layout, rights, sort.
// Later steps rely on earlier ones, as the notes below explain.
void TFSearchPerson::FormCreate()
{
    WaitCursor wait;
    loadTree();
    QSqlDatabase db = Database::connection();
    const Fetched<int> days = CustomerList::readMaxDays(db);
    if (days.isFailed())
        Prompt::error(this, days.error());
    // A failed read is reported and then treated as 0, which leaves the window usable with the
    // neglected-customer filters off.
    unit().maxDays = days.valueOr(0);
    cxTE_MaxDays->setText(QString::number(unit().maxDays));
    countLegends();

    CustomerGrid::setColumns(this, m_model);
    // The limits for marking rows are set before the first load, so the rows are drawn with the
    // right marks from the start.
    m_model->setMaxDays(unit().maxDays, Clock::today());
    m_model->setExpiredAt(Clock::now());
    loadList(CustomerFilter::all());
    DTPicker_Begin->setDate(Clock::today());
    DTPicker_End->setDate(Clock::today());

    // Created only after setColumns(), since a layout can be restored only onto columns that
    // exist.
    m_layout = new GridLayoutKeeper(DBGE_list, layoutFile(), QStringLiteral("Sec_kwq"));
    if (QFile::exists(layoutFile()))
        m_layout->restore();
    // After the layout, so a saved layout cannot show the columns a right hides.
    RightsApplier::apply(this);
    // The default sort comes last, after the restored layout. markUnchanged() then takes the
    // result as the baseline; otherwise done() could ask to save changes that the user never made.
    CustomerGrid::applyDefaultSort(m_model);
    m_layout->markUnchanged();
    // Matches the full list just loaded and drops a search left over from an earlier window, so
    // the first quick filter narrows all customers.
    unit().last = CustomerFilter::all();
}

// Runs on each show, so a reopened window starts again with the cursor in the name box.
void TFSearchPerson::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    E_name->setFocus();
}

// The tree is reloaded first because categoryTotals() takes it as input. A failed reload is
// reported and the method goes on.
void TFSearchPerson::loadTree()
{
    QSqlDatabase db = Database::connection();
    if (!m_tree->reload(db))
        Prompt::error(this, m_tree->lastError());
    const auto totals = CustomerSearch::categoryTotals(db, *m_tree);
    if (totals.isFailed())
        Prompt::error(this, totals.error());
    m_counted->setCounts(totals.value());
    // Last, so the tree ends fully folded whatever the model resets above did to the view.
    DBTreeView1->collapseAll();
}

// Refreshes the figures in both legends; a count that fails is reported and leaves its old text
// standing. Expiry compares with the start of today: on 10 May an end date of 9 May counts as
// expired, while one of 10 May does not.
void TFSearchPerson::countLegends()
{
    QSqlDatabase db = Database::connection();
    const Fetched<int> count = CustomerList::notContactedCount(db, unit().maxDays, Clock::today());
    if (count.isFailed())
        Prompt::error(this, count.error());
    else
        lblNotContact->setText(CustomerList::notContactedText(count.value()));
    // Counted over every customer, whatever its category.
    const Fetched<QVariant> expired = Sql::value(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE Enddate < ?"),
                                                 {DbValue::dayStart(Clock::today())});
    if (expired.isFailed())
        Prompt::error(this, expired.error());
    else
        lblExpired->setText(QStringLiteral("蓝色标示为已经过期的客户(%1)").arg(expired.value().toInt()));
}

// The one place that fills the grid. The filter is kept even if the load fails, so a later reload
// repeats the request; unit().last is left to the callers, which decide whether this was a real
// search.
bool TFSearchPerson::loadList(const CustomerFilter &filter)
{
    m_listFilter = filter;
    // Painting is paused so that half-loaded rows do not flicker. It must resume before the
    // message box, or the grid would stay blank behind it.
    DBGE_list->setUpdatesEnabled(false);
    const RecordTableModel::LoadResult loaded = m_model->load(filter.listStatement(), filter.args());
    DBGE_list->setUpdatesEnabled(true);
    if (!loaded)
        Prompt::error(this, loaded.error);
    return bool(loaded);
}

// Pairs each category id with its name, so the filter can match the text typed in the category box
// against names.
QHash<int, QString> TFSearchPerson::categoryNames() const
{
    QHash<int, QString> names;
    for (int id : m_tree->idsInTreeOrder())
        names.insert(id, m_tree->nameOf(id));
    return names;
}

// Reads through the counting proxy, so the text includes the count, as in "A(12)". The index comes
// from m_tree and has to be mapped first.
QString TFSearchPerson::nodeText(int classId) const
{
    return m_counted->data(m_counted->mapFromSource(m_tree->indexOfId(classId)), Qt::DisplayRole).toString();
}

// Copies the raw text without trimming or checking; interpretation is left to CustomerFilter.
CustomerSearchBoxes TFSearchPerson::boxes() const
{
    CustomerSearchBoxes b;
    b.phone = E_num->text();
    b.company = E_customCompany->text();
    b.companyAddress = E_companyAddress->text();
    b.city = E_customCity->text();
    b.customType = E_CustomType->text();
    b.email = E_ContactEmail->text();
    b.position = E_customPosition->text();
    b.whoSale = E_whoSale->text();
    b.province = E_customProvince->text();
    b.nodeName = E_nodeName->text();
    b.name = E_name->text();
    b.customNo = E_CustomNo->text();
    b.remark = E_Remark->text();
    // An unticked date leaves its field at the default, so the picker's date is ignored. Each end
    // of the range works alone.
    if (chkBegin->isChecked())
        b.registeredFrom = DTPicker_Begin->date();
    if (chkEnd->isChecked())
        b.registeredTo = DTPicker_End->date();
    b.qq = E_QQ->text();
    b.msn = E_MSN->text();
    b.sex = E_Sex->currentText();
    b.notice = edtCustomNotice->text();
    b.wangwang = edtWangwang->text();
    return b;
}

// The other boxes stay as they are and narrow the search too; a caller that wants the number alone
// must clear them first.
void TFSearchPerson::searchCustomNo(const QString &customNo)
{
    E_CustomNo->setText(customNo);
    BQueryClick();
}

void TFSearchPerson::BQueryClick()
{
    const CustomerFilter filter = CustomerFilter::all().searched(boxes(), categoryNames());
    // Stored before the load and kept even if it fails, so the quick filters narrow what the user
    // asked for.
    unit().last = filter;
    if (loadList(filter))
        CustomerGrid::applyDefaultSort(m_model);
}

// The boxes are read once, before the dialog opens. Its choice comes back through the signal into
// setFieldFilter(), which loads the list while this method is still inside exec().
void TFSearchPerson::SB_SearchFieldClick()
{
    TFSearchField search(this);
    search.setBaseFilter(CustomerFilter::all().fieldSearched(boxes(), categoryNames()));
    connect(&search, &TFSearchField::fieldFilterChosen, this, &TFSearchPerson::setFieldFilter);
    search.exec();
}

void TFSearchPerson::setFieldFilter(const CustomerFilter &filter)
{
    // Neither the default sort nor the last search changes.
    loadList(filter);
}

// Searches the same columns in the same order as the titles offered by N_DefaultSortClick(). If
// two columns share a title the first wins; an unknown title gives an empty string.
QString TFSearchPerson::fieldNameOfCaption(const QString &caption) const
{
    for (int column : CustomerGrid::visualColumns(DBGE_list, true)) {
        if (m_model->column(column).title == caption)
            return m_model->column(column).field;
    }
    return {};
}

void TFSearchPerson::applyDefaultSort()
{
    CustomerGrid::applyDefaultSort(m_model);
}

void TFSearchPerson::N_DefaultSortClick()
{
    QStringList titles;
    for (int column : CustomerGrid::visualColumns(DBGE_list, true))
        titles << m_model->column(column).title;
    // The titles and the title-to-field lookup are handed over before the saved settings are
    // loaded. Only an accepted dialog re-sorts the list.
    TFDefaultCol dialog;
    dialog.setTitles(titles);
    dialog.setFieldNameOf([this](const QString &caption) { return fieldNameOfCaption(caption); });
    dialog.loadSortSettings();
    if (dialog.exec() == QDialog::Accepted)
        applyDefaultSort();
}

// Resets the inputs only. The grid and the last search stay until the next query.
void TFSearchPerson::BB_ClearClick()
{
    for (QLineEdit *box : {E_num, E_customCompany, E_companyAddress, E_customCity, E_CustomType, E_ContactEmail,
                           E_customPosition, E_whoSale, E_customProvince, E_nodeName, E_name, E_CustomNo, E_Remark,
                           E_QQ, E_MSN, edtCustomNotice, edtWangwang})
        box->clear();
    E_Sex->setCurrentIndex(0);
    E_Sex->setEditText({});
    // The dates return to today, but with both ticks removed they do not limit the search.
    DTPicker_Begin->setDate(Clock::today());
    DTPicker_End->setDate(Clock::today());
    chkBegin->setChecked(false);
    chkEnd->setChecked(false);
}

void TFSearchPerson::DBTreeView1Click()
{
    const int id = m_counted->data(DBTreeView1->currentIndex(), CategoryTreeModel::IdRole).toInt();
    // An invalid index gives a null variant and so 0. Nothing is changed then, and the earlier
    // category stays chosen.
    if (id == 0)
        return;
    // Remembered even if the list below is not reloaded, because N_AppendClick() files new
    // customers under this category.
    unit().classId = id;
    unit().className = m_tree->nameOf(id);
    // Covers the whole branch: clicking a parent also lists the customers of its descendants.
    const CustomerFilter filter = CustomerFilter::category(id, m_tree->withDescendants(id));
    // Clicking the category already on show skips the query and only sorts again.
    if (!(filter == m_listFilter)) {
        loadList(filter);
        unit().last = filter;
    }
    CustomerGrid::applyDefaultSort(m_model);
}

// Leaves unit().last alone, so quick filters do not pile up: "has mobile" followed by "has email"
// shows those with an email in the last search, not those with both.
void TFSearchPerson::quickFilter(const CustomerFilter &filter)
{
    WaitCursor wait;
    loadList(filter);
}

// Shows a ready-made filter for a caller. The shared last search is not replaced, and an empty
// caption keeps the current title.
void TFSearchPerson::showCustomers(const CustomerFilter &filter, const QString &caption)
{
    if (!caption.isEmpty())
        setWindowTitle(caption);
    loadList(filter);
}

// Text that is not a number converts to 0. If the list holds no such key, the selection stays as
// it was.
void TFSearchPerson::selectCustomer(const QString &customId)
{
    const int row = m_model->rowOfKey(customId.toInt());
    if (row >= 0)
        DBGE_list->selectRecordRow(row);
}

// Negative when there is no current row; callers test for that before reading values.
int TFSearchPerson::currentRow() const
{
    return CustomerGrid::currentRow(DBGE_list, m_model);
}

// Without a pick target a double click edits. With one, the owner's wish decides between handing
// over a value and queueing.
void TFSearchPerson::DBGE_listDblClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (!m_target) {
        N_editClick();
        return;
    }
    switch (m_target->pickWants()) {
    case CustomerPickTarget::Wants::Mobile:
        // The value is handed over before close(), while the row is still at hand.
        m_target->takePickedCustomer(m_model->value(row, QStringLiteral("mobileNo")).toString());
        close();
        break;
    case CustomerPickTarget::Wants::CustomId:
        m_target->takePickedCustomer(QString::number(m_model->value(row, QStringLiteral("CustomId")).toInt()));
        close();
        break;
    case CustomerPickTarget::Wants::GroupEmailQueue:
        // No close() here: the queueing methods close the window themselves once they succeed and
        // leave it open when they fail.
        btnGroupEmailClick();
        break;
    case CustomerPickTarget::Wants::PrintCoverQueue:
        btnPrintCoverClick();
        break;
    }
}

void TFSearchPerson::N_AppendClick()
{
    // The category is shared state, so one chosen in an earlier window still counts and no warning
    // appears.
    if (unit().classId == -1 && unit().className.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请选择目录。"));
        return;
    }
    // Owned by the picker, so the editor hands the new customer's id back through setNewCustomId.
    TFEditPerson editor(this);
    editor.setWindowTitle(QStringLiteral("新增客户资料"));
    editor.startNewCustomer(unit().classId);
    if (editor.exec() == TFEditPerson::ResultSaved)
        showSavedCustomer(unit().newCustomId);
}

// Has two paths. Without a call the editor is modal, and a save reloads the list. With a call it
// is modeless, and the call must be logged exactly once, by the docked recorder or by this method.
void TFSearchPerson::N_editClick()
{
    DBGE_list->setFocus();
    const int row = currentRow();
    if (row < 0)
        return;
    const int customId = m_model->value(row, QStringLiteral("CustomId")).toInt();
    if (m_callKind.isEmpty() && m_callRecordWindow.isEmpty()) {
        TFEditPerson editor;
        editor.setWindowTitle(QStringLiteral("编辑客户资料"));
        // EditState() comes first; if it returns false, the editor is never opened.
        if (editor.EditState(QString::number(customId)) && editor.exec() == TFEditPerson::ResultSaved)
            showSavedCustomer(customId);
        return;
    }
    // A call on the line: the editor stays on top without blocking the picker. A landline call
    // under auto-recording gets a recorder docked in the editor, which logs the call.
    auto *editor = new TFEditPerson;
    // A modeless editor outlives this method, so it deletes itself on closing instead of living on
    // the stack.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowFlag(Qt::WindowStaysOnTopHint);
    editor->setWindowTitle(QStringLiteral("编辑客户资料"));
    if (!editor->EditState(QString::number(customId))) {
        // WA_DeleteOnClose acts only on closing, and this editor was never shown, so it is deleted
        // by hand.
        delete editor;
        return;
    }
    editor->show();
    if (RecorderDocking::wanted(m_callRecordWindow, m_callKind)) {
        RecorderDocking::Call call;
        call.customId = customId;
        call.number = m_callNumber;
        call.kind = m_callKind;
        // A docked recorder takes over the logging, so returning here avoids a second entry. If
        // docking fails, control falls through to the direct log below.
        if (RecorderDocking::dock(editor, call))
            return;
    }
    const SqlResult logged =
        CustomerSearch::logIncomingCall(Database::connection(), customId, m_callNumber, m_callKind);
    if (!logged)
        Prompt::error(this, logged.error);
}

// Reloads with the filter on show, not the last search, so a quick filter stays in force, then
// returns to the saved customer.
void TFSearchPerson::showSavedCustomer(int customId)
{
    WaitCursor wait;
    loadList(m_listFilter);
    DBGE_list->selectRecordRow(m_model->rowOfKey(customId));
}

void TFSearchPerson::N_deleteClick()
{
    DBGE_list->setFocus();
    if (currentRow() < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？\n\r\n\r删除后将不可恢复！"), QStringLiteral("警告"))
        != Prompt::Yes)
        return;
    // The ids are collected after the confirmation. The outcome can be mixed, with some customers
    // refused and others deleted, so each part is checked on its own.
    const CustomerDeletion::Outcome outcome =
        CustomerDeletion::remove(Database::connection(), CustomerGrid::chosenCustomIds(DBGE_list, m_model));
    for (const QString &refusal : outcome.refusals)
        Prompt::warn(this, refusal);
    if (!outcome.error.isEmpty())
        Prompt::error(this, outcome.error);
    // Depends on what was really deleted, so the list is also refreshed when an error stopped the
    // work halfway.
    if (!outcome.deleted.isEmpty())
        loadList(m_listFilter);
}

// Clears the customers on show, not the whole table. The confirmation, including a "no", is
// handled by N_deleteClick(), after which the rows stay selected.
void TFSearchPerson::N_clearClick()
{
    DBGE_list->selectAll();
    N_deleteClick();
}

void TFSearchPerson::N_MoveNodeClick()
{
    TFSaveAsNode dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WaitCursor wait;
    const QList<int> ids = CustomerGrid::chosenCustomIds(DBGE_list, m_model);
    if (!ids.isEmpty()) {
        // On failure the method returns before the reload, so the list and the selection stay for
        // another try.
        const SqlResult moved = CustomerList::moveTo(Database::connection(), ids, unit().moveClassId);
        if (!moved) {
            Prompt::error(this, moved.error);
            return;
        }
        loadList(m_listFilter);
    }
    DBGE_list->clearSelection();
    // With nothing chosen the move is skipped and the message reports 0 records.
    Prompt::info(this, QStringLiteral("操作完成。\n\r\n\r共移动了%1条记录。").arg(ids.size()));
}

// Writes the mobile column of all rows on show, whatever is selected.
void TFSearchPerson::N_ExportMobieNoClick()
{
    QString path = FileDialog::getSaveFileName(this, QStringLiteral("导出文件"), {}, QStringLiteral("文本文件(*.txt)"));
    if (path.isEmpty())
        return;
    // Only the file name is tested, so a dot in a folder name does not count. "phones" becomes
    // "phones.txt", while "phones.csv" is kept.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.')))
        path += QStringLiteral(".txt");
    // Asked after the suffix is added, because the final name may exist even though the typed one
    // did not.
    if (QFile::exists(path)
        && Prompt::ask(this, QStringLiteral("该文件已经存在，覆盖吗？"), QStringLiteral("警告")) != Prompt::Yes)
        return;
    QStringList mobiles;
    {
        // The inner block ends the wait cursor before the closing message appears.
        WaitCursor wait;
        for (int row = 0; row < m_model->rowCount(); ++row)
            mobiles << m_model->value(row, QStringLiteral("mobileNo")).toString();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(CustomerSearch::mobileListFile(mobiles)) < 0) {
            Prompt::error(this, file.errorString());
            return;
        }
        // Moves to the first row but keeps the column, so the grid does not scroll sideways.
        if (m_model->rowCount() > 0)
            DBGE_list->setCurrentIndex(m_model->index(0, DBGE_list->currentIndex().column()));
    }
    Prompt::info(this, QStringLiteral("保存完成"));
}

// Recounts on request without reloading the categories. If counting fails, the old figures stay.
void TFSearchPerson::N_RefreshTreeClick()
{
    WaitCursor wait;
    const auto counts = CustomerSearch::fullCounts(Database::connection(), *m_tree);
    if (counts.isFailed()) {
        Prompt::error(this, counts.error());
        return;
    }
    m_counted->setCounts(counts.value());
}

void TFSearchPerson::N_ManTreeClick()
{
    TFManContact manager;
    manager.setWindowTitle(QStringLiteral("目录管理"));
    if (manager.exec() != QDialog::Accepted)
        return;
    loadTree();
    // The remembered category may have been removed or renamed in the manager, so it is forgotten;
    // adding a customer then asks for a category again.
    unit().classId = -1;
    unit().className.clear();
}

// Unlike N_ManTreeClick(), this keeps the remembered category.
void TFSearchPerson::Refresh_DBTree()
{
    loadTree();
    DBTreeView1->setFocus();
}

// Works from the selected rows rather than chosenCustomIds(), so it needs both a current row and a
// selection and otherwise does nothing.
void TFSearchPerson::N_smsClick()
{
    const QList<int> rows = DBGE_list->selectedRecordRows();
    if (currentRow() < 0 || rows.isEmpty())
        return;
    QList<CustomerSearch::SmsRecipient> recipients;
    for (int row : rows) {
        auto value = [&](const char *field) { return m_model->value(row, QLatin1String(field)).toString(); };
        recipients.append({value("mobileNo"), value("CustomName"), value("MobileType"), value("CustomPosition"),
                           value("CustomSex"), value("MyField10")});
    }
    // The recipients are staged in the database first; the composer receives only this window, not
    // the list.
    const CustomerSearch::Staged staged = CustomerSearch::stageGroupSms(Database::connection(), recipients);
    if (!staged.error.isEmpty()) {
        Prompt::error(this, staged.error);
        return;
    }
    if (staged.skipped > 0)
        Prompt::info(this, QStringLiteral("所选记录中有%1条手机号码为空的记录没有添加。").arg(staged.skipped));
    // The opener is optional. Without it the recipients are staged and no composer opens.
    if (const auto &compose = CustomerOpeners::instance().composeStagedSms)
        compose(this);
}

// Writes the chosen customers to a fixed file in the application's folder, then opens the upload
// window for the given kind. The two steps share only that file and the kind.
void TFSearchPerson::uploadCustomers(int kind)
{
    DBGE_list->setFocus();
    if (m_model->rowCount() == 0) {
        Prompt::warn(this, QStringLiteral("没有客户记录。"));
        return;
    }
    const QList<int> ids = CustomerGrid::chosenCustomIds(DBGE_list, m_model); // the current row when none is selected
    CustomerUpload::Written written;
    {
        // Scoped so that the normal cursor is back before a message is shown.
        WaitCursor wait;
        written = CustomerUpload::writeList(Database::connection(), ids, kind, AppPaths::file(CustomerUpload::fileName()));
    }
    if (!written.ok) {
        Prompt::error(this, written.error);
        return;
    }
    if (written.skipped > 0)
        Prompt::info(this, CustomerUpload::skippedMessage(written.skipped));
    // The upload window opens even when every row was skipped: it says so itself.
    if (const auto &upload = CustomerOpeners::instance().uploadPhoneBook)
        upload(this, kind, CustomerUpload::captionOf(kind));
}

void TFSearchPerson::btnGroupEmailClick()
{
    DBGE_list->setFocus();
    if (m_model->rowCount() == 0) {
        Prompt::warn(this, QStringLiteral("没有客户记录。"));
        return;
    }
    const QList<int> ids = CustomerGrid::chosenCustomIds(DBGE_list, m_model);
    QSqlDatabase db = Database::connection();
    const auto account = Sql::value(db, QStringLiteral("SELECT count(*) FROM s_EmailSetup"));
    // A failed query and an empty table give the same warning: without a mail account nothing can
    // be sent, so nothing is queued.
    if (account.isFailed() || account.value().toInt() == 0) {
        Prompt::warn(this, QStringLiteral("请先进行邮件设置！"));
        return;
    }
    QList<std::pair<int, QString>> recipients;
    // The addresses come from the loaded rows, looked up by customer id, not from a fresh query.
    for (int id : ids)
        recipients.append({id, m_model->value(m_model->rowOfKey(id), QStringLiteral("ContactEmail")).toString()});
    const CustomerSearch::Queued queued = CustomerSearch::queueGroupEmail(db, recipients);
    if (!queued.error.isEmpty()) {
        Prompt::error(this, queued.error);
        return;
    }
    Prompt::info(this, CustomerSearch::queuedText(queued));
    // done() returns this value instead of its argument, so the caller sees success even though
    // the window is shut through close().
    m_result = ResultOk;
    // An owner that collects the queue itself needs no request, so the flag is raised only when
    // someone else has to act on it.
    if (!targetWants(CustomerPickTarget::Wants::GroupEmailQueue))
        m_groupEmailRequested = true;
    close();
}

void TFSearchPerson::N_PrintExpressClick()
{
    if (m_model->rowCount() == 0) {
        Prompt::warn(this, QStringLiteral("没有客户记录。"));
        return;
    }
    const int row = currentRow();
    if (row < 0) {
        Prompt::info(this, QStringLiteral("请先选择客户。"));
        return;
    }
    // A waybill window that opened this picker takes the customer, and the picker's work is done.
    const QString customId = QString::number(m_model->value(row, QStringLiteral("CustomId")).toInt());
    // The owner is passed rather than this window, so a waybill window that opened the picker can
    // be recognised. On false the picker stays open.
    if (CustomerOpeners::instance().printWaybill(parentWidget(), customId))
        close();
}

void TFSearchPerson::N_DialupClick()
{
    if (m_model->rowCount() == 0) {
        Prompt::warn(this, QStringLiteral("没有客户记录。"));
        return;
    }
    // The grid is focused before the row is read, and the values are copied into the struct, so
    // the dialler does not depend on the list.
    DBGE_list->setFocus();
    const int row = currentRow();
    if (row < 0) {
        Prompt::info(this, QStringLiteral("请先选择客户。"));
        return;
    }
    const auto text = [this, row](const char *column) {
        return m_model->value(row, QString::fromLatin1(column)).toString();
    };
    CustomerOpeners::DialCustomer customer;
    customer.name = text("CustomName");
    customer.position = text("CustomPosition");
    customer.company = text("CustomCompany");
    customer.sex = text("CustomSex");
    customer.customId = QString::number(m_model->value(row, QStringLiteral("CustomId")).toInt());
    customer.contactTel = text("ContactTel");
    customer.mobileNo = text("mobileNo");
    customer.areaCode = text("userDefField3").trimmed();
    CustomerOpeners::instance().dialCustomer(this, customer);
}

// Follows the pattern of btnGroupEmailClick(): queue first, then set the result, raise the request
// flag unless the owner collects the queue, and close. A failure leaves the window open.
void TFSearchPerson::btnPrintCoverClick()
{
    DBGE_list->setFocus();
    if (m_model->rowCount() == 0) {
        Prompt::warn(this, QStringLiteral("没有客户记录。"));
        return;
    }
    const SqlResult queued =
        CustomerSearch::queuePrintCover(Database::connection(), CustomerGrid::chosenCustomIds(DBGE_list, m_model));
    if (!queued) {
        Prompt::error(this, queued.error);
        return;
    }
    m_result = ResultOk;
    if (!targetWants(CustomerPickTarget::Wants::PrintCoverQueue))
        m_printCoversRequested = true;
    close();
}

// Prints the columns in their order on screen. The window title serves as heading, so a caption
// set by showCustomers() appears on paper.
void TFSearchPerson::BB_printClick()
{
    QList<GridColumn> columns;
    for (int column : CustomerGrid::visualColumns(DBGE_list, false))
        columns << m_model->column(column);
    GridPrinter::preview(this, *m_model, columns, windowTitle());
}

void TFSearchPerson::cxTE_MaxDaysChanged()
{
    const std::optional<int> days = CustomerGrid::commitMaxDays(this, cxTE_MaxDays, m_model);
    // A rejected entry yields no value and becomes 0, which turns the neglected-customer filters
    // off; the legend is recounted only for an accepted one.
    unit().maxDays = days.value_or(0);
    if (days)
        countLegends();
}

// Runs just before the menu opens. The m_unavailable test keeps an entry without an opener
// disabled even when rows exist.
void TFSearchPerson::PM_listPopup()
{
    const bool rows = m_model->rowCount() > 0;
    for (QAction *action : std::as_const(m_rowActions))
        action->setEnabled(rows && !m_unavailable.contains(action));
}

// Receives the events of the three legend labels. The release is consumed even when the days limit
// is 0 and no filter runs; other events go on to QDialog.
bool TFSearchPerson::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblNotContact || watched == Label4) {
            // Every customer without contact, whatever was searched.
            if (unit().maxDays > 0)
                quickFilter(CustomerFilter::notContactedFor(unit().maxDays, Clock::today()));
            return true;
        }
        if (watched == lblExpired) {
            quickFilter(CustomerFilter::expiredBefore(Clock::today()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// False without a pick target, so callers need no null test of their own.
bool TFSearchPerson::targetWants(CustomerPickTarget::Wants wants) const
{
    return m_target && m_target->pickWants() == wants;
}

void TFSearchPerson::setNewCustomId(int customId)
{
    unit().newCustomId = customId;
}

void TFSearchPerson::setMoveClassId(int classId)
{
    unit().moveClassId = classId;
}

// Closing a QDialog arrives here as a rejection, so the argument is ignored and m_result, set by
// the queueing methods, is returned instead.
void TFSearchPerson::done(int result)
{
    Q_UNUSED(result);
    // The question about the layout opens a dialog of its own. Setting m_closing first means that
    // a second close during that time does not ask again.
    if (!std::exchange(m_closing, true) && m_layout && m_layout->isChanged())
        m_layout->askToSave(this, GridLayoutKeeper::customerListChangedText());
    QDialog::done(m_result);
    // Cleared again because the same window object may be shown and closed once more.
    m_closing = false;
}
