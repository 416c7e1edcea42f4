#pragma once

#include "devices/IncomingCallDecision.h"

#include <QObject>
#include <QPointer>

class DeviceService;
class TFEditPerson;
class QWidget;

// The screen pop as windows: carries out the device service's decision for a caller (the
// customer's editor, the picker, a new customer's editor) and passes the caller-ID line's
// handset to the dialling window or the editor opened last.
class IncomingCallPresenter : public QObject
{
    Q_OBJECT
public:
    // Listens to the service's callers and handset from now on.
    explicit IncomingCallPresenter(DeviceService &service, QObject *parent = nullptr);

    // Brought up when a caller is shown.
    void setMainWindow(QWidget *window) { m_mainWindow = window; }

    void showIncomingCall(const QString &received);
    void routeHook(bool offHook);

    static QString popCaption() { return QStringLiteral("来电显示客户信息"); }
    static QString newCallerCaption() { return QStringLiteral("新来电添加客户"); }

private:
    void openCustomer(const IncomingCallDecision::Outcome &outcome, QWidget *earlier);
    void chooseAmong(const IncomingCallDecision::Outcome &outcome);
    void addAsNew(const IncomingCallDecision::Outcome &outcome, QWidget *earlier);
    // A landline call under auto-recording: a recorder docked in the editor logs it.
    bool dockRecorder(TFEditPerson *editor, const IncomingCallDecision::CallLogRow &row);

    DeviceService &m_service;
    QPointer<TFEditPerson> m_callEditor; // the last pop-up's editor
    QPointer<QWidget> m_mainWindow;
};
