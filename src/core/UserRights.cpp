/*
 * Parses flag codes and caches the flags, id and name of one user from S_User. load() replaces the
 * cache, and flag() answers from it without a query.
 */
#include "UserRights.h"

#include "Database.h"
#include "Sql.h"

#include <QSqlRecord>

// Takes an "L" and one or two ASCII digits: "L7" gives 7, while "L07", "l7" and "L20" give 0.
int UserRights::flagNumber(const QString &code)
{
    if (code.size() < 2 || code.size() > 3 || code.at(0) != QLatin1Char('L') || code.at(1) == QLatin1Char('0'))
        return 0;
    for (int i = 1; i < code.size(); ++i) {
        if (code.at(i) < QLatin1Char('0') || code.at(i) > QLatin1Char('9'))
            return 0;
    }
    const int number = code.mid(1).toInt();
    return number >= 1 && number <= flagCount ? number : 0;
}

bool UserRights::load(int userId, QString *error)
{
    // Cleared before the query, so a failed load leaves no flags of an earlier user behind.
    clear();
    const auto found = Sql::record(Database::connection(), QStringLiteral("SELECT * FROM S_User WHERE User_Id = ?"), {userId});
    if (!found) {
        if (error)
            *error = found.error();
        return false;
    }
    const QSqlRecord &row = found.value();
    m_userId = userId;
    m_userName = row.value(QStringLiteral("user_name")).toString();
    for (int n = 1; n <= flagCount; ++n) {
        const int column = row.indexOf(QStringLiteral("L%1").arg(n));
        // A column that the table lacks reads as false.
        m_flags[n - 1] = column >= 0 && DbValue::toBool(row.value(column));
    }
    return true;
}

void UserRights::clear()
{
    m_flags.fill(false);
    m_userId = 0;
    m_userName.clear();
}

bool UserRights::flag(const QString &code) const
{
    const int number = flagNumber(code);
    return number > 0 && m_flags[number - 1];
}
