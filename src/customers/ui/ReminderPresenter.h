#pragma once

#include <QObject>
#include <QPointer>

class AlarmEngine;
class QWidget;
class ReminderService;
class TFNoticeWin;

// Shows the reminder service's alerts: fills the reminder window TFNoticeWin, making it on the
// first alert, re-makes it minimized whenever another window of the program shows, and opens
// a listed event in the event dialog. Made once by the program beside the service; it keeps
// the reminders away while the login or the schedule is in front.
class ReminderPresenter : public QObject
{
    Q_OBJECT
public:
    // owner: the main window, parent of the reminder window.
    ReminderPresenter(ReminderService *service, QWidget *owner, QObject *parent = nullptr);
    ~ReminderPresenter() override;

    TFNoticeWin *noticeWindow() const;

    // Fills the reminder window from the reminder list, making it on the first alert.
    void showNotice();
    // Re-makes an open reminder window, minimized, so it comes back above a window just shown.
    void rebuildNotice();
    // The event dialog on a listed reminder; on OK the list drops what was cleared.
    void openEvent(const QString &id);

    // Whether something keeps reminders away now: the login (or screen lock) open, the schedule
    // or its event dialog in front.
    static bool alertsBlocked();

private:
    void refreshNoticeList();
    TFNoticeWin *makeNotice();

    AlarmEngine *m_engine;
    QPointer<QWidget> m_owner;
    QPointer<TFNoticeWin> m_notice;
    bool m_noticeBusy = false;
};
