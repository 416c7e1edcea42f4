/*
 * Looks a card number up in S_CustomInfo by exact match and words the offer to add an unknown one;
 * an error is passed on as failed, while a number nobody holds gives an empty list.
 */
#include "customers/MemberNumbers.h"

#include <QSqlRecord>

namespace MemberNumbers {

Fetched<QList<int>> holders(QSqlDatabase db, const QString &cardNo)
{
    const auto rows = Sql::select(db, QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE CustomNo = ?"), {cardNo});
    if (rows.isFailed())
        return Fetched<QList<int>>::failed(rows.error());
    QList<int> ids;
    for (const QSqlRecord &row : rows.value())
        ids << row.value(0).toInt();
    return Fetched<QList<int>>::found(ids);
}

QString unknownQuestion(const QString &cardNo)
{
    return QStringLiteral("卡号：") + cardNo + QStringLiteral("不存在。\n\r\n\r添加该卡号到新记录吗？");
}

} // namespace MemberNumbers
