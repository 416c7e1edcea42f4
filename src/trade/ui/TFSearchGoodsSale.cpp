/*
 * Lists sale lines by date and text filters, colours them by their mark and opens the customer,
 * the sale or the cost correction behind the current line. Each list, whatever asked for it, goes
 * through open(), which loads the model, puts the column layout back and brings footer, count and
 * menu up to date. open() also keeps the statement, so that reopenOnSale() can run the same list
 * again after a change and mark the window as Changed. The filter boxes are the only store of the
 * filter: query() reads them afresh through readFilter().
 */
#include "TFSearchGoodsSale.h"

#include "BookWindowKit.h"
#include "TFManGoodsSale.h"
#include "TFModiCost.h"
#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/GridExporter.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "core/ui/RightsApplier.h"
#include "core/ui/WaitCursor.h"
#include "customers/ui/TFEditPerson.h"

#include <QAction>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFSearchGoodsSale::TFSearchGoodsSale(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFSearchGoodsSale"));
    setWindowTitle(QStringLiteral("商品销售明细查询"));
    resize(1000, 620);
    // The order of these calls matters: buildMenu() connects to the grid made by buildWindow(),
    // and the first open() needs m_layout for keepAcross() and the menu actions for
    // updateCommands().
    buildWindow();
    buildMenu();

    m_layout = new GridLayoutKeeper(DBGE_list, AppPaths::file(layoutFileName()), layoutSection());
    open(SaleLineQuery::linesStatement({}));
    if (QFile::exists(AppPaths::file(layoutFileName())))
        m_layout->restore();
    // After the saved layout: a user without the cost right never sees 成本单价.
    RightsApplier::apply(this);
    // The saved layout and the columns taken away by rights become the starting point here, so
    // done() does not take them for changes made by the user.
    m_layout->markUnchanged();
}

TFSearchGoodsSale::~TFSearchGoodsSale() = default;

void TFSearchGoodsSale::buildWindow()
{
    // The this-> is needed: inside the lambda a bare query would name the variable being
    // initialised, whose type is not yet deduced, and would not compile.
    const auto query = [this] { this->query(); };
    BookWindowKit::DateFilter dates = BookWindowKit::dateFilter(this, QStringLiteral("销售日期"), query);
    DE_Begin = dates.begin;
    DE_End = dates.end;
    m_periods = dates.periods;
    using P = DateRanges::Period;
    m_periods->add(P::Today, "SB_Today");
    BookWindowKit::addWeekAndMonthButtons(m_periods);
    m_periods->add(P::ThisYear, "SB_ThisYear", QStringLiteral("今年"));

    edtSaleRemark = FormKit::edit(this, "edtSaleRemark");
    edtGoodsName = FormKit::edit(this, "edtGoodsName");
    edtSlaveRemark = FormKit::edit(this, "edtSlaveRemark");
    edtGoodsNo = FormKit::edit(this, "edtGoodsNo");
    edtCustomName = FormKit::edit(this, "edtCustomName");
    edtCompany = FormKit::edit(this, "edtCompany");
    edtTel = FormKit::edit(this, "edtTel");
    edtMobile = FormKit::edit(this, "edtMobile");
    btnStat = FormKit::button(this, "btnStat", QStringLiteral("查询(&F)"));
    btnClear = FormKit::button(this, "btnClear", QStringLiteral("清除(&C)"));
    dates.row->addStretch();

    auto *filters = new QGridLayout;
    const std::pair<const char16_t *, QLineEdit *> boxes[] = {
        {u"销售单备注", edtSaleRemark}, {u"产品名称", edtGoodsName}, {u"明细备注", edtSlaveRemark},
        {u"货号", edtGoodsNo},          {u"客户姓名", edtCustomName}, {u"单位名称", edtCompany},
        {u"客户电话", edtTel},          {u"客户手机", edtMobile}};
    // Four label and field pairs to a grid row. For i = 5 (单位名称) the row is 5 / 4 = 1 and the
    // label column (5 % 4) * 2 = 2, with its field in column 3. Pairs end at column 7, so the two
    // buttons below take column 8. The bound 8 must follow the length of boxes.
    for (int i = 0; i < 8; ++i) {
        filters->addWidget(new QLabel(QString::fromUtf16(boxes[i].first), this), i / 4, (i % 4) * 2);
        filters->addWidget(boxes[i].second, i / 4, (i % 4) * 2 + 1);
        // Enter in a filter runs 查询, as its default button there.
        connect(boxes[i].second, &QLineEdit::returnPressed, this, &TFSearchGoodsSale::query);
    }
    filters->addWidget(btnStat, 0, 8);
    filters->addWidget(btnClear, 1, 8);

    m_model = new RecordTableModel(this);
    const auto number = [](const char *field, const QString &title) {
        return GridColumn::money(QString::fromLatin1(field), title);
    };
    // Other methods look fields up by these names: lineMark() needs SendDate and srefDef1.
    // CustomID, SaleNo, GoodsLibId and SaleSlaveID have no column, yet are read or used as the
    // key, so each statement has to return them as well.
    m_model->setColumns({GridColumn::date(QStringLiteral("SaleDate"), QStringLiteral("销售日期")),
                         GridColumn::text(QStringLiteral("GoodsNo"), QStringLiteral("货号")),
                         GridColumn::text(QStringLiteral("GoodsName"), QStringLiteral("产品名称")),
                         GridColumn::text(QStringLiteral("StrDef1"), QStringLiteral("规格型号")),
                         number("SaleSlaveAmount", QStringLiteral("销售数量")).withSum(),
                         // Prices and costs as stored, so the money beside them is what the line shows.
                         GridColumn::price(QStringLiteral("SaleSlavePrice"), QStringLiteral("销售价格")),
                         number("SaleSlaveMoney", QStringLiteral("销售金额")).withSum(),
                         GridColumn::price(QStringLiteral("srefDef1"), QStringLiteral("成本单价")),
                         GridColumn::text(QStringLiteral("SaleSlaveRemark"), QStringLiteral("明细备注")),
                         GridColumn::text(QStringLiteral("HowSend"), QStringLiteral("送货方式")),
                         GridColumn::text(QStringLiteral("HowPay"), QStringLiteral("付款方式")),
                         GridColumn::text(QStringLiteral("SaleRemark"), QStringLiteral("销售单备注")),
                         GridColumn::text(QStringLiteral("CustomShow"), QStringLiteral("客户名称")),
                         GridColumn::text(QStringLiteral("companyAddress"), QStringLiteral("单位地址")),
                         GridColumn::date(QStringLiteral("SendDate"), QStringLiteral("收款日期"))});
    m_model->setKeyField(QStringLiteral("SaleSlaveID"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    // A selected line without a cost stands out from the other selected lines.
    DBGE_list->setItemDelegate(new BookWindowKit::RowColourDelegate(
        this, [this](int row, bool selected) { return lineTextColour(row, selected); },
        [this](int row) {
            return lineMark(row) == SaleLineQuery::Mark::WithoutCost ? palette().color(QPalette::Dark) : QColor();
        }));
    // Without this policy the grid does not emit customContextMenuRequested, and the menu
    // connected in buildMenu() would not open.
    DBGE_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_footer = new GridFooter(DBGE_list, this);
    m_footer->setCaption(QStringLiteral("合计"), QStringLiteral("GoodsName"));

    lblCount = new QLabel(QStringLiteral("记录数："), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    auto *note = new QLabel(SaleLineQuery::withoutCostNote(), this);
    note->setObjectName(QStringLiteral("lblNote"));
    // The same green that lineTextColour() gives to unselected lines without a cost; the note
    // explains that colour, so change both together.
    note->setStyleSheet(QStringLiteral("color: #008000"));
    auto *legend = new QHBoxLayout;
    legend->addWidget(lblCount);
    legend->addStretch();
    legend->addWidget(note);

    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // A line edit passes Enter on to the dialog after emitting returnPressed. With an auto-default
    // button here, one Enter would run the query and press that button too.
    for (QPushButton *b : {btnStat, btnClear, BB_print, BB_export, BB_exit})
        b->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates.row);
    layout->addLayout(filters);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(m_footer);
    layout->addLayout(legend);
    layout->addLayout(FormKit::buttonRow({BB_print, BB_export, BB_exit}));

    connect(btnStat, &QPushButton::clicked, this, &TFSearchGoodsSale::query);
    connect(btnClear, &QPushButton::clicked, this, &TFSearchGoodsSale::clearQuery);
    connect(BB_print, &QPushButton::clicked, this, &TFSearchGoodsSale::BB_printClick);
    connect(BB_export, &QPushButton::clicked, this, &TFSearchGoodsSale::BB_exportClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this,
            [this] { openCustomer(QStringLiteral("查看客户资料")); });
}

void TFSearchGoodsSale::buildMenu()
{
    PM_list = FormKit::menu(this, "PM_list");
    N_customer = FormKit::action(PM_list, "N_customer", QStringLiteral("查看客户信息"));
    N_viewSale = FormKit::action(PM_list, "N_viewSale", QStringLiteral("查看销售单"));
    PM_list->addSeparator();
    N_modiCost = FormKit::action(PM_list, "N_modiCost", QStringLiteral("批量修改成本单价"));
    N_showGreen = FormKit::action(PM_list, "N_showGreen", QStringLiteral("只显示绿色标识行"));

    // The empty caption keeps the editor's own title; the double click passes one instead.
    connect(N_customer, &QAction::triggered, this, [this] { openCustomer({}); });
    connect(N_viewSale, &QAction::triggered, this, &TFSearchGoodsSale::N_viewSaleClick);
    connect(N_modiCost, &QAction::triggered, this, &TFSearchGoodsSale::N_modiCostClick);
    connect(N_showGreen, &QAction::triggered, this, &TFSearchGoodsSale::showWithoutCost);
    // Checked again at each opening of the menu, since hasSaleViewer() may answer differently than
    // at the last load.
    connect(PM_list, &QMenu::aboutToShow, this, &TFSearchGoodsSale::updateCommands);
    // A scroll area reports this position relative to its viewport, so the viewport does the
    // mapping; mapping from the grid itself would shift the menu by the size of the header.
    connect(DBGE_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(DBGE_list->viewport()->mapToGlobal(at)); });
}

void TFSearchGoodsSale::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

// Texts are handed over as typed, without trimming, and a box left empty gives an empty text.
SaleLineQuery::Filter TFSearchGoodsSale::readFilter() const
{
    SaleLineQuery::Filter filter;
    filter.begin = DE_Begin->value();
    filter.end = DE_End->value();
    filter.saleRemark = edtSaleRemark->text();
    filter.goodsName = edtGoodsName->text();
    filter.lineRemark = edtSlaveRemark->text();
    filter.goodsNo = edtGoodsNo->text();
    filter.customerName = edtCustomName->text();
    filter.company = edtCompany->text();
    filter.phone = edtTel->text();
    filter.mobile = edtMobile->text();
    return filter;
}

void TFSearchGoodsSale::open(const SaleLineQuery::Statement &statement)
{
    // reopenOnSale() passes m_statement itself, so statement may refer to this very member.
    // Nothing here may clear or alter m_statement before load() has read the SQL and its
    // arguments.
    m_statement = statement;
    // The grid's header forgets its columns over a reload: what the user or a right made of
    // them comes back, and a reload is no layout change.
    m_layout->keepAcross([&] {
        // Each load drops the sort the user had set, a reload after a change included.
        m_model->clearSort();
        WaitCursor wait;
        // A failed load is reported and the method carries on, so footer, count and commands are
        // still set from what the model then holds.
        const auto loaded = m_model->load(Database::connection(), statement.sql, statement.args);
        if (!loaded)
            Prompt::error(this, loaded.error);
    });
    // The menu commands and the double click work on the current record, so a filled list gets
    // one. A row that is already current is kept.
    if (m_model->rowCount() > 0 && DBGE_list->currentRecordRow() < 0)
        DBGE_list->selectRecordRow(0);
    m_footer->refresh();
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
    updateCommands();
}

void TFSearchGoodsSale::query()
{
    open(SaleLineQuery::linesStatement(readFilter()));
}

// With all boxes empty the query lists every line again, as at creation.
void TFSearchGoodsSale::clearQuery()
{
    DE_Begin->clear();
    DE_End->clear();
    for (QLineEdit *box : {edtSaleRemark, edtGoodsName, edtSlaveRemark, edtGoodsNo, edtCustomName, edtCompany, edtTel, edtMobile})
        box->clear();
    query();
}

// The boxes are neither read nor emptied here, so the next query() lists by what they still hold.
void TFSearchGoodsSale::showWithoutCost()
{
    open(SaleLineQuery::withoutCostStatement());
}

void TFSearchGoodsSale::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

// The statement takes the dates from the arguments, not from the boxes. A date that is not given
// leaves its box untouched, while showSales() would empty it: with only begin given, DE_Begin
// changes, DE_End keeps its value and the list gets no end date.
void TFSearchGoodsSale::showGoodsSales(int goodsLibId, const QDate &begin, const QDate &end)
{
    if (begin.isValid())
        DE_Begin->setValue(begin);
    if (end.isValid())
        DE_End->setValue(end);
    open(SaleLineQuery::goodsLinesStatement(goodsLibId, begin, end));
}

// The filter takes the way through the boxes and back through readFilter(), so the list matches
// what the user sees there and can refine. A new filter field needs its box set here and read
// there, or it is lost on the way.
void TFSearchGoodsSale::showSales(const SaleLineQuery::Filter &filter)
{
    const auto setDate = [](OptionalDateEdit *box, const QDate &day) {
        if (day.isValid())
            box->setValue(day);
        else
            box->clear();
    };
    setDate(DE_Begin, filter.begin);
    setDate(DE_End, filter.end);
    edtSaleRemark->setText(filter.saleRemark);
    edtGoodsName->setText(filter.goodsName);
    edtSlaveRemark->setText(filter.lineRemark);
    edtGoodsNo->setText(filter.goodsNo);
    edtCustomName->setText(filter.customerName);
    edtCompany->setText(filter.company);
    edtTel->setText(filter.phone);
    edtMobile->setText(filter.mobile);
    query();
}

// Worked out from the model at each call and not stored, so the mark follows the row through
// sorting and reloading.
SaleLineQuery::Mark TFSearchGoodsSale::lineMark(int row) const
{
    return SaleLineQuery::markOf(m_model->value(row, QStringLiteral("SendDate")), m_model->value(row, QStringLiteral("srefDef1")));
}

// Unpaid lines stay red when selected. A selected line without a cost turns from green to the Base
// colour, because the delegate gives such a line the Dark colour, on which green would be hard to
// read.
QColor TFSearchGoodsSale::lineTextColour(int row, bool selected) const
{
    switch (lineMark(row)) {
    case SaleLineQuery::Mark::WithoutCost: return selected ? palette().color(QPalette::Base) : QColor(0x00, 0x80, 0x00);
    case SaleLineQuery::Mark::Unpaid: return QColor(Qt::red);
    case SaleLineQuery::Mark::Plain: break;
    }
    return {};
}

// An empty result means either no current record or an empty field; the callers treat both alike
// and do nothing. Row 0 is a valid record, hence the test for below zero.
QString TFSearchGoodsSale::currentValue(const QString &field) const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? QString() : m_model->value(row, field).toString();
}

// The other two commands are left alone: N_showGreen loads a list of its own, and
// N_modiCostClick() returns when there is no goods id.
void TFSearchGoodsSale::updateCommands()
{
    const bool rows = m_model->rowCount() > 0;
    N_customer->setEnabled(rows);
    N_viewSale->setEnabled(rows && TFManGoodsSale::hasSaleViewer());
}

void TFSearchGoodsSale::openCustomer(const QString &caption)
{
    const QString customId = currentValue(QStringLiteral("CustomID"));
    if (customId.isEmpty())
        return;
    TFEditPerson editor(this);
    if (!caption.isEmpty())
        editor.setWindowTitle(caption);
    // The result of exec() is not read: editing a customer neither reloads the list nor sets
    // Changed.
    if (editor.EditState(customId))
        editor.exec();
}

// Selects the first line of the sale, not the line that was current before: with sale numbers A,
// B, B, C and B asked for, row 1 is selected. If the sale is no longer in the list, the selection
// made by open() stays. The result becomes Changed in either case.
void TFSearchGoodsSale::reopenOnSale(const QString &saleNo)
{
    open(m_statement);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->value(row, QStringLiteral("SaleNo")).toString() == saleNo) {
            DBGE_list->selectRecordRow(row);
            break;
        }
    }
    m_resultCode = Changed;
}

void TFSearchGoodsSale::N_viewSaleClick()
{
    const QString saleNo = currentValue(QStringLiteral("SaleNo"));
    if (saleNo.isEmpty())
        return;
    if (TFManGoodsSale::viewSale(this, saleNo) == TFManGoodsSale::Changed)
        reopenOnSale(saleNo);
}

void TFSearchGoodsSale::N_modiCostClick()
{
    const QString goodsLibId = currentValue(QStringLiteral("GoodsLibId"));
    if (goodsLibId.isEmpty())
        return;
    // Read before the dialog runs, while the current row is still the one the user chose; the
    // reload replaces the rows, and the number is then used to find the sale again.
    const QString saleNo = currentValue(QStringLiteral("SaleNo"));
    TFModiCost correction(this);
    correction.setGoodsId(goodsLibId);
    // The correction is given a goods id and no line, so more than the current row may differ
    // afterwards and the whole list is loaded again.
    if (correction.exec() == 1)
        reopenOnSale(saleNo);
}

void TFSearchGoodsSale::BB_printClick()
{
    // Print and export are given the columns shown at that moment, so a column hidden in the grid
    // stays out of the output too.
    GridPrinter::preview(this, *m_model, DBGE_list->shownColumns(),
                         OptionalDateEdit::periodTitle(DE_Begin, DE_End, QStringLiteral("商品销售明细列表")));
}

void TFSearchGoodsSale::BB_exportClick()
{
    using Kind = GridExporter::Kind;
    GridExportFlow::run(this, *m_model, DBGE_list->shownColumns(), {Kind::Workbook, Kind::Html, Kind::Csv});
}

void TFSearchGoodsSale::done(int)
{
    // Asked before the base call, which hides the window, so the question appears over the grid it
    // is about. The passed code is ignored in favour of m_resultCode.
    m_layout->askToSave(this);
    QDialog::done(m_resultCode);
}
