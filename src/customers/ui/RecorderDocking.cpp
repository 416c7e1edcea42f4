/*
 * Keeps one program-wide recorder callback in a function-local static that set replaces and dock
 * calls, so dock returns false while it is empty.
 */
#include "RecorderDocking.h"

namespace RecorderDocking {

namespace {

Dock &docker()
{
    static Dock dock;
    return dock;
}

} // namespace

void set(Dock dock)
{
    docker() = std::move(dock);
}

bool dock(TFEditPerson *editor, const Call &call)
{
    return docker() && docker()(editor, call);
}

bool wanted(const QString &autoRecordWindow, const QString &callKind)
{
    return autoRecordWindow == QStringLiteral("是") && callKind == QStringLiteral("座机来电");
}

} // namespace RecorderDocking
