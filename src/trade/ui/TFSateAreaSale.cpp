/*
 * Totals sales by province for a period and shows the cities of one province beside them. query
 * copies the dates into m_kept, fills the province grid and passes its first row to showCities; a
 * click on a province calls showCities directly. Because showCities reads m_kept and not the date
 * boxes, both grids describe the same run. Two ShownFigures groups set how far a failure reaches:
 * m_figures holds both grids, m_cityFigures the city side alone.
 */
#include "TFSateAreaSale.h"

#include "BookWindowKit.h"
#include "RowNumberDelegate.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both grids share this layout and differ only in the area column, whose field must be the name
// passed to toTable for that grid. The row number has to stay first, because the constructor puts
// RowNumberDelegate on column 0.
QList<GridColumn> areaColumns(const QString &field, const QString &title)
{
    return {GridColumn::rowNumbers(QStringLiteral("序号")), GridColumn::text(field, title),
            GridColumn::integer(QStringLiteral("CustomCount"), QStringLiteral("成交客户数")).withSum(),
            GridColumn::integer(QStringLiteral("saleCount"), QStringLiteral("销售次数")).withSum(),
            GridColumn::money(QStringLiteral("thesaleMoney"), QStringLiteral("成交金额")).withSum()};
}

} // namespace

TFSateAreaSale::TFSateAreaSale(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFSateAreaSale"));
    setWindowTitle(QStringLiteral("省份销售统计"));
    resize(900, 520);

    using P = DateRanges::Period;
    // The callback runs query, which reads DE_Begin, DE_End and the grids. Those members are set
    // further down, so a run must not start before the constructor is through.
    const BookWindowKit::StatisticFilter dates =
        BookWindowKit::statisticFilter(this, {{P::ThisWeek, "SB_Week", {}},
                                               {P::ThisMonth, "SB_Month", {}},
                                               {P::LastMonth, "SB_PreMonth", {}},
                                               {P::ThisYear, "SB_Year", QStringLiteral("今年")},
                                               {P::LastYear, "SB_LastYear", QStringLiteral("去年")}},
                                       [this] { query(); });
    DE_Begin = dates.begin;
    DE_End = dates.end;
    m_periods = dates.periods;
    btnStat = dates.run;

    // Builds a grid with its footer and hands the footer back through the pointer argument. Both
    // calls must come before the figures are registered, since add is given the footer members
    // that are filled here.
    const auto grid = [this](const char *name, RecordTableModel *model, GridFooter **footer, const QString &areaField) {
        auto *view = new GridView(this);
        view->setObjectName(QString::fromLatin1(name));
        view->setRecordModel(model);
        view->setItemDelegateForColumn(0, new RowNumberDelegate(view));
        *footer = new GridFooter(view, this);
        (*footer)->setCaption(QStringLiteral("总计"), areaField);
        return view;
    };
    m_provinces = new RecordTableModel(this);
    m_provinces->setColumns(areaColumns(QStringLiteral("province"), QStringLiteral("省份")));
    m_provinces->setKeyField(QStringLiteral("province"));
    DBGE_province = grid("DBGE_province", m_provinces, &m_provinceFooter, QStringLiteral("province"));
    m_cities = new RecordTableModel(this);
    m_cities->setColumns(areaColumns(QStringLiteral("city"), QStringLiteral("城市")));
    DBGE_city = grid("DBGE_city", m_cities, &m_cityFooter, QStringLiteral("city"));
    lblProvince = new QLabel(QStringLiteral("省份"), this);
    lblProvince->setObjectName(QStringLiteral("lblProvince"));
    // The label is registered together with its starting text, before showCities puts a province
    // name in it.
    m_cityFigures.add(m_cities).add(m_cityFooter).add(lblProvince, lblProvince->text());
    m_figures.add(m_provinces).add(m_provinceFooter).add(m_cities).add(m_cityFooter);
    m_figures.add(lblProvince, lblProvince->text());
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    BB_exit->setAutoDefault(false);

    auto *provinceSide = new QVBoxLayout;
    provinceSide->addWidget(DBGE_province, 1);
    provinceSide->addWidget(m_provinceFooter);
    auto *citySide = new QVBoxLayout;
    citySide->addWidget(lblProvince);
    citySide->addWidget(DBGE_city, 1);
    citySide->addWidget(m_cityFooter);
    auto *grids = new QHBoxLayout;
    grids->addLayout(provinceSide, 1);
    grids->addLayout(citySide, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates.row);
    layout->addLayout(grids, 1);
    layout->addLayout(FormKit::buttonRow({BB_exit}));

    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
    // Selecting a row from code does not emit clicked, which is why query calls showCities itself
    // after selecting the first province.
    connect(DBGE_province, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (isVisible() && index.isValid())
            showCities(index.row());
    });
}

void TFSateAreaSale::query()
{
    // Stored before the query because provinceTotals and each later showCities take the period
    // from here. If March was run and the boxes are then edited to April without a new run, a
    // click on a province still lists its March cities.
    m_kept = {DE_Begin->value(), DE_End->value()};
    const auto got = SalesStatistics::provinceTotals(Database::connection(), m_kept);
    if (got.isFailed()) {
        m_figures.fail(this, got.error());
        return;
    }
    const SalesStatistics::Table table = SalesStatistics::toTable(got.value(), QStringLiteral("province"));
    m_provinces->clearSort();
    m_provinces->setRows(table.fields, table.rows);
    m_provinceFooter->refresh();
    if (m_provinces->rowCount() > 0) {
        DBGE_province->selectRecordRow(0);
        showCities(0);
    } else {
        m_cityFigures.clear(); // the cities of an earlier run's province
    }
}

// Needs an existing row of the province model: query passes 0 only when there are rows, and a
// click passes a valid index. The city query runs anew on each call. If it fails, only the city
// group is failed and the province totals are left alone.
void TFSateAreaSale::showCities(int provinceRow)
{
    const QString province = m_provinces->value(provinceRow, QStringLiteral("province")).toString();
    lblProvince->setText(province);
    const auto got = SalesStatistics::cityTotals(Database::connection(), m_kept, province);
    if (got.isFailed()) {
        m_cityFigures.fail(this, got.error());
        return;
    }
    const SalesStatistics::Table table = SalesStatistics::toTable(got.value(), QStringLiteral("city"));
    m_cities->clearSort();
    m_cities->setRows(table.fields, table.rows);
    m_cityFooter->refresh();
}

void TFSateAreaSale::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

void TFSateAreaSale::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

// The window only reads sales, so whatever result is asked for, the caller gets 2.
void TFSateAreaSale::done(int)
{
    QDialog::done(2);
}
