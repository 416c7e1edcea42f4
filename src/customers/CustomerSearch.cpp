/*
 * Counts customers by category, fills the tables for group SMS, group e-mail and cover printing,
 * and writes out a customer's history and incoming calls. For SMS, smsRecipientsOf reads the
 * customers and stageGroupSms writes them to Temp_Ready_sms; stageCustomersAsTheyAre joins the
 * two. Each of the three tables is filled in one transaction, so a list goes in whole or not at
 * all, and the SMS and e-mail counts return to 0 on a failure. Staging SMS replaces what the table
 * held, whereas the e-mail and cover queues add to it. Only a logged call is announced through
 * DataEvents.
 */
#include "customers/CustomerSearch.h"
#include "core/DataEvents.h"

#include "common/Clock.h"
#include "common/Gbk.h"
#include "customers/CategoryTree.h"

#include <QSqlRecord>

namespace CustomerSearch {

// Reads the direct counts with one grouped query and adds them up in memory for each category. If
// withDescendants(1) gives 1, 2 and 3 with direct counts 2, 0 and 4, category 1 gets 6. A customer
// with descendants' categories in common is never read twice, since only NodeId is looked at.
Fetched<QHash<int, int>> categoryTotals(QSqlDatabase db, const CategoryTreeModel &tree)
{
    const auto rows = Sql::select(db, QStringLiteral("SELECT NodeId, count(NodeId) AS recNum FROM S_CustomInfo GROUP BY NodeId"));
    if (rows.isFailed())
        return Fetched<QHash<int, int>>::failed(rows.error());
    QHash<int, int> direct;
    for (const QSqlRecord &row : rows.value())
        direct.insert(row.value(0).toInt(), row.value(1).toInt());
    QHash<int, int> totals;
    for (int id : tree.idsInTreeOrder()) {
        int total = 0;
        for (int member : tree.withDescendants(id))
            total += direct.value(member);
        totals.insert(id, total);
    }
    return Fetched<QHash<int, int>>::found(totals);
}

// Runs CustomerFilter's own count statement once for each category, so a number follows whatever
// that filter selects rather than the NodeId sums of categoryTotals. The cost is one query per
// category, and the first failure discards the counts gathered so far.
Fetched<QHash<int, int>> fullCounts(QSqlDatabase db, const CategoryTreeModel &tree)
{
    QHash<int, int> counts;
    for (int id : tree.idsInTreeOrder()) {
        const CustomerFilter filter = CustomerFilter::category(id, tree.withDescendants(id));
        const Fetched<QVariant> count = Sql::value(db, filter.countStatement(), filter.args());
        if (count.isFailed())
            return Fetched<QHash<int, int>>::failed(count.error());
        counts.insert(id, count.value().toInt());
    }
    return Fetched<QHash<int, int>>::found(counts);
}

// Keeps the order of the ids, with one query for each. An id without a customer adds nothing, so
// the list can be shorter than customIds, and an id given twice appears twice.
Fetched<QList<SmsRecipient>> smsRecipientsOf(QSqlDatabase db, const QList<int> &customIds)
{
    QList<SmsRecipient> recipients;
    for (int customId : customIds) {
        const auto found = Sql::select(db, QStringLiteral("SELECT mobileNo, CustomName, MobileType, CustomPosition, "
                                                          "CustomSex, MyField10 FROM S_CustomInfo WHERE CustomId = ?"),
                                       {customId});
        if (found.isFailed())
            return Fetched<QList<SmsRecipient>>::failed(found.error());
        for (const QSqlRecord &row : found.value()) {
            const auto text = [&](int column) { return row.value(column).toString(); };
            // Filled by position: the SELECT's columns must stay in the order of SmsRecipient's
            // fields, from the mobile number to the nickname, which comes from MyField10.
            recipients.append({text(0), text(1), text(2), text(3), text(4), text(5)});
        }
    }
    return Fetched<QList<SmsRecipient>>::found(recipients);
}

Staged stageGroupSms(QSqlDatabase db, const QList<SmsRecipient> &recipients, WithoutMobile withoutMobile)
{
    Staged staged;
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return {0, 0, transaction.error()};
    // Clears the previous list inside the same transaction, so if anything below fails the commit
    // is not reached and the old rows are not lost.
    SqlResult written = Sql::exec(db, QStringLiteral("DELETE FROM Temp_Ready_sms"));
    for (const SmsRecipient &recipient : recipients) {
        // `written` carries the first error out of the loop; nothing more is inserted after it,
        // and both the UPDATE and the commit are passed over.
        if (!written)
            break;
        // Trimming serves only this test; the number is stored as it came. With Keep, a row
        // without a number is inserted and counts as added. Of five recipients, two of them blank,
        // Skip gives 3 added and 2 skipped.
        if (withoutMobile == WithoutMobile::Skip && recipient.mobileNo.trimmed().isEmpty()) {
            ++staged.skipped;
            continue;
        }
        written = Sql::insert(db, QStringLiteral("Temp_Ready_sms"),
                              {{QStringLiteral("MobileNo"), recipient.mobileNo},
                               {QStringLiteral("CustomName"), recipient.name},
                               {QStringLiteral("MobileType"), recipient.mobileType},
                               {QStringLiteral("CustomPosition"), recipient.position},
                               {QStringLiteral("CustomSex"), recipient.sex},
                               {QStringLiteral("StrDef1"), recipient.nickname}});
        if (written)
            ++staged.added;
    }
    if (written)
        written = Sql::exec(db, QStringLiteral(
                                    "UPDATE Temp_Ready_sms SET NodeName = (SELECT S_ClassType.NodeName FROM S_CustomInfo "
                                    "JOIN S_ClassType ON S_ClassType.ClassId = S_CustomInfo.NodeId "
                                    "WHERE S_CustomInfo.mobileNo = Temp_Ready_sms.MobileNo LIMIT 1)"));
    // The commit is tried only when every statement succeeded, so `written` also tells whose error
    // to return. The counts gathered so far are dropped, as their rows were not committed.
    if (!written || !transaction.commit())
        return {0, 0, written ? transaction.error() : written.error};
    return staged;
}

Staged stageCustomersAsTheyAre(QSqlDatabase db, const QList<int> &customIds)
{
    // The customers are read before stageGroupSms opens its transaction, so a failed read leaves
    // the staged list untouched.
    const auto recipients = smsRecipientsOf(db, customIds);
    if (recipients.isFailed())
        return {0, 0, recipients.error()};
    QList<SmsRecipient> list = recipients.value();
    for (SmsRecipient &recipient : list)
        recipient.nickname.clear(); // these rows carry no nickname
    return stageGroupSms(db, list, WithoutMobile::Keep);
}

Queued queueGroupEmail(QSqlDatabase db, const QList<std::pair<int, QString>> &idAndEmail)
{
    Queued queued;
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return {0, 0, transaction.error()};
    for (const auto &[customId, email] : idAndEmail) {
        // The address only decides whether the customer is queued; the row stores the id alone.
        if (email.trimmed().isEmpty()) {
            ++queued.empty;
            continue;
        }
        const SqlResult written =
            Sql::insert(db, QStringLiteral("S_GroupEmailTemp"), {{QStringLiteral("customId"), customId}});
        // Returns zeros instead of `queued`, whose counts would describe rows that are not
        // committed.
        if (!written)
            return {0, 0, written.error};
        ++queued.added;
    }
    if (!transaction.commit())
        return {0, 0, transaction.error()};
    return queued;
}

QString queuedText(const Queued &queued)
{
    // A failed Queued has both counts at 0 and would read here as 0 records added, so its error
    // has to be looked at first. With 3 added and 2 empty the text is "添加了3条记录，2条空记录没有添加。".
    if (queued.empty == 0)
        return QStringLiteral("添加了%1条记录。").arg(queued.added);
    return QStringLiteral("添加了%1条记录，%2条空记录没有添加。").arg(queued.added).arg(queued.empty);
}

SqlResult queuePrintCover(QSqlDatabase db, const QList<int> &customIds)
{
    SqlTransaction transaction(db);
    SqlResult failed;
    if (!transaction.isActive()) {
        failed.error = transaction.error();
        return failed;
    }
    // The first insert that fails ends the call before the commit, so none of the ids is queued.
    // An empty list commits nothing new and is a success.
    for (int customId : customIds) {
        const SqlResult written =
            Sql::insert(db, QStringLiteral("S_PrintCoverTemp"), {{QStringLiteral("customId"), customId}});
        if (!written)
            return written;
    }
    if (!transaction.commit()) {
        failed.error = transaction.error();
        return failed;
    }
    return SqlResult::success();
}

// Writes one number a line, each followed by CR LF, the last one included. Empty entries leave no
// blank line, but an entry made of spaces is kept because it is not trimmed.
QByteArray mobileListFile(const QStringList &mobiles)
{
    QString text;
    for (const QString &mobile : mobiles) {
        if (!mobile.isEmpty())
            text += mobile + QStringLiteral("\r\n");
    }
    return Gbk::encode(text);
}

namespace {

QString shownDate(const QVariant &stored)
{
    const QDateTime moment = DbValue::toDateTime(stored);
    // A value that does not read as a date is shown as it is stored instead of being lost.
    if (!moment.isValid())
        return stored.toString();
    // Midnight stands for a date without a time, so a moment at exactly 0:00 shows the date alone.
    return moment.time() == QTime(0, 0) ? moment.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : moment.toString(QString::fromLatin1(DbValue::dateTimeFormat));
}

} // namespace

Fetched<QString> customerHistoryText(QSqlDatabase db, int customId)
{
    // The inner joins give one row for each sold item whose goods are still in S_GoodsLib; a sale
    // of three items gives three lines with the same date.
    const auto sales = Sql::select(
        db, QStringLiteral("SELECT S_SaleMaster.SaleDate, S_GoodsLib.GoodsNo, S_GoodsLib.GoodsName, S_GoodsLib.StrDef1, "
                           "S_SaleSlave.SaleSlavePrice, S_SaleSlave.SaleSlaveAmount, S_SaleSlave.SaleSlaveMoney "
                           "FROM S_SaleMaster JOIN S_SaleSlave ON S_SaleMaster.SaleNo = S_SaleSlave.SaleNo "
                           "JOIN S_GoodsLib ON S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId "
                           "WHERE S_SaleMaster.CustomID = ? ORDER BY S_SaleMaster.SaleDate DESC"),
        {customId});
    if (sales.isFailed())
        return Fetched<QString>::failed(sales.error());
    QString text;
    const QString crlf = QStringLiteral("\r\n");
    // The heading has no line end of its own: each sale line below starts with CR LF, and so does
    // the contact part. A customer with neither sales nor contacts gets an empty text, which is
    // still a found result.
    if (!sales.value().isEmpty())
        text = QStringLiteral("销售日期  货号  产品名称  规格型号  单价  销售数量   金额");
    for (const QSqlRecord &row : sales.value()) {
        // The order follows the heading. Prices and sums show two decimals, the amount none: 12.5,
        // 3 and 37.5 become 12.50, 3 and 37.50.
        const QStringList values{shownDate(row.value(0)).trimmed(),
                                 row.value(1).toString().trimmed(),
                                 row.value(2).toString().trimmed(),
                                 row.value(3).toString().trimmed(),
                                 QString::number(row.value(4).toDouble(), 'f', 2),
                                 QString::number(qint64(row.value(5).toDouble())),
                                 QString::number(row.value(6).toDouble(), 'f', 2)};
        text += crlf + values.join(QStringLiteral("||"));
    }
    // Besides "notice" and "remark", the conditions leave out rows whose recNo is NULL, as a
    // comparison with NULL is not true. Since the columns come from SELECT *, the loop below reads
    // them by name and does not depend on their order.
    const auto contacts = Sql::select(db, QStringLiteral("SELECT * FROM S_CustomHistory WHERE recNo <> ? AND recNo <> ? "
                                                         "AND customId = ? ORDER BY recTime DESC"),
                                      {QStringLiteral("notice"), QStringLiteral("remark"), customId});
    if (contacts.isFailed())
        return Fetched<QString>::failed(contacts.error());
    const QString rule = QStringLiteral("==================");
    // This rule opens the part and every entry closes with another, so neighbouring entries have
    // just one rule between them.
    if (!contacts.value().isEmpty())
        text += crlf + rule + crlf;
    for (const QSqlRecord &row : contacts.value()) {
        text += QStringLiteral("记录时间：") + shownDate(row.value(QStringLiteral("recTime"))) + crlf;
        text += QStringLiteral("经办人：") + row.value(QStringLiteral("WhoDo")).toString() + crlf;
        text += QStringLiteral("记录摘要：") + row.value(QStringLiteral("recSubject")).toString() + crlf;
        text += QStringLiteral("处理意见：") + row.value(QStringLiteral("howDo")).toString() + crlf;
        text += QStringLiteral("下次联系时间：") + shownDate(row.value(QStringLiteral("nextTime"))) + crlf;
        text += QStringLiteral("下次联系内容：") + row.value(QStringLiteral("NextContent")).toString() + crlf;
        text += rule + crlf;
    }
    return Fetched<QString>::found(text);
}

// The call goes into the general fields of S_TelRecord: the number in userDefField1, the kind in
// userDefField2 and the moment of logging in userDefField10. Code that reads the calls has to use
// the same places.
SqlResult logIncomingCall(QSqlDatabase db, int customId, const QString &number, const QString &kind)
{
    const SqlResult written = Sql::insert(db, QStringLiteral("S_TelRecord"),
                                          {{QStringLiteral("CustomId"), customId},
                                           {QStringLiteral("userDefField1"), number},
                                           {QStringLiteral("userDefField2"), kind},
                                           {QStringLiteral("userDefField3"), QString()},
                                           {QStringLiteral("userDefField4"), QString()},
                                           {QStringLiteral("userDefField5"), QString()},
                                           {QStringLiteral("userDefField10"), DbValue::dateTime(Clock::now())}});
    // Announced only once the row is written, so a failed insert does not make listeners read the
    // calls again.
    if (written)
        emit DataEvents::instance()->callsChanged();
    return written;
}

} // namespace CustomerSearch
