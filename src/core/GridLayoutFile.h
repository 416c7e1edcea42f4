#pragma once

#include <QList>
#include <QString>

// One column of a saved grid layout.
struct GridColumnState {
    QString field;
    int width = -1; // -1: keep the grid's own width
    bool hidden = false;

    bool operator==(const GridColumnState &other) const = default;
};

// Columns in their shown order.
using GridLayout = QList<GridColumnState>;

// Grid layouts in a window's INI file, one key per field name in the window's section.
// Several grids may share a section while showing different columns: a grid reads the
// fields it knows and writes only its own keys.
namespace GridLayoutFile {

// The saved layout in saved order; empty when the file or section is missing.
GridLayout read(const QString &path, const QString &section);
bool write(const QString &path, const QString &section, const GridLayout &layout, QString *error = nullptr);

// The grid's layout after the saved one: saved fields take the saved widths and visibility
// and swap places among themselves in saved order; fields the saved layout lacks keep their
// place, width and visibility; saved fields the grid lacks are ignored. Names match without
// regard to case.
GridLayout merge(const GridLayout &current, const GridLayout &saved);

} // namespace GridLayoutFile
