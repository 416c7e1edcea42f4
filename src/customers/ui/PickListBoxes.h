#pragma once

#include <QString>

class QComboBox;
class QWidget;

// Drop-down lists filled from the pick-list files of the program folder, and edited through
// the pick-list editor.
namespace PickListBoxes {

// The file's lines, sorted, as the box's items; the typed text stays.
void fill(QComboBox *box, const QString &fileName);
// Edits the file with the caption; after a save the box is filled again. The text shown stays.
void edit(QWidget *owner, QComboBox *box, const QString &fileName, const QString &caption);

} // namespace PickListBoxes
