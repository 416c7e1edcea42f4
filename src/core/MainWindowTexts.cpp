/*
 * Builds the main window's texts from values handed in, so the hour, date, user and company name
 * come from the caller and nothing is kept between calls.
 */
#include "MainWindowTexts.h"

#include "AppIdentity.h"

namespace MainWindowTexts {

QString greeting(int hour)
{
    // The later limit is tested first; the other way round, 20 would already match the test for
    // 12.
    if (hour >= 18)
        return QStringLiteral("晚上好，");
    if (hour >= 12)
        return QStringLiteral("下午好，");
    return QStringLiteral("早上好，");
}

QString weekdayText(const QDate &date)
{
    // Qt counts Monday as 1 and Sunday as 7.
    static const QString days = QStringLiteral("一二三四五六日");
    // An invalid date has weekday 0, which would index the string at -1.
    if (!date.isValid())
        return {};
    return QStringLiteral("星期") + days.at(date.dayOfWeek() - 1);
}

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-M-d"));
}

QString dateLine(const QString &userName, const QDateTime &now)
{
    return greeting(now.time().hour()) + userName + QStringLiteral("　今天是") + shortDate(now.date())
        + QStringLiteral("，") + weekdayText(now.date());
}

QString titleSuffix()
{
    return {};
}

QString sharedDatabaseMark()
{
    return QStringLiteral("[共享数据库]");
}

QString mainCaption(const QString &sharedMark)
{
    return getProductTitle() + QStringLiteral("单机版") + getVersion() + titleSuffix() + sharedMark;
}

QString bannerDefault()
{
    return QStringLiteral("您的公司名称(请在系统设置里面填写)");
}

QString bannerText(const QString &companyName)
{
    // Trimming only decides whether a name is there: "  " gives the default, while " A " comes
    // back with its spaces.
    return companyName.trimmed().isEmpty() ? bannerDefault() : companyName;
}

} // namespace MainWindowTexts
