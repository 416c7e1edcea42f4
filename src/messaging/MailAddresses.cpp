/*
 * Tests mail addresses against one pattern and finds the first bad item of a field. findInvalid()
 * does not split at commas, so a field that may hold them has to go through commasToSemicolons()
 * first.
 */
#include "messaging/MailAddresses.h"

#include <QRegularExpression>

namespace MailAddresses {

QString commasToSemicolons(const QString &field)
{
    QString text = field;
    return text.replace(QLatin1Char(','), QLatin1Char(';'));
}

bool isValidAddress(const QString &address)
{
    // No Unicode properties: \w stays ASCII letters, digits and "_".
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\w-]+(\\.[\\w-]+)*@[\\w-]+(\\.[\\w-]+)+")));
    return pattern.match(address).hasMatch();
}

std::optional<Problem> findInvalid(const QString &field)
{
    static const QRegularExpression separators(QStringLiteral("[;\\r\\n]"));
    int from = 0;
    while (from <= field.size()) {
        int end = int(field.indexOf(separators, from));
        if (end < 0)
            end = int(field.size());
        const QString raw = field.mid(from, end - from);
        const QString item = raw.trimmed();
        if (!item.isEmpty() && !isValidAddress(item)) {
            const int start = from + int(raw.indexOf(item));
            return Problem{item, start, item + QStringLiteral("不是有效的Email地址。")};
        }
        from = end + 1;
    }
    return std::nullopt;
}

} // namespace MailAddresses
