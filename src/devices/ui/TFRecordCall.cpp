/*
 * Wraps one call's recording panel in a frameless widget and remembers the newest such widget for
 * instance(). addCallRecord writes the call's row first and hands the panel its id only on
 * success, while handset changes become clicks on the panel's own buttons.
 */
#include "TFRecordCall.h"

#include "CallRecordPanel.h"
#include "core/Database.h"
#include "core/ui/Prompt.h"
#include "devices/CallerId.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPointer<TFRecordCall> &FRecordCall()
{
    static QPointer<TFRecordCall> window;
    return window;
}

} // namespace

TFRecordCall::TFRecordCall(QWidget *owner)
    : QWidget(owner, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFRecordCall"));
    setWindowTitle(QStringLiteral("录音"));
    m_panel = new CallRecordPanel({}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    FRecordCall() = this;
}

// The panel is finished while it still exists, since child widgets go later, in the base
// destructor. The shared pointer is cleared only if no newer window has replaced it.
TFRecordCall::~TFRecordCall()
{
    m_panel->finish();
    if (FRecordCall() == this)
        FRecordCall() = nullptr;
}

TFRecordCall *TFRecordCall::instance()
{
    return FRecordCall();
}

bool TFRecordCall::addCallRecord(int customId, const QString &areaCode, const QString &local, const QString &mobile,
                                 const QString &number, const QString &callKind)
{
    const SqlResult written =
        CallerId::addCallRecord(Database::connection(), customId, areaCode, local, mobile, number, callKind);
    if (!written) {
        Prompt::error(this, written.error);
        return false;
    }
    m_panel->setCall(written.lastInsertId.toInt(), number);
    return true;
}

int TFRecordCall::telRecordId() const
{
    return m_panel->telRecordId();
}

// The enabled state of the buttons decides: an event whose button is disabled is ignored.
void TFRecordCall::handsetChanged(bool offHook)
{
    if (offHook && m_panel->btnRecord->isEnabled())
        m_panel->btnRecord->click();
    else if (!offHook && m_panel->btnStop->isEnabled())
        m_panel->btnStop->click();
}
