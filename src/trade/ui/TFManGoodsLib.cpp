/*
 * Manages the goods catalogue: a category tree on one side, search boxes and the goods list on the
 * other. Tree clicks, searches and the no-cost filter each become a GoodsFilter, which openList
 * loads, sorts and shows; edits go through other dialogs and then refresh the list. Key presses in
 * the boxes, tree and list first pass eventFilter, which feeds a burst detector so that a barcode
 * scan is told from typing and turned into a search. m_typeId holds the category last opened, or
 * -1 for none. When the owner is a GoodsPickTarget, choosing a row hands the goods over and closes
 * the window.
 */
#include "TFManGoodsLib.h"

#include "TFBatchGoodsLib.h"
#include "TFEditGoodsLib.h"
#include "TFEditGoodsType.h"
#include "TFGoodsImport.h"
#include "TFManGoodsType.h"
#include "TFSearchGoodsBuy.h"
#include "TFSearchGoodsSale.h"
#include "TFStatSaleMonth.h"
#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/GridExporter.h"
#include "core/RecordTableModel.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/CategoryTreeKit.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "trade/GoodsCatalogue.h"
#include "trade/GoodsPickTarget.h"
#include "trade/GoodsTypes.h"
#include "trade/RetailConfig.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString typeIdText(int id)
{
    return QString::number(id);
}

// Draws the list's low-stock and no-cost marks.
class MarkDelegate : public QStyledItemDelegate
{
public:
    // A QObject parent must be non-const, hence the cast. The window owns the delegate, because
    // setItemDelegate does not take it over; m_window stays const since painting only reads from
    // it.
    explicit MarkDelegate(const TFManGoodsLib *window)
        : QStyledItemDelegate(const_cast<TFManGoodsLib *>(window)), m_window(window)
    {
    }

protected:
    // rowTextColour already allows for the selection, so the same colour goes into both text
    // roles, whichever the style picks. The inactive highlight copies the active one, so the
    // selected row looks the same while another widget has the focus.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool selected = option->state & QStyle::State_Selected;
        const QColor colour = m_window->rowTextColour(index.row(), selected);
        option->palette.setColor(QPalette::Text, colour);
        option->palette.setColor(QPalette::HighlightedText, colour);
        option->palette.setColor(QPalette::Inactive, QPalette::Highlight, option->palette.color(QPalette::Active, QPalette::Highlight));
    }

private:
    const TFManGoodsLib *m_window;
};

} // namespace

namespace {

// Shared by all windows of this class. Being local to the function, it is created at first use, so
// setScannerClock does not depend on the order in which static objects are set up.
KeyBurstDetector::TickSource &scannerClock()
{
    static KeyBurstDetector::TickSource ticks;
    return ticks;
}

} // namespace

// Call this before creating a window: the constructor passes the clock to its detector.
void TFManGoodsLib::setScannerClock(KeyBurstDetector::TickSource ticks)
{
    scannerClock() = std::move(ticks);
}

// The order matters. buildMenus reads the list model and the tree, so it follows buildWindow.
// Filling the tree and opening the list call updateTypeMenu and updateGoodsMenu, so the menu
// actions must exist before either is loaded.
TFManGoodsLib::TFManGoodsLib(QWidget *owner)
    : QDialog(owner)
    , m_barcode(KeyBurstDetector::Variant::catalogue(), scannerClock())
{
    setObjectName(QStringLiteral("TFManGoodsLib"));
    setWindowTitle(QStringLiteral("商品库管理"));
    resize(1000, 640);

    buildWindow();
    buildMenus();

    loadTypeTree();
    loadPinyinLookup();
    openList(GoodsFilter::all());

    m_layout = new GridLayoutKeeper(DBGE_list, AppPaths::file(layoutFileName()), layoutSection());
    if (QFile::exists(AppPaths::file(layoutFileName())))
        m_layout->restore();
    // Hiding comes after the restore, or a saved layout could bring the cost columns back.
    if (DM_ADOConn().getRightFlag(QStringLiteral("L6")))
        hideCostColumns();
    // Neither the restore nor the hiding is the user's change; without this, done() could ask to
    // save a layout nobody touched.
    m_layout->markUnchanged();

    warnAboutGoodsWithoutCost();
}

TFManGoodsLib::~TFManGoodsLib()
{
    // A focused box tells of its focus leaving only as the base class deletes it, when the
    // boxes this connection reads are gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// Only builds and connects. Nothing here may fill the tree or load the list yet, because both lead
// to menu actions that buildMenus creates later.
void TFManGoodsLib::buildWindow()
{
    TV_ClassLevel = new QTreeWidget(this);
    TV_ClassLevel->setObjectName(QStringLiteral("TV_ClassLevel"));
    TV_ClassLevel->setHeaderHidden(true);
    TV_ClassLevel->setContextMenuPolicy(Qt::CustomContextMenu);
    SB_ManType = FormKit::button(this, "SB_ManType", QStringLiteral("管理商品类别"));
    auto *left = new QVBoxLayout;
    left->addWidget(TV_ClassLevel);
    left->addWidget(SB_ManType);
    auto *leftPanel = new QWidget(this);
    leftPanel->setLayout(left);

    E_name = FormKit::edit(this, "E_name");
    E_No = FormKit::edit(this, "E_No");
    edtSize = FormKit::edit(this, "edtSize");
    edtGoodsBar = FormKit::edit(this, "edtGoodsBar");
    E_GoodsPY = FormKit::comboBox(this, "E_GoodsPY");
    E_GoodsPY->setEditable(true);
    E_GoodsPY->setInsertPolicy(QComboBox::NoInsert);
    chkShowRisk = FormKit::checkBox(this, "chkShowRisk", QStringLiteral("只显示低于预警库存的商品"));
    chkShowHaveGoods = FormKit::checkBox(this, "chkShowHaveGoods", QStringLiteral("只显示库存大于0的商品"));
    btnSearch = FormKit::button(this, "btnSearch", QStringLiteral("快速查找(&F)"));
    btnClear = FormKit::button(this, "btnClear", QStringLiteral("重新查找(&R)"));
    auto *boxes = new QHBoxLayout;
    const auto labelled = [&](const QString &label, QWidget *box) {
        boxes->addWidget(new QLabel(label, this));
        boxes->addWidget(box, 1);
    };
    labelled(QStringLiteral("产品名称"), E_name);
    labelled(QStringLiteral("货号"), E_No);
    labelled(QStringLiteral("拼音简称"), E_GoodsPY);
    labelled(QStringLiteral("规格型号"), edtSize);
    labelled(QStringLiteral("条码"), edtGoodsBar);
    auto *checks = new QHBoxLayout;
    checks->addWidget(chkShowRisk);
    checks->addWidget(chkShowHaveGoods);
    checks->addStretch();
    checks->addWidget(btnSearch);
    checks->addWidget(btnClear);

    m_model = new RecordTableModel(this);
    GridColumn sold{QStringLiteral("SaleAmount"), QStringLiteral("已销数量"), GridFormat::Number};
    const auto number = [](const char *field, const QString &title) {
        return GridColumn{QString::fromLatin1(field), title, GridFormat::Number};
    };
    m_model->setColumns({GridColumn::text(QStringLiteral("GoodsNo"), QStringLiteral("货号")),
                         GridColumn::text(QStringLiteral("GoodsName"), QStringLiteral("产品名称")),
                         GridColumn::text(QStringLiteral("StrDef1"), QStringLiteral("规格型号")),
                         GridColumn::text(QStringLiteral("GoodsUnit"), QStringLiteral("单位")),
                         number("GoodsPrice", QStringLiteral("零售单价")),
                         number("RealDef1", QStringLiteral("批发单价")),
                         sold,
                         number("GoodsStock", QStringLiteral("目前库存")).withSum(),
                         number("LastPrice", QStringLiteral("进货单价")),
                         number("stockMoney", QStringLiteral("库存金额")).withSum(),
                         number("GoodsPoint", QStringLiteral("积分")),
                         GridColumn::date(QStringLiteral("LastSaleDate"), QStringLiteral("最后销售日期")),
                         number("BuyNowPrice", QStringLiteral("成本单价")),
                         number("riskyStock", QStringLiteral("预警库存")),
                         GridColumn::date(QStringLiteral("BeginUpDate"), QStringLiteral("上架日期")),
                         GridColumn::text(QStringLiteral("StrDef3"), QStringLiteral("陈列位置")),
                         GridColumn::text(QStringLiteral("GoodsBar"), QStringLiteral("条码")),
                         GridColumn::text(QStringLiteral("GoodsRemark"), QStringLiteral("备注")),
                         GridColumn::text(QStringLiteral("GOODSPY"), QStringLiteral("拼音简称"))});
    // GoodsLibId has no column of its own, yet it identifies the row: it is read through value()
    // and looked up with rowOfKey().
    m_model->setKeyField(QStringLiteral("GoodsLibId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    DBGE_list->setItemDelegate(new MarkDelegate(this));
    DBGE_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_footer = new GridFooter(DBGE_list, this);
    // The caption stands under 已销数量, which has no sum, directly before 目前库存, the first column that
    // has one.
    m_footer->setCaption(QStringLiteral("总计："), QStringLiteral("SaleAmount"));

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    auto *red = new QLabel(QStringLiteral("库存低于预警库存的商品以红色显示"), this);
    red->setStyleSheet(QStringLiteral("color: red"));
    auto *green = new QLabel(QStringLiteral("成本单价没有填写的商品以绿色显示"), this);
    green->setStyleSheet(QStringLiteral("color: green"));
    auto *legend = new QHBoxLayout;
    legend->addWidget(lblCount);
    legend->addStretch();
    legend->addWidget(red);
    legend->addWidget(green);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    btnBatchGoods = FormKit::button(this, "btnBatchGoods", QStringLiteral("批量修改"));
    btnImport = FormKit::button(this, "btnImport", QStringLiteral("导入(&I)"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // None of these may become the default button by getting the focus, or Enter would press it.
    // btnSearch gets the same below, and becomes default only through the focus handler.
    for (QPushButton *b : {SB_ManType, btnClear, BB_append, BB_edit, BB_delete, btnBatchGoods, btnImport, BB_export, BB_exit})
        b->setAutoDefault(false);
    btnSearch->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BB_append, BB_edit, BB_delete, btnBatchGoods, btnImport, BB_export})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(BB_exit);

    auto *right = new QVBoxLayout;
    right->addLayout(boxes);
    right->addLayout(checks);
    right->addWidget(DBGE_list, 1);
    right->addWidget(m_footer);
    right->addLayout(legend);
    right->addLayout(buttons);
    auto *rightPanel = new QWidget(this);
    rightPanel->setLayout(right);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(leftPanel);
    splitter->addWidget(rightPanel);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(TV_ClassLevel, &QTreeWidget::itemClicked, this, &TFManGoodsLib::TV_ClassLevelClick);
    connect(TV_ClassLevel, &QTreeWidget::currentItemChanged, this, &TFManGoodsLib::updateTypeMenu);
    connect(SB_ManType, &QPushButton::clicked, this, &TFManGoodsLib::SB_ManTypeClick);
    connect(btnSearch, &QPushButton::clicked, this, &TFManGoodsLib::btnSearchClick);
    connect(btnClear, &QPushButton::clicked, this, &TFManGoodsLib::btnClearClick);
    // The two ticks exclude each other: ticking one clears the other, while unticking leaves the
    // other alone. clicked fires for the user's click but not for setChecked, so clearing the
    // other box does not start a second search.
    connect(chkShowRisk, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            chkShowHaveGoods->setChecked(false);
        search();
    });
    connect(chkShowHaveGoods, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            chkShowRisk->setChecked(false);
        search();
    });
    // activated comes from the user's choice in the popup, not from setCurrentIndex, so emptying
    // the box in code does not search.
    connect(E_GoodsPY, &QComboBox::activated, this, [this](int) { search(); });
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFManGoodsLib::DBGE_listDblClick);
    connect(BB_append, &QPushButton::clicked, this, &TFManGoodsLib::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManGoodsLib::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManGoodsLib::BB_deleteClick);
    connect(btnBatchGoods, &QPushButton::clicked, this, &TFManGoodsLib::btnBatchGoodsClick);
    connect(btnImport, &QPushButton::clicked, this, &TFManGoodsLib::btnImportClick);
    connect(BB_export, &QPushButton::clicked, this, &TFManGoodsLib::BB_exportClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);

    // Enter in a search box searches; elsewhere it is no default button's.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // While the user types in the editable combo box, the focus may be on its inner line edit,
        // hence the parent test. now is null when the focus leaves the application, so it is
        // checked before use.
        const bool inBox = now == E_name || now == E_No || now == edtSize || now == edtGoodsBar || now == E_GoodsPY
                           || (now && now->parentWidget() == E_GoodsPY);
        btnSearch->setDefault(inBox);
    });

    // A scan lands in whichever widget has the focus, so each one that takes keys here is watched.
    // The casts give the braced list a single element type.
    for (QWidget *w : {static_cast<QWidget *>(TV_ClassLevel), static_cast<QWidget *>(E_name), static_cast<QWidget *>(E_No),
                       static_cast<QWidget *>(edtSize), static_cast<QWidget *>(edtGoodsBar), static_cast<QWidget *>(E_GoodsPY),
                       static_cast<QWidget *>(DBGE_list)})
        watchKeys(w);
    // The inner line edit is an object of its own; a filter on the combo box alone would not see
    // the keys delivered to it.
    if (E_GoodsPY->lineEdit())
        watchKeys(E_GoodsPY->lineEdit());
}

void TFManGoodsLib::buildMenus()
{
    PM_Goods = FormKit::menu(this, "PM_Goods");
    N_ADD = FormKit::action(PM_Goods, "N_ADD", QStringLiteral("新增"));
    N_Edit = FormKit::action(PM_Goods, "N_Edit", QStringLiteral("修改"));
    N_Delete = FormKit::action(PM_Goods, "N_Delete", QStringLiteral("删除"));
    PM_Goods->addSeparator();
    N_SaleDetail = FormKit::action(PM_Goods, "N_SaleDetail", QStringLiteral("查看销售明细"));
    N_BuyDetail = FormKit::action(PM_Goods, "N_BuyDetail", QStringLiteral("查看进货明细"));
    N_MonthSale = FormKit::action(PM_Goods, "N_MonthSale", QStringLiteral("月份销售统计"));
    PM_Goods->addSeparator();
    N_RestoreList = FormKit::action(PM_Goods, "N_RestoreList", QStringLiteral("恢复默认排列顺序"));
    N_ShowGreenList = FormKit::action(PM_Goods, "N_ShowGreenList", QStringLiteral("只显示绿色标识的记录"));
    N_DoGoosPy = FormKit::action(PM_Goods, "N_DoGoosPy", QStringLiteral("填充产品的拼音简称"));

    PM_LibType = new QMenu(this);
    PM_LibType->setObjectName(QStringLiteral("PM_LibType"));
    N_AddType = FormKit::action(PM_LibType, "N_AddType", QStringLiteral("添加商品类别"));
    N_EditType = FormKit::action(PM_LibType, "N_EditType", QStringLiteral("修改商品类别"));
    N_DelType = FormKit::action(PM_LibType, "N_DelType", QStringLiteral("删除商品类别"));

    connect(N_ADD, &QAction::triggered, this, &TFManGoodsLib::BB_appendClick);
    connect(N_Edit, &QAction::triggered, this, &TFManGoodsLib::BB_editClick);
    connect(N_Delete, &QAction::triggered, this, &TFManGoodsLib::BB_deleteClick);
    connect(N_RestoreList, &QAction::triggered, this, &TFManGoodsLib::N_RestoreListClick);
    connect(N_ShowGreenList, &QAction::triggered, this, &TFManGoodsLib::N_ShowGreenListClick);
    // Without a current row currentGoodsId gives 0, and no window opens.
    connect(N_SaleDetail, &QAction::triggered, this, [this] {
        const int goodsLibId = currentGoodsId();
        if (goodsLibId <= 0)
            return;
        TFSearchGoodsSale lines(this);
        lines.showGoodsSales(goodsLibId);
        lines.exec();
    });
    connect(N_BuyDetail, &QAction::triggered, this, [this] {
        const int goodsLibId = currentGoodsId();
        if (goodsLibId <= 0)
            return;
        TFSearchGoodsBuy lines(this);
        lines.showGoodsBuys(QString::number(goodsLibId));
        lines.exec();
    });
    connect(N_DoGoosPy, &QAction::triggered, this, &TFManGoodsLib::N_DoGoosPyClick);
    connect(N_AddType, &QAction::triggered, this, &TFManGoodsLib::N_AddTypeClick);
    connect(N_EditType, &QAction::triggered, this, &TFManGoodsLib::N_EditTypeClick);
    connect(N_DelType, &QAction::triggered, this, &TFManGoodsLib::N_DelTypeClick);
    connect(N_MonthSale, &QAction::triggered, this, &TFManGoodsLib::N_MonthSaleClick);
    connect(PM_Goods, &QMenu::aboutToShow, this, &TFManGoodsLib::updateGoodsMenu);
    connect(PM_LibType, &QMenu::aboutToShow, this, &TFManGoodsLib::updateTypeMenu);
    // For a scroll area the requested position is in viewport coordinates, so it is mapped from
    // the viewport and not from the grid, whose header would shift the menu.
    connect(DBGE_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_Goods->popup(DBGE_list->viewport()->mapToGlobal(at)); });
    connect(TV_ClassLevel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_LibType->popup(TV_ClassLevel->viewport()->mapToGlobal(at)); });
    // Sets the first state of the actions, before either menu has been opened.
    updateGoodsMenu();
    updateTypeMenu();
}

// Goes by the number of rows, not by the selection, so the handlers still check for a current row
// themselves. showListState calls this after every load.
void TFManGoodsLib::updateGoodsMenu()
{
    const bool rows = m_model->rowCount() > 0;
    N_Edit->setEnabled(rows);
    N_Delete->setEnabled(rows);
    N_SaleDetail->setEnabled(rows);
    N_MonthSale->setEnabled(rows);
}

// The statistic is given name, number and size as text, in that order, not the goods id that the
// two detail windows take.
void TFManGoodsLib::N_MonthSaleClick()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    TFStatSaleMonth statistic(this);
    statistic.showGoods({m_model->value(row, QStringLiteral("GoodsName")).toString(),
                         m_model->value(row, QStringLiteral("GoodsNo")).toString(),
                         m_model->value(row, QStringLiteral("StrDef1")).toString()});
    statistic.exec();
}

// Also runs whenever the tree's current item changes, so it must cope with a tree that is just
// being filled.
void TFManGoodsLib::updateTypeMenu()
{
    const bool category = CategoryTreeKit::categoryChosen(TV_ClassLevel);
    N_EditType->setEnabled(category);
    N_DelType->setEnabled(category);
}

void TFManGoodsLib::watchKeys(QWidget *widget)
{
    widget->installEventFilter(this);
}

// Every character goes to the burst detector before the widget gets it. Returning true stops the
// key here; returning the base result lets it through. For a scan the characters come in one by
// one, the closing key yields CodeComplete, and goodsBarcodeArrived then fetches the whole code.
bool TFManGoodsLib::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::InputMethod) {
        // Chinese arrives composed, never as key presses: it still ends any burst.
        for (QChar c : static_cast<QInputMethodEvent *>(event)->commitString())
            goodsBarcodeBuffer().feed(c);
        // The composed text itself still has to reach the box, so the event is passed on.
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const QChar typed = KeyBurstDetector::characterOf(key->key(), key->text());
    // Keys without a character are not fed to the detector and keep their usual effect.
    if (typed.isNull())
        return QDialog::eventFilter(watched, event);

    switch (goodsBarcodeBuffer().feed(typed)) {
    case KeyBurstDetector::Action::CodeComplete:
        // Queued, so that the handler, which sends keys of its own and may open dialogs, runs only
        // after this key event is finished.
        QMetaObject::invokeMethod(this, &TFManGoodsLib::goodsBarcodeArrived, Qt::QueuedConnection);
        return true;
    case KeyBurstDetector::Action::Swallow:
        return true;
    // Handled like Pass: characters of a scan may enter the box, since goodsBarcodeArrived deletes
    // them afterwards.
    case KeyBurstDetector::Action::ReplaceByBackspace:
    case KeyBurstDetector::Action::Pass:
        break;
    }
    // Reached only when the detector did not take this Enter as the end of a scan. In the list it
    // acts like a double click and in a search box it searches; in the tree it goes on to the
    // widget. Returning true also keeps the default button from searching a second time.
    if (typed == QLatin1Char('\r')) {
        if (watched == DBGE_list) {
            DBGE_listDblClick();
            return true;
        }
        if (watched != TV_ClassLevel) { // a search box: Enter searches
            btnSearchClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The first showing puts the focus on the list and takes the column layout as the starting point
// again, so that changes made by the showing itself do not count as the user's. Later showings
// leave focus and layout alone.
void TFManGoodsLib::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    DBGE_list->setFocus();
    m_layout->markUnchanged();
}

// Resets m_typeId to -1, as a newly filled tree has no category opened. A caller that wants the
// old one back must have kept its id and select it again.
void TFManGoodsLib::loadTypeTree()
{
    const auto types = GoodsTypes::list(Database::connection());
    if (types.isFailed())
        Prompt::error(this, types.error());
    QList<std::pair<int, QString>> nodes;
    for (const GoodsType &type : types.value())
        nodes.append({type.goodsTypeId, type.typeName});
    CategoryTreeKit::fill(TV_ClassLevel, QStringLiteral("所有商品类别"), nodes);
    m_typeId = -1;
}

// Moves the tree's selection only. itemClicked is not sent for this, so m_typeId and the list
// follow only when TV_ClassLevelClick is called.
void TFManGoodsLib::selectType(int goodsTypeId)
{
    CategoryTreeKit::select(TV_ClassLevel, goodsTypeId);
}

// Gives the pinyin box a popup table with three columns, so that goods with the same short code
// can be told apart by name and size. Column 0 is the one that goes into the box.
void TFManGoodsLib::loadPinyinLookup()
{
    m_pinyinModel = new RecordTableModel(this);
    m_pinyinModel->setColumns({GridColumn::text(QStringLiteral("GOODSPY"), QStringLiteral("拼音简称")),
                               GridColumn::text(QStringLiteral("GoodsName"), QStringLiteral("产品名称")),
                               GridColumn::text(QStringLiteral("StrDef1"), QStringLiteral("规格型号"))});
    m_pinyinModel->load(Database::connection(), GoodsCatalogue::pinyinLookupStatement());
    auto *view = new QTableView(E_GoodsPY);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->setMinimumWidth(450);
    E_GoodsPY->setModel(m_pinyinModel);
    E_GoodsPY->setView(view);
    E_GoodsPY->setModelColumn(0);
    // Setting a model selects its first row. Index and text are both cleared, or the first search
    // would be narrowed to that goods' pinyin.
    E_GoodsPY->setCurrentIndex(-1);
    E_GoodsPY->clearEditText();
}

// Loads the rows for a filter, sorts them by 货号 and makes the first row current if none is. After
// a failed load it reports the error and still goes on, so that count, footer and menu match what
// the model then holds.
void TFManGoodsLib::openList(const GoodsFilter &filter)
{
    const RecordTableModel::LoadResult loaded = m_model->load(Database::connection(), filter.listStatement(), filter.args());
    if (!loaded)
        Prompt::error(this, loaded.error);
    m_model->sort(m_model->columnOfField(QStringLiteral("GoodsNo")), Qt::AscendingOrder);
    if (m_model->rowCount() > 0 && DBGE_list->currentRecordRow() < 0)
        DBGE_list->selectRecordRow(0);
    showListState();
}

// Unlike openList this neither sorts nor selects; callers that need either do it afterwards.
void TFManGoodsLib::reloadList()
{
    m_model->reload();
    showListState();
}

// Brings everything that depends on the rows up to date: sums, count and menu. Needed after each
// load or reload of m_model.
void TFManGoodsLib::showListState()
{
    m_footer->refresh();
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
    updateGoodsMenu();
}

void TFManGoodsLib::setListFilter(const GoodsFilter &filter)
{
    openList(filter);
}

// Looks only through the rows now listed, for an exact match with the case respected, and stops at
// the first. Without a match the selection stays as it was.
void TFManGoodsLib::locateGoodsNo(const QString &goodsNo)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->value(row, QStringLiteral("GoodsNo")).toString() == goodsNo) {
            DBGE_list->selectRecordRow(row);
            return;
        }
    }
}

// Finds the columns by field name, so their order in buildWindow may change. A field without a
// column is skipped.
void TFManGoodsLib::hideCostColumns()
{
    for (const char *field : {"LastPrice", "BuyNowPrice", "stockMoney"}) {
        const int column = m_model->columnOfField(QString::fromLatin1(field));
        if (column >= 0)
            DBGE_list->setColumnHidden(column, true);
    }
}

// Stays silent when profitChk is set, and when the count cannot be read or is 0.
void TFManGoodsLib::warnAboutGoodsWithoutCost()
{
    if (RetailConfig::load().profitChk)
        return;
    const Fetched<int> n = GoodsCatalogue::countWithoutCost(Database::connection());
    if (n.isFound() && n.value() > 0)
        Prompt::info(this, QStringLiteral("有 ") + QString::number(n.value())
                               + QStringLiteral(" 种商品没有填写成本价，将影响利润统计数据的准确！"));
}

// Low stock is red whether selected or not. Missing cost is green, but on a selected row it takes
// the palette's base colour to stand out from the highlight. An unmarked row is black, or the
// usual highlighted text colour when selected.
QColor TFManGoodsLib::rowTextColour(int row, bool selected) const
{
    const auto value = [&](const char *field) { return m_model->value(row, QString::fromLatin1(field)); };
    switch (GoodsCatalogue::rowMark(value("GoodsStock"), value("riskyStock"), value("BuyNowPrice"))) {
    case GoodsCatalogue::RowMark::LowStock:
        return Qt::red;
    case GoodsCatalogue::RowMark::NoCost:
        return selected ? palette().color(QPalette::Base) : QColor(Qt::green);
    case GoodsCatalogue::RowMark::None:
        break;
    }
    return selected ? palette().color(QPalette::HighlightedText) : QColor(Qt::black);
}

// 0 means no current row; callers treat it as nothing to do.
int TFManGoodsLib::currentGoodsId() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? 0 : m_model->value(row, QStringLiteral("GoodsLibId")).toInt();
}

// Works from the current item, not the clicked one, so it can also be called after code has
// changed the tree. It sets m_typeId, which a later search leaves alone: new goods go into the
// category opened last, even while search results are listed.
void TFManGoodsLib::TV_ClassLevelClick()
{
    m_typeId = CategoryTreeKit::idOf(TV_ClassLevel->currentItem());
    openList(GoodsFilter::category(m_typeId));
}

// Serves the button and the Enter that eventFilter passes on. A finished scan is sent to
// goodsBarcodeArrived instead of searching with the half-edited boxes.
void TFManGoodsLib::btnSearchClick()
{
    // The scanner's Enter reached the default button before the key filter saw it.
    if (goodsBarcodeBuffer().lastKeysWereScan()) {
        QMetaObject::invokeMethod(this, &TFManGoodsLib::goodsBarcodeArrived, Qt::QueuedConnection);
        return;
    }
    search();
}

// Combines all boxes and both ticks; the category in the tree plays no part. The focus moves to
// the list only if there are rows, so after an empty result the user can correct the text at once.
// Before the window is visible, the focus is left to showEvent.
void TFManGoodsLib::search()
{
    GoodsSearch boxes;
    boxes.name = E_name->text();
    boxes.goodsNo = E_No->text();
    boxes.pinyin = E_GoodsPY->currentText();
    boxes.size = edtSize->text();
    boxes.barcode = edtGoodsBar->text();
    boxes.lowStock = chkShowRisk->isChecked();
    boxes.inStock = chkShowHaveGoods->isChecked();
    openList(GoodsFilter::search(boxes));
    if (isVisible() && m_model->rowCount() > 0)
        DBGE_list->setFocus();
}

// The two ticks stay as they are and still limit the search that follows. Index -1 drops a chosen
// entry, but typed text can remain when the index was -1 already, hence the extra clearEditText.
void TFManGoodsLib::btnClearClick()
{
    for (QLineEdit *box : {E_name, E_No, edtSize, edtGoodsBar})
        box->clear();
    E_GoodsPY->setCurrentIndex(-1);
    E_GoodsPY->clearEditText();
    search();
}

void TFManGoodsLib::goodsBarcodeArrived()
{
    // Both eventFilter and btnSearchClick can queue this call, so the code is taken here and its
    // absence is handled.
    const QString code = goodsBarcodeBuffer().takeCode();
    if (code.isEmpty())
        return; // an Enter right after Chinese input: nothing was scanned
    // The scanned characters went into whichever box had the focus.
    if (QWidget *focused = QApplication::focusWidget()) {
        // One backspace for each scanned character: a code of 13 characters sends 13. This matters
        // most in 拼音简称, which is not cleared below and would otherwise keep the scanned text as a
        // search condition.
        for (int i = 0; i < code.size(); ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(focused, &press);
        }
    }
    E_name->clear();
    E_No->clear();
    edtSize->clear();
    edtGoodsBar->setText(code);
    search();
    switch (m_model->rowCount()) {
    case 0:
        Prompt::warn(this, QStringLiteral("记录不存在！"));
        break;
    // A single hit is treated as chosen: it is handed over or opened for editing, just as by a
    // double click. The row is selected first because DBGE_listDblClick goes by the current row.
    // With several hits the user picks from the list.
    case 1:
        DBGE_list->selectRecordRow(0);
        DBGE_listDblClick();
        break;
    default:
        Prompt::warn(this, QStringLiteral("存在多条记录！"));
        break;
    }
}

// What choosing a row means depends on the owner. If the parent is a GoodsPickTarget, it gets the
// goods and the window closes; otherwise the goods are opened for editing.
void TFManGoodsLib::DBGE_listDblClick()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    auto *target = qobject_cast<GoodsPickTarget *>(parent());
    if (!target) {
        BB_editClick();
        return;
    }
    GoodsPick pick;
    pick.goodsLibId = m_model->value(row, QStringLiteral("GoodsLibId")).toInt();
    pick.goodsNo = m_model->value(row, QStringLiteral("GoodsNo")).toString();
    pick.goodsName = m_model->value(row, QStringLiteral("GoodsName")).toString();
    pick.size = m_model->value(row, QStringLiteral("StrDef1")).toString();
    target->setPickedGoods(pick);
    // done() ignores its argument and reports m_resultCode, so the code must be set before the
    // call.
    m_resultCode = HandedOver;
    done(HandedOver);
}

// New goods need a category, so -1 is refused and the focus goes to the tree. After saving, the
// list of that category replaces whatever was shown, search results included.
void TFManGoodsLib::BB_appendClick()
{
    if (m_typeId == -1) {
        Prompt::warn(this, QStringLiteral("请先选择商品类别"));
        TV_ClassLevel->setFocus();
        return;
    }
    TFEditGoodsLib editor(this);
    editor.setWindowTitle(QStringLiteral("编辑商品资料"));
    editor.setTypeId(m_typeId);
    editor.startNew();
    if (editor.exec() == TFEditGoodsLib::Saved)
        openList(GoodsFilter::category(m_typeId));
}

void TFManGoodsLib::BB_editClick()
{
    const int id = currentGoodsId();
    if (id == 0)
        return;
    TFEditGoodsLib editor(this);
    editor.setWindowTitle(QStringLiteral("编辑商品资料"));
    editor.EditState(QString::number(id));
    if (editor.exec() != TFEditGoodsLib::Saved)
        return;
    reloadList();
    // The reload may lose the selection, so the edited goods are found again by id. They can be
    // missing if they no longer match the filter; then nothing is selected here.
    const int row = m_model->rowOfKey(id);
    if (row >= 0)
        DBGE_list->selectRecordRow(row);
}

void TFManGoodsLib::BB_deleteClick()
{
    DBGE_list->setFocus();
    if (DBGE_list->currentRecordRow() < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    // Ids and names are copied out first, so the loop does not depend on row numbers or on the
    // model. The list is reloaded once, after the last deletion, and the question above covers all
    // chosen rows together.
    QList<int> rows = DBGE_list->rowsToActOn();
    QList<QPair<int, QString>> goods;
    for (int row : rows)
        goods << qMakePair(m_model->value(row, QStringLiteral("GoodsLibId")).toInt(),
                           m_model->value(row, QStringLiteral("GoodsName")).toString());
    // Each goods by itself: one that is in use is named and the others still go.
    for (const auto &[id, name] : goods) {
        QString error;
        const GoodsCatalogue::DeleteOutcome outcome = GoodsCatalogue::deleteGoods(Database::connection(), id, &error);
        // An error shows the database text. Otherwise refusalText decides: an empty text means
        // there is nothing to tell, and the loop goes on either way.
        if (outcome == GoodsCatalogue::DeleteOutcome::Failed)
            Prompt::error(this, QStringLiteral("删除出错。\r\n\r\n") + error);
        else if (const QString refusal = GoodsCatalogue::refusalText(name, outcome); !refusal.isEmpty())
            Prompt::warn(this, refusal);
    }
    reloadList();
}

// Works on the category last opened, m_typeId, not on the rows a search may have listed.
void TFManGoodsLib::btnBatchGoodsClick()
{
    TFBatchGoodsLib batch(this);
    batch.loadGoods(m_typeId);
    if (batch.exec() == TFBatchGoodsLib::Saved)
        reloadList();
}

void TFManGoodsLib::btnImportClick()
{
    TFGoodsImport import(this);
    if (import.exec() != 1)
        return;
    // The goods are already stored at this point, so a failure here is reported and the list is
    // still reloaded to show them.
    if (const SqlResult filled = GoodsCatalogue::fillMissingStock(Database::connection()); !filled)
        Prompt::error(this, filled.error);
    reloadList();
    // reloadList does not sort, so the imported goods are put in their place by 货号 here.
    m_model->sort(m_model->columnOfField(QStringLiteral("GoodsNo")), Qt::AscendingOrder);
}

void TFManGoodsLib::BB_exportClick()
{
    GridExportFlow::run(this, *m_model, DBGE_list->shownColumns(), {GridExporter::Kind::Workbook, GridExporter::Kind::Text},
                        {}, GridExportFlow::Then::OpenWorkbookAndReport);
}

// The id is passed by value for a reason: callers hand in m_typeId, which loadTypeTree sets to -1.
// With category 7 open, reselectTypeId remains 7, selectType moves the tree there, and
// TV_ClassLevelClick sets m_typeId from the tree again and opens the list.
void TFManGoodsLib::afterTypesChanged(int reselectTypeId)
{
    loadTypeTree();
    selectType(reselectTypeId);
    TV_ClassLevel->setFocus();
    TV_ClassLevelClick();
}

void TFManGoodsLib::SB_ManTypeClick()
{
    TFManGoodsType types(this);
    if (types.exec() == TFManGoodsType::Changed)
        afterTypesChanged(m_typeId);
}

void TFManGoodsLib::N_AddTypeClick()
{
    TFEditGoodsType editor(this);
    editor.startNew();
    // -1 rather than the category open before: after adding, no single category is selected.
    if (editor.exec() == TFEditGoodsType::Saved)
        afterTypesChanged(-1);
}

void TFManGoodsLib::N_EditTypeClick()
{
    if (m_typeId == -1)
        return;
    TFEditGoodsType editor(this);
    editor.EditState(typeIdText(m_typeId));
    if (editor.exec() == TFEditGoodsType::Saved)
        afterTypesChanged(m_typeId);
}

void TFManGoodsLib::N_DelTypeClick()
{
    QTreeWidgetItem *item = TV_ClassLevel->currentItem();
    // The top node 所有商品类别 has no parent and is no category, so it cannot be deleted.
    if (!item || !item->parent())
        return;
    const int id = item->data(0, Qt::UserRole).toInt();
    if (Prompt::ask(this, QStringLiteral("确定要删除类别：") + item->text(0) + QStringLiteral("　吗？")) != Prompt::Yes)
        return;
    QString error;
    switch (GoodsTypes::remove(Database::connection(), id, &error)) {
    case GoodsTypes::DeleteOutcome::HasGoods:
        Prompt::warn(this, GoodsTypes::hasGoodsText());
        return;
    case GoodsTypes::DeleteOutcome::Failed:
        Prompt::error(this, QStringLiteral("删除出错。\r\n\r\n") + error);
        return;
    case GoodsTypes::DeleteOutcome::Deleted:
        break;
    }
    // Deleting the item takes it out of the tree, which then has another current item or none.
    // m_typeId may still hold the deleted id until TV_ClassLevelClick reads the tree again and
    // opens the matching list.
    delete item;
    TV_ClassLevel->setFocus();
    TV_ClassLevelClick();
    Prompt::info(this, QStringLiteral("删除完成。"));
}

// Removes the saved layout only; the open grid keeps its columns. The default order returns with
// the next window, whose constructor restores a layout only if the file exists. Without a file
// there is nothing to undo and no message.
void TFManGoodsLib::N_RestoreListClick()
{
    const QString path = AppPaths::file(layoutFileName());
    if (!QFile::exists(path))
        return;
    QFile::remove(path);
    Prompt::info(this, QStringLiteral("操作完成，请关闭该窗口重新打开！"));
}

void TFManGoodsLib::N_ShowGreenListClick()
{
    openList(GoodsFilter::withoutCost());
}

void TFManGoodsLib::N_DoGoosPyClick()
{
    if (Prompt::ask(this, QStringLiteral("确定要填充产品的拼音简称吗？")) != Prompt::Yes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Fetched<int> filled = GoodsCatalogue::fillMissingPinyin(Database::connection());
    // Restored before any message box, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (filled.isFailed()) {
        Prompt::error(this, QStringLiteral("无法保存。\r\n\r\n") + Database::errorText(filled.error()));
        return;
    }
    reloadList();
    Prompt::info(this, QStringLiteral("操作完成，填充拼音简称") + QString::number(filled.value()) + QStringLiteral("条。"));
}

// Closing by button, Esc or a handed-over pick passes through here, so this is the place to offer
// saving a changed column layout. The argument is dropped in favour of m_resultCode.
void TFManGoodsLib::done(int)
{
    if (m_layout->isChanged())
        m_layout->askToSave(this, layoutChangedText());
    QDialog::done(m_resultCode);
}
