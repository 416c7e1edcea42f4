/*
 * Reads and writes the mail accounts in s_EmailSetup and the sender's pause in s_companyName.
 * load() and sendingOrder() share one column list and fromRecord(), which takes the fields by
 * position. save() writes the same fields by name, except the key and TlsFirstServer; the latter
 * is written by rememberTlsFirst() alone. save() does not call checks(), so a caller that wants an
 * account tested has to do so before saving.
 */
#include "messaging/MailAccounts.h"

#include "messaging/MailAddresses.h"

#include <QSqlRecord>

#include <optional>

namespace MailAccounts {

namespace {

// The words also carry the sorting by userDefField5: 是 (U+662F) has a higher code point than 否
// (U+5426), so in code point order DESC puts the default accounts first.
const QString yes = QStringLiteral("是");
const QString no = QStringLiteral("否");

// fromRecord() reads these by index, 0 for EMailSetupId up to 16 for TlsFirstServer. A column put
// in the middle shifts every index after it.
const QString columns = QStringLiteral("EMailSetupId, ShowName, EmailAddress, UserName, UserPassword, userDefField3, "
                                       "SMTPHost, PortNum, IsSSL, IsAuthor, isSign, SignText, userDefField1, "
                                       "userDefField2, userDefField4, userDefField5, TlsFirstServer");

// The sender once logged in whatever the box said, and the editor stored 0 for an unticked
// box; such an account with a user name has always logged in and keeps doing so. An unticked
// box saved since is stored as "否", which reads as false everywhere.
const QString noLogin = no;

bool loginWanted(const QVariant &stored, const QString &userName)
{
    // A true value and "否" decide by themselves; anything else, such as 0 or null, is decided by
    // the user name. So a stored 0 with the user name "a" means login, and "否" with the same name
    // does not.
    if (DbValue::toBool(stored))
        return true;
    if (stored.toString().trimmed() == noLogin)
        return false;
    return !userName.trimmed().isEmpty();
}

MailAccount fromRecord(const QSqlRecord &row)
{
    MailAccount account;
    account.id = row.value(0).toInt();
    account.showName = row.value(1).toString();
    account.address = row.value(2).toString();
    account.userName = row.value(3).toString();
    account.password = row.value(4).toString();
    account.replyTo = row.value(5).toString();
    account.host = row.value(6).toString();
    account.port = row.value(7).toString();
    account.ssl = DbValue::toBool(row.value(8));
    // Needs account.userName, so it has to come after the line that fills it.
    account.needsAuth = loginWanted(row.value(9), account.userName);
    account.withSign = DbValue::toBool(row.value(10));
    account.signText = row.value(11).toString();
    account.delay = row.value(12).toString();
    account.limit = row.value(13).toString();
    account.testResult = row.value(14).toString();
    // Only the exact word counts; null or any other content means not default.
    account.isDefault = row.value(15).toString() == yes;
    account.tlsFirstServer = row.value(16).toString();
    return account;
}

// An empty or unreadable port is stored as no port, not as 0.
QVariant portValue(const QString &port)
{
    bool ok = false;
    // Blanks around the number are accepted: " 25 " is stored as 25.
    const int value = port.trimmed().toInt(&ok);
    return ok ? QVariant(value) : QVariant();
}

std::optional<int> wholeNumber(const QVariant &stored)
{
    // The value is read as text: "10" gives 10, while null, "" and "1.5" give nothing, which
    // leaves the fallback to the caller.
    bool ok = false;
    const int value = stored.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

MailAccount newAccount()
{
    // The id stays 0, which makes the first save() an insert.
    MailAccount account;
    account.isDefault = false;
    account.needsAuth = true;
    account.port = QStringLiteral("25");
    account.limit = QStringLiteral("5");
    account.delay = QStringLiteral("1");
    return account;
}

QString listStatement()
{
    // The ORDER BY has to stay the same as in sendingOrder(), or the window shows another order
    // than the one used for sending.
    return QStringLiteral("SELECT * FROM s_EmailSetup ORDER BY userDefField5 DESC, EMailSetupId");
}

Fetched<QList<MailAccount>> sendingOrder(QSqlDatabase db)
{
    const auto rows = Sql::select(db, QStringLiteral("SELECT ") + columns
                                          + QStringLiteral(" FROM s_EmailSetup ORDER BY userDefField5 DESC, EMailSetupId"));
    if (rows.isFailed())
        return Fetched<QList<MailAccount>>::failed(rows.error());
    QList<MailAccount> accounts;
    for (const QSqlRecord &row : rows.value())
        accounts.append(fromRecord(row));
    // An empty table is reported as not found, so a found list holds at least one account.
    return accounts.isEmpty() ? Fetched<QList<MailAccount>>::notFound() : Fetched<QList<MailAccount>>::found(accounts);
}

Fetched<MailAccount> load(QSqlDatabase db, int id)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM s_EmailSetup WHERE EMailSetupId = ?"),
                                 {id});
    if (row.isFailed())
        return Fetched<MailAccount>::failed(row.error());
    if (row.isNotFound())
        return Fetched<MailAccount>::notFound();
    return Fetched<MailAccount>::found(fromRecord(row.value()));
}

Fetched<int> count(QSqlDatabase db)
{
    const auto n = Sql::value(db, QStringLiteral("SELECT count(*) FROM s_EmailSetup"));
    if (n.isFailed())
        return Fetched<int>::failed(n.error());
    // count(*) returns a row even for an empty table, so only failure needs a test of its own.
    return Fetched<int>::found(n.value().toInt());
}

SqlResult save(QSqlDatabase db, MailAccount &account)
{
    // TlsFirstServer is left out so that saving an account loaded earlier does not overwrite what
    // the sender has recorded since. IsAuthor gets "否" instead of a plain false, because
    // loginWanted() would take a stored 0 together with a user name as a wish to log in.
    const SqlValues values{
        {QStringLiteral("ShowName"), account.showName},
        {QStringLiteral("EmailAddress"), account.address},
        {QStringLiteral("UserName"), account.userName},
        {QStringLiteral("UserPassword"), account.password},
        {QStringLiteral("userDefField3"), account.replyTo},
        {QStringLiteral("SMTPHost"), account.host},
        {QStringLiteral("PortNum"), portValue(account.port)},
        {QStringLiteral("IsSSL"), DbValue::boolean(account.ssl)},
        {QStringLiteral("IsAuthor"), account.needsAuth ? QVariant(DbValue::boolean(true)) : QVariant(noLogin)},
        {QStringLiteral("isSign"), DbValue::boolean(account.withSign)},
        {QStringLiteral("SignText"), account.signText},
        {QStringLiteral("userDefField1"), account.delay},
        {QStringLiteral("userDefField2"), account.limit},
        {QStringLiteral("userDefField4"), account.testResult},
        {QStringLiteral("userDefField5"), account.isDefault ? yes : no},
    };
    // The id alone chooses between update and insert; the table is not searched for the same
    // address.
    if (account.id != 0)
        return Sql::update(db, QStringLiteral("s_EmailSetup"), values, QStringLiteral("EMailSetupId = ?"), {account.id});
    SqlResult result = Sql::insert(db, QStringLiteral("s_EmailSetup"), values);
    // The key is taken over only on success. After a failed insert the id is still 0, and another
    // save() inserts again.
    if (result)
        account.id = result.lastInsertId.toInt();
    return result;
}

SqlResult rememberTlsFirst(QSqlDatabase db, int id, const QString &server)
{
    // Touches this one column, so changes made to the account's other fields in the meantime
    // survive.
    return Sql::update(db, QStringLiteral("s_EmailSetup"), {{QStringLiteral("TlsFirstServer"), server}},
                       QStringLiteral("EMailSetupId = ?"), {id});
}

SqlResult remove(QSqlDatabase db, int id)
{
    return Sql::exec(db, QStringLiteral("DELETE FROM s_EmailSetup WHERE EMailSetupId = ?"), {id});
}

void fillFromAddress(MailAccount &account)
{
    const qsizetype at = account.address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return;
    if (account.showName.isEmpty())
        account.showName = QStringLiteral("收件人看到的姓名");
    account.userName = account.address;
    account.host = QStringLiteral("smtp.") + account.address.mid(at + 1);
}

bool isValidEmail(const QString &text)
{
    // Lets optional fields pass; checks() therefore tests the required address for emptiness
    // itself.
    return text.isEmpty() || MailAddresses::isValidAddress(text);
}

QList<AccountCheck> checks(const MailAccount &account)
{
    using Kind = AccountCheck::Kind;
    using Field = AccountCheck::Field;
    const QString verify = QStringLiteral("您输入的Email地址可能有误，现在核对吗？");
    QList<AccountCheck> out;
    // A missing address is a warning, but one that fails the pattern is only a question, so the
    // user can keep it.
    if (account.address.isEmpty())
        out.append({Kind::Warning, Field::Address, QStringLiteral("请填写Email地址")});
    else if (!isValidEmail(account.address))
        out.append({Kind::Question, Field::Address, verify});
    if (!account.replyTo.isEmpty() && !isValidEmail(account.replyTo))
        out.append({Kind::Question, Field::ReplyTo, verify});
    const qsizetype at = account.address.indexOf(QLatin1Char('@'));
    // The login fields matter only to a server that is logged in to.
    if (!account.needsAuth)
        return out;
    if (at >= 0 && account.userName != account.address && account.userName != account.address.left(at))
        out.append({Kind::Question, Field::UserName, QStringLiteral("您输入的邮件账户名可能有误，现在核对吗？")});
    if (account.password.isEmpty())
        out.append({Kind::Warning, Field::Password, QStringLiteral("请填写密码")});
    return out;
}

Fetched<MailPause> loadPause(QSqlDatabase db)
{
    // Takes the row with the lowest CompanyNameID, the same one savePause() updates.
    const auto row = Sql::record(db, QStringLiteral("SELECT StrDef2, StrDef3 FROM s_companyName ORDER BY CompanyNameID LIMIT 1"));
    if (row.isFailed())
        return Fetched<MailPause>::failed(row.error());
    MailPause pause;
    // A missing row or unreadable numbers leave 0, which means no pause; only a failed read is
    // reported as an error.
    if (row) {
        pause.afterMails = wholeNumber(row.value().value(0)).value_or(0);
        pause.minutes = wholeNumber(row.value().value(1)).value_or(0);
    }
    return Fetched<MailPause>::found(pause);
}

SqlResult savePause(QSqlDatabase db, const MailPause &pause)
{
    const SqlValues values{{QStringLiteral("StrDef2"), QString::number(pause.afterMails)},
                           {QStringLiteral("StrDef3"), QString::number(pause.minutes)}};
    const auto id = Sql::value(db, QStringLiteral("SELECT MIN(CompanyNameID) FROM s_companyName"));
    // The read's error is carried over into the result type of a write.
    if (id.isFailed()) {
        SqlResult failed;
        failed.error = id.error();
        return failed;
    }
    // MIN over an empty table yields one row holding null rather than no row, so null is the sign
    // that the first row must be inserted.
    if (id.value().isNull())
        return Sql::insert(db, QStringLiteral("s_companyName"), values);
    return Sql::update(db, QStringLiteral("s_companyName"), values, QStringLiteral("CompanyNameID = ?"), {id.value()});
}

} // namespace MailAccounts
