/*
 * Counts customers by type, trade, city or province and shows the totals in a grid with a summing
 * footer. A click on a radio button or on the count button runs btnStatClick, which reads the
 * grouping and both day limits from the widgets, asks CustomerTypes for the counts and refills the
 * model that the grid and footer display. The widgets themselves hold the chosen criteria; no copy
 * is kept between counts. The constructor must create the model and grid before the footer, which
 * is built on the grid.
 */
#include "customers/ui/TFStateCustomType.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A date edit that may show no day: its lowest date stands for none.
QDateEdit *dayEdit(QWidget *parent, const char *name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The minimum doubles as the mark for no day, so dayOf must keep comparing with it, and
    // 1900-01-01 itself can't be used as a limit.
    edit->setMinimumDate(QDate(1900, 1, 1));
    // Qt shows this text in place of the minimum date. It has to be a space because an empty text
    // switches the feature off and 1900-01-01 would appear.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(edit->minimumDate());
    return edit;
}

} // namespace

TFStateCustomType::TFStateCustomType(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFStateCustomType"));
    setWindowTitle(QStringLiteral("客户类型统计"));
    resize(480, 460);
    DE_Begin = dayEdit(this, "DE_Begin");
    DE_End = dayEdit(this, "DE_End");
    auto radio = [this](const char *name, const QString &text) {
        auto *r = new QRadioButton(text, this);
        r->setObjectName(QLatin1String(name));
        // The clicked signal comes from the user's click and not from setChecked, so the
        // preselection below starts no count and the grid stays empty until the user acts.
        connect(r, &QRadioButton::clicked, this, &TFStateCustomType::btnStatClick);
        return r;
    };
    rbType = radio("rbType", QStringLiteral("客户类型"));
    rbNation = radio("rbNation", QStringLiteral("所属行业"));
    rbCity = radio("rbCity", QStringLiteral("城市"));
    rbProvince = radio("rbProvince", QStringLiteral("省份"));
    rbType->setChecked(true);
    btnStat = FormKit::button(this, "btnStat", QStringLiteral("统计(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));

    m_model = new RecordTableModel(this);
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    m_footer = new GridFooter(DBGE_list, this);

    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("登记日期自"), this));
    dates->addWidget(DE_Begin);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(DE_End);
    dates->addStretch();
    auto *options = new QHBoxLayout;
    for (QRadioButton *r : {rbType, rbNation, rbCity, rbProvince})
        options->addWidget(r);
    options->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addLayout(options);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(m_footer);
    layout->addLayout(FormKit::buttonRow({btnStat, BB_exit}));
    connect(btnStat, &QPushButton::clicked, this, &TFStateCustomType::btnStatClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
}

QDate TFStateCustomType::dayOf(const QDateEdit *edit)
{
    // An invalid QDate tells the count that this end of the range is open.
    return edit->date() == edit->minimumDate() ? QDate() : edit->date();
}

CustomerTypes::Grouping TFStateCustomType::grouping() const
{
    if (rbNation->isChecked())
        return CustomerTypes::Grouping::Trade;
    if (rbCity->isChecked())
        return CustomerTypes::Grouping::City;
    if (rbProvince->isChecked())
        return CustomerTypes::Grouping::Province;
    // Reached when none of the other three is checked, so rbType itself is never tested.
    return CustomerTypes::Grouping::CustomType;
}

void TFStateCustomType::btnStatClick()
{
    WaitCursor wait;
    // Read once, so the rows and the title of the name column come from the same grouping.
    const CustomerTypes::Grouping by = grouping();
    const auto counted = CustomerTypes::count(Database::connection(), by, dayOf(DE_Begin), dayOf(DE_End));
    // On failure the grid keeps the rows and titles of the previous count.
    if (counted.isFailed()) {
        Prompt::error(this, counted.error());
        return;
    }
    // Set again on each count because the middle title changes with the grouping.
    m_model->setColumns({GridColumn::integer(QStringLiteral("KMINDEXNO"), QStringLiteral("序号")),
                         GridColumn::text(QStringLiteral("TYPENAME"), CustomerTypes::titleOf(by)),
                         GridColumn::integer(QStringLiteral("TYPENUM"), QStringLiteral("数量")).withSum()});
    QList<QVariantList> rows;
    // Incremented before use, so three counts are numbered 1, 2 and 3.
    int index = 0;
    for (const CustomerTypes::Count &count : counted.value())
        rows.append({++index, count.name, count.number});
    m_model->setRows({QStringLiteral("KMINDEXNO"), QStringLiteral("TYPENAME"), QStringLiteral("TYPENUM")}, rows);
    m_footer->setCaption(QStringLiteral("总计"), QStringLiteral("TYPENAME"));
    m_footer->refresh();
    // Row 0 exists only if something was counted.
    if (!rows.isEmpty())
        DBGE_list->selectRecordRow(0);
}
