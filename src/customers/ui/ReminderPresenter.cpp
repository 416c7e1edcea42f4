/*
 * Turns the engine's alerts into one reminder window and keeps that window in step with the list
 * behind it. An alert signal leads to showNotice, which fills the window from the engine; the hook
 * installed in the constructor leads to rebuildNotice, which replaces it. A listed event opened
 * from the window goes to the event dialog, and a stored edit refreshes the list. m_noticeBusy is
 * the state the two display paths share.
 */
#include "ReminderPresenter.h"

#include "TDlgEventEdit.h"
#include "TFNoticeWin.h"
#include "core/NoticeHook.h"
#include "core/ui/WindowRegistry.h"
#include "customers/AlarmEngine.h"
#include "customers/ReminderService.h"

#include <QApplication>
#include <QScopedValueRollback>

ReminderPresenter::ReminderPresenter(ReminderService *service, QWidget *owner, QObject *parent)
    : QObject(parent)
    , m_engine(service->engine())
    , m_owner(owner)
{
    service->setObstacle(&ReminderPresenter::alertsBlocked);
    connect(m_engine, &AlarmEngine::alerted, this, &ReminderPresenter::showNotice);
    setNoticeRefresher([this] { rebuildNotice(); });
}

ReminderPresenter::~ReminderPresenter()
{
    // The hook's lambda captures this, so it is emptied before anything is torn down. The QPointer
    // is already null if the window's parent deleted it, and deleting null does nothing.
    setNoticeRefresher({});
    delete m_notice.data();
}

TFNoticeWin *ReminderPresenter::noticeWindow() const
{
    return m_notice.data();
}

bool ReminderPresenter::alertsBlocked()
{
    if (const QWidget *active = QApplication::activeWindow()) {
        const QString name = QString::fromLatin1(active->metaObject()->className());
        if (name.compare(QLatin1String("TDlgEventEdit"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("TFMySch"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return WindowRegistry::exists(QStringLiteral("TFLogin"), QStringLiteral("系统登录"));
}

TFNoticeWin *ReminderPresenter::makeNotice()
{
    auto *notice = new TFNoticeWin(m_engine, m_owner.data());
    connect(notice, &TFNoticeWin::openEventRequested, this, &ReminderPresenter::openEvent);
    return notice;
}

void ReminderPresenter::showNotice()
{
    const QList<ScheduleEvent> events = m_engine->noticeEvents();
    if (events.isEmpty())
        return;
    // Showing the reminder window is itself a window shown: it must not re-make itself.
    QScopedValueRollback busy(m_noticeBusy, true);
    // The QPointer turns null when the window is destroyed elsewhere, so the next alert makes a
    // fresh one.
    if (!m_notice)
        m_notice = makeNotice();
    m_notice->fill(events, false);
    if (!m_notice->isMinimized())
        m_notice->show();
    m_notice->selectAdvGridRow(0);
    QApplication::alert(m_notice);
}

void ReminderPresenter::rebuildNotice()
{
    if (m_engine->pauseAlert() == 1 || !m_notice || m_noticeBusy)
        return;
    QScopedValueRollback busy(m_noticeBusy, true);
    m_notice->hide();
    // deleteLater keeps the old window alive until the event loop runs again, so a call still
    // inside it can return; m_notice moves to the new one at once.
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

void ReminderPresenter::openEvent(const QString &id)
{
    // An id that has since left the reminder list is ignored.
    if (!m_engine->noticeList().contains(id))
        return;
    const Fetched<ScheduleEvent> found = AlarmEngine::store().event(id.toInt());
    if (!found)
        return;
    ScheduleEvent event = found.value();
    if (TDlgEventEdit::editAndStore(m_owner.data(), event))
        refreshNoticeList();
}

void ReminderPresenter::refreshNoticeList()
{
    if (m_engine->noticeList().isEmpty())
        return;
    showNotice();
    // Everything listed was dealt with: the window has nothing left to show.
    if (m_notice && m_engine->noticeList().isEmpty())
        m_notice->close();
}
