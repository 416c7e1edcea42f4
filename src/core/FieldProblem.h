#pragma once

#include <QString>

// What a check of a form found wrong. field is the object name of the control the problem is
// about, so the window can put the cursor there after showing text.
// failed: the check itself could not be made (a read failed); text is the error.
struct FieldProblem {
    QString field;
    QString text;
    bool failed = false;
};
