/*
 * Shows the expenses, some of them tied to a sale and its customer, with filters for date, item,
 * remark and unpaid rows. query() builds the statement from the filter boxes and loads it through
 * m_pane, which also runs the add, edit and delete steps. The current row then decides which menu
 * entries are usable and which customer or sale they open. Changes to expenses are collected in
 * m_resultCode, and done() reports that value however the window is closed.
 */
#include "TFManPayoutList.h"

#include "BookWindowKit.h"
#include "TFEditPayoutList.h"
#include "TFManGoodsSale.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "customers/ui/TFEditPerson.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFManPayoutList::TFManPayoutList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManPayoutList"));
    setWindowTitle(QStringLiteral("支出管理"));
    resize(900, 560);

    DE_Begin = new OptionalDateEdit(this);
    DE_Begin->setObjectName(QStringLiteral("DE_Begin"));
    DE_End = new OptionalDateEdit(this);
    DE_End->setObjectName(QStringLiteral("DE_End"));
    m_periods = new DateRangeButtons(DE_Begin, DE_End, this);
    BookWindowKit::addWeekAndMonthButtons(m_periods);
    connect(m_periods, &DateRangeButtons::applied, this, [this] { query(); });
    edtPayoutName = FormKit::edit(this, "edtPayoutName");
    edtRemark = FormKit::edit(this, "edtRemark");
    chkNotPay = FormKit::checkBox(this, "chkNotPay", QStringLiteral("只显示未支付记录"));
    btnStat = FormKit::button(this, "btnStat", QStringLiteral("查询(&F)"));
    // Enter in a filter box runs the query.
    btnStat->setDefault(true);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("支出日期"), this));
    filters->addWidget(DE_Begin);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(DE_End);
    filters->addWidget(m_periods);
    auto *filters2 = new QHBoxLayout;
    filters2->addWidget(new QLabel(QStringLiteral("支出项目"), this));
    filters2->addWidget(edtPayoutName);
    filters2->addWidget(new QLabel(QStringLiteral("备注"), this));
    filters2->addWidget(edtRemark);
    filters2->addWidget(chkNotPay);
    filters2->addWidget(btnStat);

    m_model = new RecordTableModel(this);
    // The model is also asked for joinedSaleNo and CustomID, which are not displayed; the
    // statement has to keep delivering them under these names, or the customer and sale entries
    // stop working.
    m_model->setColumns({GridColumn::date(QStringLiteral("PayoutDate"), QStringLiteral("支出日期")),
                         GridColumn::text(QStringLiteral("PayoutName"), QStringLiteral("支出项目")),
                         GridColumn::money(QStringLiteral("PayoutMoney"), QStringLiteral("支出金额")).withSum(),
                         GridColumn::text(QStringLiteral("payIsDone"), QStringLiteral("支付情况")),
                         GridColumn::text(QStringLiteral("PayoutListMemo"), QStringLiteral("备注")),
                         GridColumn::text(QStringLiteral("SaleNo"), QStringLiteral("销售单号")),
                         GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("客户姓名")),
                         GridColumn::text(QStringLiteral("CustomCompany"), QStringLiteral("客户单位"))});
    m_model->setKeyField(QStringLiteral("PayoutListID"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    // The delegate asks for each row by number while painting, so the colour follows the model's
    // present content and no list of unpaid rows has to be kept up to date.
    DBGE_list->setItemDelegate(new BookWindowKit::RedRowDelegate(this, [this](int row) { return isUnpaidRow(row); }));
    DBGE_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_footer = new GridFooter(DBGE_list, this);
    m_footer->setCaption(QStringLiteral("合计"), QStringLiteral("PayoutName"));

    lblCount = new QLabel(QStringLiteral("记录数："), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    // Takes the grid, footer and count label as they are, so all three must exist by now.
    m_pane = new BookWindowKit::ListPane(this, DBGE_list, m_footer, lblCount);
    auto *red = new QLabel(QStringLiteral("红色标识为未支付的记录"), this);
    red->setStyleSheet(QStringLiteral("color: red"));
    auto *legend = new QHBoxLayout;
    legend->addWidget(red);
    legend->addStretch();
    legend->addWidget(lblCount);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("支出登记(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&V)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // Keeps Enter with btnStat even when one of these buttons has the focus; as autoDefault
    // buttons they would otherwise take it over.
    for (QPushButton *b : {BB_append, BB_edit, BB_delete, BB_print, BB_export, BB_exit})
        b->setAutoDefault(false);

    PM_list = FormKit::menu(this, "PM_list");
    N_customer = FormKit::action(PM_list, "N_customer", QStringLiteral("查看客户信息"));
    N_sale = FormKit::action(PM_list, "N_sale", QStringLiteral("查看销售单"));
    N_view = FormKit::action(PM_list, "N_view", QStringLiteral("查看支出单"));
    PM_list->addSeparator();
    N_export = FormKit::action(PM_list, "N_export", QStringLiteral("导出文件"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(filters2);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(m_footer);
    layout->addLayout(legend);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_edit, BB_delete, BB_print, BB_export, BB_exit}));

    connect(btnStat, &QPushButton::clicked, this, &TFManPayoutList::query);
    // Ticking the box reloads at once, while text typed in the filter boxes waits for the query
    // button or Enter.
    connect(chkNotPay, &QCheckBox::toggled, this, &TFManPayoutList::query);
    connect(BB_append, &QPushButton::clicked, this, &TFManPayoutList::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManPayoutList::BB_editClick);
    connect(DBGE_list, &GridView::doubleClicked, this, &TFManPayoutList::BB_editClick);
    connect(N_view, &QAction::triggered, this, &TFManPayoutList::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManPayoutList::BB_deleteClick);
    connect(BB_print, &QPushButton::clicked, this, &TFManPayoutList::BB_printClick);
    const auto exportList = [this] { BookWindowKit::exportGrid(this, DBGE_list); };
    connect(BB_export, &QPushButton::clicked, this, exportList);
    connect(N_export, &QAction::triggered, this, exportList);
    connect(N_customer, &QAction::triggered, this, &TFManPayoutList::N_customerClick);
    connect(N_sale, &QAction::triggered, this, &TFManPayoutList::N_saleClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
    connect(PM_list, &QMenu::aboutToShow, this, &TFManPayoutList::updateCommands);
    // The requested position is relative to the viewport, so the viewport has to do the mapping
    // for the menu to open under the mouse.
    connect(DBGE_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(DBGE_list->viewport()->mapToGlobal(at)); });
    // A Qt view gets a new selection model whenever its model is set. This connection therefore
    // has to come after setRecordModel, and setting another model later would silently drop it.
    connect(DBGE_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFManPayoutList::updateCommands);
    // Removing a row can empty the list or move the current row, so the menu entries are worked
    // out again.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TFManPayoutList::updateCommands);

    // The first load comes after all widgets, actions and connections exist, since it uses most of
    // them.
    query();
}

void TFManPayoutList::query()
{
    ExpenseBook::ExpenseFilter filter;
    filter.begin = DE_Begin->value();
    filter.end = DE_End->value();
    filter.item = edtPayoutName->text();
    filter.memo = edtRemark->text();
    filter.unpaidOnly = chkNotPay->isChecked();
    m_pane->open(ExpenseBook::expensesStatement(filter));
    // Needed even if the current row number stays the same, because the record behind it may now
    // be a different one.
    updateCommands();
}

void TFManPayoutList::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

// Compares the displayed text with the constant from ExpenseBook. The statement must produce
// exactly that text for unpaid rows, otherwise none of them turns red.
bool TFManPayoutList::isUnpaidRow(int row) const
{
    return m_model->value(row, QStringLiteral("payIsDone")).toString() == ExpenseBook::unpaidText();
}

// Example: a fee whose SaleNo column still shows a number but whose joinedSaleNo is empty leaves
// N_view enabled and disables N_customer and N_sale. With no current row all three are disabled,
// even when the list has rows.
void TFManPayoutList::updateCommands()
{
    const int row = DBGE_list->currentRecordRow();
    const bool rows = m_model->rowCount() > 0 && row >= 0;
    // Only while the fee's sale still exists.
    const bool sale = rows && !m_model->value(row, QStringLiteral("joinedSaleNo")).toString().isEmpty();
    N_view->setEnabled(rows);
    N_customer->setEnabled(sale);
    // Opening a sale also needs an editor registered with TFManGoodsSale; without one viewSale
    // would only return -1.
    N_sale->setEnabled(sale && TFManGoodsSale::hasSaleViewer());
}

void TFManPayoutList::BB_appendClick()
{
    // 0 asks for a new expense, and a cancelled entry leaves the result code as it was.
    if (m_pane->editRow<TFEditPayoutList>(QStringLiteral("支出登记"), 0))
        m_resultCode = Changed;
}

// Shared by the button, the double click and the menu entry. The button is never disabled, so the
// key test is what stops it when no row is current.
void TFManPayoutList::BB_editClick()
{
    const int id = m_pane->currentKey();
    if (id != 0 && m_pane->editRow<TFEditPayoutList>(QStringLiteral("查看支出登记"), id))
        m_resultCode = Changed;
}

void TFManPayoutList::BB_deleteClick()
{
    // Once set, Changed is never reset, so a later failed or cancelled delete does not hide an
    // earlier change.
    if (m_pane->removeCurrent([](int id) { return ExpenseBook::removeExpense(Database::connection(), id); }))
        m_resultCode = Changed;
}

void TFManPayoutList::BB_printClick()
{
    // Prints the rows already in the model, so filter text typed since the last query has no
    // effect on them. The title, however, is built from the date boxes as they stand now.
    GridPrinter::preview(this, *m_model, DBGE_list->shownColumns(),
                         OptionalDateEdit::periodTitle(DE_Begin, DE_End, QStringLiteral("支出费用列表")));
}

void TFManPayoutList::N_customerClick()
{
    const int row = DBGE_list->currentRecordRow();
    // Tests the same condition as updateCommands(), so the handler does not rely on the menu
    // state. The row test comes first because -1 is no valid row to read.
    if (row < 0 || m_model->value(row, QStringLiteral("joinedSaleNo")).toString().isEmpty())
        return;
    TFEditPerson editor(this);
    // The editor opens only if it could load the customer. Its result does not count as a change
    // here, since m_resultCode covers expenses only.
    if (editor.EditState(m_model->value(row, QStringLiteral("CustomID")).toString()))
        editor.exec();
}

void TFManPayoutList::N_saleClick()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    const QString saleNo = m_model->value(row, QStringLiteral("joinedSaleNo")).toString();
    // Uses the joined number rather than the SaleNo column, which may name a sale that no longer
    // exists. The returned result is dropped and the list is not reloaded.
    if (!saleNo.isEmpty())
        TFManGoodsSale::viewSale(this, saleNo);
}

// Replaces whatever result was passed with the collected one: 1 after any successful add, edit or
// delete, else 2, also for Escape.
void TFManPayoutList::done(int)
{
    QDialog::done(m_resultCode);
}
