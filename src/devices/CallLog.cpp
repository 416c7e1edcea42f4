/*
 * Builds the SQL for listing the call log, deletes calls from it and picks how a call is shown.
 * build and ofCustomer only return a statement with its arguments, put together from the same base
 * and the same newest-first order, and leave running it to the caller. deleteCalls does change the
 * database, in one transaction, and tells listeners only after the commit.
 */
#include "devices/CallLog.h"

#include "core/DataEvents.h"

namespace CallLog {

namespace {

// Calls lead, each finding its customer by key.
const QString base = QStringLiteral(
    "SELECT S_TelRecord.*, S_CustomInfo.CustomName, S_CustomInfo.CustomPosition, S_CustomInfo.CustomCompany, "
    "S_CustomInfo.CompanyAddress, S_CustomInfo.CustomProvince, S_CustomInfo.CustomCity FROM S_TelRecord "
    "LEFT JOIN S_CustomInfo ON S_TelRecord.CustomId = S_CustomInfo.CustomId");
const QString order = QStringLiteral(" ORDER BY S_TelRecord.UserDefField10 DESC");

} // namespace

QStringList directions()
{
    return {QStringLiteral("所有"),     QStringLiteral("来电"),     QStringLiteral("去电"),
            QStringLiteral("座机来电"), QStringLiteral("手机来电"), QStringLiteral("座机去电"),
            QStringLiteral("手机去电"), QStringLiteral("未接手机来电")};
}

Statement build(const Filters &f)
{
    QStringList conditions;
    QVariantList args;
    if (f.from && f.from->isValid()) {
        conditions << QStringLiteral("S_TelRecord.UserDefField10 >= ?");
        args << DbValue::dayStart(*f.from);
    }
    // The end day is included whole: an end on the 31st takes everything before the start of the
    // 1st.
    if (f.to && f.to->isValid()) {
        conditions << QStringLiteral("S_TelRecord.UserDefField10 < ?");
        args << DbValue::dayStart(f.to->addDays(1));
    }
    const QString direction = f.direction.trimmed();
    if (!direction.isEmpty() && direction != u"所有") {
        // A substring test, so 来电 finds 座机来电, 手机来电 and 未接手机来电 alike, and 手机来电 also finds the
        // missed calls.
        conditions << QStringLiteral("instr(S_TelRecord.userDefField2, ?) > 0");
        args << direction;
    }
    if (f.recordedOnly)
        conditions << QStringLiteral("length(S_TelRecord.FileName) > 0");
    // Adds a condition and its argument together, which keeps the arguments in the order of the
    // question marks. The join leaves the customer columns null for a call without a customer, and
    // LIKE is not true on null, so a filter on a customer column drops such calls.
    const auto contains = [&](const QString &column, const QString &text) {
        if (text.isEmpty())
            return;
        conditions << column + QStringLiteral(" LIKE ? ESCAPE '\\'");
        args << Sql::containsPattern(text);
    };
    contains(QStringLiteral("S_TelRecord.userDefField1"), f.number);
    contains(QStringLiteral("S_CustomInfo.CustomName"), f.customerName);
    contains(QStringLiteral("S_CustomInfo.CustomCompany"), f.company);
    contains(QStringLiteral("S_CustomInfo.CustomCity"), f.city);
    contains(QStringLiteral("S_CustomInfo.CustomProvince"), f.province);
    Statement out{base, args};
    if (!conditions.isEmpty())
        out.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    out.sql += order;
    return out;
}

// A customId of -1 selects the calls for which CallListDownload found no customer.
Statement ofCustomer(int customId)
{
    return {base + QStringLiteral(" WHERE S_TelRecord.CustomId = ?") + order, {customId}};
}

SqlResult deleteCalls(QSqlDatabase db, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return SqlResult::success();
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    for (const qint64 id : ids) {
        const SqlResult done = Sql::exec(db, QStringLiteral("DELETE FROM S_TelRecord WHERE TelRecordID = ?"), {id});
        if (!done)
            return done;
    }
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    emit DataEvents::instance()->callsChanged();
    // Counts the ids passed in, not the rows that were found and removed.
    return SqlResult::success(int(ids.size()));
}

Look lookOf(const QString &fileName, const QString &downloaded, const QString &direction)
{
    // A recording wins over the download mark, so a downloaded call with a file name is shown as
    // Recorded.
    if (!fileName.isEmpty())
        return Look::Recorded;
    if (downloaded != QLatin1String("1"))
        return Look::Plain;
    return direction == u"未接手机来电" ? Look::DownloadedMissed : Look::Downloaded;
}

QString printTitle(const QString &begin, const QString &end)
{
    return begin + QStringLiteral("至") + end + QStringLiteral("来去电列表");
}

} // namespace CallLog
