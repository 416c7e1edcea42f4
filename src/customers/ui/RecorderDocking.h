#pragma once

#include <QString>

#include <functional>

class TFEditPerson;

// A landline call recorded from the editor it opened: the recording window, which the devices
// windows set here, logs the call and docks into the editor. Unset, nothing docks and the caller
// logs the call itself.
namespace RecorderDocking {

struct Call {
    int customId = -1;
    QString areaCode;
    QString local;
    QString mobile;
    QString number;
    QString kind;
};

// True when the recorder logged the call and docked; an earlier recorder is freed first.
using Dock = std::function<bool(TFEditPerson *editor, const Call &call)>;
void set(Dock dock);
bool dock(TFEditPerson *editor, const Call &call);
// Whether a call of that kind docks a recorder under the auto-record setting ("是").
bool wanted(const QString &autoRecordWindow, const QString &callKind);

} // namespace RecorderDocking
