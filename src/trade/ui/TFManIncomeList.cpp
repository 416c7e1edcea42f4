/*
 * Shows income that is not a sale, narrowed by a date range and an item name, and lets the user
 * add, edit, delete, print and export rows. Each reload goes through query(), which turns the
 * filter boxes into a statement and hands it to m_pane, the helper that joins grid, footer and
 * count label. Adding, editing and deleting also go through m_pane, and a success is remembered in
 * m_resultCode until done() returns it to the caller.
 */
#include "TFManIncomeList.h"

#include "BookWindowKit.h"
#include "TFEditIncomeList.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFManIncomeList::TFManIncomeList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManIncomeList"));
    setWindowTitle(QStringLiteral("其它收入管理"));
    resize(760, 520);

    DE_Begin = new OptionalDateEdit(this);
    DE_Begin->setObjectName(QStringLiteral("DE_Begin"));
    DE_End = new OptionalDateEdit(this);
    DE_End->setObjectName(QStringLiteral("DE_End"));
    // The buttons work on both date boxes, so those have to be created first.
    m_periods = new DateRangeButtons(DE_Begin, DE_End, this);
    BookWindowKit::addWeekAndMonthButtons(m_periods);
    connect(m_periods, &DateRangeButtons::applied, this, [this] { query(); });
    edtIncomeName = FormKit::edit(this, "edtIncomeName");
    btnStat = FormKit::button(this, "btnStat", QStringLiteral("查询(&F)"));
    // Enter in the item box triggers this button and so runs the query.
    btnStat->setDefault(true);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("收入日期"), this));
    filters->addWidget(DE_Begin);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(DE_End);
    filters->addWidget(m_periods);
    filters->addWidget(new QLabel(QStringLiteral("收入项目"), this));
    filters->addWidget(edtIncomeName);
    filters->addWidget(btnStat);

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::date(QStringLiteral("IncomeDate"), QStringLiteral("收入日期")),
                         GridColumn::text(QStringLiteral("IncomeName"), QStringLiteral("收入项目")),
                         GridColumn::money(QStringLiteral("IncomeMoney"), QStringLiteral("收入金额")).withSum(),
                         GridColumn::text(QStringLiteral("IncomeListMemo"), QStringLiteral("备注"))});
    // IncomeListId identifies a row without being one of the displayed columns; the edit and
    // delete handlers work with this number.
    m_model->setKeyField(QStringLiteral("IncomeListId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    // With this policy Qt emits customContextMenuRequested, which the constructor connects to
    // PM_list further down.
    DBGE_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_footer = new GridFooter(DBGE_list, this);
    m_footer->setCaption(QStringLiteral("合计"), QStringLiteral("IncomeName"));
    lblCount = new QLabel(QStringLiteral("记录数："), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    m_pane = new BookWindowKit::ListPane(this, DBGE_list, m_footer, lblCount);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("收入登记(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&V)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // Push buttons in a QDialog are autoDefault and take over Enter while they have the focus.
    // Switching that off leaves btnStat as the only default button here, so Enter cannot open an
    // editor or delete a row.
    for (QPushButton *b : {BB_append, BB_edit, BB_delete, BB_print, BB_exit})
        b->setAutoDefault(false);

    PM_list = FormKit::menu(this, "PM_list");
    N_edit = FormKit::action(PM_list, "N_edit", QStringLiteral("修改"));
    N_delete = FormKit::action(PM_list, "N_delete", QStringLiteral("删除"));
    PM_list->addSeparator();
    N_export = FormKit::action(PM_list, "N_export", QStringLiteral("导出文件"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(m_footer);
    layout->addWidget(lblCount);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_edit, BB_delete, BB_print, BB_exit}));

    connect(btnStat, &QPushButton::clicked, this, &TFManIncomeList::query);
    connect(BB_append, &QPushButton::clicked, this, &TFManIncomeList::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManIncomeList::BB_editClick);
    connect(N_edit, &QAction::triggered, this, &TFManIncomeList::BB_editClick);
    connect(DBGE_list, &GridView::doubleClicked, this, &TFManIncomeList::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManIncomeList::BB_deleteClick);
    connect(N_delete, &QAction::triggered, this, &TFManIncomeList::BB_deleteClick);
    connect(BB_print, &QPushButton::clicked, this, &TFManIncomeList::BB_printClick);
    connect(N_export, &QAction::triggered, this, [this] { BookWindowKit::exportGrid(this, DBGE_list); });
    // Closing a visible QDialog goes through reject() to the virtual done(), so this button,
    // Escape and the title bar all end in the override below.
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
    connect(PM_list, &QMenu::aboutToShow, this, &TFManIncomeList::updateCommands);
    // The position arrives in viewport coordinates, because the grid is a scroll area. Mapping it
    // through the grid itself would shift the menu by the size of the headers.
    connect(DBGE_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(DBGE_list->viewport()->mapToGlobal(at)); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TFManIncomeList::updateCommands);

    // Has to stay last: query() uses the filter boxes, m_pane and the menu actions created above.
    query();
}

// Empty boxes are passed on as they are; the statement builder decides what they mean.
// updateCommands() follows the load because it looks at the new row count.
void TFManIncomeList::query()
{
    ExpenseBook::IncomeFilter filter;
    filter.begin = DE_Begin->value();
    filter.end = DE_End->value();
    filter.item = edtIncomeName->text();
    m_pane->open(ExpenseBook::incomeStatement(filter));
    updateCommands();
}

// Does not query by itself; the reload depends on the applied signal connected in the constructor.
void TFManIncomeList::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

// Covers the menu entries only. The buttons stay enabled, so their handlers must cope with an
// empty list themselves.
void TFManIncomeList::updateCommands()
{
    const bool rows = m_model->rowCount() > 0;
    N_edit->setEnabled(rows);
    N_delete->setEnabled(rows);
}

void TFManIncomeList::BB_appendClick()
{
    // Key 0 stands for a new row, whereas BB_editClick passes the key of a stored one.
    if (m_pane->editRow<TFEditIncomeList>(QStringLiteral("其它收入登记"), 0))
        m_resultCode = Changed;
}

void TFManIncomeList::BB_editClick()
{
    const int id = m_pane->currentKey();
    // A key of 0 means there is no row to edit, and the test keeps it from reaching editRow, where
    // 0 would start a new entry.
    if (id != 0 && m_pane->editRow<TFEditIncomeList>(QStringLiteral("查看收入登记"), id))
        m_resultCode = Changed;
}

void TFManIncomeList::BB_deleteClick()
{
    // The pane picks the row and calls back with its key; the result changes only if it reports
    // success.
    if (m_pane->removeCurrent([](int id) { return ExpenseBook::removeIncome(Database::connection(), id); }))
        m_resultCode = Changed;
}

void TFManIncomeList::BB_printClick()
{
    GridPrinter::preview(this, *m_model, DBGE_list->shownColumns(),
                         OptionalDateEdit::periodTitle(DE_Begin, DE_End, QStringLiteral("其它收入列表")));
}

// The incoming result is ignored. After one saved edit, Escape passes 0 but the caller receives 1;
// without changes it receives 2. As 2 is neither Accepted nor Rejected, QDialog then emits
// finished() but not accepted() or rejected().
void TFManIncomeList::done(int)
{
    QDialog::done(m_resultCode);
}
