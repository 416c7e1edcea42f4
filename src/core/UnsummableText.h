#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// The words every statistic uses when a stored amount cannot be summed, whatever book it sums.
namespace UnsummableText {

// "保存的金额超出范围，无法合计（统计日期：2026-03-01至2026-03-31）。"
QString head(const QDate &begin, const QDate &end);
// The head and "请检查<where>。", or the head and the general hint when no row was found.
QString explained(const QDate &begin, const QDate &end, const QString &where, const QString &hint);
// “name”
QString quoted(const QVariant &name);

} // namespace UnsummableText
