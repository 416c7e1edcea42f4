#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The remembered login kept in the settings store: Info1, the scrambled password, and Info2, the
// user's User_Id as decimal text. The password travels as UTF-8 bytes.
namespace RememberedLogin {

// Each byte i (from 1) becomes b XOR i XOR 0x2C, then "E" is appended; "" scrambles to "E".
// A scrambled byte can be NUL, so the result is bytes, never a C string.
QByteArray scramblePassword(const QByteArray &password);
// Drops the trailing "E" and undoes the XOR; an empty input gives an empty password.
QByteArray unscramblePassword(const QByteArray &stored);

struct Login {
    int userId = 0;
    QString password;
};

// Both values must be there; otherwise nothing is remembered.
std::optional<Login> read();
// Writes both and leaves the settings file readable by its owner only.
void write(int userId, const QString &password);
void clear();

} // namespace RememberedLogin
