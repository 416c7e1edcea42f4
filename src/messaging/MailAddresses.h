#pragma once

#include <QString>

#include <optional>

// The recipient and copy fields of the mail composer: items separated by ";" or line breaks,
// each a plain address.
namespace MailAddresses {

// The first item that is no valid address, and where the field holds it.
struct Problem {
    QString item;
    int start = 0; // position in the field's text
    QString text;  // the warning: the item followed by "不是有效的Email地址。"
};

// Commas separate items as well; they are stored as ";".
QString commasToSemicolons(const QString &field);

// "^[\w-]+(\.[\w-]+)*@[\w-]+(\.[\w-]+)+$" with ASCII \w; an empty text is not an address.
bool isValidAddress(const QString &address);

// Empty items (a trailing ";") are dropped; every other trimmed item must be an address.
std::optional<Problem> findInvalid(const QString &field);

} // namespace MailAddresses
