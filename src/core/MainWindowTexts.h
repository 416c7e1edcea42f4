#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The texts the main window writes: caption, greeting and date line, banner default.
namespace MainWindowTexts {

// "早上好，" before noon, "下午好，" from 12 to 17, "晚上好，" from 18.
QString greeting(int hour);
// "星期日" … "星期六".
QString weekdayText(const QDate &date);
// The short date form the program writes everywhere ("yyyy-M-d").
QString shortDate(const QDate &date);
// greeting + name + "　今天是" + short date + "，" + weekday.
QString dateLine(const QString &userName, const QDateTime &now);

// Always empty; many windows append it to their captions.
QString titleSuffix();
QString sharedDatabaseMark(); // "[共享数据库]"
// Product title + "单机版" + version + suffix + the shared-database mark ("" or "[共享数据库]").
QString mainCaption(const QString &sharedMark);

QString bannerDefault(); // shown while s_CompanyName has no row
// The company name, or the default while no name is filled in (a new database has an empty one).
QString bannerText(const QString &companyName);

} // namespace MainWindowTexts
