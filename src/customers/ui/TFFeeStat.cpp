/*
 * Lists customers with their fees, optionally limited by two date ranges, and totals them in a
 * footer under the grid. The constructor builds the controls and runs the first query itself, so
 * the window opens filled. Each later query goes the same way: checkboxes and pickers into a
 * filter, the filter into a statement, the statement into the model, then the footer is refreshed.
 */
#include "customers/ui/TFFeeStat.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "customers/CardLogQueries.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QDateEdit *dayEdit(QWidget *parent, const char *name, const QDate &day)
{
    auto *edit = new QDateEdit(day, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

} // namespace

TFFeeStat::TFFeeStat(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFFeeStat"));
    setWindowTitle(QStringLiteral("收费统计"));
    resize(900, 480);
    // Read once, so that the pickers and the year end derive from the same day. On 2024-05-10 the
    // first range starts as that day twice and the second as 2024-12-31 twice.
    const QDate today = Clock::today();
    const QDate yearEnd(today.year(), 12, 31);
    chkBegin = FormKit::checkBox(this, "chkBegin", QStringLiteral("入会日期自"));
    chkEnd = FormKit::checkBox(this, "chkEnd", QStringLiteral("结束日期自"));
    DTPicker_Begin = dayEdit(this, "DTPicker_Begin", today);
    DTPicker_end = dayEdit(this, "DTPicker_end", today);
    DTPEND_begin = dayEdit(this, "DTPEND_begin", yearEnd);
    DTPEnd_end = dayEdit(this, "DTPEnd_end", yearEnd);
    BB_query = FormKit::button(this, "BB_query", QStringLiteral("统计(&F)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&C)"));

    m_model = new RecordTableModel(this);
    m_model->setColumns(CardLogQueries::feeColumns());
    DBGE_List = new GridView(this);
    DBGE_List->setObjectName(QStringLiteral("DBGE_List"));
    DBGE_List->setRecordModel(m_model);
    m_footer = new GridFooter(DBGE_List, this);
    m_footer->setCaption(QStringLiteral("费用总计"), QStringLiteral("endDate"));

    auto *ranges = new QGridLayout;
    ranges->addWidget(chkBegin, 0, 0);
    ranges->addWidget(DTPicker_Begin, 0, 1);
    ranges->addWidget(new QLabel(QStringLiteral("至"), this), 0, 2);
    ranges->addWidget(DTPicker_end, 0, 3);
    ranges->addWidget(chkEnd, 1, 0);
    ranges->addWidget(DTPEND_begin, 1, 1);
    ranges->addWidget(new QLabel(QStringLiteral("至"), this), 1, 2);
    ranges->addWidget(DTPEnd_end, 1, 3);
    ranges->addWidget(BB_query, 0, 4, 2, 1);
    // Column 5 holds no widget; it takes the spare width and keeps the pickers together on the
    // left.
    ranges->setColumnStretch(5, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(ranges);
    layout->addWidget(DBGE_List, 1);
    layout->addWidget(m_footer);
    layout->addLayout(FormKit::buttonRow({BB_exit}));
    connect(BB_query, &QPushButton::clicked, this, &TFFeeStat::BB_queryClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
    refreshNoticeWin();
    // Has to come after the pickers, model and footer exist, since the query uses them all. Both
    // boxes are still as created here.
    BB_queryClick();
}

void TFFeeStat::BB_queryClick()
{
    CardLogQueries::FeeFilter filter;
    // One checkbox governs both ends of its range. While it is unchecked the picker dates are
    // ignored and the filter fields keep their initial values.
    if (chkBegin->isChecked()) {
        filter.beginFrom = DTPicker_Begin->date();
        filter.beginTo = DTPicker_end->date();
    }
    if (chkEnd->isChecked()) {
        filter.endFrom = DTPEND_begin->date();
        filter.endTo = DTPEnd_end->date();
    }
    const CardLogQueries::Statement statement = CardLogQueries::feeStatement(filter);
    const RecordTableModel::LoadResult loaded = m_model->load(Database::connection(), statement.sql, statement.args);
    if (!loaded)
        Prompt::error(this, loaded.error);
    // Runs after a failed load too, once the error has been shown.
    m_footer->refresh();
}
