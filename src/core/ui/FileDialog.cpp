/*
 * Answers requests for a file or folder name, either from names queued beforehand or by showing
 * Qt's own dialog. The public getters only pick a kind and hand over to choose, which first notes
 * the caption and start folder, then tries the queue, then the recording switch, and only then
 * shows a dialog. Queue, switch and notes live in one process-wide state, so a queued name goes to
 * whichever window asks next. An empty result means that nothing was chosen.
 */
#include "FileDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QQueue>
#include <QTreeView>

namespace {

// Qt formats sizes and dates of its file list in the desktop's language; ours is Chinese.
class ChineseFileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        // QFileSystemModel can only be asked about its own indexes, so the proxy's index is
        // translated first.
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case sizeColumn:
            // A folder keeps the text Qt gives it; a file of 1536 bytes shows as 1.5 of the
            // 1024-byte unit.
            if (files->isDir(source))
                break;
            return m_chinese.formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
        case dateColumn:
            return m_chinese.toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

    // Positions in QFileSystemModel's column order: name, size, type, date modified.
    static constexpr int sizeColumn = 1;
    static constexpr int dateColumn = 3;

private:
    const QLocale m_chinese{QLocale::Chinese, QLocale::China};
};

struct FileDialogState {
    bool recording = false;
    QQueue<QString> names;
    QQueue<QString> filters;
    QString lastCaption;
    QString lastDirectory;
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

QString FileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter, QString *selectedFilter)
{
    return choose(Kind::Save, parent, caption, dir, filter, selectedFilter);
}

QString FileDialog::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return choose(Kind::Folder, parent, caption, dir, {});
}

QString FileDialog::choose(Kind kind, QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter, QString *selectedFilter)
{
    FileDialogState &s = state();
    s.lastCaption = caption;
    s.lastDirectory = dir;
    // A queued empty name still counts as an entry, so it is taken here and returned as a Cancel.
    // Names leave in the order they were queued.
    if (!s.names.isEmpty()) {
        // A queued filter is used up only by a caller that asks for one. With none queued, "A
        // (*.a);;B (*.b)" yields "A (*.a)".
        if (selectedFilter)
            *selectedFilter = !s.filters.isEmpty() ? s.filters.dequeue() : filter.section(QStringLiteral(";;"), 0, 0);
        return s.names.dequeue();
    }
    // With the queue empty, recording answers like a Cancel and leaves selectedFilter untouched.
    if (s.recording)
        return {};
    QFileDialog dialog(parent, caption, dir, filter);
    // Qt's own dialog, not the desktop's: only ours is sure to speak Chinese.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    switch (kind) {
    case Kind::Open: dialog.setFileMode(QFileDialog::ExistingFile); break;
    // The file mode stays at Qt's default, which accepts a name that does not exist yet.
    case Kind::Save: dialog.setAcceptMode(QFileDialog::AcceptSave); break;
    case Kind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    dialog.setProxyModel(new ChineseFileColumns(&dialog));
    dialog.resize(820, 500);
    // treeView is the name Qt gives the detail list inside its dialog; if it is not found, the
    // columns keep their default widths.
    if (auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        // The name takes what is left; the other columns are as wide as their widest text.
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

void FileDialog::setRecording(bool on)
{
    state().recording = on;
}

void FileDialog::setNextFileName(const QString &name)
{
    state().names.enqueue(name);
}

void FileDialog::setNextFilter(const QString &filter)
{
    state().filters.enqueue(filter);
}

QString FileDialog::lastCaption()
{
    return state().lastCaption;
}

QString FileDialog::lastDirectory()
{
    return state().lastDirectory;
}

void FileDialog::clear()
{
    state().names.clear();
    state().filters.clear();
    state().lastCaption.clear();
}
