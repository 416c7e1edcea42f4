/*
 * Shows the stored schedule in a day, week or month view beside two calendars that select the same
 * date. setActivePage picks the view, and reloadViews fills it for the date selected in
 * VpCal_main. The calendars pass their date to each other, with m_calendarSync stopping the echo.
 * Changes made elsewhere arrive through DataEvents and start a timer that ends in reloadViews, and
 * double clicks open the event editor for a stored or a new event.
 */
#include "TFMySch.h"

#include "ScheduleView.h"
#include "TDlgEventEdit.h"
#include "TQormCalendar.h"
#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/WindowRegistry.h"
#include "customers/ScheduleStore.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Auto-exclusive buttons with the same parent form one group in Qt, so the page buttons have to be
// created with the same parent; checking one then unchecks the others.
QToolButton *speedButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    return button;
}

} // namespace

TFMySch::TFMySch()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TFMySch"));
    setWindowTitle(caption());
    resize(900, 620);
    // Esc only hides it, as its close does.
    FormKit::escapeCloses(this);

    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    VpCal_main = new QCalendarWidget(this);
    VpCal_main->setObjectName(QStringLiteral("VpCal_main"));
    VpCal_main->setFirstDayOfWeek(Qt::Monday);
    VpCal_main->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    CnBirth = new TQormCalendar(this);
    CnBirth->setObjectName(QStringLiteral("CnBirth"));
    CnBirth->setUseISO8601(true);
    CnBirth->setShowBackMonth(false);
    CnBirth->setShowArrow(false);
    CnBirth->setAutoFontSize(false);
    // Seven columns of a day and its lunar name side by side.
    CnBirth->setMinimumSize(340, 260);
    left->addWidget(VpCal_main);
    left->addWidget(CnBirth, 1);
    layout->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *buttons = new QHBoxLayout;
    SB_today = speedButton(this, "SB_today", QStringLiteral("今天(&T)"));
    SB_day = speedButton(this, "SB_day", QStringLiteral("一天(&D)"));
    SB_allWeek = speedButton(this, "SB_allWeek", QStringLiteral("全周(&W)"));
    SB_month = speedButton(this, "SB_month", QStringLiteral("全月(&M)"));
    for (QToolButton *button : {SB_today, SB_day, SB_allWeek, SB_month})
        buttons->addWidget(button);
    buttons->addStretch();
    right->addLayout(buttons);

    P_dayCtrl = new QWidget(this);
    P_dayCtrl->setObjectName(QStringLiteral("P_dayCtrl"));
    auto *dayCtrl = new QHBoxLayout(P_dayCtrl);
    dayCtrl->setContentsMargins(0, 0, 0, 0);
    TrackBar1 = new QSlider(Qt::Horizontal, P_dayCtrl);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // The slider value is used directly as the number of days on page 2.
    TrackBar1->setRange(1, 7);
    TrackBar1->setPageStep(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setValue(1);
    CB_includeWeekEnd = FormKit::checkBox(P_dayCtrl, "CB_includeWeekEnd", QStringLiteral("是否包括周末："));
    // Right to left puts the text, which ends in a colon, before the box.
    CB_includeWeekEnd->setLayoutDirection(Qt::RightToLeft);
    CB_includeWeekEnd->setChecked(true);
    dayCtrl->addWidget(TrackBar1, 1);
    dayCtrl->addWidget(CB_includeWeekEnd);
    right->addWidget(P_dayCtrl);

    VpDV_main = new ScheduleView(ScheduleView::Day, this);
    VpDV_main->setObjectName(QStringLiteral("VpDV_main"));
    VpWV_main = new ScheduleView(ScheduleView::Week, this);
    VpWV_main->setObjectName(QStringLiteral("VpWV_main"));
    VpMV_main = new ScheduleView(ScheduleView::Month, this);
    VpMV_main->setObjectName(QStringLiteral("VpMV_main"));
    // The three views share one column of the layout. Hidden widgets take no room there, so the
    // view that setActivePage shows gets the whole space.
    for (ScheduleView *view : {VpDV_main, VpWV_main, VpMV_main}) {
        right->addWidget(view, 1);
        connect(view, &ScheduleView::eventDoubleClicked, this, &TFMySch::VpMV_mainEventDblClick);
        connect(view, &ScheduleView::slotDoubleClicked, this, &TFMySch::newEventAt);
    }
    layout->addLayout(right, 1);

    // Many writes in a row (a batch of birthdays) redraw once.
    m_reload = new QTimer(this);
    m_reload->setSingleShot(true);
    m_reload->setInterval(0);
    connect(m_reload, &QTimer::timeout, this, &TFMySch::reloadViews);
    // start() on a running timer restarts it, so ten signals sent before control returns to the
    // event loop end in one reloadViews.
    connect(DataEvents::instance(), &DataEvents::scheduleChanged, m_reload, qOverload<>(&QTimer::start));
    connect(DataEvents::instance(), &DataEvents::databaseSwitched, m_reload, qOverload<>(&QTimer::start));

    connect(SB_today, &QToolButton::clicked, this, &TFMySch::SB_todayClick);
    connect(SB_day, &QToolButton::clicked, this, &TFMySch::SB_dayClick);
    connect(SB_allWeek, &QToolButton::clicked, this, &TFMySch::SB_allWeekClick);
    connect(SB_month, &QToolButton::clicked, this, &TFMySch::SB_monthClick);
    connect(TrackBar1, &QSlider::valueChanged, this, &TFMySch::TrackBar1Change);
    connect(CB_includeWeekEnd, &QCheckBox::clicked, this, &TFMySch::CB_includeWeekEndClick);
    connect(VpCal_main, &QCalendarWidget::selectionChanged, this, &TFMySch::VpCal_mainChange);
    connect(CnBirth, &TQormCalendar::OnChange, this, &TFMySch::CnBirthChange);

    CnBirth->setDate(Clock::today());
    ScheduleStore().connectStore();
    // click() emits clicked and so runs SB_todayClick, which hides the views not needed and loads
    // the first events. It therefore has to follow the connects above and connectStore.
    SB_today->click();

    WindowRegistry::add(this);
}

TFMySch::~TFMySch()
{
    WindowRegistry::remove(this);
}

// A hidden window keeps its connections, so it goes on reloading when the schedule changes.
void TFMySch::closeEvent(QCloseEvent *event)
{
    // The window lives as long as the program; closing only hides it.
    event->ignore();
    hide();
}

void TFMySch::VpMV_mainEventDblClick(int recordId)
{
    // The event is read again by its id, so the editor starts from the stored record and not from
    // what the view was drawn with. If the fetch gives nothing, the double click has no effect.
    const Fetched<ScheduleEvent> found = ScheduleStore().event(recordId);
    if (!found)
        return;
    ScheduleEvent event = found.value();
    TDlgEventEdit::editAndStore(this, event);
}

void TFMySch::newEventAt(const QDateTime &at)
{
    ScheduleEvent event;
    // A slot without a valid time becomes an all-day event from 00:00:00 to 23:59:59 of its date.
    // Any other slot gets half an hour: 09:00 ends at 09:30, and 23:45 ends at 00:15 on the next
    // day.
    event.allDay = !at.time().isValid();
    event.start = event.allDay ? QDateTime(at.date(), QTime(0, 0)) : at;
    event.end = event.allDay ? QDateTime(at.date(), QTime(23, 59, 59)) : at.addSecs(30 * 60);
    event.alarmSet = true;
    event.alarmAdvance = 15;
    TDlgEventEdit::editAndStore(this, event);
}

void TFMySch::setActivePage(int page)
{
    // A page outside 1 to 4 is refused before m_page changes, so the view in front stays.
    if (page < 1 || page > 4) {
        Prompt::error(this, QStringLiteral("ErrorCode = 0002"));
        return;
    }
    m_page = page;
    for (ScheduleView *view : {VpDV_main, VpWV_main, VpMV_main})
        view->hide();
    P_dayCtrl->setVisible(page == 2);
    switch (page) {
    case 1:
        // Pages 1 and 2 share VpDV_main, so both set the day count, the weekends and the label
        // format. Otherwise a slider left at 5 would put five days on the one-day page.
        VpDV_main->setNumDays(1);
        VpDV_main->setIncludeWeekends(true);
        VpDV_main->setDateLabelFormat(QStringLiteral("yyyy年M月d日 dddd"));
        VpDV_main->show();
        // setChecked does not emit clicked, so marking the button does not call its handler and
        // come back here.
        SB_today->setChecked(true);
        break;
    case 2:
        VpDV_main->setNumDays(TrackBar1->value());
        VpDV_main->setIncludeWeekends(CB_includeWeekEnd->isChecked());
        VpDV_main->setDateLabelFormat(QStringLiteral("d日(dddd)"));
        VpDV_main->show();
        SB_day->setChecked(true);
        break;
    case 3:
        VpWV_main->show();
        SB_allWeek->setChecked(true);
        break;
    case 4:
        VpMV_main->show();
        SB_month->setChecked(true);
        break;
    }
    reloadViews();
}

ScheduleView *TFMySch::activeView() const
{
    switch (m_page) {
    case 3: return VpWV_main;
    case 4: return VpMV_main;
    default: return VpDV_main;
    }
}

void TFMySch::reloadViews()
{
    const QDate date = VpCal_main->selectedDate();
    ScheduleView *view = activeView();
    // The date is set before days() is asked, so that the query covers the new range. The list
    // must not be empty, because first() and last() need an element.
    view->setDate(date);
    const QList<QDate> days = view->days();
    view->setEvents(ScheduleStore().eventsBetween(days.first(), days.last()));
}

void TFMySch::SB_todayClick()
{
    // When this changes the date, selectionChanged already reloads the page still in front. When
    // today was selected before, nothing is emitted, and the reload in setActivePage does the
    // work.
    VpCal_main->setSelectedDate(Clock::today());
    setActivePage(1);
}

void TFMySch::SB_dayClick()
{
    setActivePage(2);
}

void TFMySch::SB_allWeekClick()
{
    setActivePage(3);
}

void TFMySch::SB_monthClick()
{
    setActivePage(4);
}

void TFMySch::TrackBar1Change(int days)
{
    // The slider is visible on page 2 alone, where VpDV_main is the active view.
    VpDV_main->setNumDays(days);
    reloadViews();
}

void TFMySch::CB_includeWeekEndClick()
{
    VpDV_main->setIncludeWeekends(CB_includeWeekEnd->isChecked());
    reloadViews();
}

void TFMySch::VpCal_mainChange()
{
    // The flag is already set when the change comes from CnBirthChange, and the date is then not
    // written back. The guard ends with this block, so the flag is down again before the reload.
    if (!m_calendarSync) {
        QScopedValueRollback guard(m_calendarSync, true);
        CnBirth->setDate(VpCal_main->selectedDate());
        CnBirth->update();
    }
    reloadViews();
}

void TFMySch::CnBirthChange()
{
    if (m_calendarSync)
        return;
    QScopedValueRollback guard(m_calendarSync, true);
    // A new date enters VpCal_mainChange with the flag set. An unchanged one emits nothing, and
    // the reload below still runs.
    VpCal_main->setSelectedDate(CnBirth->Date());
    reloadViews();
}
