/*
 * Turns the device service's caller and hook signals into windows. For each caller it passes the
 * number, together with the number in an earlier pop-up, to DeviceService::decideIncomingCall and
 * carries out the outcome: raise the earlier editor, show a picker, open a customer or start a new
 * one. m_callEditor links one call to the next and is a QPointer, so it turns null once its editor
 * is deleted. A call is either logged through a recorder docked in its editor or, when none is
 * docked, through DeviceService::logCall.
 */
#include "IncomingCallPresenter.h"

#include "core/ui/DefaultNodePrompt.h"
#include "core/ui/ShellOpen.h"
#include "core/ui/WaitCursor.h"
#include "core/ui/WindowRegistry.h"
#include "customers/CustomerFilter.h"
#include "customers/ui/RecorderDocking.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchPerson.h"
#include "devices/DeviceService.h"
#include "devices/DialUpLink.h"

#include <QApplication>

namespace {

// An editor an earlier call popped that is still open.
QWidget *openCallPopup()
{
    // Editors of this class are opened for other purposes too, so the caption is what marks a call
    // pop-up. Changing a caption after opening would hide the editor from this search.
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (qobject_cast<TFEditPerson *>(w) && w->isVisible()
            && (w->windowTitle() == IncomingCallPresenter::popCaption()
                || w->windowTitle() == IncomingCallPresenter::newCallerCaption()))
            return w;
    }
    return nullptr;
}

TFEditPerson *newCallEditor(const CallerId::CallerNumber &caller, const QString &number)
{
    // The editor has no parent and deletes itself when closed, so callers keep it only through the
    // QPointer. The stay-on-top flag is set before the first show because Qt hides a visible
    // window when its flags change.
    auto *editor = new TFEditPerson;
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowFlag(Qt::WindowStaysOnTopHint);
    editor->emphasizeCallerNumber(caller.kind == CallerId::CallerNumber::Kind::Mobile);
    editor->setInCallNo(number);
    return editor;
}

} // namespace

IncomingCallPresenter::IncomingCallPresenter(DeviceService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
    connect(&service, &DeviceService::showCallerRequested, this, &IncomingCallPresenter::showIncomingCall);
    connect(&service, &DeviceService::hookChanged, this, &IncomingCallPresenter::routeHook);
}

void IncomingCallPresenter::routeHook(bool offHook)
{
    // A dial-up receiver takes the handset first; the editor hears of it only when there is none.
    // With neither, the change is dropped.
    if (DialUpReceiver *dialUp = DialUpLink::receiver())
        dialUp->handsetChanged(offHook);
    else if (auto *editor = WindowRegistry::get<TFEditPerson>())
        editor->handsetChanged(offHook);
}

void IncomingCallPresenter::showIncomingCall(const QString &received)
{
    using IncomingCallDecision::Action;
    // While the login window is open the service is still told of the call, but the returned
    // outcome is ignored, so no window appears before login.
    if (WindowRegistry::exists(QStringLiteral("TFLogin"), QStringLiteral("系统登录"))) {
        m_service.decideIncomingCall(received, true, {});
        return;
    }
    // Brings the main window back before any pop-up is opened, so that the pop-up is shown after
    // it.
    if (m_mainWindow && (m_mainWindow->isMinimized() || !m_mainWindow->isVisible()))
        m_mainWindow->showNormal();
    QWidget *earlier = openCallPopup();
    // The number is empty when no pop-up is visible or its editor is gone, which tells the
    // decision that there is nothing to raise.
    const QString popupNumber = earlier && m_callEditor ? m_callEditor->getInCallNo() : QString();
    const IncomingCallDecision::Outcome outcome = m_service.decideIncomingCall(received, false, popupNumber);

    // The origin search is independent of the action, so it can accompany any of the cases below.
    // The block limits the wait cursor to opening the address.
    if (outcome.searchOrigin) {
        WaitCursor wait;
        ShellOpen::openUrl(outcome.originSearch);
    }
    switch (outcome.action) {
    case Action::RaiseEarlier:
        m_callEditor->show();
        m_callEditor->raise();
        m_callEditor->activateWindow();
        return;
    case Action::ChooseAmong:
        // Returns without logging, since the picker takes over the call's log entry.
        chooseAmong(outcome);
        return;
    case Action::OpenCustomer:
        // openCustomer docks or logs by itself, because only it knows whether the editor could
        // load the customer; falling through to the code below would log the call twice.
        openCustomer(outcome, earlier);
        return;
    case Action::AddNew:
        // Leaves the switch instead of returning: addAsNew has set m_callEditor by then, and the
        // logging step below docks the recorder into it.
        addAsNew(outcome, earlier);
        break;
    case Action::Nothing:
        break;
    }
    // Without an editor to dock a recording window into, the call is logged here.
    if (outcome.callLog && !(outcome.action == Action::AddNew && dockRecorder(m_callEditor, *outcome.callLog)))
        m_service.logCall(*outcome.callLog);
}

bool IncomingCallPresenter::dockRecorder(TFEditPerson *editor, const IncomingCallDecision::CallLogRow &row)
{
    // False means that nothing was docked and the caller must log the call itself. That covers a
    // missing editor and a setting or call kind for which no recorder is wanted.
    if (!editor || !RecorderDocking::wanted(m_service.hub().autoRecordWindow(), row.callKind))
        return false;
    RecorderDocking::Call call;
    call.customId = row.customId;
    call.areaCode = row.caller.areaCode;
    call.local = row.caller.local;
    call.mobile = row.caller.mobile;
    call.number = row.caller.number;
    call.kind = row.callKind;
    return RecorderDocking::dock(editor, call);
}

void IncomingCallPresenter::chooseAmong(const IncomingCallDecision::Outcome &outcome)
{
    // The picker logs the call when a customer is opened from it.
    TFSearchPerson picker;
    picker.setIncomingCall(outcome.number, outcome.callKind, m_service.hub().autoRecordWindow());
    picker.showCustomers(CustomerFilter::all().containingText(outcome.caller.search));
    if (DialUpLink::receiver())
        picker.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The picker lives on the stack and runs modally, so showIncomingCall does not continue until
    // it is closed.
    picker.exec();
}

void IncomingCallPresenter::openCustomer(const IncomingCallDecision::Outcome &outcome, QWidget *earlier)
{
    TFEditPerson *editor = newCallEditor(outcome.caller, outcome.number);
    // The editor is loaded before it is shown. If that fails it has never been visible and is
    // deleted directly, and m_callEditor keeps pointing to the earlier pop-up.
    if (!editor->EditState(QString::number(outcome.customId))) {
        delete editor;
        return;
    }
    editor->setWindowTitle(popCaption());
    editor->show();
    editor->emphasizeName();
    editor->focusCallerNumber(outcome.caller.search);
    // Offsets the new editor so that the earlier one stays visible behind it: with the earlier at
    // (100, 100), this one goes to (140, 120).
    if (earlier)
        editor->move(earlier->pos() + QPoint(40, 20));
    m_callEditor = editor;
    if (outcome.callLog && !dockRecorder(editor, *outcome.callLog))
        m_service.logCall(*outcome.callLog);
}

void IncomingCallPresenter::addAsNew(const IncomingCallDecision::Outcome &outcome, QWidget *earlier)
{
    using Kind = CallerId::CallerNumber::Kind;
    const CallerId::CallerNumber &caller = outcome.caller;
    TFEditPerson *editor = newCallEditor(caller, caller.number);
    editor->setWindowTitle(newCallerCaption());
    // The class id -1 stands for no class chosen; it is restored when the prompt returns false,
    // whatever the prompt wrote into it.
    int classId = -1;
    QString className;
    if (!DefaultNodePrompt::read(editor, classId, className))
        classId = -1;
    editor->startNewCustomer(classId);
    editor->setSingleEntry();
    // The kind decides which column receives the number: a mobile goes to mobileNo, with its
    // carrier in MobileType when known, and the other two kinds go to ContactTel. A landline is
    // filled in after show() and also stores its area code, if it has one.
    if (caller.kind == Kind::Other) {
        editor->presetColumn(QStringLiteral("ContactTel"), caller.search);
        editor->setTelChanged();
    } else if (caller.kind == Kind::Mobile) {
        editor->setMobileChanged();
        editor->presetColumn(QStringLiteral("mobileNo"), caller.search);
        const QString carrier = CallerId::carrierOfCaller(caller.search);
        if (!carrier.isEmpty())
            editor->presetColumn(QStringLiteral("MobileType"), carrier);
    }
    editor->show();
    if (caller.kind == Kind::Landline) {
        editor->setTelChanged();
        editor->presetColumn(QStringLiteral("ContactTel"), caller.search);
        if (!caller.areaCode.isEmpty())
            editor->presetColumn(QStringLiteral("userDefField3"), caller.areaCode);
    }
    if (earlier)
        editor->move(earlier->pos() + QPoint(40, 20));
    // Must be set before returning, since showIncomingCall docks the recorder into m_callEditor.
    m_callEditor = editor;
}
