/*
 * Edits one schedule event in a modal dialog and, through editAndStore, saves the result. setEvent
 * keeps a copy and fills the controls from it; event() starts from that copy and overlays what the
 * controls hold, so fields the dialog does not show survive the edit. OK checks the assembled
 * event before accepting, and only an accepted one reaches the store. The combo boxes use their
 * row index as the stored code, which ties the order of their entries to the saved data.
 */
#include "TDlgEventEdit.h"

#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/ScheduleChecks.h"
#include "customers/ScheduleStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TDlgEventEdit::TDlgEventEdit(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TDlgEventEdit"));
    setWindowTitle(QStringLiteral("事件"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    E_subject = FormKit::row(form, QStringLiteral("主题:"), FormKit::edit(this, "E_subject"));
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm");
    DT_start = FormKit::row(form, QStringLiteral("开始时间:"), new QDateTimeEdit(this));
    DT_start->setObjectName(QStringLiteral("DT_start"));
    DT_end = FormKit::row(form, QStringLiteral("结束时间:"), new QDateTimeEdit(this));
    DT_end->setObjectName(QStringLiteral("DT_end"));
    for (QDateTimeEdit *edit : {DT_start, DT_end}) {
        edit->setDisplayFormat(timeFormat);
        edit->setCalendarPopup(true);
    }
    CB_allDay = FormKit::checkBox(this, "CB_allDay", QStringLiteral("全天事件"));
    form->addRow(QString(), CB_allDay);

    CB_alarm = FormKit::checkBox(this, "CB_alarm", QStringLiteral("提前提醒:"));
    SE_advance = new QSpinBox(this);
    SE_advance->setObjectName(QStringLiteral("SE_advance"));
    SE_advance->setRange(0, 999);
    CB_advanceType = FormKit::comboBox(this, "CB_advanceType");
    // The row index is saved as alarmAdvanceType, 0 to 2; reordering these entries would change
    // the meaning of stored events.
    CB_advanceType->addItems({QStringLiteral("分钟"), QStringLiteral("小时"), QStringLiteral("天")});
    auto *alarm = new QHBoxLayout;
    alarm->addWidget(CB_alarm);
    alarm->addWidget(SE_advance);
    alarm->addWidget(CB_advanceType);
    alarm->addStretch();
    form->addRow(alarm);

    CB_repeat = FormKit::row(form, QStringLiteral("重复:"), FormKit::comboBox(this, "CB_repeat"));
    // The row index is saved as repeatCode, and event() treats row 0 as no repeat. setEvent clamps
    // to 7, the last of these eight rows, so a new entry needs that bound raised too.
    CB_repeat->addItems({QStringLiteral("不重复"), QStringLiteral("每天"), QStringLiteral("每周"),
                         QStringLiteral("每月(按星期)"), QStringLiteral("每月(按日期)"), QStringLiteral("每年(按天数)"),
                         QStringLiteral("每年(按日期)"), QStringLiteral("每隔几天")});
    SE_interval = FormKit::row(form, QStringLiteral("间隔天数:"), new QSpinBox(this));
    SE_interval->setObjectName(QStringLiteral("SE_interval"));
    SE_interval->setRange(0, 999);
    DE_repeatEnd = FormKit::row(form, QStringLiteral("重复截止:"), new QDateEdit(this));
    DE_repeatEnd->setObjectName(QStringLiteral("DE_repeatEnd"));
    DE_repeatEnd->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DE_repeatEnd->setCalendarPopup(true);

    M_notes = FormKit::row(form, QStringLiteral("备注:"), new QPlainTextEdit(this));
    M_notes->setObjectName(QStringLiteral("M_notes"));

    BB_ok = FormKit::button(this, "BB_ok", QStringLiteral("确定"));
    BB_cancel = FormKit::button(this, "BB_cancel", QStringLiteral("取消"));
    BB_ok->setDefault(true);
    layout->addLayout(FormKit::buttonRow({BB_ok, BB_cancel}));
    connect(BB_ok, &QPushButton::clicked, this, &TDlgEventEdit::BB_okClick);
    connect(BB_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CB_allDay, &QCheckBox::toggled, this, &TDlgEventEdit::allDayChanged);
    // The advance controls follow the alarm box when it is toggled; setEvent sets their first
    // state itself.
    connect(CB_alarm, &QCheckBox::toggled, SE_advance, &QWidget::setEnabled);
    connect(CB_alarm, &QCheckBox::toggled, CB_advanceType, &QWidget::setEnabled);
}

void TDlgEventEdit::setEvent(const ScheduleEvent &event)
{
    m_event = event;
    E_subject->setText(event.description);
    DT_start->setDateTime(event.start);
    DT_end->setDateTime(event.end);
    CB_allDay->setChecked(event.allDay);
    // toggled fires only when the state changes, so loading a value the box already has would
    // leave the format as it was. The direct call, and the setEnabled calls below, cover that
    // case.
    allDayChanged(event.allDay);
    CB_alarm->setChecked(event.alarmSet);
    SE_advance->setEnabled(event.alarmSet);
    CB_advanceType->setEnabled(event.alarmSet);
    SE_advance->setValue(event.alarmAdvance);
    CB_advanceType->setCurrentIndex(qBound(0, event.alarmAdvanceType, 2));
    CB_repeat->setCurrentIndex(qBound(0, event.repeatCode, 7));
    SE_interval->setValue(event.customInterval);
    // An event without a valid repeat end is offered one 30 years after its start; event() drops
    // that date again if no repeat is chosen.
    DE_repeatEnd->setDate(event.repeatRangeEnd.isValid() ? event.repeatRangeEnd : event.start.date().addYears(30));
    M_notes->setPlainText(event.notes);
}

ScheduleEvent TDlgEventEdit::event() const
{
    ScheduleEvent e = m_event;
    e.description = E_subject->text();
    e.allDay = CB_allDay->isChecked();
    e.start = DT_start->dateTime();
    e.end = DT_end->dateTime();
    // An all-day event covers whole days whatever times the editors hold: a start at 14:30 becomes
    // 00:00, and the end becomes 23:59:59 of its own day.
    if (e.allDay) {
        e.start.setTime(QTime(0, 0));
        e.end = QDateTime(e.end.date(), QTime(23, 59, 59));
    }
    // A changed alarm starts again without an old snooze.
    if (e.alarmSet != CB_alarm->isChecked() || e.start != m_event.start)
        e.snoozeTime = {};
    // Assigned only after the comparison above, which needs e.alarmSet to be still the old value.
    // The start compared there is the adjusted one, so making a 14:30 event all-day also clears
    // the snooze.
    e.alarmSet = CB_alarm->isChecked();
    e.alarmAdvance = SE_advance->value();
    e.alarmAdvanceType = CB_advanceType->currentIndex();
    e.repeatCode = CB_repeat->currentIndex();
    e.customInterval = SE_interval->value();
    e.repeatRangeEnd = e.repeatCode ? DE_repeatEnd->date() : QDate();
    e.notes = M_notes->toPlainText();
    return e;
}

// Changes only how the editors display their value; the day's bounds are applied in event().
void TDlgEventEdit::allDayChanged(bool allDay)
{
    const QString format = allDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm");
    DT_start->setDisplayFormat(format);
    DT_end->setDisplayFormat(format);
}

void TDlgEventEdit::BB_okClick()
{
    // Checks the same assembled event the caller will read, after the all-day adjustment. A
    // problem leaves the dialog open with the input in place.
    if (const auto problem = checkScheduleEvent(event())) {
        FormKit::showProblem(this, *problem);
        return;
    }
    accept();
}

bool TDlgEventEdit::editAndStore(QWidget *parent, ScheduleEvent &event)
{
    TDlgEventEdit dialog(parent);
    dialog.setEvent(event);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ScheduleEvent edited = dialog.event();
    const SqlResult saved = ScheduleStore().saveEvent(edited);
    if (!saved) {
        Prompt::error(parent, saved.error, QStringLiteral("警告"));
        return false;
    }
    // The caller's event is replaced only after a successful save, so cancelling or a failed write
    // leaves it as it was.
    event = edited;
    return true;
}
