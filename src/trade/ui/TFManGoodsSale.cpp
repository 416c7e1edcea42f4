/*
 * Lists sales in a grid and lets the user filter, view, settle, delete, print and export them. The
 * filter boxes are gathered into a SaleBook::ListFilter, SaleBook turns that into a statement, and
 * openStatement loads it into m_model; afterOpen then brings the totals, selection and buttons
 * into line with the rows. The last statement stays in m_statement, so an action that changes a
 * sale can load the same list again. Entering and viewing a sale go through callbacks that must be
 * installed with setSaleEditor first; without them those commands stay disabled. m_resultCode
 * records whether anything changed, and done() returns it to the caller.
 */
#include "TFManGoodsSale.h"

#include "BookWindowKit.h"
#include "SaleBillPrinter.h"
#include "TFPrintExpress.h"

#include "GridHoverPanel.h"
#include "TfrmSaleDetail.h"
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/Money.h"
#include "common/PickList.h"
#include "core/Database.h"
#include "core/GridExporter.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "customers/ui/TFEditPerson.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString crlf2 = QStringLiteral("\n\r\n\r");

// Builds an editable filter box whose suggestions come from a pick list file. A missing file just
// leaves the list empty, and the user can still type a value. NoInsert keeps typed filter text
// from being added to the suggestions.
QComboBox *pickCombo(QWidget *parent, const char *name, const QString &file)
{
    QComboBox *combo = FormKit::comboBox(parent, name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    const QString path = AppPaths::file(file);
    if (QFile::exists(path))
        combo->addItems(PickList::load(path));
    // Qt makes the first item current when items are added to an empty combo box. Without this
    // reset the first entry of each pick list would silently filter the first query.
    combo->setCurrentText(QString());
    return combo;
}

// Holds the one set of callbacks shared by all windows of this class. As a function-local static
// it is constructed on first use, so it can be set before any window exists.
TFManGoodsSale::SaleEditor &saleEditor()
{
    static TFManGoodsSale::SaleEditor editor;
    return editor;
}

} // namespace

// Replaces both callbacks at once. A window that is already open shows the effect on its buttons
// only at its next updateCommands, for example when the current row changes.
void TFManGoodsSale::setSaleEditor(const SaleEditor &editor)
{
    saleEditor() = editor;
}

// Returns -1 when no callback is installed, otherwise whatever the callback returns. Callers
// compare that with Changed to decide whether to reload.
int TFManGoodsSale::openNewSale(QWidget *parent, const QString &customId)
{
    return hasSaleEditor() ? saleEditor().newSale(parent, customId) : -1;
}

bool TFManGoodsSale::hasSaleEditor()
{
    return bool(saleEditor().newSale);
}

int TFManGoodsSale::viewSale(QWidget *parent, const QString &saleNo)
{
    // The viewer is tested separately from the new-sale callback, since either of the two may be
    // set without the other.
    return hasSaleViewer() ? saleEditor().viewSale(parent, saleNo) : -1;
}

bool TFManGoodsSale::hasSaleViewer()
{
    return bool(saleEditor().viewSale);
}

TFManGoodsSale::TFManGoodsSale(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManGoodsSale"));
    setWindowTitle(QStringLiteral("商品销售管理"));
    resize(1024, 660);
    // The window has to be built before the menu: buildMenu attaches the print menu to BB_print
    // and connects to the selection model of DBGE_list.
    buildWindow();
    buildMenu();

    // Created once the grid has its columns, because the saved layout is applied to them.
    m_layout = new GridLayoutKeeper(DBGE_list, AppPaths::file(layoutFileName()), layoutSection());
    if (QFile::exists(AppPaths::file(layoutFileName())))
        m_layout->restore();
    // Profit shows cost: hidden from users who may see neither.
    if (DM_ADOConn().getRightFlag(QStringLiteral("L6")) || DM_ADOConn().getRightFlag(QStringLiteral("L10")))
        DBGE_list->setColumnHidden(m_model->columnOfField(QStringLiteral("grossProfit")), true);
    // Restoring the layout and hiding the profit column are the program's doing. Marking the
    // layout unchanged afterwards keeps done() from asking the user to save it. The hiding comes
    // after the restore so that a stored layout cannot bring the column back.
    m_layout->markUnchanged();
    updateCommands();
}

TFManGoodsSale::~TFManGoodsSale() = default;

// Creates the widgets in order of dependence: model and columns first, then the grid that shows
// them, then the footer and hover panel that attach to the grid. The connections come last, when
// their targets exist.
void TFManGoodsSale::buildWindow()
{
    DE_Begin = new OptionalDateEdit(this);
    DE_Begin->setObjectName(QStringLiteral("DE_Begin"));
    DE_End = new OptionalDateEdit(this);
    DE_End->setObjectName(QStringLiteral("DE_End"));
    m_periods = new DateRangeButtons(DE_Begin, DE_End, this);
    using P = DateRanges::Period;
    m_periods->add(P::Today, "SB_Today");
    m_periods->add(P::ThisWeek, "SB_Week");
    m_periods->add(P::LastWeek, "SB_PreWeek");
    m_periods->add(P::ThisMonth, "SB_Month");
    m_periods->add(P::LastMonth, "SB_PreMonth");
    m_periods->add(P::ThisYear, "SB_ThisYear");
    m_periods->add(P::LastYear, "SB_PreYear");
    // A period button queries at once through this signal, while a date typed by hand waits for
    // the query button or Enter in another box.
    connect(m_periods, &DateRangeButtons::applied, this, [this] { query(); });

    edtRemark = FormKit::edit(this, "edtRemark");
    cbbHowSend = pickCombo(this, "cbbHowSend", QStringLiteral("saleSend.ini"));
    edtPhone = FormKit::edit(this, "edtPhone");
    cbbHowPay = pickCombo(this, "cbbHowPay", QStringLiteral("salePay.ini"));
    cbbSaleName = pickCombo(this, "cbbSaleName", QStringLiteral("saleName.ini"));
    edtCustomName = FormKit::edit(this, "edtCustomName");
    chkNotRecieve = FormKit::checkBox(this, "chkNotRecieve", QStringLiteral("只显示未收款记录"));
    btnQuery = FormKit::button(this, "btnQuery", QStringLiteral("查询(&F)"));

    auto *filters = new QGridLayout;
    // Each logical column takes two grid columns, label then box: cell(1, 3, ...) puts its label
    // in column 6 and its box in column 7. The rows built by hand around it count in real grid
    // columns, eight in all.
    const auto cell = [&](int row, int column, const QString &label, QWidget *box) {
        filters->addWidget(new QLabel(label, this), row, column * 2);
        filters->addWidget(box, row, column * 2 + 1);
    };
    auto *dates = new QHBoxLayout;
    dates->addWidget(DE_Begin);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(DE_End);
    filters->addWidget(new QLabel(QStringLiteral("销售日期"), this), 0, 0);
    filters->addLayout(dates, 0, 1, 1, 3);
    filters->addWidget(m_periods, 0, 4, 1, 4);
    cell(1, 0, QStringLiteral("销售单备注"), edtRemark);
    cell(1, 1, QStringLiteral("送货方式"), cbbHowSend);
    cell(1, 2, QStringLiteral("手机或电话"), edtPhone);
    cell(1, 3, QStringLiteral("付款方式"), cbbHowPay);
    cell(2, 0, QStringLiteral("归属业务员"), cbbSaleName);
    cell(2, 1, QStringLiteral("客户名称"), edtCustomName);
    filters->addWidget(chkNotRecieve, 2, 4, 1, 2);
    filters->addWidget(btnQuery, 2, 7);

    m_model = new RecordTableModel(this);
    const auto money = [](const char *field, const QString &title) {
        return GridColumn::money(QString::fromLatin1(field), title);
    };
    GridColumn wholesale{QStringLiteral("mintDef2"), QStringLiteral("批发零售")};
    m_model->setColumns({GridColumn::text(QStringLiteral("SaleNo"), QStringLiteral("销售单号")),
                         GridColumn::date(QStringLiteral("SaleDate"), QStringLiteral("销售日期")),
                         GridColumn::text(QStringLiteral("CustomNo"), QStringLiteral("客户编号")),
                         GridColumn::text(QStringLiteral("CustomShow"), QStringLiteral("客户名称")),
                         GridColumn::text(QStringLiteral("MobileNo"), QStringLiteral("手机号码")),
                         GridColumn::text(QStringLiteral("ContactTel"), QStringLiteral("联系电话")),
                         money("SaleMoney", QStringLiteral("销售金额")).withSum(),
                         money("RECIEVEMONEY", QStringLiteral("已收款金额")).withSum(),
                         money("NOTRECIEVEMONEY", QStringLiteral("未收款金额")).withSum(),
                         GridColumn::date(QStringLiteral("invoiceDate"), QStringLiteral("开票日期")),
                         money("mrefDef2", QStringLiteral("费用")).withSum(),
                         money("grossProfit", QStringLiteral("利润")).withSum(),
                         GridColumn::text(QStringLiteral("StrDef2"), QStringLiteral("归属业务员")),
                         wholesale,
                         GridColumn::text(QStringLiteral("HowSend"), QStringLiteral("送货方式")),
                         GridColumn::text(QStringLiteral("HowPay"), QStringLiteral("付款方式")),
                         GridColumn::text(QStringLiteral("SaleRemark"), QStringLiteral("备注")),
                         GridColumn::date(QStringLiteral("SendDate"), QStringLiteral("完成收款日期")),
                         GridColumn::check(QStringLiteral("mintDef1"), QStringLiteral("成本价非空")),
                         GridColumn::text(QStringLiteral("CONTRACTNO"), QStringLiteral("合同编号"))});
    // The sale number identifies a row across reloads, so the grid can find the same sale again
    // after its position has changed.
    m_model->setKeyField(QStringLiteral("SaleNo"));

    m_listPanel = new QWidget(this);
    DBGE_list = new GridView(m_listPanel);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    // Unpaid sales in red whatever the state; sales with an uncosted line in green unless selected.
    DBGE_list->setItemDelegate(new BookWindowKit::RowColourDelegate(
        this, [this](int row, bool selected) { return rowTextColour(row, selected); }));
    DBGE_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_footer = new GridFooter(DBGE_list, m_listPanel);
    m_footer->setCaption(QStringLiteral("合计"), QStringLiteral("CustomShow"));
    auto *listLayout = new QVBoxLayout(m_listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(DBGE_list, 1);
    listLayout->addWidget(m_footer);
    // The preview shares the list's parent but is not added to listLayout, so it takes no room
    // away from the grid.
    frmSaleDetail1 = new TfrmSaleDetail(m_listPanel);
    // The callback fills the preview for the hovered row: name and date come from the rows already
    // loaded, the detail lines from showSale, whose result goes back to the panel.
    m_hover = new GridHoverPanel(DBGE_list, frmSaleDetail1, {QStringLiteral("CustomShow"), previewBottomLimit},
                                 [this](int row) {
                                     frmSaleDetail1->lblCustomShow->setText(m_model->value(row, QStringLiteral("CustomShow")).toString());
                                     frmSaleDetail1->lblSaleDate->setText(
                                         QStringLiteral("销售日期：")
                                         + m_model->displayText(row, m_model->columnOfField(QStringLiteral("SaleDate"))));
                                     return frmSaleDetail1->showSale(m_model->value(row, QStringLiteral("SaleNo")).toString());
                                 });

    lblCount = new QLabel(QStringLiteral("记录数："), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblFooterRecieve = new QLabel(this);
    lblFooterRecieve->setObjectName(QStringLiteral("lblFooterRecieve"));
    lblFooterNotRecieve = new QLabel(this);
    lblFooterNotRecieve->setObjectName(QStringLiteral("lblFooterNotRecieve"));
    auto *red = new QLabel(QStringLiteral("红色标识为未完成收款记录"), this);
    red->setStyleSheet(QStringLiteral("color: red"));
    auto *green = new QLabel(QStringLiteral("绿色标识为所销售的明细中包含没有登记成本价的商品，将导致利润统计不准确。"), this);
    green->setStyleSheet(QStringLiteral("color: green"));
    auto *legend = new QHBoxLayout;
    legend->addWidget(lblCount);
    legend->addWidget(new QLabel(QStringLiteral("已收款："), this));
    legend->addWidget(lblFooterRecieve);
    legend->addWidget(new QLabel(QStringLiteral("未收款："), this));
    legend->addWidget(lblFooterNotRecieve);
    legend->addStretch();
    legend->addWidget(red);
    legend->addWidget(green);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("销售登记(&A)"));
    BB_view = FormKit::button(this, "BB_view", QStringLiteral("查看(&V)"));
    BB_setPay = FormKit::button(this, "BB_setPay", QStringLiteral("设为已收款(&G)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_express = FormKit::button(this, "BB_express", QStringLiteral("打印快递单(&K)"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));
    auto *buttons = new QHBoxLayout;
    // Push buttons in a QDialog are auto-default, so Enter could press one of them. Turning that
    // off here and for the close and query buttons leaves Enter to the event filter.
    for (QPushButton *b : {BB_append, BB_view, BB_setPay, BB_delete, BB_print, BB_express, BB_export}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    BB_close->setAutoDefault(false);
    buttons->addWidget(BB_close);
    btnQuery->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_listPanel, 1);
    layout->addLayout(legend);
    layout->addLayout(buttons);

    connect(btnQuery, &QPushButton::clicked, this, &TFManGoodsSale::query);
    // Listens to clicked and not toggled, so only the user's own click runs a query; setting the
    // box from code does not.
    connect(chkNotRecieve, &QCheckBox::clicked, this, &TFManGoodsSale::query);
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFManGoodsSale::BB_viewClick);
    connect(BB_append, &QPushButton::clicked, this, &TFManGoodsSale::BB_appendClick);
    connect(BB_view, &QPushButton::clicked, this, &TFManGoodsSale::BB_viewClick);
    connect(BB_setPay, &QPushButton::clicked, this, &TFManGoodsSale::BB_setPayClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManGoodsSale::BB_deleteClick);
    connect(BB_export, &QPushButton::clicked, this, &TFManGoodsSale::BB_exportClick);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);
    // updateCommands also touches the menu actions, which buildMenu creates later. The model must
    // therefore not be reset or lose rows between these connections and the end of buildMenu.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFManGoodsSale::updateCommands);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TFManGoodsSale::updateCommands);

    // Enter in a filter box runs the query.
    for (QWidget *box : {static_cast<QWidget *>(edtRemark), static_cast<QWidget *>(cbbHowSend), static_cast<QWidget *>(edtPhone),
                         static_cast<QWidget *>(cbbHowPay), static_cast<QWidget *>(cbbSaleName),
                         static_cast<QWidget *>(edtCustomName)}) {
        // An editable combo box and its inner line edit can both see the same key press, so both
        // are watched. Whichever gets it first consumes it, and the query runs once.
        box->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(box))
            combo->lineEdit()->installEventFilter(this);
    }
}

// Creates the row menu and the print menu and connects their actions. Most row actions share their
// handler with a button, so both ways behave alike; the exception is N_append, which starts the
// sale for the current row's customer.
void TFManGoodsSale::buildMenu()
{
    PM_sale = FormKit::menu(this, "PM_sale");
    N_append = FormKit::action(PM_sale, "N_append", QStringLiteral("销售登记(&A)"));
    N_view = FormKit::action(PM_sale, "N_view", QStringLiteral("查看销售单(&E)"));
    N_customer = FormKit::action(PM_sale, "N_customer", QStringLiteral("查看客户信息(&C)"));
    PM_sale->addSeparator();
    N_setPay = FormKit::action(PM_sale, "N_setPay", QStringLiteral("设为已收款(&G)"));
    N_delete = FormKit::action(PM_sale, "N_delete", QStringLiteral("删除(&D)"));
    N_express = FormKit::action(PM_sale, "N_express", QStringLiteral("打印快递单(&P)"));
    PM_sale->addSeparator();
    N_sortByCustomer = FormKit::action(PM_sale, "N_sortByCustomer", QStringLiteral("按客户编号排序(&O)"));
    N_showGreen = FormKit::action(PM_sale, "N_showGreen", QStringLiteral("只显示绿色标识的记录"));

    auto *printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("PM_print"));
    N_printList = printMenu->addAction(QStringLiteral("打印上图列表"));
    N_printList->setObjectName(QStringLiteral("N_printList"));
    N_printBill = printMenu->addAction(QStringLiteral("打印上图送货单"));
    N_printBill->setObjectName(QStringLiteral("N_printBill"));
    // With a menu set, the button opens it when pressed, so BB_print needs no clicked handler. The
    // button does not take ownership of the menu; the dialog owns it as its parent.
    BB_print->setMenu(printMenu);

    connect(N_append, &QAction::triggered, this, &TFManGoodsSale::appendForRowCustomer);
    connect(N_view, &QAction::triggered, this, &TFManGoodsSale::BB_viewClick);
    connect(N_customer, &QAction::triggered, this, &TFManGoodsSale::N_customerClick);
    connect(N_setPay, &QAction::triggered, this, &TFManGoodsSale::BB_setPayClick);
    connect(N_delete, &QAction::triggered, this, &TFManGoodsSale::BB_deleteClick);
    connect(N_sortByCustomer, &QAction::triggered, this, &TFManGoodsSale::N_sortByCustomerClick);
    connect(N_showGreen, &QAction::triggered, this, &TFManGoodsSale::N_showGreenClick);
    connect(N_printList, &QAction::triggered, this, &TFManGoodsSale::N_printListClick);
    connect(N_printBill, &QAction::triggered, this, &TFManGoodsSale::N_printBillClick);
    // Shared by the menu action and the button. CustomID has no grid column and is read by field
    // name from the loaded record, so the list statements have to keep selecting it.
    const auto waybill = [this] {
        const int row = DBGE_list->currentRecordRow();
        if (row >= 0)
            TFPrintExpress::open(this, m_model->value(row, QStringLiteral("CustomID")).toString());
    };
    connect(N_express, &QAction::triggered, this, waybill);
    connect(BB_express, &QPushButton::clicked, this, waybill);
    connect(PM_sale, &QMenu::aboutToShow, this, &TFManGoodsSale::updateCommands);
    // The position arrives in viewport coordinates, not those of the whole grid with its header,
    // so it has to be mapped through the viewport. Showing the menu emits aboutToShow, which
    // refreshes the actions first.
    connect(DBGE_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_sale->popup(DBGE_list->viewport()->mapToGlobal(at)); });
    // Qt gives a view a new selection model whenever its model is set, so this connection has to
    // follow setRecordModel and would be lost if the model were set again.
    connect(DBGE_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFManGoodsSale::updateCommands);
}

void TFManGoodsSale::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

// Installed on the filter boxes and the combo boxes' line edits. Returning true stops the key
// there, so the dialog does not also act on Enter; other events pass through untouched.
bool TFManGoodsSale::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            query();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Takes a snapshot of the boxes for SaleBook. The customer id set by showCustomSales is always
// included, so a window opened for one customer stays limited to that customer when the user
// changes the boxes.
SaleBook::ListFilter TFManGoodsSale::readFilter() const
{
    SaleBook::ListFilter filter;
    filter.begin = DE_Begin->value();
    filter.end = DE_End->value();
    filter.remark = edtRemark->text();
    filter.howSend = cbbHowSend->currentText();
    filter.phone = edtPhone->text();
    filter.howPay = cbbHowPay->currentText();
    filter.salesperson = cbbSaleName->currentText();
    filter.customerName = edtCustomName->text();
    filter.customId = m_customFilterId;
    filter.unpaidOnly = chkNotRecieve->isChecked();
    return filter;
}

// Starts a fresh list from the boxes and drops any sorting the user chose by column, which makes
// the statement's own order visible again.
void TFManGoodsSale::query()
{
    openStatement(SaleBook::listStatement(readFilter()), false);
}

void TFManGoodsSale::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

// Limits the window to one customer. The id must be stored before the query because readFilter
// picks it up from the member; it also becomes the customer for new sales started with the button.
void TFManGoodsSale::showCustomSales(const QString &customId, const QString &customName)
{
    m_customFilterId = customId;
    setWindowTitle(QStringLiteral("商品销售记录(客户姓名：") + customName + QStringLiteral(")"));
    query();
}

// All list loads pass through here. keepSort true leaves the user's column sort in force for a
// reload; false clears it so that the rows appear in the order the statement returns them.
void TFManGoodsSale::openStatement(const SaleBook::Statement &statement, bool keepSort)
{
    // Column moves while the rows load are no layout change of the user's.
    const bool layoutWasChanged = m_layout->isChanged();
    const GridLayout before = m_layout->currentLayout();
    if (!keepSort) {
        m_model->clearSort();
        DBGE_list->horizontalHeader()->setSortIndicatorShown(false);
    }
    // Stored before the load, so later reloads repeat this statement even if this attempt fails.
    m_statement = statement;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto loaded = m_model->load(Database::connection(), statement.sql, statement.args);
    // Restored before a possible error message, which would otherwise appear under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    m_layout->apply(before);
    if (!layoutWasChanged)
        m_layout->markUnchanged();
    if (!loaded)
        Prompt::error(this, loaded.error);
    // Runs after a failed load too, so that the totals and buttons match whatever the model now
    // holds.
    afterOpen();
}

// Brings everything around the grid into line with the loaded rows. The hover panel is reset first
// because a row number may now mean a different sale.
void TFManGoodsSale::afterOpen()
{
    m_hover->reset();
    m_footer->refresh();
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
    lblFooterRecieve->setText(m_model->sumText(m_model->columnOfField(QStringLiteral("RECIEVEMONEY"))));
    lblFooterNotRecieve->setText(m_model->sumText(m_model->columnOfField(QStringLiteral("NOTRECIEVEMONEY"))));
    // Picks the first row only when the grid has no current one, which leaves a selection restored
    // after a reload alone.
    if (m_model->rowCount() > 0 && DBGE_list->currentRecordRow() < 0)
        DBGE_list->selectRecordRow(0);
    // The model's reset signal may have come before a row was selected, so the commands that
    // depend on the current row are worked out again here.
    updateCommands();
}

// The payment test comes first, so an unpaid sale that also lacks a cost is red, not green. An
// invalid colour means the row has no special colour.
QColor TFManGoodsSale::rowTextColour(int row, bool selected) const
{
    if (m_model->value(row, QStringLiteral("SendDate")).isNull())
        return QColor(Qt::red);
    const QVariant costed = m_model->value(row, QStringLiteral("mintDef1"));
    // Only -1 counts as fully costed. A row with mintDef1 = -1 gets no colour, while 0 or null
    // gives green as long as the row is not selected.
    if (!selected && (costed.isNull() || costed.toInt() != -1))
        return QColor(Qt::darkGreen);
    return {};
}

// Gives an empty string when there is no current row; BB_viewClick relies on that to do nothing.
QString TFManGoodsSale::currentSaleNo() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? QString() : m_model->value(row, QStringLiteral("SaleNo")).toString();
}

// Sets buttons and menu actions together so that they cannot disagree. It is called on row
// changes, model resets, row removals and each time the menu opens.
void TFManGoodsSale::updateCommands()
{
    const bool rows = m_model->rowCount() > 0;
    const int row = DBGE_list->currentRecordRow();
    // An empty SendDate means payment is not complete, the same test that colours the row red.
    // Without a current row this is false and the payment commands stay off.
    const bool unpaid = row >= 0 && m_model->value(row, QStringLiteral("SendDate")).isNull();
    const bool editor = bool(saleEditor().newSale);
    const bool viewer = bool(saleEditor().viewSale);
    BB_append->setEnabled(editor);
    // The menu's version needs a row because it takes the customer from it; the button works on an
    // empty list too.
    N_append->setEnabled(editor && rows);
    BB_view->setEnabled(viewer && rows);
    N_view->setEnabled(viewer && rows);
    BB_express->setEnabled(rows);
    N_express->setEnabled(rows);
    N_customer->setEnabled(rows);
    BB_delete->setEnabled(rows);
    N_delete->setEnabled(rows);
    BB_setPay->setEnabled(rows && unpaid);
    N_setPay->setEnabled(rows && unpaid);
}

void TFManGoodsSale::hoverAt(const QPoint &viewportPos)
{
    m_hover->hoverAt(viewportPos);
}

// Starts a sale for the customer the window is limited to, or with an empty id if there is none.
// It reloads through query() and not m_statement, so a special list such as the uncosted sales
// gives way to the filtered one.
void TFManGoodsSale::BB_appendClick()
{
    if (!saleEditor().newSale)
        return;
    if (saleEditor().newSale(this, m_customFilterId) == Changed) {
        query();
        m_resultCode = Changed;
    }
}

// Like BB_appendClick, but the customer comes from the current row.
void TFManGoodsSale::appendForRowCustomer()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0 || !saleEditor().newSale)
        return;
    if (saleEditor().newSale(this, m_model->value(row, QStringLiteral("CustomID")).toString()) == Changed) {
        query();
        m_resultCode = Changed;
    }
}

void TFManGoodsSale::BB_viewClick()
{
    const QString saleNo = currentSaleNo();
    if (saleNo.isEmpty() || !saleEditor().viewSale)
        return;
    if (saleEditor().viewSale(this, saleNo) == Changed) {
        // The same order and the same sale again; the grid returns to its key.
        openStatement(m_statement, true);
        m_resultCode = Changed;
    }
}

void TFManGoodsSale::N_customerClick()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    // The editor opens only if EditState accepts the customer. The list is not reloaded
    // afterwards, so edited names or numbers show up at the next load.
    TFEditPerson editor(this);
    if (!editor.EditState(m_model->value(row, QStringLiteral("CustomID")).toString()))
        return;
    editor.exec();
}

void TFManGoodsSale::N_sortByCustomerClick()
{
    // The ordering is done by the statement, not by the grid, so the column sort is cleared to let
    // it through. As m_statement keeps it, reloads after a payment or deletion stay in customer
    // order until the next query().
    const SaleBook::Statement byCustomer = SaleBook::listStatement(readFilter(), SaleBook::Order::ByCustomer);
    openStatement(byCustomer, false);
}

// Uses a statement of its own that takes nothing from the filter boxes. The next query() returns
// to the filtered list.
void TFManGoodsSale::N_showGreenClick()
{
    openStatement(SaleBook::withoutCostStatement(), false);
}

void TFManGoodsSale::BB_setPayClick()
{
    const int row = DBGE_list->currentRecordRow();
    // The enabled state is only a convenience; the row is tested again here so that a sale already
    // paid is never marked a second time from this window.
    if (row < 0 || !m_model->value(row, QStringLiteral("SendDate")).isNull())
        return;
    // The same rounded amount goes into the question and into markPaid, so what the user confirms
    // is what gets booked.
    const double owed = roundMoney(m_model->value(row, QStringLiteral("NOTRECIEVEMONEY")).toDouble());
    if (Prompt::ask(this, SaleBook::markPaidQuestion(owed)) != Prompt::Yes)
        return;
    const auto outcome = SaleBook::markPaid(Database::connection(), currentSaleNo(), owed, Clock::today());
    if (outcome.result == SaleBook::Outcome::Result::Failed) {
        Prompt::error(this, QStringLiteral("无法保存。") + crlf2 + Database::errorText(outcome.error));
        return;
    }
    m_resultCode = Changed;
    openStatement(m_statement, false);
    // With the unpaid-only filter the settled sale drops out of the list, so its old position may
    // lie past the end. For example, index 4 of five rows becomes min(4, 3) = 3 when four remain.
    if (m_model->rowCount() > 0)
        DBGE_list->selectRecordRow(std::min(row, m_model->rowCount() - 1));
}

void TFManGoodsSale::BB_deleteClick()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    // The confirmation comes before any change to the database; any answer other than Yes leaves
    // the sale and the list alone.
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    const auto outcome = SaleBook::deleteSale(Database::connection(), currentSaleNo());
    if (outcome.result == SaleBook::Outcome::Result::Failed) {
        Prompt::error(this, QStringLiteral("无法删除。") + crlf2 + outcome.error);
        return;
    }
    // An outcome can be neither Failed nor ok. Then nothing is reported or recorded as changed,
    // but the list is still reloaded to show the current state.
    if (outcome.ok()) {
        Prompt::info(this, SaleBook::deletedText(outcome.points));
        m_resultCode = Changed;
    }
    openStatement(m_statement, true);
}

// Prints the bills of all listed sales, not just the selected one, which is why it asks first. The
// numbers are collected in the model's row order.
void TFManGoodsSale::N_printBillClick()
{
    if (m_model->rowCount() == 0) {
        Prompt::info(this, QStringLiteral("没有记录。"));
        return;
    }
    if (Prompt::ask(this, QStringLiteral("确定要打印上图所示的所有销售单吗？")) != Prompt::Yes)
        return;
    QStringList saleNos;
    for (int row = 0; row < m_model->rowCount(); ++row)
        saleNos << m_model->value(row, QStringLiteral("SaleNo")).toString();
    SaleBillPrinter::printSales(this, saleNos);
}

// Printing and export both take the grid's shownColumns() instead of the model's full set, so they
// follow the layout on screen. The title is built from the two date boxes as they stand now, even
// if the list was loaded with other dates.
void TFManGoodsSale::N_printListClick()
{
    GridPrinter::preview(this, *m_model, DBGE_list->shownColumns(),
                         OptionalDateEdit::periodTitle(DE_Begin, DE_End, QStringLiteral("销售单列表")));
}

void TFManGoodsSale::BB_exportClick()
{
    using Kind = GridExporter::Kind;
    GridExportFlow::run(this, *m_model, DBGE_list->shownColumns(), {Kind::Workbook, Kind::Html, Kind::Csv},
                        QStringLiteral("销售单"));
}

// Ignores the result passed in, so closing by button, Esc or the title bar gives the caller the
// same answer: whether sales were changed. The layout question comes first, while the window is
// still open.
void TFManGoodsSale::done(int)
{
    m_layout->askToSave(this);
    QDialog::done(m_resultCode);
}
