/*
 * Asks for a first and a last day, either typed into two date boxes or set by a quick button for a
 * whole period. Both ways end in a click on m_ok, so there is a single path to acceptance. Callers
 * normally use ask(), which runs the dialog modally and copies the two days out.
 */
#include "TFSelectDownDate.h"

#include "DateRangeButtons.h"
#include "FormKit.h"
#include "OptionalDateEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFSelectDownDate::TFSelectDownDate(QWidget *parent, const QString &dateLabel)
    : QDialog(parent)
    , m_begin(new OptionalDateEdit(this))
    , m_end(new OptionalDateEdit(this))
    , m_ok(FormKit::button(this, "btnStat", QStringLiteral("确定(&O)")))
    , m_cancel(FormKit::button(this, "btnCancel", QStringLiteral("取消(&C)")))
{
    setObjectName(QStringLiteral("TFSelectDownDate"));
    setWindowTitle(QStringLiteral("请选择日期"));
    m_begin->setObjectName(QStringLiteral("DE_Begin"));
    m_end->setObjectName(QStringLiteral("DE_End"));

    // Works directly on the two boxes, so beginDate() and endDate() read its period just like
    // typed days.
    auto *quick = new DateRangeButtons(m_begin, m_end, this);
    quick->add(DateRanges::Period::ThisYear, "SB_ThisYear", QStringLiteral("今年"));
    quick->add(DateRanges::Period::ThisMonth, "SB_Month", QStringLiteral("本月"));
    quick->add(DateRanges::Period::ThisWeek, "SB_Week", QStringLiteral("本周"));
    quick->add(DateRanges::Period::Today, "SB_Today", QStringLiteral("今天"));
    // A quick button is the whole choice: it closes at once.
    connect(quick, &DateRangeButtons::applied, m_ok, &QPushButton::click);

    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(dateLabel, this));
    dates->addWidget(m_begin);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(m_end);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(quick);
    layout->addLayout(FormKit::buttonRow({m_ok, m_cancel}));

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QDate TFSelectDownDate::beginDate() const
{
    return m_begin->value();
}

QDate TFSelectDownDate::endDate() const
{
    return m_end->value();
}

// On cancel *begin and *end keep their old values. On OK both are written without a null test, so
// the caller must pass two valid pointers.
bool TFSelectDownDate::ask(QWidget *parent, QDate *begin, QDate *end, const QString &dateLabel)
{
    // Lives on the stack, so it must not get WA_DeleteOnClose: exec() would then delete it, and
    // the dates are still read from it afterwards.
    TFSelectDownDate dialog(parent, dateLabel);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *begin = dialog.beginDate();
    *end = dialog.endDate();
    return true;
}
