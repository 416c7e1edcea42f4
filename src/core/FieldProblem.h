#pragma once

#include <QString>

// What a check of a form found wrong. field is the object name of the control the problem is
// about, so the window can put the cursor there after showing text.
struct FieldProblem {
    QString field;
    QString text;
};
