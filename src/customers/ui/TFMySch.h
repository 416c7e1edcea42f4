#pragma once

#include "customers/ScheduleEvent.h"

#include <QWidget>

class QCalendarWidget;
class QCheckBox;
class QSlider;
class QTimer;
class QToolButton;
class ScheduleView;
class TQormCalendar;

// The schedule window: a view over the stored events, made once after the login and hidden
// rather than closed. The reminders are the reminder service's; this window neither starts nor
// stops them. While it is in front, reminders wait (see ReminderPresenter::alertsBlocked).
class TFMySch : public QWidget
{
    Q_OBJECT
public:
    TFMySch();
    ~TFMySch() override;

    static QString caption() { return QStringLiteral("日历"); }

    // 1 one day, 2 several days, 3 the week, 4 the month.
    void setActivePage(int page);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void SB_todayClick();
    void SB_dayClick();
    void SB_allWeekClick();
    void SB_monthClick();
    void TrackBar1Change(int days);
    void CB_includeWeekEndClick();
    void VpMV_mainEventDblClick(int recordId);
    void newEventAt(const QDateTime &at);
    void VpCal_mainChange();
    void CnBirthChange();
    void reloadViews();
    ScheduleView *activeView() const;
    bool m_calendarSync = false;
    int m_page = 1;
    QTimer *m_reload;

    QCalendarWidget *VpCal_main;
    TQormCalendar *CnBirth;
    QToolButton *SB_today;
    QToolButton *SB_day;
    QToolButton *SB_allWeek;
    QToolButton *SB_month;
    QWidget *P_dayCtrl;
    QSlider *TrackBar1;
    QCheckBox *CB_includeWeekEnd;
    ScheduleView *VpDV_main;
    ScheduleView *VpWV_main;
    ScheduleView *VpMV_main;
};
