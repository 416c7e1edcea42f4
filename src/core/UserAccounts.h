#pragma once

#include "FieldProblem.h"
#include "Sql.h"
#include "UserRights.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

// The login users of S_User: the login check, the password change and the user editor's saves,
// with the safeguards that keep at least one user who may manage users.
namespace UserAccounts {

struct UserEntry {
    int id = 0;
    QString name;
};

struct UserRecord {
    int id = 0; // 0: not saved yet
    QString name;
    QString password;
    std::array<bool, UserRights::flagCount> flags{}; // L1 … L19
};

// In table order, as the login list shows them.
Fetched<QList<UserEntry>> list();
Fetched<int> count();
// Every user with name, password and flags, in table order.
Fetched<QList<UserRecord>> records();
// The user list: User_Id, user_name and L1 … L19 of every user, in table order; no passwords.
QString listStatement();
// A new installation: exactly one user, and that one has no password (false when unreadable).
bool isFirstUse();
Fetched<UserRecord> load(int userId);

// Found (with the id) when the password matches: the typed one with its outer blanks removed
// must equal the stored one, letter case included; an empty one matches a user without a
// password (null or empty). NotFound when it does not match.
Fetched<int> checkPassword(int userId, const QString &typed);

// The login's choice: a user must be shown and picked (userId valid), then the password
// must be that user's.
std::optional<FieldProblem> checkLogin(const QString &shownName, const QVariant &userId, const QString &typed);

// Found with the id of the user of that name (names compare without regard to case).
Fetched<int> nameExists(const QString &name);
// The user editor's checks: a name typed for a new user must be free, and no user is saved
// without a name.
std::optional<FieldProblem> checkNewUserName(const QString &name);
std::optional<FieldProblem> checkUserRecord(const UserRecord &user);

// Inserts (id 0, the new id is set) or updates the user's name, password and L1 … L19.
SqlResult save(UserRecord &user);
// Saves every user of the list in one transaction: all or none (new ones keep id 0 then).
SqlResult saveAll(QList<UserRecord> &users);

// Users whose L11 is not set; a null L11 reads as false, as the rights do.
Fetched<int> managerCount();
// Found (with the id) when the user may manage users and no one else may.
Fetched<int> isOnlyManager(int userId);

enum class DeleteOutcome { Deleted, Missing, LastUser, OnlyManager, Failed };
// Deletes the user unless that would leave no user or nobody who may manage users; the checks
// and the delete run in one transaction.
DeleteOutcome remove(int userId, QString *error = nullptr);

// The password change of the logged-in user.
struct PasswordChange {
    QString userName;
    QString oldPassword;
    QString newPassword;
    QString repeated;
};
// The old password is checked against the logged-in user's own row only.
std::optional<FieldProblem> checkPasswordChange(int userId, const PasswordChange &change);
// Writes the new password and the name into that user's row only.
SqlResult changePassword(int userId, const PasswordChange &change);

} // namespace UserAccounts
