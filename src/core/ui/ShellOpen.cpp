#include "ShellOpen.h"

#include <QDesktopServices>

namespace {
bool recording = false;
QList<QUrl> recorded;
} // namespace

bool ShellOpen::open(const QUrl &target)
{
    if (recording) {
        recorded.append(target);
        return true;
    }
    return QDesktopServices::openUrl(target);
}

void ShellOpen::setRecording(bool on)
{
    recording = on;
}

QList<QUrl> ShellOpen::opened()
{
    return recorded;
}

void ShellOpen::clear()
{
    recorded.clear();
}
