#pragma once

#include "customers/ScheduleEvent.h"

#include <QPointer>
#include <QWidget>

class AlarmEngine;
class QCalendarWidget;
class QCheckBox;
class QSlider;
class QTimer;
class QToolButton;
class ScheduleView;
#include "TFNoticeWin.h"
class TQormCalendar;

// The schedule window and the home of the reminders: made once after the login, hidden
// rather than closed. Its alarm engine puts due reminders into the reminder window TFNoticeWin,
// which it re-makes, minimized, whenever another window of the program shows.
class TFMySch : public QWidget
{
    Q_OBJECT
public:
    // mainWindow owns the reminder window.
    explicit TFMySch(QWidget *mainWindow = nullptr);
    ~TFMySch() override;

    static QString caption() { return QStringLiteral("日历"); }

    AlarmEngine *engine() const { return m_engine; }
    void setPauseAlert(int pause);
    TFNoticeWin *noticeWindow() const { return m_notice.data(); }

    // Fills the reminder window from the reminder list, making it on the first alert.
    void showNotice();
    // Re-makes an open reminder window, minimized, so it comes back above a window just shown.
    void rebuildNotice();
    // The event dialog on a listed reminder; on OK the list drops what was cleared.
    void openEvent(const QString &id);
    void refreshNoticeList(const QString &id);

    // 1 one day, 2 several days, 3 the week, 4 the month.
    void setActivePage(int page);

    // Whether something keeps reminders away now: the login (or screen lock) open, the schedule
    // or its event dialog in front.
    static bool alertsBlocked();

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
    // The event dialog; true when the user confirmed and the event was stored.
    bool editEvent(ScheduleEvent &event);
    TFNoticeWin *makeNotice();

    QWidget *m_mainWindow;
    AlarmEngine *m_engine;
    QPointer<TFNoticeWin> m_notice;
    bool m_calendarSync = false;
    bool m_noticeBusy = false;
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
