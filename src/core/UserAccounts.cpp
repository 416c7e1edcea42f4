/*
 * Reads, checks and changes the login users in S_User through the Sql helpers. Lookups answer with
 * a Fetched that keeps a failed query apart from a missing row, and the check functions turn that
 * into a FieldProblem with the field and the message, or nullopt when the input passes. Full
 * records come from one row converter, so the flag columns are mapped in a single place. Saving a
 * list and deleting a user wrap their steps in an SqlTransaction, which must be active before the
 * first step and is committed after the last.
 */
#include "UserAccounts.h"

#include "Database.h"

#include <QSqlRecord>

namespace UserAccounts {

namespace {

// Flag numbers start at 1 and the flags array at 0, so L1 belongs to flags[0] and L19 to
// flags[18].
QString flagColumn(int number)
{
    return QStringLiteral("L%1").arg(number);
}

} // namespace

Fetched<QList<UserEntry>> list()
{
    const auto found = Sql::select(Database::connection(), QStringLiteral("SELECT User_Id, user_name FROM S_User ORDER BY User_Id"));
    if (found.isFailed())
        return Fetched<QList<UserEntry>>::failed(found.error());
    QList<UserEntry> out;
    for (const QSqlRecord &row : found.value())
        out.append({row.value(0).toInt(), row.value(1).toString()});
    return Fetched<QList<UserEntry>>::found(out);
}

// The statement must pick one number; toInt() turns a value that is no number into 0.
static Fetched<int> countWhere(const QString &sql)
{
    const auto counted = Sql::value(Database::connection(), sql);
    if (counted.isFailed())
        return Fetched<int>::failed(counted.error());
    return Fetched<int>::found(counted.value().toInt());
}

Fetched<int> count()
{
    return countWhere(QStringLiteral("SELECT count(*) FROM S_User"));
}

// Takes the columns by name, so a SELECT * works whatever their order in the table.
static UserRecord fromRow(const QSqlRecord &row)
{
    UserRecord user;
    user.id = row.value(QStringLiteral("User_Id")).toInt();
    user.name = row.value(QStringLiteral("user_name")).toString();
    user.password = row.value(QStringLiteral("user_Pass")).toString();
    for (int n = 1; n <= UserRights::flagCount; ++n)
        user.flags[n - 1] = DbValue::toBool(row.value(flagColumn(n)));
    return user;
}

Fetched<UserRecord> load(int userId)
{
    const auto found = Sql::record(Database::connection(), QStringLiteral("SELECT * FROM S_User WHERE User_Id = ?"), {userId});
    if (found.isFailed())
        return Fetched<UserRecord>::failed(found.error());
    if (found.isNotFound())
        return Fetched<UserRecord>::notFound();
    return Fetched<UserRecord>::found(fromRow(found.value()));
}

Fetched<QList<UserRecord>> records()
{
    const auto found = Sql::select(Database::connection(), QStringLiteral("SELECT * FROM S_User ORDER BY User_Id"));
    if (found.isFailed())
        return Fetched<QList<UserRecord>>::failed(found.error());
    QList<UserRecord> out;
    for (const QSqlRecord &row : found.value())
        out.append(fromRow(row));
    return Fetched<QList<UserRecord>>::found(out);
}

// The columns follow flagCount, so the statement grows with the flags: "User_Id, user_name, L1,
// L2" and so on up to L19.
QString listStatement()
{
    QStringList columns{QStringLiteral("User_Id"), QStringLiteral("user_name")};
    for (int n = 1; n <= UserRights::flagCount; ++n)
        columns.append(flagColumn(n));
    return QStringLiteral("SELECT %1 FROM S_User ORDER BY User_Id").arg(columns.join(QStringLiteral(", ")));
}

bool isFirstUse()
{
    const QList<UserEntry> users = list().value();
    // The size is tested first, so first() is not called on an empty list. The empty typed
    // password makes checkPassword() look for a stored one that is null or empty.
    return users.size() == 1 && checkPassword(users.first().id, QString()).isFound();
}

// The user id the statement picks.
static Fetched<int> userIdOf(const QString &sql, const QVariantList &args)
{
    const auto found = Sql::value(Database::connection(), sql, args);
    // The false state covers a failed query and a missing row alike; they are split again here
    // because the callers answer them differently.
    if (!found)
        return found.isFailed() ? Fetched<int>::failed(found.error()) : Fetched<int>::notFound();
    return Fetched<int>::found(found.value().toInt());
}

Fetched<int> checkPassword(int userId, const QString &typed)
{
    // A password of blanks trims to empty and so takes the branch for users without a password.
    const QString password = typed.trimmed();
    // The column compares without regard to case; a password must not.
    return password.isEmpty()
        ? userIdOf(QStringLiteral("SELECT User_Id FROM S_User WHERE User_Id = ? "
                                  "AND (user_Pass IS NULL OR user_Pass = '')"),
                   {userId})
        : userIdOf(QStringLiteral("SELECT User_Id FROM S_User WHERE User_Id = ? "
                                  "AND user_Pass = ? COLLATE BINARY"),
                   {userId, password});
}

std::optional<FieldProblem> checkLogin(const QString &shownName, const QVariant &userId, const QString &typed)
{
    // A null id would become 0 in toInt(), so a user who was not picked is stopped before the
    // query.
    if (shownName.isEmpty() || !userId.isValid() || userId.isNull())
        return FieldProblem{QStringLiteral("DBLCB_user"), QStringLiteral("请选择用户！")};
    const Fetched<int> accepted = checkPassword(userId.toInt(), typed);
    // Tested before the mismatch below, or a failed query would be reported as a wrong password.
    if (accepted.isFailed())
        return FieldProblem{QStringLiteral("Epass"), accepted.error(), true};
    if (!accepted)
        return FieldProblem{QStringLiteral("Epass"), QStringLiteral("密码错误！")};
    return std::nullopt;
}

Fetched<int> nameExists(const QString &name)
{
    return userIdOf(QStringLiteral("SELECT User_Id FROM S_User WHERE user_name = ?"), {name});
}

std::optional<FieldProblem> checkNewUserName(const QString &name)
{
    // An empty name is left to checkUserRecord(), which refuses a blank one.
    if (name.isEmpty())
        return std::nullopt;
    const Fetched<int> taken = nameExists(name);
    if (taken.isFailed())
        return FieldProblem{QStringLiteral("DBEdit1"), taken.error(), true};
    if (taken)
        return FieldProblem{QStringLiteral("DBEdit1"), QStringLiteral("该用户名已存在。")};
    return std::nullopt;
}

std::optional<FieldProblem> checkUserRecord(const UserRecord &user)
{
    if (user.name.trimmed().isEmpty())
        return FieldProblem{QStringLiteral("DBEdit1"), QStringLiteral("请填写用户名。")};
    return std::nullopt;
}

SqlResult save(UserRecord &user)
{
    SqlValues values{{QStringLiteral("user_name"), user.name}, {QStringLiteral("user_Pass"), user.password}};
    for (int n = 1; n <= UserRights::flagCount; ++n)
        values.append({flagColumn(n), DbValue::boolean(user.flags[n - 1])});
    const QSqlDatabase db = Database::connection();
    if (user.id == 0) {
        const SqlResult result = Sql::insert(db, QStringLiteral("S_User"), values);
        // The id is set after a successful insert alone, so a failed one leaves the record marked
        // as new.
        if (result)
            user.id = result.lastInsertId.toInt();
        return result;
    }
    SqlResult result = Sql::update(db, QStringLiteral("S_User"), values, QStringLiteral("User_Id = ?"), {user.id});
    // An UPDATE that matches no row is no SQL error; without this test, saving a user who was
    // deleted meanwhile would look like a success.
    if (result && result.rowsAffected == 0) {
        result.ok = false;
        result.error = QStringLiteral("no such user");
    }
    return result;
}

SqlResult saveAll(QList<UserRecord> &users)
{
    // save() writes new ids into the records as it goes, and this copy lets a later failure take
    // them back. With the ids 3, 0, 0 and a failure at the last record, the second already has a
    // new id by then and returns to 0.
    QList<int> ids;
    for (const UserRecord &user : std::as_const(users))
        ids.append(user.id);
    SqlTransaction transaction(Database::connection());
    // The result starts with the state of the transaction, so the loop's own test also covers one
    // that did not start: nothing is saved then.
    SqlResult result;
    result.ok = transaction.isActive();
    result.error = transaction.error();
    for (UserRecord &user : users) {
        if (!result)
            break;
        result = save(user);
    }
    // The commit can fail after every save went through, and its error then becomes the result.
    if (result && !transaction.commit()) {
        result.ok = false;
        result.error = transaction.error();
    }
    // An id left over from a failed run would make the next save() update a row that was not kept.
    if (!result) {
        for (int i = 0; i < users.size(); ++i)
            users[i].id = ids.at(i);
    }
    return result;
}

// L11 works in reverse: a user counts as a manager while it is 0 or null.
Fetched<int> managerCount()
{
    return countWhere(QStringLiteral("SELECT count(*) FROM S_User WHERE IFNULL(L11, 0) = 0"));
}

Fetched<int> isOnlyManager(int userId)
{
    const auto manager = userIdOf(QStringLiteral("SELECT User_Id FROM S_User WHERE User_Id = ? AND IFNULL(L11, 0) = 0"),
                                  {userId});
    // A failure and a missing row both go back as they are: a user who is no manager cannot be the
    // only one.
    if (!manager)
        return manager;
    const Fetched<int> managers = managerCount();
    if (managers.isFailed())
        return Fetched<int>::failed(managers.error());
    // The user is part of the count, so 1 means nobody else may manage users, while 2 gives
    // notFound.
    return managers.value() < 2 ? manager : Fetched<int>::notFound();
}

DeleteOutcome remove(int userId, QString *error)
{
    QSqlDatabase db = Database::connection();
    auto failed = [error](const QString &text) {
        if (error)
            *error = text;
        return DeleteOutcome::Failed;
    };
    // Begun before the first check, so the counts below and the delete belong together; the early
    // returns leave it uncommitted.
    SqlTransaction tx(db);
    if (!tx.isActive())
        return failed(tx.error());
    // Asked first, because with a single user left an unknown id would otherwise be answered with
    // LastUser instead of Missing.
    const auto user = Sql::value(db, QStringLiteral("SELECT User_Id FROM S_User WHERE User_Id = ?"), {userId});
    if (user.isFailed())
        return failed(user.error());
    if (user.isNotFound())
        return DeleteOutcome::Missing;
    const Fetched<int> users = count();
    if (users.isFailed())
        return failed(users.error());
    // A single user who is a manager meets this test and the next; the order makes the answer
    // LastUser.
    if (users.value() <= 1)
        return DeleteOutcome::LastUser;
    const Fetched<int> onlyManager = isOnlyManager(userId);
    if (onlyManager.isFailed())
        return failed(onlyManager.error());
    if (onlyManager)
        return DeleteOutcome::OnlyManager;
    const SqlResult deleted = Sql::exec(db, QStringLiteral("DELETE FROM S_User WHERE User_Id = ?"), {userId});
    if (!deleted)
        return failed(deleted.error);
    if (!tx.commit())
        return failed(tx.error());
    return DeleteOutcome::Deleted;
}

std::optional<FieldProblem> checkPasswordChange(int userId, const PasswordChange &change)
{
    // Blank fields are answered before the database is asked. The old password is not among them,
    // as it is rightly empty for a user who has none.
    if (change.userName.trimmed().isEmpty())
        return FieldProblem{QStringLiteral("E_userName"), QStringLiteral("请填写用户名！")};
    if (change.newPassword.trimmed().isEmpty())
        return FieldProblem{QStringLiteral("E_newPass"), QStringLiteral("请填写新口令！")};
    if (change.repeated.trimmed().isEmpty())
        return FieldProblem{QStringLiteral("E_newPass2"), QStringLiteral("请再输入一遍新口令！")};
    const Fetched<int> oldMatches = checkPassword(userId, change.oldPassword);
    if (oldMatches.isFailed())
        return FieldProblem{QStringLiteral("E_oldPass"), oldMatches.error(), true};
    if (!oldMatches)
        return FieldProblem{QStringLiteral("E_oldPass"), QStringLiteral("原口令错误！")};
    // Compared without outer blanks, as changePassword() stores it, so "abc " and "abc" count as
    // the same.
    if (change.newPassword.trimmed() != change.repeated.trimmed())
        return FieldProblem{QStringLiteral("E_newPass"), QStringLiteral("两次输入的密码不同！")};
    return std::nullopt;
}

SqlResult changePassword(int userId, const PasswordChange &change)
{
    // checkPassword() trims what is typed, so a password stored here with outer blanks could not
    // be matched again.
    SqlResult result = Sql::exec(QStringLiteral("UPDATE S_User SET user_Pass = ?, user_name = ? WHERE User_Id = ?"),
                                 {change.newPassword.trimmed(), change.userName.trimmed(), userId});
    if (result && result.rowsAffected == 0) {
        result.ok = false;
        result.error = QStringLiteral("no such user");
    }
    return result;
}

} // namespace UserAccounts
