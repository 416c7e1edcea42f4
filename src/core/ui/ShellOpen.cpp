/*
 * Sends files and links to the desktop through one function, openUrl, so that its recording switch
 * covers openFile, openOrTell and openWebLink as well. The recording flag, its answer and the kept
 * targets live in one state shared by the whole process.
 */
#include "ShellOpen.h"

#include "Prompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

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

bool openOrTell(QWidget *parent, const QString &path, const QString &lead)
{
    if (openFile(path))
        return true;
    const QFileInfo file(path);
    Prompt::info(parent, lead + QStringLiteral("\n文件：") + file.fileName() + QStringLiteral("\n文件夹：")
                             + QDir::toNativeSeparators(file.absolutePath())
                             + QStringLiteral("\n\n本机没有能打开该文件的程序，请到该文件夹中查看。"));
    return false;
}

bool openUrl(const QUrl &url)
{
    if (state().recording) {
        state().opened.append(url);
        return state().opens;
    }
    return QDesktopServices::openUrl(url);
}

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The host test refuses an address that has the right scheme but names no server; a file:
    // address already fails on its scheme.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool openWebLink(QWidget *parent, const QUrl &url, const QString &field)
{
    if (!isWebLink(url)) {
        // Both values go in with one arg call, so a "%2" inside the field name is not taken for a
        // placeholder.
        Prompt::warn(parent, QStringLiteral("%1中的地址“%2”不是以http或https开头的网址，不能打开。")
                                 .arg(field, url.toDisplayString()));
        return false;
    }
    return openUrl(url);
}

// Switching recording on or off leaves the targets kept so far in place; clear() empties them.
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
