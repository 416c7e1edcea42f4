/*
 * Fills the outbox Ready_sms, either from a list of looked-up numbers or from the staging table
 * Temp_Ready_sms. lookup() finds the category, name and carrier for a number, and queueNumbers()
 * writes one row per number with the same text. moveStaged() instead lets SQL personalise the text
 * for each staged row, using the expressions of SmsSalutation, and then empties the staging table.
 * Both ways of queueing run in one transaction and announce the outbox only after the commit.
 */
#include "messaging/SmsQueue.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/DataEvents.h"
#include "messaging/SmsText.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Blank as the composers' Trim sees it: every control character and the space.
QString trimmedSql(const QString &column)
{
    // Built on the first call and then reused: char(1,2,...,32) yields a string of these
    // characters, and SQLite's two-argument trim strips any of them from both ends, where the
    // plain form strips only spaces. The coalesce turns NULL into '', so comparing the result with
    // '' gives a definite answer.
    static const QString blanks = [] {
        QStringList codes;
        for (int code = 1; code <= 32; ++code)
            codes << QString::number(code);
        return QStringLiteral("char(") + codes.join(QLatin1Char(',')) + QLatin1Char(')');
    }();
    return QStringLiteral("trim(coalesce(%1, ''), %2)").arg(column, blanks);
}

// Appends '先生' for men and the given word for women; with any other or no CustomSex the stem
// stands alone. The stem is an SQL expression, whereas forWomen is put between quotes as it is and
// so must not contain a quote.
QString bySex(const QString &stem, const QString &forWomen)
{
    return QStringLiteral("(CASE coalesce(CustomSex, '') WHEN '男' THEN %1 || '先生' WHEN '女' THEN %1 || '%2' ELSE %1 END)")
        .arg(stem, forWomen);
}

} // namespace

SmsQueue::SmsQueue(QSqlDatabase db)
    : m_db(db)
{
}

Fetched<NumberLookup> SmsQueue::lookup(const QString &number) const
{
    NumberLookup found{number, QStringLiteral("未知"), QStringLiteral("未知"), SmsText::carrierOf(number)};
    // The join drops customers whose NodeId has no row in S_ClassType. Among the others that share
    // the number, the lowest CustomId wins. With none left, the "未知" defaults and the carrier
    // worked out from the number stay.
    const auto row = Sql::record(m_db, QStringLiteral("SELECT S_ClassType.nodeName, S_CustomInfo.CustomName, S_CustomInfo.MobileType "
                                                      "FROM S_CustomInfo JOIN S_ClassType ON S_CustomInfo.NodeId = S_ClassType.ClassId "
                                                      "WHERE S_CustomInfo.mobileNo = ? ORDER BY S_CustomInfo.CustomId LIMIT 1"),
                                 {number});
    if (row.isFailed())
        return Fetched<NumberLookup>::failed(row.error());
    if (row.isFound()) {
        // The stored values hold, an empty carrier too.
        found.nodeName = row.value().value(0).toString();
        found.customName = row.value().value(1).toString();
        found.carrier = row.value().value(2).toString();
    }
    // The joined display is split again at ";", so no value may hold one.
    for (QString *value : {&found.nodeName, &found.customName, &found.carrier})
        value->remove(QLatin1Char(';'));
    return Fetched<NumberLookup>::found(found);
}

SqlResult SmsQueue::queueNumbers(const QString &text, const QList<NumberLookup> &numbers)
{
    SqlTransaction transaction(m_db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    // One statement prepared once and bound per number: a thousand numbers stay quick.
    QSqlQuery insert(m_db);
    if (!insert.prepare(QStringLiteral("INSERT INTO Ready_sms (SmsInfo, MobileNo, NodeName, CustomName, MobileType, "
                                       "priorType, WhoSend, cur_time) VALUES (?, ?, ?, ?, ?, 0, ?, ?)")))
        return SqlResult::failure(Database::errorText(insert.lastError().text()));
    // One time for the whole batch, so its rows cannot be told apart by cur_time.
    const QVariant now = DbValue::dateTime(Clock::now());
    for (const NumberLookup &number : numbers) {
        insert.bindValue(0, text);
        insert.bindValue(1, number.number);
        insert.bindValue(2, number.nodeName);
        insert.bindValue(3, number.customName);
        insert.bindValue(4, number.carrier);
        insert.bindValue(5, whoSend());
        insert.bindValue(6, now);
        if (!insert.exec())
            return SqlResult::failure(Database::errorText(insert.lastError().text()));
    }
    // Resets the prepared statement, so that it is no longer active on the connection when the
    // commit runs.
    insert.finish();
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    if (!numbers.isEmpty())
        emit DataEvents::instance()->outboxChanged();
    return SqlResult::success(int(numbers.size()));
}

// The order matters: rows with a number are copied first, then the whole staging table is emptied.
// A failure at any step returns zero counts with the error, and nothing is committed.
SmsQueue::Moved SmsQueue::moveStaged(const QString &text, int salutationType, bool nicknameFirst)
{
    Moved moved;
    SqlTransaction transaction(m_db);
    if (!transaction.isActive())
        return {0, 0, transaction.error()};
    // The per-row text is worked out by the statement itself: one pass over the staging rows.
    QString perRow = QStringLiteral("?");
    // perRow starts as the bound message text and is wrapped in one replace() per placeholder.
    // Types outside 1 to 11 add no replacement, so a "?%?" in the text then stays as typed. The
    // question marks inside the quoted '?%?' are literal text to SQLite, not parameters.
    if (salutationType >= 1 && salutationType <= 11)
        perRow = QStringLiteral("replace(%1, '?%?', %2)").arg(perRow, SmsSalutation::expression(salutationType, nicknameFirst));
    // Wraps the salutation step, so it runs on that step's result. The coalesce is needed because
    // replace() returns NULL when an argument is NULL, which would lose the whole message text.
    if (text.contains(QStringLiteral("[积分]")))
        perRow = QStringLiteral("replace(%1, '[积分]', coalesce(StrDef2, ''))").arg(perRow);
    // The message text is the first value because perRow, with its single parameter, comes first
    // in the SELECT. ORDER BY inserts the rows in staging order.
    const SqlResult queued = Sql::exec(
        m_db,
        QStringLiteral("INSERT INTO Ready_sms (SmsInfo, MobileNo, NodeName, CustomName, MobileType, WhoSend, cur_time) "
                       "SELECT %1, MobileNo, NodeName, CustomName, MobileType, ?, ? FROM Temp_Ready_sms WHERE %2 <> '' "
                       "ORDER BY TempReadySmsID")
            .arg(perRow, trimmedSql(QStringLiteral("MobileNo"))),
        {text, whoSend(), DbValue::dateTime(Clock::now())});
    if (!queued)
        return {0, 0, queued.error};
    moved.queued = queued.rowsAffected;
    // Rows without a number stay behind and go with the rest.
    const SqlResult emptied = Sql::exec(m_db, QStringLiteral("DELETE FROM Temp_Ready_sms"));
    if (!emptied)
        return {0, 0, emptied.error};
    // The DELETE counts every staged row: with 10 staged and 3 of them without a number, 7 are
    // queued, 10 deleted and 3 reported as dropped.
    moved.blankDropped = emptied.rowsAffected - moved.queued;
    if (!transaction.commit())
        return {0, 0, transaction.error()};
    if (moved.queued > 0)
        emit DataEvents::instance()->outboxChanged();
    return moved;
}

namespace SmsSalutation {

// The position in this list is the type number expression() takes, from 0 for "无称呼" to 11 for
// "仅姓". Reordering the items means renumbering the cases there.
QStringList items()
{
    return {QStringLiteral("无称呼"),       QStringLiteral("仅姓名"),          QStringLiteral("姓名+职务"),
            QStringLiteral("姓名+小姐或先生"), QStringLiteral("姓+职务"),          QStringLiteral("姓+小姐或先生"),
            QStringLiteral("姓名+女士或先生"), QStringLiteral("姓+女士或先生"),      QStringLiteral("姓+姐或先生"),
            QStringLiteral("仅职务"),       QStringLiteral("仅名"),            QStringLiteral("仅姓")};
}

QString expression(int type, bool nicknameFirst)
{
    // SQLite counts characters, not bytes: one Chinese character is one.
    const QString name = QStringLiteral("coalesce(CustomName, '')");
    // Takes the first character as the surname, so a two-character surname is cut to its first
    // half.
    const QString surname = QStringLiteral("substr(%1, 1, 1)").arg(name);
    const QString position = QStringLiteral("coalesce(CustomPosition, '')");
    // Only an empty or NULL position becomes '经理'; one made of spaces counts as filled in.
    const QString positionOrManager = QStringLiteral("(CASE WHEN %1 = '' THEN '经理' ELSE %1 END)").arg(position);
    QString salutation;
    switch (type) {
    case 1: salutation = name; break;
    case 2: salutation = name + QStringLiteral(" || ") + positionOrManager; break;
    case 3: salutation = bySex(name, QStringLiteral("小姐")); break;
    case 4: salutation = surname + QStringLiteral(" || ") + positionOrManager; break;
    case 5: salutation = bySex(surname, QStringLiteral("小姐")); break;
    case 6: salutation = bySex(name, QStringLiteral("女士")); break;
    case 7: salutation = bySex(surname, QStringLiteral("女士")); break;
    case 8: salutation = bySex(surname, QStringLiteral("姐")); break;
    case 9: salutation = QStringLiteral("(CASE WHEN %1 = '' THEN %2 ELSE %1 END)").arg(position, name); break;
    case 10:
        // Drops the first character: "王小明" gives "小明". A name of one character is kept, as nothing
        // would be left of it otherwise.
        salutation = QStringLiteral("(CASE WHEN length(%1) < 2 THEN substr(%1, 1, 1) ELSE substr(%1, 2) END)").arg(name);
        break;
    case 11: salutation = surname; break;
    // Returns before the nickname is considered, so an unknown type gives an empty string even
    // with nicknameFirst.
    default: return QStringLiteral("''");
    }
    if (!nicknameFirst)
        return salutation;
    // Trimming serves only the test for a blank nickname; a nickname that passes goes in as
    // stored, with its outer spaces. A blank or NULL one falls back to the chosen salutation.
    return QStringLiteral("(CASE WHEN %1 <> '' THEN StrDef1 ELSE %2 END)").arg(trimmedSql(QStringLiteral("StrDef1")), salutation);
}

} // namespace SmsSalutation
