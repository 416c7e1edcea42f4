#include "ShellOpen.h"

#include <QDesktopServices>

namespace ShellOpen {

namespace {

struct State {
    bool recording = false;
    bool opens = true;
    QList<QUrl> opened;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

bool openFile(const QString &path)
{
    return openUrl(QUrl::fromLocalFile(path));
}

bool openUrl(const QUrl &url)
{
    if (state().recording) {
        state().opened.append(url);
        return state().opens;
    }
    return QDesktopServices::openUrl(url);
}

void setRecording(bool on, bool opens)
{
    state().recording = on;
    state().opens = opens;
}

QList<QUrl> opened()
{
    return state().opened;
}

void clear()
{
    state().opened.clear();
}

} // namespace ShellOpen
