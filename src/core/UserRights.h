#pragma once

#include <QString>

#include <array>

// The rights of the user who logged in last, read once per login. A change to the flags in the
// user editor takes effect at that user's next login.
class UserRights
{
public:
    static constexpr int flagCount = 19;

    // Reads L1 … L19 of the user's row (a null reads as false). False when the user does not exist;
    // the cache is then cleared so a vanished user gets no leftover rights.
    bool load(int userId);
    void clear();

    // "L1" … "L19", written exactly so; any other code is false.
    bool flag(const QString &code) const;

    int userId() const { return m_userId; }
    QString userName() const { return m_userName; }

    // 1 … 19 for "L1" … "L19", 0 for anything else.
    static int flagNumber(const QString &code);

private:
    std::array<bool, flagCount> m_flags{};
    int m_userId = 0;
    QString m_userName;
};
