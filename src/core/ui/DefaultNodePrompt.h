#pragma once

#include <QString>

class QWidget;

namespace DefaultNodePrompt {

// The category new customers go to by default. False when none is set, or when the setting
// cannot be read, which is said to the user over owner.
bool read(QWidget *owner, int &classId, QString &nodeName);

} // namespace DefaultNodePrompt
