/*
 * Totals the service sales per customer between two optional dates and lets the user act on the
 * result: open a customer's sales, text the customers, print, export or move points. The
 * constructor builds the window and runs the statistic once with both dates empty. BB_findClick
 * fills m_totals, and the row actions get their customers back from that model through its key.
 * Ctrl+1 pressed in the grid reaches movePoints by way of the event filter.
 */
#include "TFStatSale.h"

#include "TFCustomSale.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/CustomerSearch.h"
#include "customers/ServiceSales.h"
#include "messaging/ui/TFGroupSend.h"
#include "trade/UnsummableAmount.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFStatSale::TFStatSale(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFStatSale"));
    setWindowTitle(QStringLiteral("客户销售统计"));
    resize(820, 560);

    DTP_begin = new OptionalDateEdit(this);
    DTP_begin->setObjectName(QStringLiteral("DTP_begin"));
    DTP_end = new OptionalDateEdit(this);
    DTP_end->setObjectName(QStringLiteral("DTP_end"));
    BB_find = FormKit::button(this, "BB_find", QStringLiteral("统计"));
    // As the default button it is pressed by Enter, so a date can be typed and the statistic run
    // without the mouse.
    BB_find->setDefault(true);
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("销售日期自"), this));
    filters->addWidget(DTP_begin);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(DTP_end);
    filters->addWidget(BB_find);
    filters->addStretch();

    m_totals = new RecordTableModel(this);
    m_totals->setColumns({GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("客户姓名")),
                          GridColumn::text(QStringLiteral("CustomCompany"), QStringLiteral("公司名称")),
                          GridColumn::integer(QStringLiteral("totalCount"), QStringLiteral("交易次数")),
                          GridColumn::money(QStringLiteral("totalMoney"), QStringLiteral("销售金额")).withSum(),
                          GridColumn::money(QStringLiteral("totalInfact"), QStringLiteral("实际金额")).withSum()});
    // CustomId is not among the shown columns. keyOf() reads it for openCustomer, sendSms and
    // movePoints, so the statement has to keep delivering it.
    m_totals->setKeyField(QStringLiteral("CustomId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_totals);
    DBGE_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Keys go to the widget that has the focus, so Ctrl+1 is caught on the grid itself and not on
    // the dialog.
    DBGE_list->installEventFilter(this);
    m_footer = new GridFooter(DBGE_list, this);
    m_footer->setCaption(QStringLiteral("总计："), QStringLiteral("totalCount"));
    // Table and footer are grouped so that a failed read in BB_findClick deals with both through
    // one fail() call.
    m_figures.add(m_totals).add(m_footer);

    PM_list = FormKit::menu(this, "PM_list");
    QAction *N_sms = FormKit::action(PM_list, "N_sms", QStringLiteral("发短信(&S)"));

    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and one of these would
    // take Enter over from BB_find when it gets the focus.
    for (QPushButton *b : {BB_print, BB_export, BB_close})
        b->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(m_footer);
    layout->addLayout(FormKit::buttonRow({BB_print, BB_export, BB_close}));

    connect(BB_find, &QPushButton::clicked, this, &TFStatSale::BB_findClick);
    connect(BB_print, &QPushButton::clicked, this,
            [this] { GridPrinter::preview(this, *m_totals, DBGE_list->shownColumns(), windowTitle()); });
    connect(BB_export, &QPushButton::clicked, this, [this] {
        using Kind = GridExporter::Kind;
        GridExportFlow::run(this, *m_totals, DBGE_list->shownColumns(), {Kind::Text, Kind::Workbook});
    });
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);
    connect(N_sms, &QAction::triggered, this, &TFStatSale::sendSms);
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFStatSale::openCustomer);
    // An item view reports the click in the coordinates of its viewport, so the point is mapped
    // from there. Mapping from the grid would shift the menu by the header's height.
    connect(DBGE_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(DBGE_list->viewport()->mapToGlobal(at)); });

    // Both dates are emptied before the first run, so the window opens with totals that no date
    // limits.
    DTP_begin->clear();
    DTP_end->clear();
    BB_findClick();
}

TFStatSale::~TFStatSale()
{
    // The body runs before the members and the QWidget base are destroyed, so the children still
    // exist here.
    FormKit::detachChildren(this);
}

void TFStatSale::BB_findClick()
{
    const ServiceSales::Statement statement = ServiceSales::customerTotals(DTP_begin->value(), DTP_end->value());
    // A sort chosen on the old rows is dropped before the load, so the new rows appear in the
    // order the statement gives them.
    m_totals->clearSort();
    const auto loaded = m_totals->load(Database::connection(), statement.sql, statement.args);
    // The footer is summed again only after a good load. On failure the explanation gets the same
    // two dates as the statement, so that it speaks of the same range of sales.
    if (loaded)
        m_footer->refresh();
    else
        m_figures.fail(this, UnsummableAmount::explain(Database::connection(),
                                                       {DTP_begin->value(), DTP_end->value(), UnsummableAmount::Source::ServiceSales},
                                                       loaded.error));
}

void TFStatSale::openCustomer()
{
    const int row = DBGE_list->currentRecordRow();
    // Without a current record the row is negative and there is no key to read.
    if (row < 0)
        return;
    TFCustomSale list(this);
    list.showSaleHis(m_totals->keyOf(row).toInt());
    list.exec();
}

// Stages the customers of the chosen rows in the database and then opens the composer. The
// composer is given only its owner, so it must not open when the staging failed.
void TFStatSale::sendSms()
{
    QList<int> rows = DBGE_list->rowsToActOn();
    QList<int> customIds;
    for (int row : rows)
        customIds << m_totals->keyOf(row).toInt();
    CustomerSearch::Staged staged;
    {
        // The block ends the wait cursor before an error prompt or the composer appears.
        WaitCursor wait;
        staged = CustomerSearch::stageCustomersAsTheyAre(Database::connection(), customIds);
    }
    if (!staged.error.isEmpty()) {
        Prompt::error(this, staged.error);
        return;
    }
    TFGroupSend composer(this);
    composer.exec();
}

bool TFStatSale::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGE_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out, so Ctrl+1 works on the number pad too. The rest must be
        // Ctrl alone: Ctrl+Shift+1 goes on to the base class, as does Ctrl+1 over an empty table.
        if (key->key() == Qt::Key_1 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier
            && m_totals->rowCount() > 0) {
            movePoints();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFStatSale::movePoints()
{
    const std::optional<QString> code =
        Prompt::askText(this, QStringLiteral("请输入密码："), QString(), ServiceSales::pointsCaption());
    // No value means the prompt was cancelled. An empty text is still a value and goes on to be
    // checked as a code.
    if (!code)
        return;
    QList<ServiceSales::PointsRow> rows;
    // Takes the loaded rows, not the selected ones, so the dates of the last run decide which
    // customers and which actual amounts take part.
    for (int row = 0; row < m_totals->rowCount(); ++row)
        rows.append({m_totals->keyOf(row).toInt(), m_totals->value(row, QStringLiteral("totalInfact"))});
    const ServiceSales::PointsMove moved = ServiceSales::movePoints(Database::connection(), *code, rows);
    switch (moved.outcome) {
    case ServiceSales::PointsOutcome::WrongCode:
        Prompt::info(this, QStringLiteral("Password error!"));
        break;
    case ServiceSales::PointsOutcome::Done:
        Prompt::info(this, QStringLiteral("OK"));
        break;
    case ServiceSales::PointsOutcome::Failed:
        Prompt::error(this, moved.error);
        break;
    }
}
