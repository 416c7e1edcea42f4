/*
 * Shows the profit figures of a date range in read-only fields. The constructor builds the form
 * and presses the period for today; query then reads both dates and the check box, asks
 * SalesStatistics for the figures and spreads them over the fields. The date filter, 统计 and the
 * check box all lead to query. Every run starts afresh from what the widgets show.
 */
#include "TFGainStat.h"

#include "BookWindowKit.h"

#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/OptionalDateEdit.h"
#include "trade/SalesStatistics.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFGainStat::TFGainStat(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFGainStat"));
    setWindowTitle(QStringLiteral("利润分析"));

    // The callback reads widgets that are made further down, so nothing may trigger a query before
    // the constructor has created them.
    const BookWindowKit::DateFilter dates = BookWindowKit::dateFilter(this, QStringLiteral("统计日期"), [this] { query(); });
    DE_Begin = dates.begin;
    DE_End = dates.end;
    m_periods = dates.periods;
    using P = DateRanges::Period;
    m_periods->add(P::Today, "SB_Today");
    m_periods->add(P::ThisWeek, "SB_Week");
    m_periods->add(P::LastWeek, "SB_PreWeek");
    m_periods->add(P::ThisMonth, "SB_Month");
    m_periods->add(P::LastMonth, "SB_PreMonth");
    m_periods->add(P::ThisYear, "SB_Year");
    btnStat = FormKit::button(this, "btnStat", QStringLiteral("统计(&S)"));

    edtSaleMoney = field("edtSaleMoney");
    edtGrossProfit = field("edtGrossProfit");
    edtIncome = field("edtIncome");
    edtPayout = field("edtPayout");
    edtRemain = field("edtRemain");
    edtInputMoney = field("edtInputMoney");
    edtGainMoney = field("edtGainMoney");
    edtGainRate = field("edtGainRate");
    edtStockMoney = field("edtStockMoney");
    edtBuyMoney = field("edtBuyMoney");
    chkNotPay = FormKit::checkBox(this, "chkNotPay", QString());

    dates.row->addWidget(btnStat);
    dates.row->addStretch();

    auto *basic = new QGroupBox(QStringLiteral("基本数据"), this);
    auto *basicForm = new QFormLayout(basic);
    auto *sales = new QHBoxLayout;
    sales->addWidget(edtSaleMoney);
    sales->addWidget(chkNotPay);
    sales->addWidget(new QLabel(QStringLiteral("销售金额不包含未完成收款记录"), this));
    basicForm->addRow(QStringLiteral("销售金额"), sales);
    basicForm->addRow(QStringLiteral("毛利"), edtGrossProfit);
    basicForm->addRow(QStringLiteral("其它收入"), edtIncome);
    basicForm->addRow(QStringLiteral("费用开支"), edtPayout);
    basicForm->addRow(QStringLiteral("结余"), edtRemain);
    basicForm->addRow(QStringLiteral("已收金额"), edtInputMoney);
    auto *advanced = new QGroupBox(QStringLiteral("高级数据"), this);
    auto *advancedForm = new QFormLayout(advanced);
    advancedForm->addRow(QStringLiteral("利润"), edtGainMoney);
    advancedForm->addRow(QStringLiteral("利润率"), edtGainRate);
    advancedForm->addRow(QStringLiteral("库存金额"), edtStockMoney);
    advancedForm->addRow(QStringLiteral("进货金额"), edtBuyMoney);

    auto *notes = new QLabel(QStringLiteral("说明：\n"
                                            "1、该处的进货额指该时间段所销产品的进货金额。例如：进货10万件货，销售了7万件货，"
                                            "每件货进货价格为100元，则进货金额为700万。\n"
                                            "2、利润 = 毛利 + 其它收入 - 费用开支。\n"
                                            "3、毛利 = 销售金额 - 成本(所销产品的成本金额)。\n"
                                            "4、利润率 = 利润/销售金额。"),
                             this);
    notes->setObjectName(QStringLiteral("lblNotes"));
    notes->setWordWrap(true);

    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    BB_exit->setAutoDefault(false);

    auto *groups = new QHBoxLayout;
    groups->addWidget(basic);
    groups->addWidget(advanced);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates.row);
    layout->addLayout(groups);
    layout->addWidget(notes);
    layout->addLayout(FormKit::buttonRow({BB_exit}));

    connect(btnStat, &QPushButton::clicked, this, &TFGainStat::query);
    // clicked comes from the user's action, not from setChecked in code, which would leave the
    // figures as they were.
    connect(chkNotPay, &QCheckBox::clicked, this, &TFGainStat::query);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);

    // Comes last because the query it leads to writes into the fields made above.
    pressPeriod(DateRanges::Period::Today);
}

QLineEdit *TFGainStat::field(const char *name)
{
    QLineEdit *edit = FormKit::edit(this, name);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    // Puts the field in the group that query uses to report a failure, so a figure made without
    // this method would be left out.
    m_figures.add(edit);
    return edit;
}

void TFGainStat::pressPeriod(DateRanges::Period period)
{
    m_periods->apply(period);
}

void TFGainStat::query()
{
    const auto got = SalesStatistics::profit(Database::connection(), {DE_Begin->value(), DE_End->value()}, chkNotPay->isChecked());
    if (got.isFailed()) {
        // Leaves before the first setText, so figures of a new range are not mixed with older
        // ones.
        m_figures.fail(this, got.error());
        return;
    }
    const SalesStatistics::Profit &p = got.value();
    // Each figure is rounded by itself, so the shown ones may not add up to the cent: sales 10.004
    // and cost 5.006 show as 10.00 and 5.01, their difference 4.998 as 5.00.
    const auto money = [](const Decimal &value) { return value.rounded(2).toText(2); };
    edtSaleMoney->setText(money(p.sales));
    // This is the cost of the goods sold, not of what was bought in the period. As in note 1,
    // 100,000 pieces bought and 70,000 sold at a purchase price of 100 count 7,000,000.
    edtBuyMoney->setText(money(p.cost));
    edtGrossProfit->setText(money(p.grossProfit()));
    edtIncome->setText(money(p.income));
    edtPayout->setText(money(p.expenses));
    edtInputMoney->setText(money(p.received));
    edtGainMoney->setText(money(p.profit()));
    // A ratio, so it comes ready as text and skips the money format.
    edtGainRate->setText(p.rateText());
    edtRemain->setText(money(p.remain()));
    edtStockMoney->setText(money(p.stock));
}

void TFGainStat::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs at each show event, so also when a dialog that was hidden is shown again.
    refreshNoticeWin();
}

void TFGainStat::done(int)
{
    QDialog::done(2); // a statistic changes nothing: cancel, however it closes
}
