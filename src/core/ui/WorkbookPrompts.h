#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace WorkbookPrompts {

// The sheet names of a workbook the user chose; nothing, after saying so, when the file is no
// workbook or lists no sheet.
std::optional<QStringList> sheetNames(QWidget *owner, const QString &file);

} // namespace WorkbookPrompts
