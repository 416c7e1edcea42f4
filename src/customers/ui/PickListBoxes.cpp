/*
 * Fills combo boxes from pick-list files and refills them after the list editor is accepted. Both
 * functions resolve the file name in the same way, so the file edited is the one the box reads.
 */
#include "PickListBoxes.h"

#include "common/AppPaths.h"
#include "common/PickList.h"
#include "core/ui/TFHowSendList.h"

#include <QComboBox>
#include <QFile>

namespace PickListBoxes {

void fill(QComboBox *box, const QString &fileName)
{
    const QString path = PickList::resolve(AppPaths::file(fileName));
    const QString text = box->currentText();
    // Clearing and refilling would otherwise signal text changes to the box's listeners; the
    // blocker lasts until the typed text is back. A file that does not exist leaves an empty list
    // with that text.
    const QSignalBlocker quiet(box);
    box->clear();
    if (QFile::exists(path)) {
        QStringList items = PickList::load(path);
        items.sort();
        box->addItems(items);
    }
    box->setEditText(text);
}

void edit(QWidget *owner, QComboBox *box, const QString &fileName, const QString &caption)
{
    const QString path = PickList::resolve(AppPaths::file(fileName));
    TFHowSendList editor(owner);
    editor.loadList(path);
    editor.setWindowTitle(caption);
    if (editor.exec() == QDialog::Accepted && QFile::exists(path))
        fill(box, fileName);
}

} // namespace PickListBoxes
