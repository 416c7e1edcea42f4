/*
 * Builds the Chinese sentences shown when stored amounts cannot be summed: the opening sentence
 * names the date range, and the longer form adds either the place to check or the hint.
 */
#include "UnsummableText.h"

namespace UnsummableText {

namespace {

// An invalid date leaves its side open: an invalid begin with the end 2026-03-31 gives
// "2026-03-31以前", and two invalid dates give "全部".
QString periodText(const QDate &begin, const QDate &end)
{
    const QString from = begin.toString(Qt::ISODate);
    const QString to = end.toString(Qt::ISODate);
    if (begin.isValid() && end.isValid())
        return from + QStringLiteral("至") + to;
    if (begin.isValid())
        return from + QStringLiteral("以后");
    if (end.isValid())
        return to + QStringLiteral("以前");
    return QStringLiteral("全部");
}

} // namespace

QString head(const QDate &begin, const QDate &end)
{
    return QStringLiteral("保存的金额超出范围，无法合计（统计日期：") + periodText(begin, end) + QStringLiteral("）。");
}

QString explained(const QDate &begin, const QDate &end, const QString &where, const QString &hint)
{
    if (where.isEmpty())
        return head(begin, end) + hint;
    return head(begin, end) + QStringLiteral("请检查") + where + QStringLiteral("。");
}

QString quoted(const QVariant &name)
{
    return QStringLiteral("“") + name.toString() + QStringLiteral("”");
}

} // namespace UnsummableText
