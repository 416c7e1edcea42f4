#pragma once

#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Member numbers (CustomNo) typed or swiped: whose card it is.
namespace MemberNumbers {

// The customers holding exactly that number.
Fetched<QList<int>> holders(QSqlDatabase db, const QString &cardNo);
// The question for a number nobody holds.
QString unknownQuestion(const QString &cardNo);

} // namespace MemberNumbers
