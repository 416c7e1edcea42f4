#include "FileDialog.h"

#include <QFileDialog>
#include <QQueue>

namespace {
struct FileDialogState {
    bool recording = false;
    QQueue<QString> names;
    QString lastCaption;
};

FileDialogState &state()
{
    static FileDialogState s;
    return s;
}
} // namespace

QString FileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter)
{
    return choose(Kind::Open, parent, caption, dir, filter);
}

QString FileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter)
{
    return choose(Kind::Save, parent, caption, dir, filter);
}

QString FileDialog::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return choose(Kind::Folder, parent, caption, dir, {});
}

QString FileDialog::choose(Kind kind, QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter)
{
    FileDialogState &s = state();
    s.lastCaption = caption;
    if (!s.names.isEmpty())
        return s.names.dequeue();
    if (s.recording)
        return {};
    switch (kind) {
    case Kind::Open: return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    case Kind::Save: return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    case Kind::Folder: return QFileDialog::getExistingDirectory(parent, caption, dir);
    }
    return {};
}

void FileDialog::setRecording(bool on)
{
    state().recording = on;
}

void FileDialog::setNextFileName(const QString &name)
{
    state().names.enqueue(name);
}

QString FileDialog::lastCaption()
{
    return state().lastCaption;
}

void FileDialog::clear()
{
    state().names.clear();
    state().lastCaption.clear();
}
