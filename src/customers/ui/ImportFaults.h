#pragma once

#include <QString>

class QWidget;

// What every workbook import does with the faults its check found: the list goes to
// ErrorInfo.txt beside the program, the user is warned and the list is opened.
namespace ImportFaults {

QString fileName(); // "ErrorInfo.txt"
void report(QWidget *owner, const QString &faults);

} // namespace ImportFaults
