/*
 * Totals the card log between two optional dates and shows the rows in a grid with a footer. The
 * 统计 button, the period buttons and the constructor all lead to btnStatClick, which reads the two
 * date edits, builds the statement and loads the one model. Grid, printing and export all work
 * from that model, so they share the rows of the last load.
 */
#include "customers/ui/TFStatCard.h"

#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "customers/CardLogQueries.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFStatCard::TFStatCard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFStatCard"));
    setWindowTitle(QStringLiteral("会员卡统计"));
    resize(560, 420);
    DE_Begin = OptionalDateEdit::empty(this, "DE_Begin");
    DE_End = OptionalDateEdit::empty(this, "DE_End");
    btnStat = FormKit::button(this, "btnStat", QStringLiteral("统计(&S)"));
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    BB_report = FormKit::button(this, "BB_report", QStringLiteral("导出(&E)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&C)"));

    auto *periods = new DateRangeButtons(DE_Begin, DE_End, this);
    using DateRanges::Period;
    const std::pair<Period, const char *> buttons[] = {
        {Period::Today, "btnToday"},         {Period::ThisWeek, "btnThisWeek"}, {Period::LastWeek, "btnLastWeek"},
        {Period::ThisMonth, "btnThisMonth"}, {Period::LastMonth, "btnLastMonth"},
        {Period::ThisYear, "btnThisYear"},   {Period::LastYear, "btnLastYear"},
    };
    for (const auto &[period, name] : buttons)
        periods->add(period, name);
    // The handler takes no dates from the signal; it reads DE_Begin and DE_End again, which the
    // period buttons were given to work on.
    connect(periods, &DateRangeButtons::applied, this, &TFStatCard::btnStatClick);

    m_model = new RecordTableModel(this);
    m_model->setColumns(CardLogQueries::statColumns());
    DBGE_List = new GridView(this);
    DBGE_List->setObjectName(QStringLiteral("DBGE_List"));
    DBGE_List->setRecordModel(m_model);
    m_footer = new GridFooter(DBGE_List, this);
    m_footer->setCaption(QStringLiteral("合计"));
    // Model and footer are registered together because they show the same load: rows above, totals
    // below. A failed load is then handled for both through m_figures.
    m_figures.add(m_model).add(m_footer);

    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("统计日期自"), this));
    dates->addWidget(DE_Begin);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(DE_End);
    dates->addWidget(btnStat);
    dates->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(periods);
    layout->addWidget(DBGE_List, 1);
    layout->addWidget(m_footer);
    layout->addWidget(new QLabel(QStringLiteral("说明：正数为充值，负数为会员卡消费扣款。"), this));
    layout->addLayout(FormKit::buttonRow({BB_print, BB_report, BB_exit}));
    connect(btnStat, &QPushButton::clicked, this, &TFStatCard::btnStatClick);
    connect(BB_print, &QPushButton::clicked, this, &TFStatCard::BB_printClick);
    connect(BB_report, &QPushButton::clicked, this, &TFStatCard::BB_reportClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
    refreshNoticeWin();
    // Must stay last: btnStatClick uses the date edits, the model, the footer and m_figures, all
    // set up above. Both dates are still empty here, so the first statistic runs without a chosen
    // period.
    btnStatClick();
}

void TFStatCard::btnStatClick()
{
    // The values travel apart from the SQL text, as statement.args, and are passed to the load
    // with it.
    const CardLogQueries::Statement statement = CardLogQueries::statStatement(DE_Begin->value(), DE_End->value());
    const RecordTableModel::LoadResult loaded = m_model->load(Database::connection(), statement.sql, statement.args);
    // The footer is refreshed only after a successful load, once the model has its new rows. On
    // failure the same two dates and the load's error go to explainStatFailure, which supplies the
    // message shown.
    if (loaded)
        m_footer->refresh();
    else
        m_figures.fail(this, CardLogQueries::explainStatFailure(Database::connection(), DE_Begin->value(), DE_End->value(), loaded.error));
}

void TFStatCard::BB_printClick()
{
    // Takes the columns shown in the grid, and builds the heading from the two date edits and the
    // window title.
    GridPrinter::preview(this, *m_model, DBGE_List->shownColumns(), OptionalDateEdit::periodTitle(DE_Begin, DE_End, windowTitle()));
}

void TFStatCard::BB_reportClick()
{
    // Uses the same model and shown columns as printing, and offers a workbook or a text file.
    GridExportFlow::run(this, *m_model, DBGE_List->shownColumns(),
                        {GridExporter::Kind::Workbook, GridExporter::Kind::Text});
}
