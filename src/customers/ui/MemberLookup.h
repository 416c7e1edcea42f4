#pragma once

#include <QString>

class QWidget;

// A member number from the F6 dialog or a swipe: the one holder's editor, the search over
// several, or a new customer with that number after asking. Every window opened is modal.
namespace MemberLookup {

void lookupCardNo(QWidget *owner, const QString &cardNo);
// F6 and "查询会员卡号": the number dialog, then the lookup.
void inputCardNo(QWidget *owner);

} // namespace MemberLookup
