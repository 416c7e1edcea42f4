#include "TFMySch.h"

#include "ScheduleView.h"
#include "TDlgEventEdit.h"
#include "TFNoticeWin.h"
#include "TQormCalendar.h"
#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/NoticeHook.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/WindowRegistry.h"
#include "customers/AlarmEngine.h"

#include <QApplication>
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

TFMySch::TFMySch(QWidget *mainWindow)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_mainWindow(mainWindow)
    , m_engine(new AlarmEngine(this))
{
    setObjectName(QStringLiteral("TFMySch"));
    setWindowTitle(caption());
    resize(900, 620);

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
    CnBirth->setMinimumSize(240, 220);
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
    TrackBar1->setRange(1, 7);
    TrackBar1->setPageStep(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setValue(1);
    CB_includeWeekEnd = FormKit::checkBox(P_dayCtrl, "CB_includeWeekEnd", QStringLiteral("是否包括周末："));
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
    connect(DataEvents::instance(), &DataEvents::scheduleChanged, m_reload, qOverload<>(&QTimer::start));
    connect(DataEvents::instance(), &DataEvents::databaseSwitched, this, [this] {
        m_engine->clearNoticeList();
        m_engine->store().connectStore();
        m_reload->start();
    });

    connect(SB_today, &QToolButton::clicked, this, &TFMySch::SB_todayClick);
    connect(SB_day, &QToolButton::clicked, this, &TFMySch::SB_dayClick);
    connect(SB_allWeek, &QToolButton::clicked, this, &TFMySch::SB_allWeekClick);
    connect(SB_month, &QToolButton::clicked, this, &TFMySch::SB_monthClick);
    connect(TrackBar1, &QSlider::valueChanged, this, &TFMySch::TrackBar1Change);
    connect(CB_includeWeekEnd, &QCheckBox::clicked, this, &TFMySch::CB_includeWeekEndClick);
    connect(VpCal_main, &QCalendarWidget::selectionChanged, this, &TFMySch::VpCal_mainChange);
    connect(CnBirth, &TQormCalendar::OnChange, this, &TFMySch::CnBirthChange);

    CnBirth->setDate(Clock::today());
    m_engine->store().connectStore();
    m_engine->setObstacle(&TFMySch::alertsBlocked);
    connect(m_engine, &AlarmEngine::alerted, this, &TFMySch::showNotice);
    SB_today->click();

    WindowRegistry::add(this);
    setNoticeRefresher([this] { rebuildNotice(); });
    setAlertPauser([this](int pause) { setPauseAlert(pause); });
    m_engine->start();
}

TFMySch::~TFMySch()
{
    setNoticeRefresher({});
    setAlertPauser({});
    m_engine->stop();
    WindowRegistry::remove(this);
    delete m_notice.data();
}

bool TFMySch::alertsBlocked()
{
    if (const QWidget *active = QApplication::activeWindow()) {
        const QString name = QString::fromLatin1(active->metaObject()->className());
        if (name.compare(QLatin1String("TDlgEventEdit"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("TFMySch"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return WindowRegistry::exists(QStringLiteral("TFLogin"), QStringLiteral("系统登录"));
}

void TFMySch::setPauseAlert(int pause)
{
    m_engine->setPauseAlert(pause);
}

void TFMySch::closeEvent(QCloseEvent *event)
{
    // The window lives as long as the program; closing only hides it.
    event->ignore();
    hide();
}

TFNoticeWin *TFMySch::makeNotice()
{
    auto *notice = new TFNoticeWin(m_engine, m_mainWindow);
    connect(notice, &TFNoticeWin::openEventRequested, this, &TFMySch::openEvent);
    return notice;
}

void TFMySch::showNotice()
{
    const QList<ScheduleEvent> events = m_engine->noticeEvents();
    if (events.isEmpty())
        return;
    // Showing the reminder window is itself a window shown: it must not re-make itself.
    QScopedValueRollback busy(m_noticeBusy, true);
    if (!m_notice)
        m_notice = makeNotice();
    m_notice->fill(events, false);
    if (!m_notice->isMinimized())
        m_notice->show();
    m_notice->selectAdvGridRow(0);
    QApplication::alert(m_notice);
}

void TFMySch::rebuildNotice()
{
    if (m_engine->pauseAlert() == 1 || !m_notice || m_noticeBusy)
        return;
    QScopedValueRollback busy(m_noticeBusy, true);
    m_notice->hide();
    m_notice->deleteLater();
    m_notice = makeNotice();
    const QList<ScheduleEvent> events = m_engine->noticeEvents();
    if (events.isEmpty())
        return;
    m_notice->fill(events, true);
    m_notice->setWindowState(Qt::WindowMinimized);
    m_notice->show();
    m_notice->selectAdvGridRow(0);
    QApplication::alert(m_notice);
}

void TFMySch::openEvent(const QString &id)
{
    if (!m_engine->noticeList().contains(id))
        return;
    const Fetched<ScheduleEvent> found = m_engine->store().event(id.toInt());
    if (!found)
        return;
    ScheduleEvent event = found.value();
    if (editEvent(event))
        refreshNoticeList(id);
}

void TFMySch::refreshNoticeList(const QString &)
{
    if (m_engine->noticeList().isEmpty())
        return;
    showNotice();
    // Everything listed was dealt with: the window has nothing left to show.
    if (m_notice && m_engine->noticeList().isEmpty())
        m_notice->close();
}

bool TFMySch::editEvent(ScheduleEvent &event)
{
    TDlgEventEdit dialog(this);
    dialog.setEvent(event);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ScheduleEvent edited = dialog.event();
    const SqlResult saved = m_engine->store().saveEvent(edited);
    if (!saved) {
        Prompt::error(this, saved.error, QStringLiteral("警告"));
        return false;
    }
    event = edited;
    return true;
}

void TFMySch::VpMV_mainEventDblClick(int recordId)
{
    const Fetched<ScheduleEvent> found = m_engine->store().event(recordId);
    if (!found)
        return;
    ScheduleEvent event = found.value();
    editEvent(event);
}

void TFMySch::newEventAt(const QDateTime &at)
{
    ScheduleEvent event;
    event.allDay = !at.time().isValid();
    event.start = event.allDay ? QDateTime(at.date(), QTime(0, 0)) : at;
    event.end = event.allDay ? QDateTime(at.date(), QTime(23, 59, 59)) : at.addSecs(30 * 60);
    event.alarmSet = true;
    event.alarmAdvance = 15;
    editEvent(event);
}

void TFMySch::setActivePage(int page)
{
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
        VpDV_main->setNumDays(1);
        VpDV_main->setIncludeWeekends(true);
        VpDV_main->setDateLabelFormat(QStringLiteral("yyyy年M月d日 dddd"));
        VpDV_main->show();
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
    view->setDate(date);
    const QList<QDate> days = view->days();
    view->setEvents(m_engine->store().eventsBetween(days.first(), days.last()));
}

void TFMySch::SB_todayClick()
{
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
    VpCal_main->setSelectedDate(CnBirth->Date());
    reloadViews();
}
