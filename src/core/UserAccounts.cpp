#include "UserAccounts.h"

#include "Database.h"

#include <QSqlRecord>

namespace UserAccounts {

namespace {

QString flagColumn(int number)
{
    return QStringLiteral("L%1").arg(number);
}

} // namespace

QList<UserEntry> list()
{
    QList<UserEntry> out;
    const QList<QSqlRecord> found =
        Sql::rows(QStringLiteral("SELECT User_Id, user_name FROM S_User ORDER BY User_Id"));
    for (const QSqlRecord &row : found)
        out.append({row.value(0).toInt(), row.value(1).toString()});
    return out;
}

int count()
{
    return Sql::scalar(QStringLiteral("SELECT count(*) FROM S_User")).toInt();
}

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

std::optional<UserRecord> load(int userId)
{
    const QList<QSqlRecord> found = Sql::rows(QStringLiteral("SELECT * FROM S_User WHERE User_Id = ?"), {userId});
    if (found.isEmpty())
        return std::nullopt;
    return fromRow(found.first());
}

QList<UserRecord> records()
{
    QList<UserRecord> out;
    for (const QSqlRecord &row : Sql::rows(QStringLiteral("SELECT * FROM S_User ORDER BY User_Id")))
        out.append(fromRow(row));
    return out;
}

QString listStatement()
{
    QStringList columns{QStringLiteral("User_Id"), QStringLiteral("user_name")};
    for (int n = 1; n <= UserRights::flagCount; ++n)
        columns.append(flagColumn(n));
    return QStringLiteral("SELECT %1 FROM S_User ORDER BY User_Id").arg(columns.join(QStringLiteral(", ")));
}

bool isFirstUse()
{
    const QList<UserEntry> users = list();
    return users.size() == 1 && checkPassword(users.first().id, QString());
}

bool checkPassword(int userId, const QString &typed)
{
    const QString password = typed.trimmed();
    // The column compares without regard to case; a password must not.
    const QVariant found = password.isEmpty()
        ? Sql::scalar(QStringLiteral("SELECT User_Id FROM S_User WHERE User_Id = ? "
                                     "AND (user_Pass IS NULL OR user_Pass = '')"),
                      {userId})
        : Sql::scalar(QStringLiteral("SELECT User_Id FROM S_User WHERE User_Id = ? "
                                     "AND user_Pass = ? COLLATE BINARY"),
                      {userId, password});
    return !found.isNull();
}

std::optional<FieldProblem> checkLogin(const QString &shownName, const QVariant &userId, const QString &typed)
{
    if (shownName.isEmpty() || !userId.isValid() || userId.isNull())
        return FieldProblem{QStringLiteral("DBLCB_user"), QStringLiteral("请选择用户！")};
    if (!checkPassword(userId.toInt(), typed))
        return FieldProblem{QStringLiteral("Epass"), QStringLiteral("密码错误！")};
    return std::nullopt;
}

bool nameExists(const QString &name)
{
    return !Sql::scalar(QStringLiteral("SELECT User_Id FROM S_User WHERE user_name = ?"), {name}).isNull();
}

std::optional<FieldProblem> checkNewUserName(const QString &name)
{
    if (!name.isEmpty() && nameExists(name))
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
    QStringList columns{QStringLiteral("user_name"), QStringLiteral("user_Pass")};
    QVariantList values{user.name, user.password};
    for (int n = 1; n <= UserRights::flagCount; ++n) {
        columns.append(flagColumn(n));
        values.append(DbValue::boolean(user.flags[n - 1]));
    }
    if (user.id == 0) {
        const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "));
        const SqlResult result = Sql::exec(
            QStringLiteral("INSERT INTO S_User (%1) VALUES (%2)").arg(columns.join(QStringLiteral(", ")), marks),
            values);
        if (result)
            user.id = result.lastInsertId.toInt();
        return result;
    }
    QStringList sets;
    for (const QString &column : columns)
        sets.append(column + QStringLiteral(" = ?"));
    values.append(user.id);
    SqlResult result = Sql::exec(
        QStringLiteral("UPDATE S_User SET %1 WHERE User_Id = ?").arg(sets.join(QStringLiteral(", "))), values);
    if (result && result.rowsAffected == 0) {
        result.ok = false;
        result.error = QStringLiteral("no such user");
    }
    return result;
}

SqlResult saveAll(QList<UserRecord> &users)
{
    QList<int> ids;
    for (const UserRecord &user : std::as_const(users))
        ids.append(user.id);
    SqlTransaction transaction(Database::connection());
    SqlResult result;
    result.ok = transaction.isActive();
    result.error = transaction.error();
    for (UserRecord &user : users) {
        if (!result)
            break;
        result = save(user);
    }
    if (result && !transaction.commit()) {
        result.ok = false;
        result.error = transaction.error();
    }
    if (!result) {
        for (int i = 0; i < users.size(); ++i)
            users[i].id = ids.at(i);
    }
    return result;
}

int managerCount()
{
    return Sql::scalar(QStringLiteral("SELECT count(*) FROM S_User WHERE IFNULL(L11, 0) = 0")).toInt();
}

bool isOnlyManager(int userId)
{
    const QVariant barred = Sql::scalar(QStringLiteral("SELECT IFNULL(L11, 0) FROM S_User WHERE User_Id = ?"), {userId});
    return !barred.isNull() && barred.toInt() == 0 && managerCount() < 2;
}

DeleteOutcome remove(int userId, QString *error)
{
    QSqlDatabase db = Database::connection();
    SqlTransaction tx(db, SqlTransaction::Kind::Immediate);
    if (!tx.isActive()) {
        if (error)
            *error = tx.error();
        return DeleteOutcome::Failed;
    }
    if (Sql::scalar(db, QStringLiteral("SELECT User_Id FROM S_User WHERE User_Id = ?"), {userId}).isNull())
        return DeleteOutcome::Missing;
    if (count() <= 1)
        return DeleteOutcome::LastUser;
    if (isOnlyManager(userId))
        return DeleteOutcome::OnlyManager;
    const SqlResult deleted = Sql::exec(db, QStringLiteral("DELETE FROM S_User WHERE User_Id = ?"), {userId});
    if (!deleted || !tx.commit()) {
        if (error)
            *error = deleted ? tx.error() : deleted.error;
        return DeleteOutcome::Failed;
    }
    return DeleteOutcome::Deleted;
}

std::optional<FieldProblem> checkPasswordChange(int userId, const PasswordChange &change)
{
    if (change.userName.trimmed().isEmpty())
        return FieldProblem{QStringLiteral("E_userName"), QStringLiteral("请填写用户名！")};
    if (change.newPassword.trimmed().isEmpty())
        return FieldProblem{QStringLiteral("E_newPass"), QStringLiteral("请填写新口令！")};
    if (change.repeated.trimmed().isEmpty())
        return FieldProblem{QStringLiteral("E_newPass2"), QStringLiteral("请再输入一遍新口令！")};
    if (!checkPassword(userId, change.oldPassword))
        return FieldProblem{QStringLiteral("E_oldPass"), QStringLiteral("原口令错误！")};
    if (change.newPassword.trimmed() != change.repeated.trimmed())
        return FieldProblem{QStringLiteral("E_newPass"), QStringLiteral("两次输入的密码不同！")};
    return std::nullopt;
}

SqlResult changePassword(int userId, const PasswordChange &change)
{
    SqlResult result = Sql::exec(QStringLiteral("UPDATE S_User SET user_Pass = ?, user_name = ? WHERE User_Id = ?"),
                                 {change.newPassword.trimmed(), change.userName.trimmed(), userId});
    if (result && result.rowsAffected == 0) {
        result.ok = false;
        result.error = QStringLiteral("no such user");
    }
    return result;
}

} // namespace UserAccounts
