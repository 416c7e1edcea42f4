#include "HistorySearch.h"

#include "core/Sql.h"

namespace HistorySearch {

namespace {

// Records lead, each finding its customer by key: "+" keeps the planner from walking every
// customer and looking its records up (row by row, slower than one pass over the records).
const QString base = QStringLiteral(
    "SELECT S_CustomInfo.*, S_CustomHistory.*, "
    "CAST(strftime('%Y', S_CustomHistory.nextTime) AS INTEGER) || '-' || CAST(strftime('%m', S_CustomHistory.nextTime) AS INTEGER)"
    " || '-' || CAST(strftime('%d', S_CustomHistory.nextTime) AS INTEGER) AS THEDT, "
    "CAST(strftime('%H', S_CustomHistory.nextTime) AS INTEGER) || strftime(':%M:%S', S_CustomHistory.nextTime) AS THETM "
    "FROM S_CustomInfo, S_CustomHistory WHERE S_CustomInfo.CustomId = +S_CustomHistory.customId "
    "AND S_CustomHistory.recNo <> 'notice' AND S_CustomHistory.recNo <> 'remark'");

} // namespace

Statement build(const Filters &f, View view)
{
    Statement out{base, {}};
    const auto contains = [&out](const QString &column, const QString &text) {
        const QString x = text.trimmed();
        if (x.isEmpty())
            return;
        out.sql += QStringLiteral(" AND ") + column + QStringLiteral(" LIKE ? ESCAPE '\\'");
        out.args << Sql::containsPattern(x);
    };
    contains(QStringLiteral("S_CustomHistory.NextContent"), f.notice);
    contains(QStringLiteral("S_CustomInfo.CustomCompany"), f.company);
    contains(QStringLiteral("S_CustomInfo.CustomName"), f.name);
    contains(QStringLiteral("S_CustomHistory.recSubject"), f.subject);
    contains(QStringLiteral("S_CustomInfo.CustomProvince"), f.province);
    contains(QStringLiteral("S_CustomInfo.CompanyAddress"), f.address);
    contains(QStringLiteral("S_CustomInfo.CustomCity"), f.city);
    contains(QStringLiteral("S_CustomHistory.whoDo"), f.whoDo);
    contains(QStringLiteral("S_CustomHistory.howDo"), f.howDo);
    const QString phone = f.phone.trimmed();
    if (!phone.isEmpty()) {
        out.sql += QStringLiteral(" AND (S_CustomInfo.mobileNo LIKE ? ESCAPE '\\' OR S_CustomInfo.ContactTel LIKE ? ESCAPE '\\')");
        out.args << Sql::containsPattern(phone) << Sql::containsPattern(phone);
    }
    // Whole days on the stored timestamps, from the first day's midnight to before the next
    // day after the last.
    const QString column = view == View::Records ? QStringLiteral("S_CustomHistory.recTime")
                                                 : QStringLiteral("S_CustomHistory.nextTime");
    if (f.from && f.from->isValid()) {
        out.sql += QStringLiteral(" AND ") + column + QStringLiteral(" >= ?");
        out.args << DbValue::dayStart(*f.from);
    }
    if (f.to && f.to->isValid()) {
        out.sql += QStringLiteral(" AND ") + column + QStringLiteral(" < ?");
        out.args << DbValue::dayStart(f.to->addDays(1));
    }
    // "+" keeps the date index out of the ordering: walking it fetches the rows one by one,
    // slower than reading the table and sorting; date ranges still look it up.
    out.sql += QStringLiteral(" ORDER BY +") + column + QStringLiteral(" DESC");
    return out;
}

Statement ofCustomer(std::optional<int> customId)
{
    Statement out{base, {}};
    if (customId) {
        out.sql += QStringLiteral(" AND S_CustomHistory.customId = ?");
        out.args << *customId;
    }
    out.sql += QStringLiteral(" ORDER BY S_CustomHistory.recTime DESC");
    return out;
}

Statement customers(std::optional<int> classId)
{
    Statement out{QStringLiteral("SELECT S_ClassType.nodeName, S_CustomInfo.* FROM S_CustomInfo, S_ClassType "
                                 "WHERE S_CustomInfo.nodeId = S_ClassType.classId"),
                  {}};
    if (classId) {
        out.sql += QStringLiteral(" AND S_CustomInfo.nodeId = ?");
        out.args << *classId;
    }
    return out;
}

} // namespace HistorySearch
