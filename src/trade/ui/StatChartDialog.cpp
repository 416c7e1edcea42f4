/*
 * Runs a statistic over a date range and opens the details of a chosen grid row, leaving both the
 * statistic and the details to subclasses. The 统计 button and the callback given to the date filter
 * lead to query(), which keeps the accepted dates and passes them to runStatistic(). The date
 * texts read these kept dates, not the boxes. A subclass puts its filters into filterRow() and
 * calls addButtons() to place the bottom row; btnStat is created here but not laid out.
 */
#include "StatChartDialog.h"

#include "BookWindowKit.h"
#include "StatChartPane.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

StatChartDialog::StatChartDialog(QWidget *parent, const QString &dateLabel, const QList<GridColumn> &columns,
                                 const QString &captionField, const QString &chartTitle)
    : QDialog(parent)
{
    resize(960, 560);
    // query() ends in the pure virtual runStatistic(), so this callback must not run before the
    // subclass is constructed.
    const BookWindowKit::DateFilter dates = BookWindowKit::dateFilter(this, dateLabel, [this] { query(); });
    DE_Begin = dates.begin;
    DE_End = dates.end;
    m_periods = dates.periods;
    btnStat = FormKit::button(this, "btnStat", QStringLiteral("统计(&S)"));
    m_pane = new StatChartPane(this, columns, captionField, chartTitle);
    BB_view = FormKit::button(this, "BB_view", QStringLiteral("查看明细(&V)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    PM_list = FormKit::menu(this, "PM_list");
    N_view = FormKit::action(PM_list, "N_view", QStringLiteral("查看明细"));

    m_filters = new QHBoxLayout;
    dates.row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates.row);
    layout->addLayout(m_filters);
    layout->addWidget(m_pane, 1);

    connect(btnStat, &QPushButton::clicked, this, &StatChartDialog::query);
    connect(BB_view, &QPushButton::clicked, this, &StatChartDialog::BB_viewClick);
    connect(N_view, &QAction::triggered, this, &StatChartDialog::BB_viewClick);
    connect(m_pane->grid(), &GridView::doubleClicked, this, &StatChartDialog::BB_viewClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
    // The state is worked out each time the menu opens, since rows come and go with every run.
    connect(PM_list, &QMenu::aboutToShow, this,
            [this] { N_view->setEnabled(canShowRows() && m_pane->model()->rowCount() > 0); });
    // The grid reports the point in viewport coordinates, so the viewport, not the grid, maps it
    // to the screen.
    connect(m_pane->grid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PM_list->popup(m_pane->grid()->viewport()->mapToGlobal(at)); });
}

void StatChartDialog::addButtons(std::initializer_list<QPushButton *> own)
{
    QList<QPushButton *> buttons{BB_view};
    buttons << QList<QPushButton *>(own) << BB_exit;
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *button : buttons) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    // The cast relies on the constructor having installed a QVBoxLayout; a subclass must not
    // replace it.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

void StatChartDialog::query()
{
    // A refused run leaves the kept dates as they were, so the title texts still name the last
    // accepted run.
    if (!datesAccepted())
        return;
    m_begin = DE_Begin->value();
    m_end = DE_End->value();
    runStatistic(m_begin, m_end);
}

void StatChartDialog::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

QString StatChartDialog::beginText() const
{
    // Before the first run the date is invalid as well, and gives the same empty text as an empty
    // box.
    return m_begin.isValid() ? m_begin.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString StatChartDialog::endText() const
{
    return m_end.isValid() ? m_end.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString StatChartDialog::periodText() const
{
    return DateRanges::periodText(beginText(), endText());
}

void StatChartDialog::BB_viewClick()
{
    const int row = m_pane->grid()->currentRecordRow();
    // The button and the double click are not disabled as N_view is, so the row and canShowRows()
    // are checked here for all three ways in.
    if (row >= 0 && canShowRows())
        showRow(row);
}

void StatChartDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshNoticeWin();
}

// The close button, Esc and the title bar arrive here through QDialog::reject(); the result passed
// in is ignored.
void StatChartDialog::done(int)
{
    QDialog::done(2); // a statistic changes nothing: cancel, however it closes
}
